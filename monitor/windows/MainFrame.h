#pragma once
// The monitor's main window: the calls view in the middle, the lamp field and the
// calls list in docking bars, the connection flow at start, status dumps into the
// device table, relayed texts into the parameter store, the small view, and the
// end of the program when the server goes away.
#include "monitor/MonitorFeed.h"
#include "platform/ui/AppWindow.h"

#include <QMainWindow>
#include <QMenu>
#include <QRect>

class CLampMonitor;

namespace monitor {

class CCallsBar;
class CLampFieldBar;
class CVeldmark6LampView;

class CMainFrame : public platform::AppWindow<QMainWindow>
{
public:
    enum : int { ID_APP_ABOUT = 0xE140, SC_MINIMIZE = 0xF020, SC_CLOSE = 0xF060 };
    static constexpr int kWiden = 55;

    explicit CMainFrame(CLampMonitor &monitor, QWidget *parent = nullptr);
    ~CMainFrame() override;

    // Settings, bars, view and system menu; posts itself the start of the connection
    // flow. False when a bar cannot be made.
    bool OnCreate();
    // The connection flow: mode, server, data reading. 0 when the program ends.
    int OnStartConnection();
    // Small view, orientation and always-on-top from the settings.
    void ApplyLayout();
    void OnCallerDisplay(int wparam);
    void OnServerClosed(int error);
    void SaveSettings();
    // "Impostazioni", run modally; applies the results after "Conferma".
    void ShowSettings(QWidget *parent);
    void ShowAbout();
    void ShowSystemMenu(const QPoint &globalPos);

    CLampFieldBar *LampBar() const { return m_lampBar; }
    CCallsBar *CallsBar() const { return m_callsBar; }
    CVeldmark6LampView *View() const { return m_view; }
    QMenu &SystemMenu() { return m_sysMenu; }
    CMonitorFeed &Feed() { return m_feed; }
    QRect NormalRect() const { return m_normalRect; }
    // The window was destroyed without closing (the connection was given up).
    bool WasDestroyed() const { return m_destroyed; }
    // "Campo lampade - Veldmark2Lamp" in the current language, and what is known of
    // the exchange when it is lost.
    void UpdateTitle();
    bool IsExchangeLost() const { return m_exchangeLost; }

    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    class FeedHost : public IMonitorFeedHost
    {
    public:
        explicit FeedHost(CMainFrame *frame) : m_frame(frame) {}
        bool Send(const QString &text, int type) override;
        void SetTimer(int id, int ms) override;
        void KillTimer(int id) override;
        void PostToView(int message) override;
        void PostToSelf(int message, int wparam) override;
        void RefreshLampField() override;
        void ExchangeLost(bool lost) override;

    private:
        CMainFrame *m_frame;
    };

    void buildSystemMenu();
    void applyBarVisibility();
    void restoreBarState();
    void setTopmost(bool on);
    // The inner size the screen leaves the window.
    QSize screenRoom() const;
    void destroyFrame();

    CLampMonitor &m_monitor;
    FeedHost m_feedHost{this};
    CMonitorFeed m_feed;
    CVeldmark6LampView *m_view = nullptr;
    CLampFieldBar *m_lampBar = nullptr;
    CCallsBar *m_callsBar = nullptr;
    QMenu m_sysMenu;
    QRect m_normalRect;
    bool m_destroyed = false;
    bool m_exchangeLost = false;
};

} // namespace monitor
