#pragma once
// Moves a chosen set of parameter items between the PABX and the configuration
// model through the server, the conversation being a CTransferSession's: the
// dialog picks the items, shows the progress, stores each answer in the model,
// and at the end tells the user whatever the PABX refused or never answered.
#include "client/shell/TransferDialogHost.h"
#include "model/ExchangeIdentity.h"
#include "platform/ui/Dialog.h"

#include <QFont>
#include <QList>
#include <QString>
#include <memory>

namespace Ui {
class CTransferDlg;
}
class CGradientProgressCtrl;
class CProgParam;

namespace net {

class CTransferDlg : public platform::Dialog, private CTransferDialogHost
{
public:
    enum Direction : quint8 { Send = 103, Receive = 104 };
    static constexpr int kWatchdogTimer = CTransferSession::kWatchdogTimer;
    // Paces the steps of a cancel (500 ms each).
    static constexpr int kCancelTimer = 2;
    static constexpr int kCancelStepMs = 500;
    // DoModal's result when the transfer ran to its end but items were lost (refused,
    // unanswered) or the server was busy: the transfer did not succeed.
    static constexpr int IDINCOMPLETE = platform::IDABORT;

    explicit CTransferDlg(QWidget *parent = nullptr);
    ~CTransferDlg() override;

    void SetSectionMask(quint32 mask) { m_sectionMask = mask; }
    void SetDirection(quint8 direction) { m_direction = direction; }
    void SetExtensionNumber(const QString &index) { m_indexFilter = index; }
    void SetLoginFirst(bool flag) { m_loginFirst = flag; }

    bool OnInitDialog() override;
    void OnCancel() override;
    QString WhatACloseCuts() const override { return CutNote(); }
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;

    // What the tests and the caller's report look at.
    CTransferSession::State GetState() const { return m_session.GetState(); }
    int SelectedCount() const { return int(m_session.Selection().size()); }
    const QList<CProgParam *> &RefusedItems() const { return m_refused; }
    const QList<CProgParam *> &UnansweredItems() const { return m_unanswered; }
    QString CurrentCommand() const { return m_session.CurrentCommand(); }
    CGradientProgressCtrl *Progress() const;

private:
    using platform::Dialog::KillTimer;
    using platform::Dialog::SetTimer;

    // ITransferHost
    bool Offers(const CProgParam &) override { return true; }
    void ItemSent(const CProgParam &item) override;
    bool ItemAnswered(CProgParam &item, const QString &command, const QString &answer) override;
    void ItemRefused(CProgParam &item, const QString &command) override;
    void ItemUnanswered(CProgParam &item, const QString &command) override;
    void Started() override {}
    void Ended(bool switchOff) override;
    void ServerSilent(bool serverAnswered) override;
    void Finished() override;

    bool receiving() const { return m_direction != Send; }
    QString directionLabel() const;
    void reportLost(bool busy);
    void setStatus(const QString &text);

    std::unique_ptr<Ui::CTransferDlg> m_ui;
    bool m_loginFirst = true;
    QString m_indexFilter;
    quint8 m_direction = Receive;
    // The translated direction, looked up once per direction rather than once per item.
    mutable QString m_directionLabel;
    mutable int m_labelDirection = -1;
    quint32 m_sectionMask = 0;
    QFont m_font;

    QList<CProgParam *> m_refused;
    QList<CProgParam *> m_unanswered;
    bool m_receiveStarted = false;
    exchangeid::Line m_receiveLine; // the link the receive started on
    // Tells the model which items of the receive it did not bring (once).
    void noteReceived();
    int m_cancelStep = -1;
};

} // namespace net
