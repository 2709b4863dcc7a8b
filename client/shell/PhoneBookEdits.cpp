/*
 * Asks what becomes of phone book edits that are neither saved nor sent, before an action that
 * would drop them. QueryPhoneBookEditsOfSession looks at the session and passes
 * QueryPhoneBookEdits a send function and the connected exchange's identity. The exchange is
 * offered the edits when the verdict on their owner is Same; failing that, or after a "No", a file
 * is offered. Success is read from the model through HasUnkeptPhoneBookEdits after a send or a
 * save. OfferPhoneBookEditsBeforeDisconnect uses the same send loop without the file.
 */
#include "client/shell/PhoneBookEdits.h"

#include "client/link/ServerLink.h"
#include "client/shell/ConnectionTexts.h"
#include "client/shell/ConnectedExchange.h"
#include "client/shell/MainFrame.h"
#include "client/shell/NavigatorParts.h"
#include "client/shell/ProgramDataDlg.h"
#include "model/ConfigModel.h"

#include <QPointer>

namespace net {

namespace {

const char kUnkept[] = "Le modifiche alla rubrica di sistema non sono salvate né inviate al centralino, e il file di "
                       "configurazione non le contiene: andrebbero perse.";
const char kUnkeptOf[] =
    "Le modifiche alla rubrica di sistema, fatte sul centralino con la programmazione creata il %1, non sono "
    "salvate né inviate al centralino, e il file di configurazione non le contiene: andrebbero perse.";
const char kSendNow[] = "Vuoi inviarle ora al centralino?";
const char kSendFailed[] =
    "L'invio non ha portato al centralino tutte le modifiche alla rubrica di sistema: restano da "
    "inviare. Vuoi riprovare a inviarle ora?";
const char kSaveToFile[] = "Vuoi salvare la rubrica di sistema in un suo file (.rub)?";
const char kOtherExchange[] = "Il centralino collegato ora è un altro (programmazione creata il %1): non gli vengono "
                              "inviate.";
const char kOtherUnit[] =
    "Il centralino collegato ora è un altro: la sua programmazione è stata creata il %1 come quella del centralino "
    "delle modifiche, ma ha un'altra versione del firmware o un'altra configurazione hardware. Non gli vengono "
    "inviate.";
const char kUnknownExchange[] =
    "Non è possibile stabilire se il centralino collegato ora è quello delle modifiche: non "
    "gli vengono inviate.";
const char kFactoryDate[] =
    "Il centralino collegato ora ha la programmazione creata il %1, la data di fabbrica di ogni centralino la cui "
    "programmazione non è mai stata creata di nuovo: non è possibile stabilire se è quello delle modifiche, e non "
    "gli vengono inviate.";
const char kOtherServer[] =
    "Il centralino collegato ora ha la programmazione creata il %1 come quello delle modifiche, ma è raggiunto "
    "attraverso un altro server: non è possibile stabilire se è lo stesso, e non gli vengono inviate.";
const char kNoExchange[] =
    "Non sono state fatte sulla configurazione ricevuta da un centralino: non vengono inviate al "
    "centralino collegato.";

int ask(const QString &text)
{
    return UserMessageText(text, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
}

// What the edits are, naming the exchange they were made on when known.
QString unkeptText()
{
    // An owner without a creation date gets the text that names no exchange, so no empty date is
    // put into %1.
    const QString owner = theConfigModel().PhoneBookOwner().created;
    return owner.isEmpty() ? Loc(kUnkept) : Loc(kUnkeptOf).arg(exchangeid::Describe(owner));
}

// False without a main window, without a part, or when the part returns false; the query then
// stops the road.
bool savePhoneBook(QWidget *parent)
{
    CNavigatorParts *parts = g_pMainFrame ? NavigatorPartsOf(*g_pMainFrame) : nullptr;
    return parts && parts->SavePhoneBook(parent);
}

exchangeid::Verdict verdictOn(const exchangeid::Identity &connected)
{
    return exchangeid::Compare(theConfigModel().PhoneBookOwner(), connected);
}

// Why a session that could send does not offer it.
QString notSentBecause(const exchangeid::Identity &connected)
{
    using exchangeid::Verdict;
    const QString date = exchangeid::Describe(connected.created);
    switch (verdictOn(connected)) {
    case Verdict::NoOwner:
        return Loc(kNoExchange);
    case Verdict::OtherDate:
        return Loc(kOtherExchange).arg(date);
    case Verdict::OtherUnit:
        return Loc(kOtherUnit).arg(date);
    case Verdict::FactoryDate:
        return Loc(kFactoryDate).arg(date);
    case Verdict::OtherServer:
        return Loc(kOtherServer).arg(date);
    // QueryPhoneBookEdits offers the send for Same and does not ask for a reason; the other two
    // verdicts share the general text below.
    case Verdict::Same:
    case Verdict::NotSaid:
    case Verdict::NotNamed:
        break;
    }
    return Loc(kUnknownExchange);
}

enum class Sent { Taken, Declined, Cancelled };

// "Vuoi inviarle ora?" until the exchange took them, the user says "No" or "Annulla".
Sent offerSend(const std::function<void()> &send)
{
    const CConfigModel &model = theConfigModel();
    QString question = unkeptText() + u' ' + Loc(kSendNow);
    for (;;) {
        switch (ask(question)) {
        case platform::IDCANCEL:
            return Sent::Cancelled;
        case platform::IDYES:
            // send returns nothing, so whether the edits went is read from the model afterwards.
            // After a failure the retry text stays until a send succeeds or the user ends the
            // loop.
            send();
            if (!model.HasUnkeptPhoneBookEdits())
                return Sent::Taken;
            // A send refused, cut or not started keeps them: asked again.
            question = Loc(kSendFailed);
            break;
        default:
            return Sent::Declined;
        }
    }
}

// The transfer dialog sending the phone book alone; the link's answers go back to
// whoever had them.
std::function<void()> phoneBookSend(QWidget *parent)
{
    // parent is captured as a plain pointer, so the function must not outlive that widget; the
    // callers here finish with it before they return.
    return [parent] {
        CServerLink &link = theServerLink();
        // The dialog makes itself the link's receiver when it opens. The QPointer turns null if
        // the former receiver is destroyed meanwhile, so no dangling pointer is set back below.
        QPointer<QObject> previous = link.GetReceiver();
        {
            CProgramDataDlg dlg(parent);
            dlg.SetDirection(CProgramDataDlg::Send);
            dlg.SetSections(section::PhoneBook);
            dlg.DoModal();
        }
        link.SetReceiver(previous);
    };
}

bool mainPasswordSession()
{
    const CServerLink &link = theServerLink();
    // Level 2 is the one at which the transfer dialog's canWriteItem passes every item of a send.
    return link.IsConnected() && link.IsLoggedIn() && theConfigModel().GetAccessLevel() == 2;
}

} // namespace

bool QueryPhoneBookEdits(QWidget *parent, const std::function<void()> &send, const exchangeid::Identity &connected)
{
    const CConfigModel &model = theConfigModel();
    if (!model.HasUnkeptPhoneBookEdits())
        return true;
    QString reason;
    // A declined send goes on to the file question with an empty reason; a send ruled out by the
    // verdict puts its reason into that same question. Without send no reason is given.
    if (send && verdictOn(connected) == exchangeid::Verdict::Same) {
        switch (offerSend(send)) {
        case Sent::Taken:
            return true;
        case Sent::Cancelled:
            return false;
        case Sent::Declined:
            break; // saved or dropped, as the user says next
        }
    } else if (send) {
        reason = notSentBecause(connected) + u' ';
    }
    switch (ask(unkeptText() + u' ' + reason + Loc(kSaveToFile))) {
    case platform::IDCANCEL:
        return false;
    case platform::IDYES:
        // A true result from the part is not enough: edits the model still counts as unkept stop
        // the road.
        return savePhoneBook(parent) && !model.HasUnkeptPhoneBookEdits();
    default:
        return true;
    }
}

bool QueryPhoneBookEditsOfSession(QWidget *parent, bool keepSession)
{
    if (!theConfigModel().HasUnkeptPhoneBookEdits())
        return true;
    if (!mainPasswordSession())
        return QueryPhoneBookEdits(parent);
    // The exchange is asked who it is after both early returns, so it is not troubled when no edit
    // waits or the session may not send.
    return QueryPhoneBookEdits(parent, phoneBookSend(parent), AskConnectedExchange(keepSession));
}

bool OfferPhoneBookEditsBeforeDisconnect(QWidget *parent)
{
    if (!theConfigModel().HasUnkeptPhoneBookEdits() || !mainPasswordSession())
        return true;
    if (verdictOn(AskConnectedExchange(false)) != exchangeid::Verdict::Same)
        return true;
    return offerSend(phoneBookSend(parent)) != Sent::Cancelled;
}

} // namespace net
