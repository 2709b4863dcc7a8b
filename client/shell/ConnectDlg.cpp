#include "client/shell/ConnectDlg.h"

#include "platform/core/ProcessWide.h"
#include "client/shell/ConnectionTexts.h"
#include "client/link/ExchangeNotices.h"
#include "client/link/ServerLink.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "wire/ExchangeAnswers.h"
#include "settings/Utility.h"
#include "platform/core/System.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/LocaleUi.h"
#include "platform/ui/MDIFrame.h"
#include "platform/widgets/CommandText.h"
#include "ui_CConnectDlg.h"

#include <QEventLoop>
#include <QMenu>
#include <QPointer>
#include <QRegularExpressionValidator>

namespace net {

namespace {

constexpr int kAnimationIcons[] = {176, 276, 277, 278};

platform::Hook<CConnectDlg::LanLister> &lanLister()
{
    static platform::Hook<CConnectDlg::LanLister> hook("CConnectDlg::SetLanLister");
    return hook;
}

platform::Hook<CConnectDlg::NetworkBrowser> &networkBrowser()
{
    static platform::Hook<CConnectDlg::NetworkBrowser> hook("CConnectDlg::SetNetworkBrowser");
    return hook;
}

qint64 g_lastServerPid = 0;

QString chooseFromMenu(QWidget *button, const QStringList &names)
{
    QMenu menu(button);
    menu.addSection(Loc("Selezionare il computer al quale è collegato il centralino."));
    for (const QString &name : names)
        menu.addAction(name);
    const QAction *chosen = menu.exec(button->mapToGlobal(QPoint(0, button->height())));
    return chosen ? chosen->text() : QString();
}

} // namespace

CConnectDlg::LanLister CConnectDlg::SetLanLister(LanLister lister)
{
    return lanLister().Set(std::move(lister));
}

CConnectDlg::NetworkBrowser CConnectDlg::SetNetworkBrowser(NetworkBrowser browser)
{
    return networkBrowser().Set(std::move(browser));
}

qint64 CConnectDlg::LastStartedServerPid()
{
    return g_lastServerPid;
}

CConnectDlg::CConnectDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::CConnectDlg>())
{
    m_ui->setupUi(this);
    m_ui->banner->setPixmap(platform::LoadBitmapResource(kBannerBitmap));
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    m_ui->password->setValidator(new QRegularExpressionValidator(digits, m_ui->password));
    m_ui->extension->setValidator(new QRegularExpressionValidator(digits, m_ui->extension));
    // The settings file keeps the address in Windows-1252.
    controls::KeepCp1252Text(m_ui->address->lineEdit());
    QObject::connect(m_ui->mainPassword, &QRadioButton::toggled, this, [this] { updatePasswordKind(); });
    QObject::connect(m_ui->extensionPassword, &QRadioButton::toggled, this, [this] { updatePasswordKind(); });
}

CConnectDlg::~CConnectDlg()
{
    if (m_state == Connecting)
        theServerLink().Close();
    m_waitDlg.DestroyWindow();
}

QStringList CConnectDlg::Addresses() const
{
    QStringList out;
    for (int i = 0; i < m_ui->address->count(); ++i)
        out << m_ui->address->itemText(i);
    return out;
}

void CConnectDlg::DoDataExchange(platform::DataExchange &dx)
{
    platform::DDX_Text(dx, IDC_EXTENSION, m_extension);
    platform::DDX_Text(dx, IDC_PASSWORD, m_password);
    platform::DDX_Check(dx, IDC_LOAD, m_loadFlag);
}

void CConnectDlg::updatePasswordKind()
{
    m_ui->extension->setEnabled(m_ui->extensionPassword->isChecked());
}

void CConnectDlg::showIcon(int id)
{
    m_shownIcon = id;
    m_ui->state->setPixmap(platform::LoadBitmapResource(id));
}

void CConnectDlg::startAnimation()
{
    SetTimer(kAnimationTimer, kAnimationMs);
}

void CConnectDlg::stopAnimation()
{
    KillTimer(kAnimationTimer);
}

quint16 CConnectDlg::port() const
{
    CCfgIniFile &cfg = theCfgIniFile();
    if (cfg.serverPort <= 0 || cfg.serverPort > 65535)
        cfg.serverPort = kDefaultPort;
    return quint16(cfg.serverPort);
}

bool CConnectDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    m_attempts = 0;
    m_iconFrame = 0;
    showIcon(kRestIcon);
    m_ui->mainPassword->setChecked(true);
    m_ui->extensionPassword->setChecked(false);
    updatePasswordKind();
    SetDialogTitle(*this, "Modalità di configurazione");

    QComboBox *box = m_ui->address;
    if (m_reLogin) {
        m_ui->load->hide();
        box->clear();
        box->addItem(theServerLink().GetServerAddress());
        box->setCurrentIndex(0);
        return true;
    }
    switch (m_mode) {
    case ThisPc: {
        // Shown as it is used: the host name is not asked about.
        box->clear();
        box->addItem(CUtility::ThisPcAddress());
        box->setCurrentIndex(0);
        StartLocalServer();
        raise();
        activateWindow();
        m_ui->password->setFocus();
        break;
    }
    case SearchLanMode:
        m_waitDlg.SetTitles(Loc("Attendere"), Loc("Ricerca server centralino in corso"));
        m_waitDlg.Create(this);
        SearchLan();
        m_waitDlg.DestroyWindow();
        break;
    default:
        box->clear();
        break;
    }
    return true;
}

void CConnectDlg::StartLocalServer()
{
    // Not checked: a server already running makes the new copy end at once, and with
    // this option without a word.
    qint64 pid = 0;
    if (platform::startSiblingProgram(QStringLiteral("Veldmark2"), {QStringLiteral("--if-not-running")}, &pid))
        g_lastServerPid = pid;
}

void CConnectDlg::CloseSession(CServerLink &link)
{
    if (!link.IsConnected())
        return;
    link.SendText(QString(), MSG_GOODBYE);
    link.Close();
    theConfigModel().SetAccessLevel(4);
}

bool CConnectDlg::SearchLan()
{
    startAnimation();
    CCfgIniFile &cfg = theCfgIniFile();
    const quint16 serverPort = port();
    const QString lastAddress = cfg.GetServerAddress();

    m_waitDlg.SetMessage(Loc("Creazione lista PC in rete"));
    QStringList list;
    QString ownName, ownAddress;
    if (lanLister().Get())
        lanLister().Get()(list, ownName, ownAddress);
    else
        CUtility::GetLanComputers(list, ownName, ownAddress);
    cfg.SetComputerName(ownName);
    cfg.SetLocalAddress(ownAddress);
    if (list.isEmpty()) {
        UserMessage("Nessun server attivo in rete");
        stopAnimation();
        return false;
    }

    // Short-lived connections of their own: the session's traffic log stays as it is.
    CServerLink probe(nullptr, false);
    probe.CreateSocket();
    QComboBox *box = m_ui->address;
    bool found = false;
    int n = int(list.size());
    for (const QString &entry : std::as_const(list)) {
        const qsizetype bracket = entry.indexOf(u'[');
        const QString name = bracket < 0 ? QString() : entry.left(bracket);
        m_waitDlg.SetMessage(QStringLiteral("(%1) %2 %3").arg(n).arg(Loc("Ricerca server su"), name));
        --n;
        if (name.isEmpty())
            continue;
        if (this->probe(probe, name, serverPort)) {
            if (box->findText(name) < 0)
                box->addItem(name);
            m_waitDlg.SetMessage(QStringLiteral("(%1) %2 %3").arg(n + 1).arg(Loc("Rilevato server su"), name));
            found = true;
            CloseSession(probe);
        }
        // A socket that connected, or tried and failed, is never used again.
        probe.CreateSocket();
    }
    if (found) {
        int select = 0;
        for (int i = 0; i < box->count(); ++i) {
            if (!lastAddress.isEmpty() && box->itemText(i).startsWith(lastAddress)) {
                select = i;
                break;
            }
        }
        box->setCurrentIndex(select);
    } else {
        UserMessage("Nessun server attivo in rete");
    }
    stopAnimation();
    return found;
}

bool CConnectDlg::probe(CServerLink &link, const QString &name, quint16 serverPort)
{
    // The wait dialog and the animation go on while the system connects.
    QEventLoop loop;
    bool found = false;
    m_probeLoop = &loop;
    m_probeTimedOut = false;
    link.BeginConnect(name, serverPort, [&](bool ok) {
        found = ok;
        loop.quit();
    });
    SetTimer(kConnectTimer, kConnectTimeoutMs);
    loop.exec();
    KillTimer(kConnectTimer);
    m_probeLoop = nullptr;
    if (m_probeTimedOut) {
        link.Close(); // a computer that never answers has no server
        return false;
    }
    return found;
}

void CConnectDlg::onBrowse()
{
    QStringList names;
    for (const platform::HostEntry &e : platform::lanComputers())
        names << e.name;
    if (names.isEmpty()) {
        UserMessage("Impossibile sfogliare la rete!", platform::MB_ICONSTOP);
        return;
    }
    const QString chosen =
        networkBrowser().Get() ? networkBrowser().Get()(m_ui->browse, names) : chooseFromMenu(m_ui->browse, names);
    if (chosen.isEmpty())
        return;
    QComboBox *box = m_ui->address;
    int at = box->findText(chosen);
    if (at < 0) {
        box->addItem(chosen);
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
}

bool CConnectDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_BROWSE:
        onBrowse();
        return true;
    case IDC_HELP:
        CUtility::ShowHelp(QStringLiteral("FinestraDiRichiestaPassword.html"));
        return true;
    default:
        return false;
    }
}

void CConnectDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    CCfgIniFile &cfg = theCfgIniFile();
    const QString address = m_ui->address->currentText().trimmed();
    cfg.SetServerAddress(address);
    const bool extensionLogin = m_ui->extensionPassword->isChecked();
    if (extensionLogin && m_extension.isEmpty()) {
        UserMessage("Inserire l'interno", platform::MB_ICONEXCLAMATION);
        return;
    }
    if (address.isEmpty()) {
        UserMessage("Inserire l'indirizzo del Server!", platform::MB_ICONEXCLAMATION);
        return;
    }
    const quint16 serverPort = port();

    CServerLink &link = theServerLink();
    CloseSession(link);
    KillTimer(kLoginTimer);
    m_loginCommand = extensionLogin ? QStringLiteral("*PWDS*%1*%2#").arg(m_extension, m_password)
                                    : QStringLiteral("*PWDP*%1#").arg(m_password);
    // The window stays served while the system connects; "Annulla" ends the attempt.
    m_state = Connecting;
    setCursor(Qt::WaitCursor);
    SetTimer(kConnectTimer, kConnectTimeoutMs);
    QPointer<CConnectDlg> self(this);
    link.BeginConnect(CUtility::ToPlainAddress(address), serverPort, [self](bool ok) {
        if (self)
            self->connected(ok);
    });
}

void CConnectDlg::endConnectWait()
{
    KillTimer(kConnectTimer);
    unsetCursor();
    m_state = Idle;
}

void CConnectDlg::connected(bool ok)
{
    if (m_state != Connecting)
        return;
    endConnectWait();
    if (!ok) {
        stopAnimation();
        showIcon(kRestIcon);
        UserMessage("Non è stato possibile connettersi al server: controllare che il server sia stato avviato.");
        return;
    }
    // Whatever the former connection left in the queue is no answer to this login.
    CServerLink &link = theServerLink();
    link.ClearReplyQueue();
    startAnimation();
    m_attempts = 0;
    m_serverAsked = false;
    sendLogin();
}

void CConnectDlg::sendLogin()
{
    theServerLink().SendText(m_loginCommand, MSG_PABX_TEXT);
    SetTimer(kLoginTimer, kLoginTimeoutMs);
    m_state = WaitLogin;
}

void CConnectDlg::accept(int level)
{
    CConfigModel &model = theConfigModel();
    model.SetAccessLevel(level);
    model.SetLoginCommand(m_loginCommand);
    if (level == 3)
        model.SetLoginExtension(m_extension);
    theServerLink().SetLoggedIn(true);
    stopAnimation();
    showIcon(kRestIcon);
    m_state = Idle;
    EndDialog(platform::IDOK);
}

void CConnectDlg::loginAnswer(const QString &text)
{
    KillTimer(kLoginTimer);
    const exchange::LoginAnswer answer = exchange::ReadLoginAnswer(text);
    if (answer != exchange::LoginAnswer::None) {
        accept(exchange::AccessLevelOf(answer));
    } else if (exchange::IsRefusal(text)) {
        m_state = Idle;
        stopAnimation();
        showIcon(kRestIcon);
        theConfigModel().SetAccessLevel(0);
        theServerLink().SetLoggedIn(false);
        UserMessage("Attenzione la password inserita è errata! Inserire la password corretta e ritentare. Se non si "
                    "possiede una password corretta è possibile connettersi senza password per la sola lettura dei "
                    "parametri di configurazione.",
                    platform::MB_ICONEXCLAMATION);
    } else {
        // Not the login's answer (an echo, a stray text): the watchdog keeps watching,
        // so the dialog never waits for ever.
        SetTimer(kLoginTimer, kLoginTimeoutMs);
    }
}

void CConnectDlg::OnAppMessage(int message, qintptr wparam, qintptr)
{
    CServerLink &link = theServerLink();
    if (message == WM_SERVER_CLOSED) {
        stopAnimation();
        showIcon(kRestIcon);
        m_state = Idle;
        EndOnServerClosed(*this, kLoginTimer);
        return;
    }
    if (message != WM_SERVER_MESSAGE)
        return;
    if (wparam == MSG_SERVER_BUSY) {
        stopAnimation();
        m_state = Idle;
        ReportServerBusy(*this, kLoginTimer);
        CloseSession(link);
        showIcon(kRestIcon);
        UserMessage("Nessuna risposta da parte del server");
        return;
    }
    if (wparam == MSG_PABX_DISCONNECT || wparam == MSG_PABX_CONNECT) {
        DropNoticeRecord();
        return;
    }
    QString text;
    if (!link.PopReplyText(text))
        return;
    // The server answered for itself after the logins went unanswered: the exchange
    // behind it is what is missing.
    if (wparam == MSG_SERVER_COMMAND && m_serverAsked && m_state == WaitLogin) {
        KillTimer(kLoginTimer);
        giveUp(SilenceText(true));
        return;
    }
    if (m_state == WaitLogin)
        loginAnswer(text);
}

void CConnectDlg::OnTimer(int id)
{
    if (id == kConnectTimer) {
        KillTimer(kConnectTimer);
        if (m_probeLoop) {
            m_probeTimedOut = true;
            m_probeLoop->quit();
        } else if (m_state == Connecting) {
            theServerLink().Close();
            connected(false);
        }
        return;
    }
    if (id == kAnimationTimer) {
        m_iconFrame = (m_iconFrame + 1) % 4;
        showIcon(kAnimationIcons[m_iconFrame]);
        return;
    }
    if (id != kLoginTimer)
        return;
    KillTimer(kLoginTimer);
    if (m_state != WaitLogin)
        return;
    if (m_attempts < 2) {
        ++m_attempts;
        sendLogin();
        return;
    }
    if (!m_serverAsked) {
        // Which of the two is silent, the server or the exchange behind it: the
        // server is asked something it answers by itself.
        m_serverAsked = true;
        AskServerItself();
        SetTimer(kLoginTimer, kServerAnswerMs);
        return;
    }
    giveUp(SilenceText(false));
}

void CConnectDlg::giveUp(const QString &text)
{
    m_state = Idle;
    stopAnimation();
    // The session is ended, not left open behind a dialog that gave up on it.
    CloseSession(theServerLink());
    showIcon(kRestIcon);
    UserMessageText(text);
}

void CConnectDlg::OnCancel()
{
    KillTimer(kLoginTimer);
    stopAnimation();
    if (m_state == Connecting) {
        endConnectWait();
        theServerLink().Close(); // the attempt ends; nothing was sent on it
    }
    m_state = Idle;
    CloseSession(theServerLink());
    EndDialog(platform::IDCANCEL);
}

} // namespace net
