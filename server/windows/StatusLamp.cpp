#include "server/windows/StatusLamp.h"

#include <QFont>
#include <QPainter>

namespace server {

CStatusLamp::CStatusLamp(QWidget *parent) : AppWindow<QWidget>(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CStatusLamp::SetCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void CStatusLamp::SetColorBytes(unsigned char blue, unsigned char green, unsigned char red)
{
    // A lamp flashed again while still green looks the same: no repaint for every record.
    if (m_color[0] == blue && m_color[1] == green && m_color[2] == red)
        return;
    m_color[0] = blue;
    m_color[1] = green;
    m_color[2] = red;
    update();
}

void CStatusLamp::Flash()
{
    SetColorBytes(0, 255, 0);
    // A second flash re-arms the timer: the lamp turns blue 100 ms after the last one.
    SetTimer(TimerFlash, kFlashMs);
}

void CStatusLamp::OnTimer(int id)
{
    if (id != TimerFlash)
        return;
    SetColorBytes(255, 0, 0);
    KillTimer(TimerFlash);
}

QSize CStatusLamp::sizeHint() const
{
    return {60, 20};
}

void CStatusLamp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(client, Color());
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(qMax(1, client.height()));
    font.setWeight(QFont::ExtraBold);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(QRect(20, 0, qMax(0, client.width() - 20), client.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, m_caption);
}

} // namespace server
