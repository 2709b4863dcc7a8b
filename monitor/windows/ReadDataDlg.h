/*
 * Declares a dialog that is at once the window and the host of a CReadDataSession: the session
 * decides what to send and show, and the dialog carries it out on the link and its controls.
 */
#pragma once
// "Lettura dati": reads the monitor's parameters from the exchange after
// connecting, with a progress bar and the parameter being read.
#include "monitor/ReadDataSession.h"
#include "platform/ui/Dialog.h"

#include <QFont>
#include <QPointer>
#include <memory>

namespace Ui {
class CReadDataDlg;
}
class CGradientProgressCtrl;
class CMonitorLink;
class CParamStore;

namespace monitor {

class CReadDataDlg : public platform::Dialog, private IReadDataHost
{
public:
    enum : int { IDD = 150, IDC_PROGRESS = 1018, IDC_STATUS = 1019 };

    CReadDataDlg(CMonitorLink &link, CParamStore &store, QWidget *mainWindow, QWidget *parent = nullptr);
    ~CReadDataDlg() override;

    // Has to be called before DoModal, because OnInitDialog already starts the session.
    void SetPassword(const QString &password) { m_session.SetPassword(password); }
    CReadDataSession &Session() { return m_session; }
    CGradientProgressCtrl *Progress() const;

    bool OnInitDialog() override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;

private:
    // IReadDataHost
    bool Send(const QString &text, int type) override;
    // The Dialog:: prefix matters: the bare name would find this override and call itself without
    // end.
    void SetTimer(int id, int ms) override { Dialog::SetTimer(id, ms); }
    void KillTimer(int id) override { Dialog::KillTimer(id); }
    void SetStatusText(const QString &text) override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int pos) override;
    void StepProgress() override;
    void Warn(const QString &text) override;
    void Finish(int result) override;
    void CloseProgram() override;

    CMonitorLink &m_link;
    std::unique_ptr<Ui::CReadDataDlg> m_ui;
    CReadDataSession m_session;
    // Turns null by itself when the window is destroyed, which CloseProgram checks before it
    // queues the close.
    QPointer<QWidget> m_mainWindow;
    QFont m_barFont;
};

} // namespace monitor
