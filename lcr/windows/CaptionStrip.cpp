/*
 * Paints the strip in two layers: a kept image with the shading and the embossed title, and the
 * current caption drawn over it at each paint. The image is remade when its size differs from the
 * widget's, and the fonts are made once, so title, face, height and weight have to be set before
 * the first paint. The caption and its colour may change at any time, as they are read at each
 * paint.
 */
#include "lcr/windows/CaptionStrip.h"

#include "platform/widgets/ColorRef.h"
#include "platform/ui/Controls.h"

#include <QPainter>

namespace lcr {

namespace {
QColor sysColour(controls::SysColour which)
{
    return controls::toQColor(controls::GetSysColor(which));
}

// A font of the given cell height in pixels and weight (400 regular, 700 bold).
QFont makeFont(const QString &face, int height, int weight)
{
    QFont f(face);
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(qMax(1, height));
    f.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    return f;
}
} // namespace

CCaptionStrip::CCaptionStrip(QWidget *parent)
    : QLabel(parent), m_textColour(sysColour(controls::COLOR_BTNFACE))
{
    // The caption is the page's own name: never looked up again by the window translation.
    setProperty(platform::kTransparentProperty, true);
}

QImage CCaptionStrip::ShadeBackground(int width, int height, const QColor &face)
{
    QImage image(qMax(1, width), qMax(1, height), QImage::Format_RGB32);
    QPainter p(&image);
    const qint64 w = width;
    const int step = qMax(1, width / 128);
    // With a width of 256, a channel of 200 at distance 128 becomes 200 - 200 x 16384 / 65536 =
    // 150. The distance is 64 bits wide because 255 x 4000 x 4000 no longer fits an int.
    const auto fade = [&](int channel, qint64 d) { return int(channel - channel * d * d / (w * w)); };
    int x = width;
    qint64 d = 0;
    // A width of 640 gives bands of 5 pixels and ends with x = 5; that rest is filled black below.
    // A width of 0 does not enter the loop, so fade does not divide by zero.
    while (x > step) {
        d += step;
        x -= step;
        p.fillRect(QRect(x, 0, step, height), QColor(fade(face.red(), d), fade(face.green(), d), fade(face.blue(), d)));
    }
    p.fillRect(QRect(0, 0, x, height), Qt::black);
    return image;
}

void CCaptionStrip::buildBackground()
{
    m_background = ShadeBackground(width(), height(), sysColour(controls::COLOR_BTNFACE));
    if (!m_titleFont)
        m_titleFont = makeFont(m_faceName, 18, 700);
    QPainter p(&m_background);
    p.setFont(*m_titleFont);
    const QRect box = QRect(0, 0, width(), height()).adjusted(0, 0, -5, 0);
    const int flags = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;
    p.setPen(sysColour(controls::COLOR_BTNHIGHLIGHT));
    // The light copy, one pixel down and right, must be drawn first so that the dark one lies on
    // top and the text looks embossed.
    p.drawText(box.translated(1, 1), flags, m_title);
    p.setPen(sysColour(controls::COLOR_BTNSHADOW));
    p.drawText(box, flags, m_title);
}

void CCaptionStrip::paintEvent(QPaintEvent *)
{
    // Made once, and again only when the dialog was resized.
    if (m_background.size() != size())
        buildBackground();
    QPainter p(this);
    p.drawImage(0, 0, m_background);
    if (!m_faceName.isEmpty()) {
        if (!m_textFont)
            m_textFont = makeFont(m_faceName, m_fontHeight, m_fontWeight);
        p.setFont(*m_textFont);
    } else if (parentWidget()) {
        p.setFont(parentWidget()->font());
    }
    p.setPen(m_textColour);
    p.drawText(rect().adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

} // namespace lcr
