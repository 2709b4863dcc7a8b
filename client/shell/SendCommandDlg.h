#pragma once
// A small console: the user types one command for the exchange, "Invia" sends it
// unchanged through the server, and every answer is appended to the list.
#include "platform/ui/Dialog.h"

#include <memory>

namespace Ui {
class CSendCommandDlg;
}

namespace net {

class CSendCommandDlg : public platform::Dialog
{
public:
    enum : int { IDD = 172, IDC_COMMAND = 1152, IDC_ANSWERS = 1153, IDC_HELP = 12 };
    enum State { Idle = 0, Waiting = 3 };
    static constexpr int kTimer = 1;
    static constexpr int kTimeoutMs = 5000;

    explicit CSendCommandDlg(QWidget *parent = nullptr);
    ~CSendCommandDlg() override;

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;
    // "Invia": sends the command and stays open.
    void OnOK() override;
    bool OnCommand(int id) override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;

    int GetState() const { return m_state; }
    QStringList Answers() const;

private:
    void append(const QString &text);

    std::unique_ptr<Ui::CSendCommandDlg> m_ui;
    QString m_command;
    int m_state = Idle;
};

} // namespace net
