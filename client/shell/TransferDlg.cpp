/*
 * Runs one transfer of selected parameter items from opening to result code. OnInitDialog selects
 * the items, prepares the bar and starts the session, which then calls back for each item sent,
 * answered, refused or left unanswered. The two lists m_refused and m_unanswered gather the losses
 * across passes; they feed both the user's report and the note to the model. Each way out of a
 * receive goes through noteReceived, which acts once, with the destructor as the last resort. A
 * cancel is spread over timer steps instead of closing at once.
 */
#include "client/shell/TransferDlg.h"

#include "platform/widgets/GradientPainter.h"
#include "client/link/ExchangeNotices.h"
#include "client/link/ServerLink.h"
#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "platform/core/Locale.h"
#include "platform/ui/EndAsEscape.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CTransferDlg.h"

#include <QLabel>

namespace net {

namespace {

// Items named one by one in the end report, per group; the rest are counted.
constexpr int kListedItems = 12;

int showMessage(const char *text, unsigned icon)
{
    return platform::MessageBox(Loc(text), Loc("Messaggio per l'utente"), platform::MB_OK | icon);
}

QString itemLabel(CProgParam *item)
{
    QString command;
    item->BuildReadCommand(command);
    const QString description = item->GetDescription();
    return description.isEmpty() ? command : description + QStringLiteral("  ") + command;
}

// The title shows the full count while the list is capped. With 15 items, it says 15, names the
// first 12 and adds a line for the other 3. An empty group leaves no heading.
void appendGroup(QString &out, const char *title, const QList<CProgParam *> &items)
{
    if (items.isEmpty())
        return;
    out += QStringLiteral("\n\n") + Loc(title).arg(items.size());
    for (int i = 0; i < items.size() && i < kListedItems; ++i)
        out += QStringLiteral("\n  ") + itemLabel(items[i]);
    if (items.size() > kListedItems)
        out += QStringLiteral("\n  ") + Loc("e altri %1").arg(items.size() - kListedItems);
}

} // namespace

CTransferDlg::CTransferDlg(QWidget *parent)
    : Dialog(parent), CTransferDialogHost(static_cast<platform::Dialog &>(*this)),
      m_ui(std::make_unique<Ui::CTransferDlg>())
{
    m_ui->setupUi(this);
    SetProgressBar(m_ui->progress);
    m_font.setFamily(QStringLiteral("Arial"));
    m_font.setWeight(QFont::Bold);
}

// The session belongs to a base class and so still exists here, which lets noteReceived read its
// selection.
CTransferDlg::~CTransferDlg()
{
    noteReceived();
}

void CTransferDlg::noteReceived()
{
    // However the receive ended (done, cut, cancelled, the server closed), the model
    // knows which of its items it did not bring.
    if (!m_receiveStarted)
        return;
    // Cleared before the work, so later calls from other exits, and finally the destructor, return
    // at once.
    m_receiveStarted = false;
    QSet<const CProgParam *> missing(m_refused.cbegin(), m_refused.cend());
    for (const CProgParam *item : m_unanswered)
        missing.insert(item);
    // Items from FirstNotReached on were never settled. With 10 selected, a first not reached of 7
    // and item 2 refused, the missing ones are 2, 7, 8 and 9. Being a set, it holds an item once
    // even if both lists name it.
    const ProgParamList &selection = m_session.Selection();
    for (size_t i = size_t(m_session.FirstNotReached()); i < selection.size(); ++i)
        missing.insert(selection[i]);
    theConfigModel().NoteReceived(selection, missing,
                                  exchangeid::ReceivedOver(m_receiveLine, theServerLink().CurrentLine()));
}

CGradientProgressCtrl *CTransferDlg::Progress() const
{
    return m_ui->progress;
}

// m_labelDirection starts at -1, which no quint8 direction equals, so the first call does the
// lookup; a changed direction renews it.
QString CTransferDlg::directionLabel() const
{
    if (m_labelDirection != m_direction) {
        m_directionLabel = receiving() ? Loc("Lettura dati") : Loc("Invio dati");
        m_labelDirection = m_direction;
    }
    return m_directionLabel;
}

void CTransferDlg::setStatus(const QString &text)
{
    m_ui->status->setText(text);
}

bool CTransferDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    setWindowTitle(Loc(receiving() ? "Lettura dati di programmazione" : "Invio dati di programmazione"));
    theServerLink().SetReceiver(this);

    CConfigModel &model = theConfigModel();
    const int level = model.GetAccessLevel();
    // A login that may not write anything (refused, offline) still reads everything.
    const quint8 limit = (level == 1 || level == 2) ? 2 : level == 3 ? 1 : 0;
    ProgParamList selection;
    // The selection is made once, here: direction, index filter and section mask must be set
    // before the dialog opens.
    model.SelectItems(selection, limit, receiving() ? 1 : 0, m_indexFilter, m_sectionMask);
    const int n = int(selection.size());
    m_session.SetReceiving(receiving());
    m_session.SetSelection(std::move(selection));

    CGradientProgressCtrl *bar = m_ui->progress;
    bar->SetBarFont(&m_font, false);
    bar->SetBarColor(controls::RGB(148, 214, 235), controls::RGB(0, 0, 6));
    bar->SetTextFormat(QStringLiteral("%1 : %d%%").arg(directionLabel()), PBS_TEXT_PERCENT);
    // An empty selection keeps a range the bar can paint.
    bar->SetRange(CTransferSession::kProgressBase, CTransferSession::kProgressBase + std::max(n, 1));
    bar->SetPos(CTransferSession::kProgressBase);
    bar->SetStep(1);

    setStatus(Loc("Sto negoziando il trasferimento dati"));
    // Flag and line are recorded before Start, so that an early end is still noted and the line is
    // the one the receive began on; noteReceived sets it against the line current at the end.
    m_receiveStarted = receiving();
    m_receiveLine = theServerLink().CurrentLine();
    m_session.Start(m_loginFirst);
    return true;
}

void CTransferDlg::ItemSent(const CProgParam &item)
{
    setStatus(QStringLiteral("%1 : %2").arg(directionLabel(), item.GetDescription()));
}

// False when the model cannot parse the answer; the loss lists then stay untouched. For a send,
// the model is also told that the item is settled.
bool CTransferDlg::ItemAnswered(CProgParam &item, const QString &, const QString &answer)
{
    if (!theConfigModel().ParseReply(answer))
        return false;
    // A send's answer is the value the exchange now holds.
    if (!receiving())
        theConfigModel().NoteSettled(&item);
    // Refused or silent on an earlier pass, taken now.
    m_unanswered.removeAll(&item);
    m_refused.removeAll(&item);
    return true;
}

void CTransferDlg::ItemRefused(CProgParam &item, const QString &)
{
    // The same item can be refused again on a later pass; it is listed once.
    if (!m_refused.contains(&item))
        m_refused.append(&item);
}

void CTransferDlg::ItemUnanswered(CProgParam &item, const QString &)
{
    if (!m_unanswered.contains(&item))
        m_unanswered.append(&item);
}

void CTransferDlg::Ended(bool switchOff)
{
    if (switchOff)
        showMessage("Affinchè le programmazioni inviate diventino operative è necessario spegnere e riaccendere il PABX!",
                    platform::MB_ICONINFORMATION);
}

void CTransferDlg::ServerSilent(bool serverAnswered)
{
    if (serverAnswered)
        platform::MessageBox(SilenceText(true), Loc("Messaggio per l'utente"),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
    else
        showMessage("Attenzione il server non risponde! Controllare che il server sia avviato e il PABX collegato.",
                    platform::MB_ICONEXCLAMATION);
    // Noted before the dialog ends, so the model already knows the gaps when the caller gets
    // IDCANCEL.
    noteReceived();
    EndDialog(platform::IDCANCEL);
}

void CTransferDlg::Finished()
{
    m_session.EndNotice();
    noteReceived();
    // Reaching the end is not success by itself: one item still in either list turns the result
    // into IDINCOMPLETE.
    if (!m_refused.isEmpty() || !m_unanswered.isEmpty()) {
        reportLost(false);
        EndDialog(IDINCOMPLETE);
        return;
    }
    EndDialog(platform::IDOK);
}

// When busy is true the run was stopped midway, so the items from FirstNotReached on form a third
// group. After a full run that group stays empty. With nothing lost, no box appears.
void CTransferDlg::reportLost(bool busy)
{
    QList<CProgParam *> notReached;
    if (busy) {
        const ProgParamList &selection = m_session.Selection();
        for (size_t i = size_t(m_session.FirstNotReached()); i < selection.size(); ++i)
            notReached.append(selection[i]);
    }
    const int lost = int(m_refused.size() + m_unanswered.size() + notReached.size());
    if (lost == 0)
        return;
    QString text = Loc("Trasferimento incompleto: %1 parametri non sono stati trasferiti.").arg(lost);
    appendGroup(text, "Rifiutati dal centralino (%1):", m_refused);
    appendGroup(text, "Senza risposta (%1):", m_unanswered);
    appendGroup(text, "Non trasferiti (%1):", notReached);
    platform::MessageBox(text, Loc("Messaggio per l'utente"), platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

void CTransferDlg::OnAppMessage(int message, qintptr wparam, qintptr)
{
    // TakeLinkNotice ends the dialog when the server closes, so the pending cancel steps must not
    // fire afterwards.
    if (message == WM_SERVER_CLOSED)
        KillTimer(kCancelTimer);
    if (TakeLinkNotice(message, wparam)) {
        reportLost(true);
        noteReceived();
        EndDialog(IDINCOMPLETE);
    }
}

void CTransferDlg::OnTimer(int id)
{
    if (id != kCancelTimer) {
        m_session.OnTimer(id);
        return;
    }
    // Each tick takes one step: after 500 ms the exit is sent, after 1000 ms the notice is ended,
    // and after 1500 ms the timer stops and the dialog closes with IDCANCEL. Other timers belong
    // to the session.
    switch (m_cancelStep++) {
    case 0:
        m_session.SendExit();
        break;
    case 1:
        m_session.EndNotice();
        break;
    default:
        KillTimer(kCancelTimer);
        EndDialog(platform::IDCANCEL);
        break;
    }
}

void CTransferDlg::OnCancel()
{
    // A step of 0 or more means a cancel is under way, and a nonzero result that the dialog has
    // ended; a second Escape must not restart the steps.
    if (m_cancelStep >= 0 || Result() != 0)
        return;
    // The session stops first, so that no further item is exchanged while the missing ones are
    // noted and the goodbyes go out.
    m_session.Stop();
    noteReceived();
    m_cancelStep = 0;
    // It ends once its goodbyes went (kCancelTimer's steps): a close request waits.
    platform::SetEndingByItself(this, true);
    SetTimer(kCancelTimer, kCancelStepMs);
}

} // namespace net
