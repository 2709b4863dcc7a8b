/*
 * Shows a label as a link that changes colour and underline with hover and visited state and opens
 * its target on a left click. Setup that needs the final text and font waits for the polish event,
 * where attach fills in a missing target or caption and sizes the label. Later state changes reach
 * the screen through refreshColours and applyFont, which rewrite the palette and font. Open passes
 * the target to a replaceable opener and reads its number in the ShellExecute manner: above 32 is
 * success, anything else selects an error text.
 */
#include "platform/widgets/LinkLabel.h"

#include "platform/core/ProcessWide.h"
#include "platform/core/MessageBox.h"
#include "platform/core/System.h"

#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

using namespace controls;

namespace {
int defaultOpen(const QString &target)
{
    if (platform::openDocument(target))
        return 42;
    // A plain path that is not there is "file not found"; anything else has no handler.
    const QUrl url = QUrl::fromUserInput(target);
    // A missing "notes.txt" has no scheme and gives 2. A mail address has none either, so the '@'
    // test keeps it out of this case and it ends as 31.
    if ((url.isLocalFile() || QUrl(target).scheme().isEmpty()) && !target.contains('@')
        && !QFileInfo::exists(url.isLocalFile() ? url.toLocalFile() : target))
        return 2;
    return 31;
}

platform::Hook<CLinkLabel::Opener> &opener()
{
    static platform::Hook<CLinkLabel::Opener> hook("CLinkLabel::SetOpener", defaultOpen);
    return hook;
}
} // namespace

CLinkLabel::Opener CLinkLabel::SetOpener(Opener o)
{
    // An empty function restores the default opener, so Open has something to call.
    return opener().Set(o ? std::move(o) : Opener(defaultOpen));
}

CLinkLabel::CLinkLabel(QWidget *parent)
    : CLinkLabel(QString(), parent)
{
}

CLinkLabel::CLinkLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
    , m_linkColour(RGB(0, 0, 238))
    , m_visitedColour(RGB(85, 26, 139))
    , m_hoverColour(RGB(255, 0, 0))
{
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    refreshColours();
}

void CLinkLabel::attach()
{
    if (m_attached)
        return;
    m_attached = true;
    // Target and caption stand in for each other: whichever is empty takes the other's value. This
    // comes before fitToText, which measures the caption.
    if (m_target.isEmpty())
        m_target = text();
    if (text().isEmpty())
        setText(m_target);
    setToolTip(m_target);
    applyFont();
    fitToText();
}

bool CLinkLabel::event(QEvent *e)
{
    if (e->type() == QEvent::Polish)
        attach();
    return QLabel::event(e);
}

void CLinkLabel::SetURL(const QString &target)
{
    m_target = target;
    // Before the polish event the target is only stored, and attach applies it. The caption is not
    // changed here.
    if (m_attached) {
        fitToText();
        setToolTip(m_target);
    }
}

void CLinkLabel::SetColours(COLORREF link, COLORREF visited, qint64 hover)
{
    m_linkColour = link;
    m_visitedColour = visited;
    // The parameter is 64 bits wide so that -1 stays distinct from every 32-bit colour value,
    // 0xFFFFFFFF included.
    m_hoverColour = hover == -1 ? GetSysColor(COLOR_HIGHLIGHT) : COLORREF(hover);
    refreshColours();
}

void CLinkLabel::SetVisited(bool visited)
{
    m_visited = visited;
    refreshColours();
}

void CLinkLabel::SetUnderline(int mode)
{
    if (mode == m_underline)
        return;
    m_underline = mode;
    applyFont();
    update();
}

void CLinkLabel::applyFont()
{
    refreshColours();
    QFont f = font();
    // Mode 1 underlines at all times, -1 only under the pointer, and other values not at all.
    // Hover changes must therefore come through here and not just through refreshColours.
    f.setUnderline(m_underline == 1 || (m_underline == -1 && m_mouseOver));
    setFont(f);
}

COLORREF CLinkLabel::CurrentColour() const
{
    return m_mouseOver ? m_hoverColour : m_visited ? m_visitedColour : m_linkColour;
}

void CLinkLabel::fitToText()
{
    if (!m_fitToText)
        return;
    QFont underlined = font();
    // Measured with the underline on whatever the current state, so the size does not depend on
    // hover.
    underlined.setUnderline(true);
    const QFontMetrics fm(underlined);
    const QSize extent(fm.horizontalAdvance(text()), fm.height());
    const int border = 2 * frameWidth();
    const QRect old = geometry();
    const int w = extent.width() + border + 2 * margin();
    const int h = extent.height() + border + 2 * margin();
    int x = old.left(), y = old.top();
    const Qt::Alignment a = alignment();
    // Keeps the aligned edge or centre in place. With left 10, width 100 and a new width of 60, a
    // centred label moves to 30, a right-aligned one to 50, and a left-aligned one stays at 10.
    if (a & Qt::AlignHCenter)
        x = old.left() + (old.width() - w) / 2;
    else if (a & Qt::AlignRight)
        x = old.left() + old.width() - w;
    if (a & Qt::AlignVCenter)
        y = old.top() + (old.height() - h) / 2;
    setGeometry(x, y, w, h);
}

void CLinkLabel::enterEvent(QEnterEvent *e)
{
    if (!m_mouseOver) {
        m_mouseOver = true;
        applyFont();
        update();
    }
    QLabel::enterEvent(e);
}

void CLinkLabel::leaveEvent(QEvent *e)
{
    if (m_mouseOver) {
        m_mouseOver = false;
        applyFont();
        update();
    }
    QLabel::leaveEvent(e);
}

bool CLinkLabel::Open()
{
    // The hover look ends before the opener runs; the next enter event brings it back.
    m_mouseOver = false;
    applyFont();
    const int result = opener().Get()(m_target);
    if (result > 32) {
        SetVisited(true);
        return true;
    }
    QApplication::beep();
    platform::MessageBox(QStringLiteral("Unable to open hyperlink:\n\n") + ErrorText(result),
                         QApplication::applicationDisplayName(),
                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
    return false;
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent *e)
{
    QLabel::mouseReleaseEvent(e);
    // Releasing outside the label cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Open();
}

void CLinkLabel::refreshColours()
{
    QPalette p = palette();
    // The Window colour shows because the constructor turned on autoFillBackground.
    p.setColor(QPalette::Window, toQColor(GetSysColor(COLOR_BTNFACE)));
    p.setColor(QPalette::WindowText, toQColor(CurrentColour()));
    setPalette(p);
}

QString CLinkLabel::ErrorText(int result)
{
    switch (result) {
    case 0: return QStringLiteral("The operating system is out of memory or resources.");
    case 2: return QStringLiteral("The specified file was not found.");
    case 3: return QStringLiteral("The specified path was not found.");
    case 5: return QStringLiteral("The operating system denied\naccess to the specified file.");
    case 8: return QStringLiteral("There was not enough memory to complete the operation.");
    case 11: return QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
    case 26: return QStringLiteral("A sharing violation occurred. ");
    case 27: return QStringLiteral("The filename association is\nincomplete or invalid.");
    case 28: return QStringLiteral("The DDE transaction could not\nbe completed because the request timed out.");
    case 29: return QStringLiteral("The DDE transaction failed.");
    case 30: return QStringLiteral("The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.");
    case 31: return QStringLiteral("There is no application associated\nwith the given filename extension.");
    case 32: return QStringLiteral("The specified dynamic-link library was not found.");
    }
    return QStringLiteral("Unknown Error (%1) occurred.").arg(result);
}
