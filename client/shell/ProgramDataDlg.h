#pragma once
// Sends the programming to the exchange or reads it from it, by groups the user
// ticks. The conversation is a CTransferSession's; the dialog checks every answer
// against the command sent and lists the mismatches in a report that folds away;
// with "Tariffazione" ticked the tariff file is copied too. Nothing refused,
// unanswered or left out by a busy server passes for done.
#include "client/shell/DialogExpander.h"
#include "client/shell/TransferDialogHost.h"
#include "model/ExchangeIdentity.h"
#include "platform/ui/Dialog.h"

#include <QFont>
#include <QSet>
#include <QStringList>
#include <memory>

namespace Ui {
class CProgramDataDlg;
}
class CGradientProgressCtrl;
class CProgParam;

namespace net {

class CProgramDataDlg : public platform::Dialog, private CTransferDialogHost
{
public:
    enum : int {
        IDD = 184, IDC_SEND_ALL = 1211, IDC_GROUP = 1212, IDC_TARIFF = 1214, IDC_PARAMETERS = 1209,
        IDC_DETAILS = 1233, IDC_MARKER = 1234, IDC_HIDE_DETAILS = 1235, IDC_SELECT_ALL = 1236, IDC_STATUS = 1301,
        IDC_PROGRESS = 1210, IDC_REPORT = 1515,
    };
    enum Direction : quint8 { Send = 0, Receive = 1 };
    static constexpr int kWatchdogTimer = CTransferSession::kWatchdogTimer;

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
    // The boxes of these sections come ticked (those the login may use).
    void SetSections(quint32 bits) { m_presetSections = bits; }

    bool OnInitDialog() override;
    // Its controls choose what Escape declines (the groups a transfer takes): no typed work to ask about.
    bool HoldsTypedWork() const override { return false; }
    void OnOK() override;
    void OnCancel() override;
    QString WhatACloseCuts() const override { return CutNote(); }
    bool OnCommand(int id) override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;

    // What tests and the caller look at.
    CTransferSession::State GetState() const { return m_session.GetState(); }
    bool IsStarted() const { return m_session.IsAnnounced(); }
    int SelectedCount() const { return int(m_session.Selection().size()); }
    QStringList ReportLines() const;
    QString ErrorSummary() const { return m_errorSummary; }
    // Items of the last run that did not get where they were going (refused,
    // answered otherwise, unanswered, not reached).
    int LostCount() const;
    // The last run went to its end and every item arrived.
    bool Succeeded() const { return m_finished && LostCount() == 0 && !m_errorFlag; }
    bool IsExpanded() const { return m_expander.IsExpanded(); }
    CGradientProgressCtrl *Progress() const;

private:
    using platform::Dialog::KillTimer;
    using platform::Dialog::SetTimer;

    // ITransferHost
    bool Offers(const CProgParam &item) override;
    void ItemSent(const CProgParam &item) override;
    bool ItemAnswered(CProgParam &item, const QString &command, const QString &answer) override;
    void ItemRefused(CProgParam &item, const QString &command) override;
    void ItemUnanswered(CProgParam &item, const QString &command) override;
    void Started() override;
    void Ended(bool switchOff) override;
    void ServerSilent(bool serverAnswered) override;
    void Finished() override;

    bool receiving() const { return m_direction == Receive; }
    void applyAccessRules();
    void updateConfirm();
    void toggleSelectAll();
    void setControlsEnabled(bool enabled);
    bool canWriteItem(const CProgParam *item) const;
    void tariffStep();
    void recordError(const QString &line);
    void addReport(const QString &line);
    // The items from where the transfer stopped are lost too.
    void loseRest();

    std::unique_ptr<Ui::CProgramDataDlg> m_ui;
    quint8 m_direction = Send;
    int m_sendAll = 0;
    QString m_errorSummary;
    bool m_errorFlag = false;
    bool m_finished = false;
    QString m_dashes;
    CDialogExpander m_expander;
    int m_itemCount = 100;
    QFont m_font;
    bool m_tariffTicked = false;
    quint32 m_presetSections = 0;

    // Refused, unanswered or answered otherwise, and not taken on a later pass.
    QSet<const CProgParam *> m_lostItems;
    // A busy or silent server stopped the transfer here (-1: it did not).
    int m_notReachedFrom = -1;
    // A receive started and its end not yet noted in the model.
    bool m_receiveRunning = false;
    exchangeid::Line m_receiveLine; // the link the receive started on
    // Tells the model which items of the receive it did not bring (lost, or not reached).
    void noteReceived();
};

} // namespace net
