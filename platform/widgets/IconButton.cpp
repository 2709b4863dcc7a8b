/*
 * Runs a flat button whose look is worked out at paint time from a few state flags. Mouse, focus
 * and change handlers set or clear the hover flag and ask for a repaint; paintEvent combines it
 * with the check, menu and focus state to pick colours, frame and icon. A click either records
 * Qt's new check state or opens the attached menu through a replaceable popup runner, and the
 * chosen item's id comes back later as a queued MenuCommand. The check state is held twice, in Qt
 * and in m_checked, so code that changes one must change the other.
 */
#include "platform/widgets/IconButton.h"

#include "platform/core/ProcessWide.h"
#include "platform/widgets/TranslatedMenu.h"
#include "platform/core/AppMessage.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

using namespace controls;

namespace {
// The default runner blocks in QMenu::exec until the popup closes and gives null when nothing was
// chosen. A replacement must keep that contract, because onClicked treats the return as the end of
// the menu.
platform::Hook<CIconButton::PopupRunner> &popupRunner()
{
    static platform::Hook<CIconButton::PopupRunner> hook(
        "CIconButton::SetPopupRunner", [](QMenu *menu, const QPoint &pos) { return menu->exec(pos); });
    return hook;
}

// An empty path or an unreadable image gives a null pixmap, which callers test for. The aspect
// ratio is not kept: a 32x16 image asked for at 16x16 is squeezed to half its width.
QPixmap loadScaled(const QString &path, QSize size)
{
    if (path.isEmpty())
        return {};
    QPixmap p(path);
    if (!p.isNull() && size.isValid() && !size.isEmpty() && p.size() != size)
        p = p.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return p;
}

template <typename F>
QImage mapColours(const QImage &image, F f)
{
    // The fixed 32-bit format is what makes the cast of each scan line to QRgb below valid.
    // Writing through scanLine detaches the data, so the caller's image is not altered.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            // The test leaves alpha out, so opaque black is skipped just like a transparent pixel
            // with zero colour.
            if ((p & 0x00FFFFFF) == 0)
                continue;
            line[x] = f(p);
        }
    }
    return out;
}
} // namespace

CIconButton::PopupRunner CIconButton::SetPopupRunner(PopupRunner runner)
{
    return popupRunner().Set(std::move(runner));
}

CIconButton::CIconButton(QWidget *parent)
    : QPushButton(parent)
{
    init();
}

CIconButton::CIconButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    init();
}

CIconButton::~CIconButton() = default;

void CIconButton::init()
{
    resetColours();
    setFlat(true);
    setAttribute(Qt::WA_Hover, true);
    setMouseTracking(true);
    // The button's own handler runs before any receiver connected later.
    connect(this, &QAbstractButton::clicked, this, &CIconButton::onClicked);
}

void CIconButton::resetColours()
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    // Even indexes are backgrounds and odd ones text colours, so each step of two fills one
    // state's pair. Colours set through SetColor or OffsetColor are overwritten.
    for (int i = 0; i < BTNST_MAX_COLORS; i += 2) {
        m_colours[i] = face;
        m_colours[i + 1] = text;
    }
}

void CIconButton::SetCheckMode(bool on)
{
    m_checkMode = on;
    setCheckable(on);
    // Qt ignores setChecked on a button that is not checkable. m_checked therefore survives a
    // spell outside check mode and is put back when the mode is turned on again.
    setChecked(m_checked);
}

QImage CIconButton::GreyCopy(const QImage &image)
{
    return mapColours(image, [](QRgb p) {
        // Weighted brightness, truncated: (200, 100, 50) gives 59.8 + 58.7 + 5.7 = 124.2, so 124
        // on all three channels. Alpha is carried over.
        const int grey = int(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p));
        return qRgba(grey, grey, grey, qAlpha(p));
    });
}

QImage CIconButton::DarkerCopy(const QImage &image)
{
    return mapColours(image, [](QRgb p) {
        // Takes a quarter off each channel and truncates: 200 becomes 150 and 255 becomes 191.
        auto dark = [](int c) { return int(c - 0.25 * c); };
        return qRgba(dark(qRed(p)), dark(qGreen(p)), dark(qBlue(p)), qAlpha(p));
    });
}

// Any mode other than the two copies yields a null pixmap, and paintEvent then shows the in icon
// in both states.
QPixmap CIconButton::makeOut(const QPixmap &in, int outMode) const
{
    if (outMode == OUT_GREY)
        return QPixmap::fromImage(GreyCopy(in.toImage()));
    if (outMode == OUT_DARKER)
        return QPixmap::fromImage(DarkerCopy(in.toImage()));
    return {};
}

int CIconButton::SetIcon(const QPixmap &in, int outMode)
{
    return SetIcon(in, makeOut(in, outMode));
}

int CIconButton::SetIcon(const QPixmap &in, const QPixmap &out)
{
    // Both icons go before the check, so a failed call leaves the button without an icon instead
    // of with the old one.
    m_iconIn = QPixmap();
    m_iconOut = QPixmap();
    update();
    if (in.isNull())
        return BTNST_INVALIDRESOURCE;
    m_iconIn = in;
    m_iconOut = out;
    return BTNST_OK;
}

int CIconButton::SetIcon(const QString &inPath, const QString &outPath, QSize inSize, QSize outSize)
{
    const QPixmap in = loadScaled(inPath, inSize);
    const QPixmap out = loadScaled(outPath, outSize);
    // A path that was given but did not load fails the whole call and clears both icons; only an
    // empty path means "no out icon".
    if (!outPath.isEmpty() && out.isNull()) {
        SetIcon(QPixmap(), OUT_NONE);
        return BTNST_INVALIDRESOURCE;
    }
    return SetIcon(in, out);
}

int CIconButton::SetIcon(const QString &inPath, int outMode, QSize inSize)
{
    return SetIcon(loadScaled(inPath, inSize), outMode);
}

int CIconButton::OffsetColor(int index, int offset, bool repaint)
{
    if (index < 0 || index >= BTNST_MAX_COLORS)
        return BTNST_INVALIDINDEX;
    if (offset < -255 || offset > 255)
        return BTNST_BADPARAM;
    const COLORREF c = m_colours[index];
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    // The same amount on every channel, cut so that no channel leaves 0..255: the hue stays.
    if (offset > 0)
        offset = std::min(offset, 255 - std::max({r, g, b}));
    else
        offset = std::max(offset, -std::min({r, g, b}));
    m_colours[index] = RGB(r + offset, g + offset, b + offset);
    if (repaint)
        update();
    return BTNST_OK;
}

int CIconButton::SetColor(int index, COLORREF colour, bool repaint)
{
    if (index < 0 || index >= BTNST_MAX_COLORS)
        return BTNST_INVALIDINDEX;
    m_colours[index] = colour;
    if (repaint)
        update();
    return BTNST_OK;
}

COLORREF CIconButton::GetColor(int index) const
{
    // A bad index answers 0, which is also plain black, so the result alone does not tell the two
    // apart.
    return (index >= 0 && index < BTNST_MAX_COLORS) ? m_colours[index] : 0;
}

void CIconButton::SetTooltipText(const QString &text, bool activate)
{
    // Only a null string is ignored; an empty one that is not null replaces the stored text. With
    // activate false the text is kept for TooltipText, but Qt gets an empty tooltip and shows
    // none.
    if (text.isNull())
        return;
    m_tooltipText = text;
    m_tooltipActive = activate;
    setToolTip(activate ? text : QString());
}

void CIconButton::SetTransparent(bool repaint)
{
    m_transparent = true;
    // Dropping the copy makes the next paint take a new one from the parent.
    m_background = QPixmap();
    if (repaint)
        update();
}

int CIconButton::SetMenu(QMenu *menu, QObject *owner, int /*drawingStyle*/, const QPixmap &toolbar,
                         int iconWidth, int iconHeight, COLORREF mask, bool repaint)
{
    // The previous menu is owned here and deleted, unless the same menu is being set again.
    if (m_menu && m_menu != menu)
        delete m_menu;
    m_menu = nullptr;
    m_menuOwner = nullptr;
    if (!menu)
        return BTNST_OK;
    TranslateMenuItems(menu);
    if (!toolbar.isNull()) {
        // The strip must hold at least one whole image. On failure the new menu is deleted too,
        // since ownership passed with the call; the caller must not use it afterwards, and the
        // button is left with no menu.
        if (iconWidth <= 0 || iconHeight <= 0 || toolbar.width() < iconWidth) {
            delete menu;
            return BTNST_INVALIDRESOURCE;
        }
        QPixmap strip = toolbar;
        strip.setMask(strip.createMaskFromColor(toQColor(mask), Qt::MaskInColor));
        int image = 0;
        // Walks the items depth first. The image counter is shared by all levels, so numbering
        // runs on through sub-menus; separators and sub-menu titles use up no image. A 48-wide
        // strip of 16-wide images serves three items: the fourth would need x = 48 to 64, so it
        // and those after it get no icon.
        std::function<void(QMenu *)> give = [&](QMenu *m) {
            for (QAction *a : m->actions()) {
                if (a->isSeparator())
                    continue;
                if (a->menu()) {
                    give(a->menu());
                    continue;
                }
                const int x = image * iconWidth;
                if (x + iconWidth > strip.width())
                    return;
                a->setIcon(QIcon(strip.copy(x, 0, iconWidth, std::min(iconHeight, strip.height()))));
                ++image;
            }
        };
        give(menu);
    }
    m_menu = menu;
    // The window flags are passed on because setParent with the parent alone would turn the popup
    // into an embedded child. As a child, the menu is also destroyed with the button.
    m_menu->setParent(this, m_menu->windowFlags());
    m_menuOwner = owner;
    if (repaint)
        update();
    return BTNST_OK;
}

void CIconButton::SetMenuCallback(QObject *window, int message, qintptr lparam)
{
    m_callbackWindow = window;
    m_callbackMessage = message;
    m_callbackLParam = lparam;
}

void CIconButton::SetChecked(bool checked, bool repaint)
{
    if (!m_checkMode)
        return;
    m_checked = checked;
    // setChecked does not emit clicked, so onClicked will not run and m_checked has to be set here
    // as well.
    setChecked(checked);
    if (repaint)
        update();
}

void CIconButton::onClicked()
{
    if (m_checkMode) {
        // Qt's check toggle has run already; keep the state word in step.
        m_checked = isChecked();
        update();
        return;
    }
    if (!m_menu)
        return;
    // Qt has already released the button when clicked arrives; this flag keeps it painted as
    // pressed while the popup is open.
    m_menuOpen = true;
    update();
    QMenu *sub = m_menu;
    // A menu whose single item is a sub-menu pops that sub-menu, like a menu bar resource.
    const QList<QAction *> actions = m_menu->actions();
    if (actions.size() == 1 && actions.first()->menu())
        sub = actions.first()->menu();
    if (m_callbackWindow) {
        // sendEvent delivers before it returns, so the receiver has handled the message, with the
        // address of the menu about to open, before the popup appears.
        platform::AppMessageEvent e(m_callbackMessage, qintptr(sub), m_callbackLParam);
        QCoreApplication::sendEvent(m_callbackWindow, &e);
    }
    QAction *chosen = popupRunner().Get()(sub, mapToGlobal(QPoint(0, height())));
    m_menuOpen = false;
    update();
    if (chosen) {
        // The id is read now, so the queued call does not depend on the action still existing. An
        // action without data gives 0. Queuing on this lets the click handling finish first and
        // drops the call if the button is destroyed.
        const int id = chosen->data().toInt();
        QMetaObject::invokeMethod(this, [this, id] { emit MenuCommand(id); }, Qt::QueuedConnection);
    }
}

void CIconButton::endHover()
{
    if (!m_mouseOver)
        return;
    m_mouseOver = false;
    update();
}

void CIconButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    // A pointer dragged in with the left button already down does not start the hover look.
    if ((QApplication::mouseButtons() & Qt::LeftButton) && !m_mouseOver)
        return;
    if (!m_mouseOver) {
        m_mouseOver = true;
        update();
    }
}

void CIconButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    endHover();
}

void CIconButton::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    endHover();
}

void CIconButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
        if (!isEnabled()) {
            // Only a button that held the focus hands it on.
            if (hasFocus()) {
                // Follows the focus chain to the next enabled, visible widget under the same
                // parent that accepts Tab. The chain is circular, so coming back to this button
                // means there is none and the parent takes the focus.
                QWidget *next = nextInFocusChain();
                while (next && next != this
                       && !(next->isEnabled() && next->isVisibleTo(window()) && (next->focusPolicy() & Qt::TabFocus)
                            && parentWidget() && parentWidget()->isAncestorOf(next)))
                    next = next->nextInFocusChain();
                if (next && next != this)
                    next->setFocus(Qt::TabFocusReason);
                else if (parentWidget())
                    parentWidget()->setFocus(Qt::OtherFocusReason);
            }
            endHover();
        }
        break;
    case QEvent::ActivationChange:
        if (!isActiveWindow())
            endHover();
        break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        // The saved background and the colour table both come from the old palette, so both are
        // renewed.
        m_background = QPixmap();
        resetColours();
        update();
        break;
    default:
        break;
    }
}

void CIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    m_pressed = isDown() || (m_checkMode && m_checked) || (!m_checkMode && m_menuOpen);
    m_focused = hasFocus();
    m_disabled = !isEnabled();

    if (m_transparent) {
        if (m_background.isNull() && parentWidget()) {
            // The parent's own pixels under the button, without its children.
            m_background = QPixmap(size() * devicePixelRatioF());
            // On a display with ratio 2, an 80x24 button gets a 160x48 pixmap; setting the ratio
            // makes it draw at 80x24 again.
            m_background.setDevicePixelRatio(devicePixelRatioF());
            m_background.fill(palette().color(QPalette::Window));
            // Leaving out DrawChildren also keeps render from calling this paintEvent again.
            parentWidget()->render(&m_background, QPoint(), QRegion(geometry()),
                                   QWidget::DrawWindowBackground);
        }
        p.drawPixmap(0, 0, m_background);
    } else {
        const int bk = (m_mouseOver || m_pressed) ? BTNST_COLOR_BK_IN
                       : m_focused                ? BTNST_COLOR_BK_FOCUS
                                                  : BTNST_COLOR_BK_OUT;
        p.fillRect(r, toQColor(m_colours[bk]));
    }

    const QColor shadow = toQColor(GetSysColor(COLOR_BTNSHADOW));
    const QColor light = toQColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    // Dark over light looks sunken and light over dark raised; at rest no frame is drawn.
    auto frame = [&](const QColor &topLeft, const QColor &bottomRight) {
        p.setPen(topLeft);
        p.drawLine(0, 0, r.width() - 1, 0);
        p.drawLine(0, 0, 0, r.height() - 1);
        p.setPen(bottomRight);
        p.drawLine(0, r.height() - 1, r.width() - 1, r.height() - 1);
        p.drawLine(r.width() - 1, 0, r.width() - 1, r.height() - 1);
    };
    if (m_pressed)
        frame(shadow, light);
    else if (m_mouseOver)
        frame(light, shadow);

    // In check mode hovering alone does not bring up the in icon, so the out icon keeps marking
    // the unchecked state.
    const bool active = m_pressed || (!m_checkMode && m_mouseOver);
    const bool shift = m_pressed && !m_checkMode;
    QRect caption = r;
    m_lastIconRect = QRect();
    if (!m_iconIn.isNull()) {
        const QPixmap &icon = (!active && !m_iconOut.isNull()) ? m_iconOut : m_iconIn;
        const QSize s = icon.deviceIndependentSize().toSize();
        // In an 80x24 button a 16x16 icon sits at (32, 4) without a caption; with one it moves to
        // x = 3 and the caption area starts at 22.
        int x = text().isEmpty() ? (r.width() - s.width()) / 2 : 3;
        int y = (r.height() - s.height()) / 2;
        if (!text().isEmpty())
            caption.setLeft(3 + s.width() + 3);
        if (shift) {
            x += 1;
            y += 1;
        }
        m_lastIconRect = QRect(QPoint(x, y), s);
        if (m_disabled) {
            QStyleOption opt;
            opt.initFrom(this);
            p.drawPixmap(x, y, style()->generatedIconPixmap(QIcon::Disabled, icon, &opt));
        } else {
            p.drawPixmap(x, y, icon);
        }
    }
    if (!text().isEmpty()) {
        if (shift)
            caption.translate(1, 1);
        const int flags = Qt::AlignCenter | Qt::TextWordWrap;
        if (m_disabled) {
            // Disabled text is embossed: the light copy, one pixel down and right, must come first
            // so that the dark one lies on top.
            p.setPen(light);
            p.drawText(caption.translated(1, 1), flags, text());
            p.setPen(shadow);
            p.drawText(caption, flags, text());
        } else {
            const int fg = (m_mouseOver || m_pressed) ? BTNST_COLOR_FG_IN
                           : m_focused                ? BTNST_COLOR_FG_FOCUS
                                                      : BTNST_COLOR_FG_OUT;
            p.setPen(toQColor(m_colours[fg]));
            p.drawText(caption, flags, text());
        }
    }
}
