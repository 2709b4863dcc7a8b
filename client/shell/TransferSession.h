#pragma once
// One transfer of programming items between the exchange and the configuration
// model, without a window: the start notice, the session's login again, one item
// command at a time under a 5000 ms watchdog (three attempts, then the login again
// and the loop from the first item; silent once more, the item is given up), a
// login the exchange dropped renewed and the same item sent again, a refused login
// offered anew, and at the end "*EXIT#" and the end notice. The transfer dialog and
// the program-data dialog are its hosts: they choose the items, show the progress
// and judge an item's own answer.
#include "client/shell/ItemAnswers.h"
#include "model/SectionData.h"

#include <QString>

class CConfigModel;
class CProgParam;

namespace net {

class ITransferHost
{
public:
    virtual ~ITransferHost() = default;
    virtual void SendText(const QString &text, int type) = 0;
    // Empties the reply queue and takes the receiver role again.
    virtual void ClearReplies() = 0;
    virtual void SetTimer(int id, int ms) = 0;
    virtual void KillTimer(int id) = 0;
    virtual void SetProgressPos(int pos) = 0;
    virtual void StepProgress() = 0;

    // A send only: whether this item of the selection goes (asked before the
    // day/night rule, which uses up an armed item).
    virtual bool Offers(const CProgParam &item) = 0;
    // The item's command is on its way.
    virtual void ItemSent(const CProgParam &item) = 0;
    // The item's own answer (neither a refusal nor a read's echo): true when it
    // settles the item, false when the answer to wait for is still to come.
    virtual bool ItemAnswered(CProgParam &item, const QString &command, const QString &answer) = 0;
    // The exchange refused the item, or dropped the login on it once more than it
    // is renewed for.
    virtual void ItemRefused(CProgParam &item, const QString &command) = 0;
    // The item stayed silent through its attempts, before and after a renewed login.
    virtual void ItemUnanswered(CProgParam &item, const QString &command) = 0;

    // The start notice went out (at the start, and again after a renewed login).
    virtual void Started() = 0;
    // The end notice went out; switchOff: a written item takes effect only once the
    // exchange is switched off and on.
    virtual void Ended(bool switchOff) = 0;
    // The exchange refused the login: the user is asked for a new one (false:
    // declined), after which the host is the link's receiver again.
    virtual bool RenewLogin() = 0;
    // The refused login was not renewed: the transfer is over.
    virtual void LoginDeclined() = 0;
    // The login went unanswered three times: the transfer stops where it is.
    // serverAnswered: the server answered what it answers by itself, so the exchange
    // behind it is the silent one.
    virtual void ServerSilent(bool serverAnswered) = 0;
    // Every item was handled and "*EXIT#" went out; the host gives the end notice
    // (EndNotice) when its own last steps allow.
    virtual void Finished() = 0;
};

class CTransferSession
{
public:
    // WaitServer: the exchange went silent and the server itself is asked.
    enum State { Idle = 0, WaitLogin = 1, WaitItem = 3, WaitServer = 4 };
    static constexpr int kWatchdogTimer = 1;
    static constexpr int kWatchdogMs = 5000;
    static constexpr int kProgressBase = 500;
    static constexpr int kResends = 2;
    static constexpr int kLoginRenewals = 2;

    CTransferSession(CConfigModel &model, ITransferHost &host);

    void SetReceiving(bool receiving) { m_receiving = receiving; }
    bool IsReceiving() const { return m_receiving; }
    void SetSelection(ProgParamList items) { m_selection = std::move(items); }
    const ProgParamList &Selection() const { return m_selection; }

    // Announces the transfer, then sends the login (loginFirst) or the first item.
    void Start(bool loginFirst);
    // A text taken from the reply queue, with its message type.
    void OnReply(const QString &text, int type = 0);
    void OnTimer(int id);
    // Nothing waits any more (a closed server, a cancel, a busy server).
    void Stop();
    // The first item of the selection the transfer has not yet handled (answered,
    // refused, given up or skipped) on its furthest pass: where a transfer that
    // stops now left off.
    int FirstNotReached() const { return m_handled; }

    void SendExit();
    // "ENDRX" or "ENDTX" to the server, then the host's Ended.
    void EndNotice();

    State GetState() const { return m_state; }
    bool IsRunning() const { return m_state != Idle; }
    // The start notice went out and no end notice since.
    bool IsAnnounced() const { return m_announced; }
    QString CurrentCommand() const { return m_command; }

private:
    void announce();
    void sendLogin();
    void sendCurrent();
    bool sendNextItem(bool restart);
    // Whether an item goes in a send (its command is built only then).
    bool passesDayNightRule(CProgParam *item);
    // A send writes no item a cut receive did not bring, unless it was changed since.
    bool receivedOrChanged(const CProgParam &item) const;
    void goOn(bool restart);
    void finish();
    void loginAnswer(const QString &text);
    void itemAnswer(const QString &text);
    void settled();
    void handled(int index);

    CConfigModel &m_model;
    ITransferHost &m_host;
    bool m_receiving = true;
    ProgParamList m_selection;
    State m_state = Idle;
    bool m_announced = false;
    bool m_switchOffNotice = false;
    QString m_command;
    int m_commandType = 0;
    int m_attempts = 0;
    int m_nextIndex = 0;
    // Every item before it was handled on the furthest pass so far.
    int m_handled = 0;
    CItemAnswers m_book;
};

} // namespace net
