#pragma once
// The client's flat push button: an icon beside its caption, a hover look, an
// optional check mode, an optional popup menu instead of a plain click, a
// tooltip, and painting over a copy of its parent's background.
#include "platform/widgets/ColorRef.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <functional>

class QMenu;
class QAction;

class CIconButton : public QPushButton
{
    Q_OBJECT
public:
    // Results of the setters.
    enum { BTNST_OK = 0, BTNST_INVALIDRESOURCE = 1, BTNST_INVALIDINDEX = 3, BTNST_BADPARAM = 5 };
    // Colour table indexes.
    enum { BTNST_COLOR_BK_IN = 0, BTNST_COLOR_FG_IN, BTNST_COLOR_BK_OUT, BTNST_COLOR_FG_OUT,
           BTNST_COLOR_BK_FOCUS, BTNST_COLOR_FG_FOCUS, BTNST_MAX_COLORS };
    // Out-icon choices besides an icon of its own.
    enum { OUT_NONE = 0, OUT_GREY = -2, OUT_DARKER = -3 };
    static constexpr quint32 kBalloonStyle = 0x40;

    explicit CIconButton(QWidget *parent = nullptr);
    explicit CIconButton(const QString &text, QWidget *parent = nullptr);
    ~CIconButton() override;

    // Check-box templates make a check-mode button.
    void SetCheckMode(bool on);
    bool IsCheckMode() const { return m_checkMode; }

    int SetIcon(const QPixmap &in, int outMode = OUT_NONE);
    int SetIcon(const QPixmap &in, const QPixmap &out);
    // From image files or resources; an empty out path is no out icon; a null size the image's own.
    int SetIcon(const QString &inPath, const QString &outPath, QSize inSize = {}, QSize outSize = {});
    int SetIcon(const QString &inPath, int outMode, QSize inSize = {});

    int OffsetColor(int index, int offset, bool repaint = true);
    int SetColor(int index, controls::COLORREF colour, bool repaint = true);
    controls::COLORREF GetColor(int index) const;

    void SetTooltipText(const QString &text, bool activate = true);
    void EnableBalloonTooltip() { m_tooltipStyle |= kBalloonStyle; }
    quint32 TooltipStyle() const { return m_tooltipStyle; }
    bool IsTooltipActive() const { return m_tooltipActive; }
    QString TooltipText() const { return m_tooltipText; }

    void SetTransparent(bool repaint = true);

    // The button takes the menu over (null: no menu). Its items are translated;
    // toolbar images (a strip of iconWidth-wide images, mask colour transparent)
    // become the item icons in order. 1 when the strip cannot give the icons.
    int SetMenu(QMenu *menu, QObject *owner, int drawingStyle = 1, const QPixmap &toolbar = {},
                int iconWidth = 16, int iconHeight = 16, controls::COLORREF mask = controls::RGB(255, 0, 255),
                bool repaint = true);
    void SetMenuCallback(QObject *window, int message, qintptr lparam);
    QMenu *GetMenu() const { return m_menu; }
    QObject *MenuOwner() const { return m_menuOwner; }

    bool GetCheck() const { return m_checked; }
    void SetChecked(bool checked, bool repaint = true);
    // BM_SETCHECK: 1 or 2 checks, anything else unchecks.
    void SetCheck(int state) { SetChecked(state == 1 || state == 2, true); }

    bool IsMouseOver() const { return m_mouseOver; }
    bool IsMenuOpen() const { return m_menuOpen; }
    bool HasSavedBackground() const { return !m_background.isNull(); }
    QPixmap IconIn() const { return m_iconIn; }
    QPixmap IconOut() const { return m_iconOut; }
    // Where the icon and the caption were last painted (for callers that align with them).
    QRect LastIconRect() const { return m_lastIconRect; }

    // Copies of an icon image: black pixels stay black (the transparent area).
    static QImage GreyCopy(const QImage &image);
    static QImage DarkerCopy(const QImage &image);

    // Opens a popup and returns the chosen action; tests replace it.
    using PopupRunner = std::function<QAction *(QMenu *, const QPoint &)>;
    static PopupRunner SetPopupRunner(PopupRunner runner);

signals:
    // A command chosen from the popup menu (the item's id, the action's data), posted.
    void MenuCommand(int id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void init();
    void resetColours();
    void endHover();
    void onClicked();
    QPixmap makeOut(const QPixmap &in, int outMode) const;

    bool m_mouseOver = false;
    bool m_pressed = false;
    bool m_focused = false;
    bool m_disabled = false;
    bool m_checkMode = false;
    bool m_checked = false;
    controls::COLORREF m_colours[BTNST_MAX_COLORS] = {};
    QPixmap m_iconIn;
    QPixmap m_iconOut;
    bool m_transparent = false;
    QPixmap m_background;
    QString m_tooltipText;
    bool m_tooltipActive = false;
    quint32 m_tooltipStyle = 0;
    QMenu *m_menu = nullptr;
    QPointer<QObject> m_menuOwner;
    bool m_menuOpen = false;
    QPointer<QObject> m_callbackWindow;
    int m_callbackMessage = 0;
    qintptr m_callbackLParam = 0;
    QRect m_lastIconRect;
};
