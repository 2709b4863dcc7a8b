#pragma once
// The monitor's view: the calls panel with its 16 call tiles, and the calls bar
// beside it listing every device given to a tile with the number it deals with.
#include "platform/widgets/DockingBar.h"
#include "platform/widgets/ListCtrls.h"
#include "monitor/CallsPanel.h"
#include "platform/ui/AppWindow.h"

class CClampIniFile;
class CDeviceTable;
namespace platform {
class HtmlTooltip;
}

namespace monitor {

class CMainFrame;

class CCallsList : public CPlainListCtrl
{
    Q_OBJECT
public:
    using CPlainListCtrl::CPlainListCtrl;
};

class CCallsBar : public CDockingBar, public ICallsList
{
public:
    enum : int { kBarId = 125, kListId = 129 };

    CCallsBar(CClampIniFile &settings, QWidget *parent = nullptr);

    // "Disp." the device's number, "Numero" its status text (masked in mode 2).
    void AddCall(const CLampDevice &device) override;
    void ClearCalls() override;
    // The caption and the column titles in the current language.
    void Retranslate();
    CCallsList *List() const { return m_list; }

private:
    CClampIniFile &m_settings;
    CCallsList *m_list;
};

class CVeldmark6LampView : public platform::AppWindow<QWidget>
{
public:
    CVeldmark6LampView(CDeviceTable &table, CClampIniFile &settings, CMainFrame *frame, QWidget *parent = nullptr);

    // Builds the panel at the screen's size and starts the marker and time timers.
    void OnInitialUpdate();
    void SetCallsBar(CCallsBar *bar);
    void LayoutTiles() { m_panel.LayoutTiles(width()); }
    // Opens "Impostazioni" and applies what the user confirmed.
    void ShowSettings();

    CCallsPanel &Panel() { return m_panel; }
    platform::HtmlTooltip *Tooltip() const { return m_tooltip; }

    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    CClampIniFile &m_settings;
    CMainFrame *m_frame;
    CCallsPanel m_panel;
    platform::HtmlTooltip *m_tooltip = nullptr;
};

} // namespace monitor
