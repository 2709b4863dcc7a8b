#pragma once
// Bars that dock at any side of a main window, float in a frame of their own,
// and are resized by dragging a sizing edge on the side facing the window's
// centre; and a tabbed bar that shows one of up to 64 views at a time.
#include "platform/core/AppMessage.h"

#include <QDockWidget>
#include <QEvent>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QVector>
#include <functional>

class QMainWindow;
class QRubberBand;
class QTabBar;
class QGridLayout;

class CDockingBar : public QDockWidget
{
    Q_OBJECT
public:
    // Which dock bar holds the bar.
    enum : unsigned {
        AFX_IDW_DOCKBAR_TOP = 0xE81B,
        AFX_IDW_DOCKBAR_LEFT = 0xE81C,
        AFX_IDW_DOCKBAR_RIGHT = 0xE81D,
        AFX_IDW_DOCKBAR_BOTTOM = 0xE81E,
        DOCKED_NOWHERE = 0,
    };
    // Layout queries.
    enum : unsigned {
        LM_STRETCH = 0x01, LM_HORZ = 0x02, LM_MRUWIDTH = 0x04, LM_HORZDOCK = 0x08,
        LM_VERTDOCK = 0x10, LM_LENGTHY = 0x20, LM_COMMIT = 0x40,
    };
    static constexpr int kStretched = 32767;

    explicit CDockingBar(QWidget *parent = nullptr);

    // Sets every size to defaultSize; the main window becomes the parent.
    virtual bool Create(QMainWindow *parent, QSize defaultSize, int id, unsigned style);
    unsigned BarStyle() const { return m_barStyle; }
    void SetBarStyle(unsigned style) { m_barStyle = style; }

    QSize CalcFixedLayout(bool stretch, bool horizontal) const;
    QSize CalcDynamicLayout(int length, unsigned mode);

    // The area the owner fills.
    QWidget *ClientArea() const { return m_client; }
    unsigned DockSide() const { return m_dockSide; }
    bool IsHorzDocked() const { return m_dockSide == AFX_IDW_DOCKBAR_TOP || m_dockSide == AFX_IDW_DOCKBAR_BOTTOM; }
    // The sizing edge in bar coordinates; empty while floating.
    QRect EdgeRect() const;
    bool IsResizing() const { return m_resizing; }
    QRect TrackRect() const { return m_trackRect; }

    // The edge drag, in bar coordinates: start, move, and end with or without acceptance.
    bool BeginEdgeDrag(const QPoint &pos);
    void MoveEdgeDrag(const QPoint &pos);
    void EndEdgeDrag(bool accept);
    // A press in the client area of a docked bar drags the whole bar, as its title
    // bar would (screen coordinates). Each answers whether it took the event.
    bool BeginBarDrag(const QPoint &globalPos);
    bool MoveBarDrag(const QPoint &globalPos);
    bool EndBarDrag(const QPoint &globalPos);

    QSize m_minimumSize{32, 32};
    QSize m_horzDockSize{200, 200};
    QSize m_vertDockSize{200, 200};
    QSize m_floatingSize{200, 200};
    int m_edgeWidth = 6;

signals:
    // The docked size changed by an edge drag.
    void SizeChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    // The frame's client extent along the docking direction.
    int frameExtent() const;
    void applyDockedSize();

private:
    friend class DockingBarFrame;
    void onLocationChanged();
    QRect dockRegion() const;
    // A point of the bar's own title bar, (-1, -1) when it has none.
    QPoint titlePoint() const;
    bool sendTitleEvent(QEvent::Type type, const QPoint &globalPos);

    QWidget *m_frame = nullptr;
    QWidget *m_client = nullptr;
    QPointer<QMainWindow> m_mainWindow;
    unsigned m_barStyle = 0;
    unsigned m_dockSide = DOCKED_NOWHERE;
    QPoint m_dragStart;
    QRect m_trackRect;
    bool m_resizing = false;
    bool m_applying = false;
    QRubberBand *m_tracker = nullptr;
    bool m_barDragPending = false;
    QPoint m_barDragTitle;
    QPoint m_barDragStart;
};

class CTabbedDockingBar : public CDockingBar
{
    Q_OBJECT
public:
    static constexpr int kMaxViews = 64;
    // Asked of every view after the tabs were translated.
    static constexpr int WM_TRANSLATE_VIEW = platform::WM_APP + 7;

    struct TabSlot {
        int viewIndex = -1;
        int tabIndex = -1;
        bool used = false;
        QString label;
    };
    // Builds a view inside the given parent (the run-time class of the view).
    using ViewFactory = std::function<QWidget *(QWidget *parent)>;

    explicit CTabbedDockingBar(QWidget *parent = nullptr);

    bool Create(QMainWindow *parent, QSize defaultSize, int id, unsigned style) override;
    bool AddView(const QString &title, const ViewFactory &factory);
    void TranslateTabs();
    void ActivateTab(int slot);

    int ViewCount() const { return int(m_views.size()); }
    QWidget *View(int position) const { return m_views.value(position); }
    QWidget *ShownView() const { return m_shownView; }
    const TabSlot &Slot(int slot) const { return m_tabs[slot]; }
    int CurrentTab() const { return m_currentTab; }
    QTabBar *TabCtrl() const { return m_tabCtrl; }

    // A strip of 16-pixel images, magenta transparent; set before Create.
    QPixmap m_imageStrip;

private:
    QIcon tabImage(int index) const;

    QTabBar *m_tabCtrl = nullptr;
    QGridLayout *m_viewArea = nullptr;
    TabSlot m_tabs[kMaxViews];
    int m_currentTab = 0;
    int m_currentView = 0;
    QPointer<QWidget> m_shownView;
    QVector<QWidget *> m_views;
    // The language the labels are written in now.
    QString m_labelLanguage;
};
