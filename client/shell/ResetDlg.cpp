/*
 * Resets chosen parts of the configuration, either at the exchange or in this program only.
 * OnResetPabx builds a list of commands that ends with the goodbye and sends the login first;
 * after that, OnAppMessage on an answer and OnTimer on silence both move on through next.
 * m_running says that such a sequence is under way, m_loginPending that the login is still
 * unanswered, and m_next which command follows. The program's own reset needs no link: it asks for
 * confirmation and changes the model at once. Both write their outcome to the same list.
 */
#include "client/shell/ResetDlg.h"

#include "client/shell/ConnectionTexts.h"
#include "client/link/ExchangeNotices.h"
#include "client/link/ServerLink.h"
#include "model/ConfigModel.h"
#include "wire/ExchangeAnswers.h"
#include "model/InternoData.h"
#include "model/ProgParam.h"
#include "model/SectionData.h"
#include "settings/Utility.h"
#include "platform/core/Locale.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CResetDlg.h"

#include <QCheckBox>
#include <algorithm>
#include <QListWidget>

namespace net {

namespace {

// Kept as a constant because next compares with it to recognise the end of a sequence.
const QString kExit = QStringLiteral("*EXIT#");

QString userTitle()
{
    return CLocale::Tr(QStringLiteral("Messaggio per l'utente"));
}

// A reset button pressed with no box ticked does nothing: said, not left silent.
void tellNothingChosen()
{
    platform::MessageBox(CLocale::Tr(QStringLiteral("Nessuna parte è selezionata: non è stato azzerato nulla.")),
                         userTitle(), platform::MB_ICONINFORMATION);
}

} // namespace

CResetDlg::CResetDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::CResetDlg>())
{
    m_ui->setupUi(this);
}

CResetDlg::~CResetDlg()
{
    // The replies go back to the main window.
    CServerLink &link = theServerLink();
    // Another window may have taken the replies meanwhile, and at levels 1 and 3 this dialog never
    // asked for them; in both cases the receiver is left alone.
    if (link.GetReceiver() == this)
        link.SetReceiver(link.GetMainWindow());
}

bool CResetDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    setWindowTitle(QStringLiteral("Veldmark2Net - %1").arg(CLocale::Tr(QStringLiteral("Reset"))));
    const QString dashes(134, u'-');
    log(dashes);
    log(CLocale::Tr(QStringLiteral("Esito Reset")));
    log(dashes);
    m_retries = 0;
    const int level = theConfigModel().GetAccessLevel();
    const int boxes[] = {IDC_RUBRICA, IDC_CLASSI, IDC_GESTORI, IDC_PREFISSI, IDC_BLACK_LIST, IDC_SISTEMA};
    // At these levels no part can be ticked and no exchange reset started. The early return also
    // leaves the replies with whoever receives them now.
    if (level == 1 || level == 3) {
        for (int id : boxes)
            GetDlgItem(id)->setEnabled(false);
        GetDlgItem(IDC_RESET_PABX)->setEnabled(false);
        GetDlgItem(IDC_RESET_APPLICATION)->setEnabled(level == 3);
        return true;
    }
    CServerLink &link = theServerLink();
    GetDlgItem(IDC_RESET_PABX)->setEnabled(link.IsLoggedIn() && link.IsConnected());
    link.SetReceiver(this);
    return true;
}

bool CResetDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_RESET_PABX:
        OnResetPabx();
        return true;
    case IDC_RESET_APPLICATION:
        OnResetApplication();
        return true;
    case IDC_HELP:
        CUtility::ShowHelp(QStringLiteral("Reset.html"));
        return true;
    default:
        return false;
    }
}

QStringList CResetDlg::Results() const
{
    QStringList out;
    for (int i = 0; i < m_ui->results->count(); ++i)
        out << m_ui->results->item(i)->text();
    return out;
}

// A disabled box counts as not ticked even if its mark is set, and so does a missing one. Both
// resets rely on this to leave out parts the login may not touch.
bool CResetDlg::checked(int id) const
{
    auto *box = Item<QCheckBox>(id);
    return box && box->isEnabled() && box->isChecked();
}

void CResetDlg::log(const QString &line)
{
    m_ui->results->addItem(line);
    m_ui->results->scrollToBottom();
}

void CResetDlg::OnResetPabx()
{
    m_commands.clear();
    m_next = 0;
    m_retries = 0;
    CServerLink &link = theServerLink();
    if (!link.IsLoggedIn()) {
        platform::MessageBox(CLocale::Tr(QStringLiteral("ATTENZIONE: collegarsi al server")), userTitle(),
                             platform::MB_ICONINFORMATION);
        return;
    }
    // The commands go out in the order of this table, whatever the order of ticking. With the
    // phone book and the providers ticked the list becomes "*988#", "*966#" and, added later,
    // "*EXIT#".
    const struct {
        int id;
        const char *command;
    } order[] = {{IDC_SISTEMA, "*999#"},  {IDC_BLACK_LIST, "*944#"}, {IDC_CLASSI, "*955#"},
                 {IDC_RUBRICA, "*988#"}, {IDC_GESTORI, "*966#"},    {IDC_PREFISSI, "*977#"}};
    for (const auto &o : order) {
        if (checked(o.id))
            m_commands << QString::fromLatin1(o.command);
    }
    // Tested before the goodbye is appended; afterwards the list would never be empty.
    if (m_commands.isEmpty()) {
        tellNothingChosen();
        return;
    }
    // What the PABX loses cannot be brought back: the user confirms first.
    if (platform::MessageBox(
            CLocale::Tr(QStringLiteral("Le programmazioni selezionate del PABX verranno cancellate. Continuare?")),
            userTitle(), platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        != platform::IDYES) {
        m_commands.clear();
        return;
    }
    // Old replies are dropped, so that the first answer read is the one to the login.
    link.ClearReplyQueue();
    m_commands << kExit;
    // The login is not part of m_commands. m_next stays 0, and the first reset command leaves only
    // after the login has been answered.
    m_current = theConfigModel().GetLoginCommand();
    m_type = MSG_TRACKED_TEXT;
    m_loginPending = true;
    m_running = true;
    // If the login cannot be sent, the sequence is undone completely and the button stays usable
    // for another try.
    if (!SendOrTell(m_current, m_type)) {
        m_commands.clear();
        m_running = false;
        m_loginPending = false;
        return;
    }
    // Keeps a second sequence from starting over this one; next enables the button again when it
    // reaches the end.
    GetDlgItem(IDC_RESET_PABX)->setEnabled(false);
    SetTimer(kTimer, kTimeoutMs);
}

void CResetDlg::sendCurrent()
{
    theServerLink().SendText(m_current, m_type);
}

// Sends the next command of the list and starts its timer. It is called after each answer and
// after each command given up, so a failed reset does not hold back the others.
void CResetDlg::next()
{
    if (m_next >= m_commands.size()) {
        m_running = false;
        CServerLink &link = theServerLink();
        GetDlgItem(IDC_RESET_PABX)->setEnabled(link.IsLoggedIn() && link.IsConnected());
        return;
    }
    m_current = m_commands.at(m_next++);
    m_type = MSG_TRACKED_TEXT;
    // Each command starts with its full number of resends.
    m_retries = 0;
    sendCurrent();
    // No answer is awaited for the goodbye: the sequence counts as finished once it is sent, and
    // no timer runs for it.
    if (m_current != kExit) {
        SetTimer(kTimer, kTimeoutMs);
    } else {
        m_running = false;
        CServerLink &link = theServerLink();
        GetDlgItem(IDC_RESET_PABX)->setEnabled(link.IsLoggedIn() && link.IsConnected());
    }
}

void CResetDlg::OnAppMessage(int message, qintptr wparam, qintptr)
{
    // A closed or busy server ends the sequence.
    if (message == WM_SERVER_CLOSED || (message == WM_SERVER_MESSAGE && wparam == MSG_SERVER_BUSY))
        m_running = false;
    QString text;
    // An answer that arrives after the sequence has ended, such as a late one to the goodbye, is
    // dropped here because m_running is already false.
    if (!TakeAnswer(*this, kTimer, message, wparam, text) || text.isEmpty() || !m_running)
        return;
    KillTimer(kTimer);
    if (m_loginPending) {
        m_loginPending = false;
        const exchange::LoginAnswer answer = exchange::ReadLoginAnswer(text);
        if (answer != exchange::LoginAnswer::MainPassword && answer != exchange::LoginAnswer::ExtensionPassword) {
            // A refused login: no reset goes out, only the goodbye.
            log(QStringLiteral("<< Errore"));
            // Points at the last entry, which is the goodbye. With two resets chosen the list has
            // three entries, m_next becomes 2, and both resets are skipped.
            m_next = int(m_commands.size()) - 1;
        }
    } else if (text == m_current) {
        // The exchange confirms a reset by echoing it: "*988#" answered with "*988#" is a success,
        // and any other text is logged as an error.
        log(QStringLiteral("<< %1 -> %2").arg(CLocale::Tr(QStringLiteral("Comando ricevuto correttamente: ")), text));
    } else {
        log(QStringLiteral("<< Errore"));
    }
    next();
}

void CResetDlg::OnTimer(int id)
{
    if (id != kTimer)
        return;
    KillTimer(kTimer);
    if (!m_running)
        return;
    // Two resends follow the first sending, so a command goes out three times before the next
    // timeout gives it up.
    if (m_retries < 2) {
        sendCurrent();
        SetTimer(kTimer, kTimeoutMs);
        ++m_retries;
        return;
    }
    m_retries = 0;
    log(QStringLiteral("<< Errore"));
    if (m_loginPending) {
        // The login was never answered: no reset without it.
        m_loginPending = false;
        // Jumps to the goodbye in the same way as after a refused login.
        m_next = int(m_commands.size()) - 1;
    }
    next();
}

namespace {

// The parts of the configuration each box resets in the program, by their items' sections.
struct ApplicationPart {
    int id;
    quint32 sections;
};
// The hexadecimal masks appear again in OnResetApplication, in the calls of RestoreSavedValues.
// The two must be changed together, or the count shown to the user and the note to the model would
// no longer match what was reset.
const ApplicationPart kApplicationParts[] = {
    {CResetDlg::IDC_RUBRICA, section::PhoneBook},
    {CResetDlg::IDC_CLASSI, section::Classes},
    {CResetDlg::IDC_GESTORI, section::Providers},
    {CResetDlg::IDC_PREFISSI, 0x4000020},
    {CResetDlg::IDC_BLACK_LIST, 0x870000},
    {CResetDlg::IDC_SISTEMA, section::Intercom | section::Extensions | 0xFB00E84C},
};

// Changes of the sections' items the exchange has not taken yet (the phone book apart).
int pendingChanges(quint32 sections)
{
    int count = 0;
    // An item counts only if all its section bits lie within the given ones. For 0x4000020 an item
    // with mask 0x20 counts, while one with 0x21 does not, because bit 0x1 is left over. Phone
    // book entries are reported separately by confirmApplicationReset.
    for (const CProgParam *item : theConfigModel().GetParamVector())
        if (!(item->GetSectionMask() & ~sections) && !CConfigModel::IsPhoneBookItem(item) && item->IsModified())
            ++count;
    return count;
}

} // namespace

bool CResetDlg::confirmApplicationReset()
{
    CConfigModel &model = theConfigModel();
    QStringList parts;
    quint32 sections = 0;
    for (const ApplicationPart &part : kApplicationParts)
        if (checked(part.id)) {
            // The box's own caption names the part in the question; the ampersand that marks its
            // shortcut key is taken out.
            parts << QStringLiteral("- %1").arg(Item<QCheckBox>(part.id)->text().remove(u'&'));
            sections |= part.sections;
        }
    if (parts.isEmpty())
        return false;
    QString text = CLocale::Tr(QStringLiteral("\"Reset Applicativo\" riporta subito ai valori di fabbrica, solo in "
                                              "questo programma, queste parti della configurazione:"))
        + u'\n' + parts.join(u'\n') + QStringLiteral("\n\n");
    if (checked(IDC_RUBRICA)) {
        // Zero entries select the plain sentence, so no loss is announced when there is nothing
        // unsent or unsaved.
        const int entries = model.HasUnkeptPhoneBookEdits() ? model.PendingPhoneBookEntries() : 0;
        text += entries > 0
            ? CLocale::Tr(QStringLiteral("La rubrica di sistema viene svuotata, e con essa le sue modifiche "
                                         "non ancora inviate al centralino né salvate (voci: %1)."))
                  .arg(entries)
            : CLocale::Tr(QStringLiteral("La rubrica di sistema viene svuotata."));
        text += u' ';
    }
    if (const int changes = pendingChanges(sections); changes > 0)
        text +=
            CLocale::Tr(QStringLiteral("Vanno perse anche le modifiche non ancora inviate al centralino (parametri: "
                                       "%1)."))
                .arg(changes)
            + u' ';
    text += CLocale::Tr(QStringLiteral("Il centralino non cambia: quanto riportato ai valori di fabbrica gli va solo "
                                       "con un invio di \"Invia anche i parametri non modificati\". \"Annulla\" non "
                                       "annulla il reset."))
        + QStringLiteral("\n\n") + CLocale::Tr(QStringLiteral("Continuare?"));
    // The second button is the default, so pressing Enter without reading does not reset anything.
    return platform::MessageBox(text, userTitle(),
                                platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        == platform::IDYES;
}

void CResetDlg::OnResetApplication()
{
    CConfigModel &model = theConfigModel();
    if (std::none_of(std::begin(kApplicationParts), std::end(kApplicationParts),
                     [this](const ApplicationPart &part) { return checked(part.id); })) {
        tellNothingChosen();
        return;
    }
    const int level = model.GetAccessLevel();
    // The level is checked again here, before the question, whatever the state of the button.
    if (level != 2 && level != 4)
        return;
    // What it clears cannot be brought back: the user confirms first, told what goes.
    if (!confirmApplicationReset())
        return;
    if (checked(IDC_CLASSI)) {
        // The defaults are set on a local copy, and the model changes only when the copy is handed
        // back. The other data classes below are handled in the same way.
        CClassiData classes = model.GetClassi();
        classes.SetDefaults();
        model.SetClassi(classes);
        log(CLocale::Tr(QStringLiteral("Reset Classi di Abilitazione Applicativo  -->  OK")));
    }
    if (checked(IDC_GESTORI)) {
        CGestoriData providers = model.GetGestori();
        providers.SetDefaults();
        model.SetGestori(providers);
        log(CLocale::Tr(QStringLiteral("Reset Gestori e Prefissi Applicativo  -->  OK")));
    }
    if (checked(IDC_PREFISSI)) {
        // Reset by section mask instead of through a data class, with the mask this part has in
        // kApplicationParts.
        model.RestoreSavedValues(0x4000020);
        log(CLocale::Tr(QStringLiteral("Reset Prefissi Abilitati Applicativo  -->  OK")));
    }
    if (checked(IDC_RUBRICA)) {
        CRubricaData book = model.GetRubrica();
        book.Clear();
        model.SetRubrica(book);
        log(CLocale::Tr(QStringLiteral("Reset Rubrica di Sistema Applicativo  -->  OK")));
    }
    if (checked(IDC_BLACK_LIST)) {
        model.RestoreSavedValues(0x870000);
        log(CLocale::Tr(QStringLiteral("Reset Black list Applicativo  -->  OK")));
    }
    if (checked(IDC_SISTEMA)) {
        CCitofonoData intercom = model.GetCitofono();
        intercom.SetDefaults();
        model.SetCitofono(intercom);
        for (int i = 0; i < 12; ++i) {
            CInternoData extension = model.GetInterno(i);
            // Read before the defaults are set and put back after them, so the reset does not
            // change which of the twelve extensions are present.
            const int present = extension.IsPresent();
            extension.SetDefaults();
            extension.SetPresent(present);
            model.SetInterno(extension, i);
        }
        // Covers the sections of this part that the intercom and extension data above do not
        // handle.
        model.RestoreSavedValues(0xFB00E84C);
        log(CLocale::Tr(QStringLiteral("Reset di Sistema Applicativo  -->  OK")));
    }
    // Nothing of it goes to the exchange unless the user sends everything knowingly; the
    // changes it replaced (the phone book's unsent edits among them) are no longer work.
    for (const ApplicationPart &part : kApplicationParts)
        if (checked(part.id))
            model.NoteReset(part.sections);
}

} // namespace net
