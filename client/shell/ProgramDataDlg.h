#pragma once
// Sends the programming to the exchange or reads it from it, by groups the user
// ticks. Logs in again, moves the chosen items one at a time through the server,
// checks every answer against the command sent and lists the mismatches in a
// report that folds away; with "Tariffazione" ticked the tariff file is copied
// too. Nothing refused, unanswered or left out by a busy server passes for done.
#include "client/shell/DialogExpander.h"
#include "client/shell/ItemAnswers.h"
#include "model/SectionData.h"
#include "platform/ui/Dialog.h"

#include <QFont>
#include <QStringList>
#include <memory>

namespace Ui {
class CProgramDataDlg;
}
class CGradientProgressCtrl;
class CProgParam;

class CProgramDataDlg : public platform::Dialog
{
public:
    enum : int {
        IDD = 184, IDC_SEND_ALL = 1211, IDC_GROUP = 1212, IDC_TARIFF = 1214, IDC_PARAMETERS = 1209,
        IDC_DETAILS = 1233, IDC_MARKER = 1234, IDC_HIDE_DETAILS = 1235, IDC_SELECT_ALL = 1236, IDC_STATUS = 1301,
        IDC_PROGRESS = 1210, IDC_REPORT = 1515,
    };
    enum Direction : quint8 { Send = 0, Receive = 1 };
    enum State : int { Idle = 0, WaitLogin = 1, WaitItem = 3 };
    static constexpr int kWatchdogTimer = 1;
    static constexpr int kWatchdogMs = 5000;

    // The section boxes and the section bits each selects (the tariff box: none).
    struct SectionBox {
        int id;
        quint32 bits;
    };
    static const SectionBox kSectionBoxes[12];

    explicit CProgramDataDlg(QWidget *parent = nullptr);
    ~CProgramDataDlg() override;

    // 0 send, 1 receive (which also sends every item, modified or not).
    void SetDirection(quint8 direction);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(int id) override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;

    // What tests and the caller look at.
    int GetState() const { return m_state; }
    bool IsStarted() const { return m_started; }
    int SelectedCount() const { return int(m_selection.size()); }
    QStringList ReportLines() const;
    QString ErrorSummary() const { return m_errorSummary; }
    // Items of the last run that did not get where they were going (refused,
    // answered otherwise, unanswered, not reached).
    int LostCount() const { return m_lost; }
    // The last run went to its end and every item arrived.
    bool Succeeded() const { return m_finished && m_lost == 0 && !m_errorFlag; }
    bool IsExpanded() const { return m_expander.IsExpanded(); }
    CGradientProgressCtrl *Progress() const;

private:
    bool receiving() const { return m_direction == Receive; }
    void applyAccessRules();
    void updateConfirm();
    void toggleSelectAll();
    void setControlsEnabled(bool enabled);
    void sendLogin();
    void sendCurrent();
    bool sendNextItem(bool restart);
    bool canWriteItem(const CProgParam *item) const;
    void goOn(bool restart);
    void finishTransfer();
    void endTransfer();
    void tariffStep();
    void loginAnswer(const QString &text);
    void itemAnswer(const QString &text);
    bool checkReply(const QString &text);
    void recordError(const QString &line);
    void addReport(const QString &line);
    void loseRest();

    std::unique_ptr<Ui::CProgramDataDlg> m_ui;
    quint8 m_direction = Send;
    int m_sendAll = 0;
    QString m_errorSummary;
    bool m_errorFlag = false;
    bool m_switchOffNotice = false;
    bool m_started = false;
    bool m_finished = false;
    int m_curType = 0;
    QString m_curCommand;
    QString m_dashes;
    CDialogExpander m_expander;
    int m_state = Idle;
    int m_attempts = 0;
    int m_nextIndex = 0;
    ProgParamList m_selection;
    int m_itemCount = 100;
    QFont m_font;
    bool m_tariffTicked = false;

    CItemAnswers m_book;
    int m_lost = 0;
};
