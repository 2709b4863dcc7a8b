/*
 * Finds a server, connects the link to it and waits for the server's answer. OnInitDialog prepares
 * the address by m_searchMode: this PC's own, those a network search found, or none. Connect
 * checks and stores the text, opens the connection and sends the hello; from then on TimerHello
 * repeats it and OnAppMessage waits for the OK that closes the dialog. The network and process
 * calls go through an Environment of replaceable hooks, and the server's name and port are kept in
 * the program's profile.
 */
#include "monitor/windows/ServerAddressDlg.h"

#include "wire/ServerMessage.h"
#include "settings/Utility.h"
#include "monitor/LampPictures.h"
#include "monitor/MonitorLink.h"
#include "monitor/MonitorMessages.h"
#include "monitor/windows/MonitorTexts.h"
#include "platform/core/ProcessWide.h"
#include "platform/core/Profile.h"
#include "platform/core/System.h"
#include "platform/ui/CloseOnSignals.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CServerAddressDlg.h"

#include <QComboBox>
#include <QHostAddress>
#include <QInputDialog>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace monitor {

// Whether a test put these hooks back (platform::SameHook).
bool SameHookParts(const CServerAddressDlg::Environment &a, const CServerAddressDlg::Environment &b);

namespace {
const QString kSection = QStringLiteral("CONFIGURATION");
const QString kServerName = QStringLiteral("SERVERNAME");
const QString kChannel = QStringLiteral("CHANNELAS");

platform::Profile profile()
{
    return platform::Profile(QString::fromLatin1(monitorui::kProgram));
}

CServerAddressDlg::Environment defaultEnvironment()
{
    CServerAddressDlg::Environment e;
    e.lanComputers = [] {
        QStringList list;
        QString name, address;
        CUtility::GetLanComputers(list, name, address);
        return list;
    };
    e.localHost = [](QString *name, QString *address) { CUtility::GetHostNameAndAddress(*name, *address); };
    // A second server ends at once by itself (without a word, with this option), so
    // the result does not matter.
    e.startServer = [] { platform::startSiblingProgram(QStringLiteral("Veldmark2"), {QStringLiteral("--if-not-running")}); };
    // False means that no computer could be listed. True with *chosen left untouched means that
    // the user cancelled the choice.
    e.browse = [](QString *chosen) {
        QStringList names;
        for (const platform::HostEntry &h : platform::lanComputers())
            names.append(h.name);
        if (names.isEmpty())
            return false;
        bool ok = false;
        const QString pick = QInputDialog::getItem(nullptr, platform::versionValue(QStringLiteral("ProductName")),
                                                   Loc("Selezionare il computer al quale è collegato il centralino."),
                                                   names, 0, false, &ok);
        if (ok)
            *chosen = pick;
        return true;
    };
    return e;
}

// Made at first use and kept for the program's life; environment() and the test setter share this
// one object.
platform::Hook<CServerAddressDlg::Environment> &environmentHook()
{
    static platform::Hook<CServerAddressDlg::Environment> hook("CServerAddressDlg::SetEnvironmentForTests",
                                                               defaultEnvironment());
    return hook;
}
} // namespace

// Compares hook by hook, so a hook added to Environment has to be added here as well.
bool SameHookParts(const CServerAddressDlg::Environment &a, const CServerAddressDlg::Environment &b)
{
    return platform::SameHook(a.lanComputers, b.lanComputers) && platform::SameHook(a.localHost, b.localHost)
        && platform::SameHook(a.startServer, b.startServer) && platform::SameHook(a.browse, b.browse);
}

const CServerAddressDlg::Environment &CServerAddressDlg::environment()
{
    return environmentHook().Get();
}

// A hook left empty falls back to the default one, so a test can replace browse alone and keep the
// other three.
CServerAddressDlg::Environment CServerAddressDlg::SetEnvironmentForTests(Environment given)
{
    const Environment fallback = defaultEnvironment();
    return environmentHook().Set({given.lanComputers ? given.lanComputers : fallback.lanComputers,
                                  given.localHost ? given.localHost : fallback.localHost,
                                  given.startServer ? given.startServer : fallback.startServer,
                                  given.browse ? given.browse : fallback.browse});
}

CServerAddressDlg::CServerAddressDlg(CMonitorLink &link, QWidget *parent)
    : Dialog(parent), m_link(link), m_ui(std::make_unique<Ui::CServerAddressDlg>())
{
    m_ui->setupUi(this);
    // Digits only: the password travels inside a '*'-separated command.
    m_ui->password->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_ui->password));
}

CServerAddressDlg::~CServerAddressDlg()
{
    if (m_link.GetServerWindow() == this)
        m_link.SetServerWindow(nullptr);
}

QString CServerAddressDlg::GetPassword() const
{
    return m_ui->password->text();
}

// Reads the port and repairs the stored value when it is out of range: 0, -1 or 65536 is replaced
// in the profile by kDefaultPort, while 1 and 65535 are returned as they are. A missing entry
// reads as 0 and so gets the default written too.
quint16 CServerAddressDlg::ProfilePort()
{
    platform::Profile p = profile();
    const int port = p.GetProfileInt(kSection, kChannel, 0);
    if (port <= 0 || port > 65535) {
        p.WriteProfileInt(kSection, kChannel, kDefaultPort);
        return kDefaultPort;
    }
    return quint16(port);
}

void CServerAddressDlg::showIcon(int id)
{
    m_ui->icon->setPixmap(QPixmap::fromImage(LampPictures::Picture(id)));
}

bool CServerAddressDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    // Until Connect has sent the hello, OnAppMessage throws server notices away unread.
    m_beforeHello = true;
    m_phase = 0;
    m_helloRetries = 0;
    showIcon(LampPictures::IDI_NETWORK);
    setWindowTitle(monitorui::ProductTitle("Connessione al server"));
    m_link.SetServerWindow(this);
    QComboBox *combo = Item<QComboBox>(IDC_ADDRESS);
    switch (m_searchMode) {
    case SearchLocal: {
        // The address the confirmation connects to, which needs no name service.
        combo->clear();
        combo->addItem(CUtility::ThisPcAddress());
        combo->setCurrentIndex(0);
        environment().startServer();
        // Starting the server program may put another window in front, so the dialog is brought
        // back.
        raise();
        activateWindow();
        break;
    }
    case SearchNetwork:
        m_wait.SetTitles(Loc("Attendere"), Loc("Ricerca server centralino in corso"));
        m_wait.Create();
        // The search runs to its end inside this call, before the dialog is shown, so the wait
        // window is what the user sees meanwhile.
        SearchLan();
        m_wait.DestroyWindow();
        break;
    default:
        break;
    }
    // A close the user confirmed over the search's notice ends the dialog before it
    // shows: the flow ends with it.
    if (platform::CloseOnSignals::IsClosing()) {
        EndDialog(platform::IDCANCEL);
        return true;
    }
    // The field the user fills first has the cursor: the password where the address
    // is given (this PC, or a server found), else the address.
    if (combo->currentText().isEmpty())
        combo->setFocus();
    else
        m_ui->password->setFocus();
    // The starting point for HoldsNothingToLose: only a typed password or an address that differs
    // from this one counts as input to lose.
    m_shownAddress = combo->currentText();
    return true;
}

bool CServerAddressDlg::HoldsNothingToLose() const
{
    return m_ui->password->text().isEmpty() && m_ui->address->currentText() == m_shownAddress;
}

bool CServerAddressDlg::IsServerAddress(const QString &text)
{
    static const QRegularExpression numeric(QStringLiteral("^[0-9.]+$"));
    if (numeric.match(text).hasMatch()) // digits and dots only: four numbers up to 255
        return QHostAddress(CUtility::ToPlainAddress(text)).protocol() == QAbstractSocket::IPv4Protocol
            && text.count(QLatin1Char('.')) == 3;
    if (text.contains(QLatin1Char(':')))
        return QHostAddress(text).protocol() == QAbstractSocket::IPv6Protocol;
    // A label has 1 to 63 characters (1 + 61 + 1) and neither starts nor ends with a hyphen. One
    // closing dot is cut off first, so "pc.lan." passes, while "pc..lan" leaves an empty label and
    // is refused.
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?$"));
    const QStringList labels = text.endsWith(QLatin1Char('.')) ? text.chopped(1).split(QLatin1Char('.'))
                                                                : text.split(QLatin1Char('.'));
    if (text.size() > 253)
        return false;
    for (const QString &l : labels)
        if (!label.match(l).hasMatch())
            return false;
    return true;
}

// Tries the listed computers on the port and offers in the box those that accept. A probe link of
// its own does the trying, so m_link is left alone. Returns true when at least one answered; an
// empty list and a list without an answer give the same warning.
bool CServerAddressDlg::SearchLan()
{
    const quint16 port = ProfilePort();
    SetTimer(TimerAnimate, kAnimateMs);
    const QString saved = profile().GetProfileString(kSection, kServerName);
    const QStringList computers = environment().lanComputers();
    bool found = false;
    if (computers.isEmpty()) {
        monitorui::Warn(Loc("Nessun server attivo in rete"), 0);
    } else {
        CMonitorLink probe;
        probe.CreateSocket();
        QComboBox *combo = Item<QComboBox>(IDC_ADDRESS);
        for (const QString &entry : computers) {
            // The name is what stands before a '[': "PC1[...]" gives PC1. An entry without a
            // bracket, or with nothing before it, yields no name and is skipped.
            const qsizetype bracket = entry.indexOf(QLatin1Char('['));
            const QString name = bracket >= 0 ? entry.left(bracket) : QString();
            if (name.isEmpty())
                continue;
            if (probe.Connect(name, port)) {
                combo->addItem(name);
                probe.CreateSocket(); // drops the connection just made
                found = true;
            }
        }
        if (found)
            selectSaved(saved);
        else
            monitorui::Warn(Loc("Nessun server attivo in rete"), 0); // nobody answered on the port
    }
    KillTimer(TimerAnimate);
    return found;
}

void CServerAddressDlg::selectSaved(const QString &saved)
{
    QComboBox *combo = Item<QComboBox>(IDC_ADDRESS);
    const int n = combo->count();
    // From the second item to the last, then the first, as a prefix without case.
    for (int k = 1; k <= n; ++k) {
        // With 3 items the order is 1, 2, 0; item 0 is also the choice when nothing matches. An
        // empty box skips the loop, so k % n never divides by 0, and gets the index -1.
        const int i = k % n;
        if (combo->itemText(i).startsWith(saved, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    combo->setCurrentIndex(n > 0 ? 0 : -1);
}

bool CServerAddressDlg::OnCommand(int id)
{
    if (id != IDC_BROWSE)
        return false;
    browse();
    return true;
}

void CServerAddressDlg::browse()
{
    QString chosen;
    if (!environment().browse(&chosen)) {
        monitorui::Warn(Loc("Impossibile sfogliare la rete!"), platform::MB_ICONSTOP);
        return;
    }
    if (chosen.isEmpty())
        return;
    QComboBox *combo = Item<QComboBox>(IDC_ADDRESS);
    combo->addItem(chosen);
    selectSaved(chosen);
}

// Opens the connection and sends the hello but does not close the dialog, which waits for the
// server's answer. Each early return leaves the dialog open for another try.
void CServerAddressDlg::Connect()
{
    UpdateData(true);
    QComboBox *combo = Item<QComboBox>(IDC_ADDRESS);
    const QString text = combo->currentText().trimmed();
    // What is stored is what the next start offers: never a text that is no address
    // (a password typed on the end of one).
    if (!text.isEmpty() && !IsServerAddress(text)) {
        monitorui::Warn(Loc("\"%1\" non è un indirizzo: inserire il nome o l'indirizzo IP del computer del Server.")
                            .arg(text),
                        platform::MB_ICONEXCLAMATION);
        combo->setFocus();
        if (QLineEdit *edit = combo->lineEdit())
            edit->selectAll();
        return;
    }
    // Stored before the attempt, so the address is kept even if the server does not answer now.
    profile().WriteProfileString(kSection, kServerName, text);
    // In local mode the link goes to this PC whatever the box says.
    const QString address = m_searchMode == SearchLocal ? CUtility::ThisPcAddress() : text;
    if (address.isEmpty()) {
        monitorui::Warn(Loc("Inserire l'indirizzo del Server!"), platform::MB_ICONEXCLAMATION);
        return;
    }
    const quint16 port = ProfilePort();
    if (!m_link.CreateAndConnect(CUtility::ToPlainAddress(address), port)) {
        m_link.SetMonitorRegistered(false);
        monitorui::Warn(
            Loc("Non è stato possibile connettersi al server: controllare che il server sia stato avviato."), 0);
        KillTimer(TimerAnimate);
        return;
    }
    QString name, own;
    environment().localHost(&name, &own);
    // The server is told this PC's name and address before the hello. With the name PC1 the first
    // text is *CMDSERV*NAMECLIENT*PC1#.
    m_link.SendText(QStringLiteral("*CMDSERV*NAMECLIENT*%1#").arg(name), MSG_SERVER_COMMAND);
    m_link.SendText(QStringLiteral("*CMDSERV*IPADDRCLIENT*%1#").arg(own), MSG_SERVER_COMMAND);
    SetTimer(TimerAnimate, kAnimateMs);
    // Set before the server has answered; OnStartConnection reads it only once this dialog has
    // ended without a cancel.
    m_link.SetMonitorRegistered(true);
    m_link.SendText(QString(), MSG_MONITOR_HELLO);
    SetTimer(TimerHello, kHelloMs);
    m_beforeHello = false;
    m_helloRetries = 0;
}

void CServerAddressDlg::stopTimers()
{
    KillTimer(TimerHello);
    KillTimer(TimerAnimate);
}

void CServerAddressDlg::OnCancel()
{
    stopTimers();
    Dialog::OnCancel();
}

void CServerAddressDlg::OnTimer(int id)
{
    switch (id) {
    case TimerAnimate: {
        // Runs 1, 2, 3 and back to 0, which keeps the index inside the four icons.
        m_phase = m_phase >= 3 ? 0 : m_phase + 1;
        static const int icons[4] = {LampPictures::IDI_NETWORK, LampPictures::IDI_CONNECTING_1,
                                     LampPictures::IDI_CONNECTING_2, LampPictures::IDI_CONNECTING_3};
        showIcon(icons[m_phase]);
        break;
    }
    case TimerHello:
        KillTimer(TimerHello);
        // The hello is repeated kHelloResends times, one every kHelloMs. The tick after the last
        // repeat gives up, kHelloResends + 1 intervals after Connect's own hello, and ends the
        // dialog as cancelled.
        if (m_helloRetries < kHelloResends) {
            SetTimer(TimerHello, kHelloMs);
            m_link.SendText(QString(), MSG_MONITOR_HELLO);
            ++m_helloRetries;
        } else {
            KillTimer(TimerAnimate);
            showIcon(LampPictures::IDI_NETWORK);
            monitorui::Warn(Loc("Nessuna risposta da parte del server"), 0);
            EndDialog(platform::IDCANCEL);
        }
        break;
    default:
        break;
    }
}

void CServerAddressDlg::OnAppMessage(int message, qintptr wparam, qintptr)
{
    if (message != monitor::WM_QUEUE_NOTICE)
        return;
    if (wparam == MSG_SERVER_BUSY) {
        // The timers stop first, or the hello timeout could raise a second message over this one.
        // The dialog itself stays open.
        stopTimers();
        m_link.PopServerMessage(nullptr);
        const QString reason = m_link.ServerReason();
        monitorui::Warn(reason.isEmpty() ? Loc("Il server è stato momentaneamente riservato in modo esclusivo da un "
                                               "altro utente, riprovare più tardi.")
                                         : reason,
                        platform::MB_ICONEXCLAMATION);
        return;
    }
    if (m_beforeHello) {
        m_link.PopServerText(nullptr);
        return;
    }
    ServerMessage record;
    if (!m_link.PopServerMessage(&record))
        return;
    // Only the hello answered with OK ends the wait. Another record has been taken off the queue
    // and is ignored, and the timers run on.
    if (record.type == MSG_MONITOR_HELLO && record.Text() == "OK") {
        stopTimers();
        Dialog::OnOK();
    }
}

} // namespace monitor
