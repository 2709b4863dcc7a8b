#pragma once
// Moves a chosen set of parameter items between the PABX and the configuration
// model through the server: announces the transfer, repeats the session's login,
// then one item command at a time under a 5000 ms watchdog (three attempts, then
// the login again), and ends with "*EXIT#" and the end notice. Whatever the PABX
// refused or never answered is told to the user at the end.
#include "client/shell/ItemAnswers.h"
#include "model/SectionData.h"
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
class QLabel;

class CTransferDlg : public platform::Dialog
{
public:
    enum Direction : quint8 { Send = 103, Receive = 104 };
    enum State { Idle = 0, WaitLogin = 1, WaitItem = 3 };
    static constexpr int kWatchdogTimer = 1;
    static constexpr int kWatchdogMs = 5000;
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
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;

    // What the tests and the caller's report look at.
    int GetState() const { return m_state; }
    int SelectedCount() const { return int(m_selection.size()); }
    const QList<CProgParam *> &RefusedItems() const { return m_refused; }
    const QList<CProgParam *> &UnansweredItems() const { return m_unanswered; }
    QString CurrentCommand() const { return m_curCommand; }
    CGradientProgressCtrl *Progress() const;

private:
    bool receiving() const { return m_direction != Send; }
    QString directionLabel() const;
    void sendLogin();
    void sendCurrent();
    bool sendNextItem(bool restart);
    void goOn(bool restart);
    void finish();
    void endTransfer();
    void itemAnswer(const QString &text);
    void loginAnswer(const QString &text);
    void reportLost(bool busy);
    void setStatus(const QString &text);

    std::unique_ptr<Ui::CTransferDlg> m_ui;
    bool m_loginFirst = true;
    bool m_switchOffNotice = false;
    QString m_indexFilter;
    quint8 m_direction = Receive;
    // The translated direction, looked up once per direction rather than once per item.
    mutable QString m_directionLabel;
    mutable int m_labelDirection = -1;
    quint32 m_sectionMask = 0;
    int m_curType = 0;
    QString m_curCommand;
    int m_state = Idle;
    int m_attempts = 0;
    int m_nextIndex = 0;
    ProgParamList m_selection;
    QFont m_font;

    CItemAnswers m_book;
    QList<CProgParam *> m_refused;
    QList<CProgParam *> m_unanswered;
    int m_cancelStep = -1;
};
