/*
 * Runs a transfer of configuration items between the model and the exchange, in the direction set
 * beforehand, and reports its course. OnOK turns the ticked boxes into a section mask, has the
 * model select the items and hands them to m_session, whose progress comes back through the host
 * methods such as Offers, ItemAnswered and Finished. Failed items gather in m_lostItems; those not
 * reached are found from the session's position. A receive must be noted in the model once however
 * it ends, so the ending paths all call noteReceived.
 */
#include "client/shell/ProgramDataDlg.h"

#include "platform/widgets/GradientPainter.h"
#include "client/shell/ConnectionTexts.h"
#include "client/shell/PhoneBookEdits.h"
#include "client/shell/TariffParts.h"
#include "client/link/ExchangeNotices.h"
#include "client/link/ServerLink.h"
#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CProgramDataDlg.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

namespace net {

// OnOK ORs the bits of the ticked boxes into the section mask: 1206 and 1216 together give 0x4 |
// 0x8 = 0xC. No two entries share a bit. The entry with 0 bits adds nothing to the mask and is not
// ticked by a preset.
const CProgramDataDlg::SectionBox CProgramDataDlg::kSectionBoxes[12] = {
    {1209, 0x0000FF40}, {1204, 0x00000001}, {1206, 0x00000004}, {1216, 0x00000008},
    {1207, 0x00000010}, {1208, 0x00000020}, {1217, 0x00870000}, {1218, 0x02000000},
    {1215, 0x05000000}, {1213, 0x78000000}, {1219, 0x80000000}, {1214, 0},
};

namespace {

constexpr int kProgressBase = CTransferSession::kProgressBase;

} // namespace

CProgramDataDlg::CProgramDataDlg(QWidget *parent)
    : Dialog(parent), CTransferDialogHost(static_cast<platform::Dialog &>(*this)),
      m_ui(std::make_unique<Ui::CProgramDataDlg>())
{
    m_ui->setupUi(this);
    SetProgressBar(m_ui->progress);
    m_font.setFamily(QStringLiteral("Arial"));
    m_font.setWeight(QFont::Bold);
    m_dashes = QString(136, u'-');
    for (const SectionBox &box : kSectionBoxes)
        QObject::connect(Item<QCheckBox>(box.id), &QCheckBox::toggled, this, [this] { updateConfirm(); });
}

// A repeated call does nothing, since noteReceived clears m_receiveRunning the first time. The
// widgets still exist in the destructor's body, so the report can take its line.
CProgramDataDlg::~CProgramDataDlg()
{
    // A closed server ends the dialog without its "Esci".
    noteReceived();
}

void CProgramDataDlg::SetDirection(quint8 direction)
{
    // Any value other than Receive counts as Send. A receive sets m_sendAll so that Offers passes
    // unchanged items too; a send reads it from its box in OnOK. Call this before the dialog
    // opens, as OnInitDialog takes titles and access rules from the direction.
    m_direction = direction == Receive ? Receive : Send;
    if (m_direction == Receive)
        m_sendAll = 1;
}

CGradientProgressCtrl *CProgramDataDlg::Progress() const
{
    return m_ui->progress;
}

QStringList CProgramDataDlg::ReportLines() const
{
    QStringList out;
    for (int i = 0; i < m_ui->report->count(); ++i)
        out << m_ui->report->item(i)->text();
    return out;
}

void CProgramDataDlg::addReport(const QString &line)
{
    m_ui->report->addItem(line);
    m_ui->report->scrollToBottom();
}

bool CProgramDataDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    theServerLink().SetReceiver(this);

    addReport(m_dashes);
    addReport(Loc(receiving() ? "Report ricezione dati di configurazione" : "Report trasmissione dati di configurazione"));
    addReport(m_dashes);
    m_itemCount = 100;
    m_ui->hideDetails->setText(Loc("Nascondi dettagli <<"));

    const QString action = Loc(receiving() ? "Leggi" : "Invia");
    setWindowTitle(Loc(receiving() ? "Lettura dati di programmazione" : "Invio dati di programmazione"));
    m_ui->sections->setTitle(action);
    m_ui->ok->setText(action);
    if (receiving())
        m_ui->sendAll->hide();
    // The rules come before the preset, which ticks enabled boxes alone: a preset section the
    // login may not use stays unticked.
    applyAccessRules();
    for (const SectionBox &box : kSectionBoxes)
        if ((box.bits & m_presetSections) && Item<QCheckBox>(box.id)->isEnabled())
            Item<QCheckBox>(box.id)->setChecked(true);

    CGradientProgressCtrl *bar = m_ui->progress;
    bar->SetBarFont(&m_font, false);
    bar->SetBarColor(controls::RGB(148, 214, 235), controls::RGB(0, 0, 6));
    bar->SetTextFormat(QStringLiteral("%1 : %d%%").arg(Loc(receiving() ? "Lettura dati" : "Invio dati")),
                       PBS_TEXT_PERCENT);
    bar->SetRange(kProgressBase, kProgressBase + m_itemCount);
    bar->SetPos(kProgressBase);
    bar->SetStep(1);

    m_expander.Init(this, false, IDC_DETAILS, IDC_MARKER, IDC_HIDE_DETAILS);
    // Needed even without a preset: no box has then signalled a change, and OK must start
    // disabled.
    updateConfirm();
    return true;
}

// Sending, level 1 gets no box and level 3 gets IDC_PARAMETERS alone; receiving, levels 0 and 4
// get none. In the other cases all boxes are open. A closed box is also unticked, because OnOK
// looks at the ticks and not at the enabled state.
void CProgramDataDlg::applyAccessRules()
{
    const int level = theConfigModel().GetAccessLevel();
    bool selectAll = true;
    for (const SectionBox &box : kSectionBoxes) {
        bool enabled = true;
        if (!receiving() && level == 1)
            enabled = false;
        else if (!receiving() && level == 3)
            enabled = box.id == IDC_PARAMETERS;
        else if (receiving() && (level == 0 || level == 4))
            enabled = false;
        Item<QCheckBox>(box.id)->setEnabled(enabled);
        if (!enabled)
            Item<QCheckBox>(box.id)->setChecked(false);
    }
    if ((!receiving() && level == 1) || (receiving() && (level == 0 || level == 4)))
        selectAll = false;
    m_ui->selectAll->setEnabled(selectAll);
}

void CProgramDataDlg::updateConfirm()
{
    bool any = false;
    for (const SectionBox &box : kSectionBoxes)
        any = any || Item<QCheckBox>(box.id)->isChecked();
    m_ui->ok->setEnabled(any && !m_session.IsAnnounced());
}

void CProgramDataDlg::toggleSelectAll()
{
    const bool tick = m_ui->selectAll->text() == Loc("Seleziona tutto");
    m_ui->selectAll->setText(Loc(tick ? "Deseleziona tutto" : "Seleziona tutto"));
    const bool extensionSend = !receiving() && theConfigModel().GetAccessLevel() == 3;
    for (const SectionBox &box : kSectionBoxes) {
        auto *check = Item<QCheckBox>(box.id);
        if (!check->isEnabled())
            continue;
        check->setChecked(extensionSend && box.id != IDC_PARAMETERS ? false : tick);
    }
    updateConfirm();
}

bool CProgramDataDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_SELECT_ALL:
        toggleSelectAll();
        return true;
    case IDC_DETAILS:
        m_expander.Toggle();
        return true;
    default:
        return false;
    }
}

void CProgramDataDlg::setControlsEnabled(bool enabled)
{
    // Access is worked out again instead of restoring the former state, because the login level
    // can differ after a transfer. OK stays disabled while the session is announced.
    if (enabled) {
        applyAccessRules();
        m_ui->sendAll->setEnabled(true);
        updateConfirm();
        return;
    }
    for (const SectionBox &box : kSectionBoxes)
        Item<QCheckBox>(box.id)->setEnabled(false);
    m_ui->selectAll->setEnabled(false);
    m_ui->sendAll->setEnabled(false);
    m_ui->ok->setEnabled(false);
}

void CProgramDataDlg::OnOK()
{
    if (m_session.IsAnnounced())
        return;
    m_errorFlag = false;
    m_errorSummary.clear();
    m_lostItems.clear();
    m_notReachedFrom = -1;
    m_finished = false;
    if (!receiving())
        m_sendAll = m_ui->sendAll->isChecked() ? 1 : 0;

    CConfigModel &model = theConfigModel();
    const int level = model.GetAccessLevel();
    quint32 mask = 0;
    for (const SectionBox &box : kSectionBoxes)
        if (Item<QCheckBox>(box.id)->isChecked())
            mask |= box.bits;
    m_tariffTicked = Item<QCheckBox>(IDC_TARIFF)->isChecked();
    // A receive of the phone book replaces its edits that no file holds (offered to the
    // exchange first when they are its own), one of the tariff file the tariff data not
    // saved: asked first.
    if (receiving() && (mask & section::PhoneBook) && !QueryPhoneBookEditsOfSession(this))
        return;
    if (receiving() && m_tariffTicked && theConfigModel().GetAccessLevel() == 2 && !QueryReplaceTariffs(this))
        return;

    ProgParamList selection;
    const quint8 limit = (level == 1 || level == 2) ? 2 : level == 3 ? 1 : 0;
    // An empty mask selects nothing: only the items of no section would match it.
    // An extension's send takes every item its login may write (its own extension's
    // and those of no extension, like the intercom's), not only its own index.
    if (mask != 0)
        model.SelectItems(selection, limit, receiving() ? 1 : 0, QString(), mask);
    // Done before n is taken, so the progress range and the check for changed items cover just
    // what this login may write.
    if (!receiving())
        std::erase_if(selection, [this](const CProgParam *item) { return !canWriteItem(item); });
    const int n = int(selection.size());

    if (!receiving() && !m_sendAll && !m_tariffTicked) {
        bool anyModified = false;
        for (const CProgParam *item : selection)
            anyModified = anyModified || item->IsModified();
        if (!anyModified)
            UserMessage("Nessun parametro da inviare", platform::MB_ICONINFORMATION);
    }
    // An empty selection leaves the range as it is and the session can still start; Ended then
    // gives the bar a range of its own.
    if (n != 0) {
        m_itemCount = n;
        m_ui->progress->SetRange(kProgressBase, kProgressBase + n);
        m_ui->progress->SetPos(kProgressBase);
        m_ui->progress->SetStep(1);
    }
    m_session.SetReceiving(receiving());
    m_session.SetSelection(std::move(selection));
    if (!theServerLink().IsLoggedIn()) {
        UserMessage("ATTENZIONE: collegarsi al server", platform::MB_ICONINFORMATION);
        return;
    }
    // What a cut receive left out is not sent as if it were the exchange's: only what
    // was received, or changed here since, goes.
    if (!receiving() && model.IsReceivedInPart() && m_sendAll)
        UserMessageText(Loc("La programmazione è stata ricevuta solo in parte: i %1 parametri non ricevuti non vengono "
                            "inviati, se non sono stati modificati.")
                            .arg(model.NotReceivedCount()),
                        platform::MB_ICONINFORMATION);
    // Set before Start, because callbacks from the session may reach noteReceived, which needs the
    // flag and the line on which the receive began.
    m_receiveRunning = receiving();
    m_receiveLine = theServerLink().CurrentLine();
    m_session.Start(true);
}

bool CProgramDataDlg::canWriteItem(const CProgParam *item) const
{
    if (receiving())
        return true;
    const CConfigModel &model = theConfigModel();
    const int level = model.GetAccessLevel();
    if (level == 2)
        return true;
    if (level != 3 || item->GetPasswordLevel() != 1)
        return false;
    // The login extension as typed and as its numbering-plan reference: an
    // extension's own items carry the reference.
    QStringList own{model.GetLoginExtension()};
    // With login extension 21 found at entry 5, own becomes {"21", "05"}. A number that starts
    // with 0 gets no second form, nor does one without an entry, for which the index is negative.
    const int entry = model.FindPncIndex(own.first());
    if (!own.first().startsWith(u'0') && entry >= 0)
        own << QStringLiteral("0%1").arg(entry);
    const QString defaultIndex = item->GetDefaultIndex();
    const QString index = item->GetIndex();
    // One match is enough: an item passes when either index is empty or names this extension.
    return defaultIndex.isEmpty() || own.contains(defaultIndex) || index.isEmpty() || own.contains(index);
}

// In a receive this holds for unchanged items too, as m_sendAll is 1 and canWriteItem agrees; in a
// send without the "all" box an item must be modified.
bool CProgramDataDlg::Offers(const CProgParam &item)
{
    // The login may have been renewed with another level meanwhile.
    return (m_sendAll || item.IsModified()) && canWriteItem(&item);
}

void CProgramDataDlg::ItemSent(const CProgParam &item)
{
    m_ui->status->setText(item.GetDescription());
}

// Returns false just when ParseReply rejects the answer; a mismatch is reported and counted as
// lost but returns true, as a settled item does. A later good answer takes the item out of
// m_lostItems, so another pass can make up for an earlier loss.
bool CProgramDataDlg::ItemAnswered(CProgParam &item, const QString &command, const QString &answer)
{
    // A read's answer, and in a send the alarm clock's and the night-service times',
    // which come back in the exchange's own form, are stored as they came.
    const bool ownForm = answer.mid(1, 3) == QLatin1String("390") || answer.mid(1, 4) == QLatin1String("7620")
                         || answer.mid(1, 4) == QLatin1String("7621");
    if (receiving() || ownForm) {
        if (!theConfigModel().ParseReply(answer))
            return false;
        if (!receiving())
            theConfigModel().NoteSettled(&item);
        m_lostItems.remove(&item);
        return true;
    }
    if (answer == command) {
        // The exchange took the value: it is no longer a change to send, and it is the
        // exchange's (a mark of a cut receive goes).
        item.SetModified(false);
        theConfigModel().NoteSettled(&item);
        m_lostItems.remove(&item);
        return true;
    }
    // One arg call fills all four places at once, so a percent sign and digit inside command or
    // answer is not mistaken for a placeholder.
    recordError(QStringLiteral("%1-> %2 %3-> %4")
                    .arg(Loc("Errore in fase di configurazione: inviato"), command, Loc("Ricevuto"), answer));
    m_lostItems.insert(&item);
    return true;
}

void CProgramDataDlg::ItemRefused(CProgParam &item, const QString &command)
{
    recordError(QStringLiteral("%1-> %2 %3").arg(Loc("Errore in fase di configurazione: inviato"), command,
                                                 Loc("Parametro non riconosciuto")));
    m_lostItems.insert(&item);
}

void CProgramDataDlg::ItemUnanswered(CProgParam &item, const QString &command)
{
    // The login before it was answered: the exchange is what left this item unanswered.
    recordError(QStringLiteral("%1-> %2 %3")
                    .arg(Loc("Errore in fase di configurazione: inviato"), command,
                         Loc("Nessuna risposta da parte del centralino")));
    m_lostItems.insert(&item);
}

void CProgramDataDlg::Started()
{
    setControlsEnabled(false);
}

// An empty selection gets a range of 10 steps, so the bar ends at kProgressBase + 10. Otherwise
// m_itemCount is still the n from OnOK, and the bar is filled even if items were lost.
void CProgramDataDlg::Ended(bool switchOff)
{
    m_ui->status->clear();
    if (m_session.Selection().empty()) {
        m_itemCount = 10;
        m_ui->progress->SetRange(kProgressBase, kProgressBase + m_itemCount);
    }
    m_ui->progress->SetPos(kProgressBase + m_itemCount);
    setControlsEnabled(true);
    if (switchOff)
        UserMessage("Affinchè le programmazioni inviate diventino operative è necessario spegnere e riaccendere il PABX!",
                    platform::MB_ICONINFORMATION);
}

// The user sees the message first; then loseRest records where the session stopped, so that
// LostCount covers the rest, and noteReceived closes a running receive.
void CProgramDataDlg::ServerSilent(bool serverAnswered)
{
    if (serverAnswered)
        UserMessageText(SilenceText(true), platform::MB_ICONEXCLAMATION);
    else
        UserMessage("Attenzione il server non risponde! Controllare che il server sia avviato e il PABX collegato.",
                    platform::MB_ICONEXCLAMATION);
    loseRest();
    recordError(SilenceText(serverAnswered));
    noteReceived();
}

// Tells the model, once per receive, which items did not arrive: the lost ones and those from the
// session's first unreached position on. With 100 selected, position 97 and item 10 lost, missing
// holds 4 items. An item in both groups counts once, as missing is a set.
void CProgramDataDlg::noteReceived()
{
    if (!m_receiveRunning)
        return;
    m_receiveRunning = false;
    QSet<const CProgParam *> missing(m_lostItems.cbegin(), m_lostItems.cend());
    const ProgParamList &selection = m_session.Selection();
    for (size_t i = size_t(m_session.FirstNotReached()); i < selection.size(); ++i)
        missing.insert(selection[i]);
    theConfigModel().NoteReceived(selection, missing,
                                  exchangeid::ReceivedOver(m_receiveLine, theServerLink().CurrentLine()));
    if (!missing.isEmpty())
        addReport(Loc("Programmazione ricevuta in parte: %1 parametri non sono stati ricevuti e non sono quelli del "
                      "centralino.")
                      .arg(missing.size()));
}

// tariffStep comes first so that its failure still gets into the error summary. The summary box
// appears when the details are folded, because unfolded they already show the same lines.
void CProgramDataDlg::Finished()
{
    tariffStep();
    m_finished = true;
    noteReceived();
    m_session.EndNotice();
    if (LostCount() > 0)
        addReport(Loc("Trasferimento incompleto: %1 parametri non sono stati trasferiti.").arg(LostCount()));
    if (m_errorFlag && !m_errorSummary.isEmpty() && !m_expander.IsExpanded())
        platform::MessageBox(m_errorSummary);
}

void CProgramDataDlg::tariffStep()
{
    if (!m_tariffTicked || theConfigModel().GetAccessLevel() != 2)
        return;
    if (receiving()) {
        const TariffParts &tariffs = GetTariffParts();
        // A receive without a fetchFromServer function is passed over; a send without sendToServer
        // is recorded as failed.
        if (tariffs.fetchFromServer && !tariffs.fetchFromServer(this))
            recordError(Loc("Copia del file delle tariffazioni non riuscita"));
    } else if (const TariffParts &tariffs = GetTariffParts(); !tariffs.sendToServer || !tariffs.sendToServer(this)) {
        recordError(Loc("Copia del file delle tariffazioni non riuscita"));
    }
    // Takes the link's notices back in case a tariff function set a receiver of its own.
    theServerLink().SetReceiver(this);
}

void CProgramDataDlg::recordError(const QString &line)
{
    addReport(line);
    if (!m_errorSummary.isEmpty())
        m_errorSummary += u'\n';
    m_errorSummary += line;
    m_errorFlag = true;
}

void CProgramDataDlg::loseRest()
{
    m_notReachedFrom = m_session.FirstNotReached();
}

// With items 3 and 8 in m_lostItems, 10 selected and m_notReachedFrom 7, the loop looks at items 7
// to 9, finds 8 already counted, and the result is 2 + 2 = 4.
int CProgramDataDlg::LostCount() const
{
    int lost = int(m_lostItems.size());
    if (m_notReachedFrom < 0)
        return lost;
    // Items lost on an earlier pass are counted once.
    const ProgParamList &selection = m_session.Selection();
    for (size_t i = size_t(m_notReachedFrom); i < selection.size(); ++i)
        lost += m_lostItems.contains(selection[i]) ? 0 : 1;
    return lost;
}

void CProgramDataDlg::OnAppMessage(int message, qintptr wparam, qintptr)
{
    // loseRest has to come before the report line, whose LostCount reads m_notReachedFrom.
    if (TakeLinkNotice(message, wparam)) {
        // The transfer stays open until "Esci", which gives the end notice.
        loseRest();
        m_errorFlag = true;
        addReport(Loc("Trasferimento incompleto: %1 parametri non sono stati trasferiti.").arg(LostCount()));
        noteReceived();
    }
}

void CProgramDataDlg::OnTimer(int id)
{
    m_session.OnTimer(id);
}

// noteReceived comes first, while the session still holds its position and selection. Stop
// follows, then EndNotice if the session is still announced. The dialog closes with IDCANCEL after
// a complete transfer too.
void CProgramDataDlg::OnCancel()
{
    noteReceived();
    m_session.Stop();
    if (m_session.IsAnnounced())
        m_session.EndNotice();
    EndDialog(platform::IDCANCEL);
}

} // namespace net
