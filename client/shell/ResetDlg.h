#pragma once
// "Reset": resets the checked parts of the PABX's programming through the server
// (after the user confirmed, and only behind an accepted login) and, separately,
// the same parts of the configuration in memory. Each PABX command counts as done
// when the PABX echoes it; the outcome is logged line by line.
#include "platform/ui/Dialog.h"

#include <QStringList>
#include <memory>

namespace Ui {
class CResetDlg;
}

namespace net {

class CResetDlg : public platform::Dialog
{
public:
    enum : int {
        IDD = 272, IDC_RUBRICA = 1472, IDC_CLASSI = 1470, IDC_GESTORI = 1473, IDC_PREFISSI = 1474, IDC_BLACK_LIST = 1471,
        IDC_SISTEMA = 1469, IDC_RESET_APPLICATION = 1477, IDC_RESET_PABX = 1475, IDC_RESULTS = 1476, IDC_HELP = 5,
    };
    static constexpr int kTimer = 1;
    static constexpr int kTimeoutMs = 5000;

    explicit CResetDlg(QWidget *parent = nullptr);
    ~CResetDlg() override;

    bool OnInitDialog() override;
    // Its controls choose what Escape declines (the parts a reset clears): no typed work to ask about.
    bool HoldsTypedWork() const override { return false; }
    bool OnCommand(int id) override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;

    void OnResetPabx();
    void OnResetApplication();

    QStringList Results() const;
    QString CurrentCommand() const { return m_current; }
    // A sequence is running (a command sent, its answer awaited).
    bool IsRunning() const { return m_running; }

private:
    bool checked(int id) const;
    // The question before "Reset Applicativo": the parts checked, the work it drops; its
    // default is No. False when nothing is checked.
    bool confirmApplicationReset();
    void log(const QString &line);
    void sendCurrent();
    void next();

    std::unique_ptr<Ui::CResetDlg> m_ui;
    QStringList m_commands;
    int m_next = 0;
    QString m_current;
    int m_type = 2;
    int m_retries = 0;
    bool m_loginPending = false;
    bool m_running = false;
};

} // namespace net
