#include "client/shell/ProgramDataDlg.h"

#include "client/controls/GradientPainter.h"
#include "client/shell/ConnectionTexts.h"
#include "client/shell/ExchangeNotices.h"
#include "client/shell/ItemAnswers.h"
#include "client/shell/ServerLink.h"
#include "client/tariffs/TariffTransfer.h"
#include "model/ConfigModel.h"
#include "model/ExchangeAnswers.h"
#include "model/ProgParam.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CProgramDataDlg.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

const CProgramDataDlg::SectionBox CProgramDataDlg::kSectionBoxes[12] = {
    {1209, 0x0000FF40}, {1204, 0x00000001}, {1206, 0x00000004}, {1216, 0x00000008},
    {1207, 0x00000010}, {1208, 0x00000020}, {1217, 0x00870000}, {1218, 0x02000000},
    {1215, 0x05000000}, {1213, 0x78000000}, {1219, 0x80000000}, {1214, 0},
};

namespace {

constexpr int kProgressBase = 500;
} // namespace

CProgramDataDlg::CProgramDataDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::CProgramDataDlg>())
{
    m_ui->setupUi(this);
    m_font.setFamily(QStringLiteral("Arial"));
    m_font.setWeight(QFont::Bold);
    m_dashes = QString(136, u'-');
    for (const SectionBox &box : kSectionBoxes)
        QObject::connect(Item<QCheckBox>(box.id), &QCheckBox::toggled, this, [this] { updateConfirm(); });
}

CProgramDataDlg::~CProgramDataDlg() = default;

void CProgramDataDlg::SetDirection(quint8 direction)
{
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
    m_nextIndex = 0;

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
    applyAccessRules();

    CGradientProgressCtrl *bar = m_ui->progress;
    bar->SetBarFont(&m_font, false);
    bar->SetBarColor(controls::RGB(148, 214, 235), controls::RGB(0, 0, 6));
    bar->SetTextFormat(QStringLiteral("%1 : %d%%").arg(Loc(receiving() ? "Lettura dati" : "Invio dati")),
                       PBS_TEXT_PERCENT);
    bar->SetRange(kProgressBase, kProgressBase + m_itemCount);
    bar->SetPos(kProgressBase);
    bar->SetStep(1);

    m_expander.Init(this, false, IDC_DETAILS, IDC_MARKER, IDC_HIDE_DETAILS);
    updateConfirm();
    return true;
}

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
    m_ui->ok->setEnabled(any && !m_started);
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
    if (m_started)
        return;
    m_errorFlag = false;
    m_errorSummary.clear();
    m_lost = 0;
    m_finished = false;
    m_book.Reset();
    if (!receiving())
        m_sendAll = m_ui->sendAll->isChecked() ? 1 : 0;

    CConfigModel &model = theConfigModel();
    const int level = model.GetAccessLevel();
    quint32 mask = 0;
    for (const SectionBox &box : kSectionBoxes)
        if (Item<QCheckBox>(box.id)->isChecked())
            mask |= box.bits;
    m_tariffTicked = Item<QCheckBox>(IDC_TARIFF)->isChecked();

    m_selection.clear();
    const quint8 limit = (level == 1 || level == 2) ? 2 : level == 3 ? 1 : 0;
    // An empty mask selects nothing: only the items of no section would match it.
    // An extension's send takes every item its login may write (its own extension's
    // and those of no extension, like the intercom's), not only its own index.
    if (mask != 0)
        model.SelectItems(m_selection, limit, receiving() ? 1 : 0, QString(), mask);
    if (!receiving())
        std::erase_if(m_selection, [this](const CProgParam *item) { return !canWriteItem(item); });
    const int n = int(m_selection.size());

    if (!receiving() && !m_sendAll && !m_tariffTicked) {
        bool anyModified = false;
        for (const CProgParam *item : m_selection)
            anyModified = anyModified || item->IsModified();
        if (!anyModified)
            UserMessage("Nessun parametro da inviare", platform::MB_ICONINFORMATION);
    }
    if (n != 0) {
        m_itemCount = n;
        m_ui->progress->SetRange(kProgressBase, kProgressBase + n);
        m_ui->progress->SetPos(kProgressBase);
        m_ui->progress->SetStep(1);
    }
    CServerLink &link = theServerLink();
    if (!link.IsLoggedIn()) {
        UserMessage("ATTENZIONE: collegarsi al server", platform::MB_ICONINFORMATION);
        return;
    }
    link.ClearReplyQueue();
    link.SendText(QStringLiteral("*CMDSERV*%1#").arg(receiving() ? QStringLiteral("STARTRX") : QStringLiteral("STARTTX")),
                  MSG_SERVER_COMMAND);
    m_started = true;
    m_attempts = 0;
    sendLogin();
    setControlsEnabled(false);
}

void CProgramDataDlg::sendLogin()
{
    m_state = WaitLogin;
    m_curCommand = theConfigModel().GetLoginCommand();
    m_curType = MSG_PABX_TEXT;
    theServerLink().SendText(m_curCommand, m_curType);
    SetTimer(kWatchdogTimer, kWatchdogMs);
}

void CProgramDataDlg::sendCurrent()
{
    m_book.Sent();
    theServerLink().SendText(m_curCommand, m_curType);
    SetTimer(kWatchdogTimer, kWatchdogMs);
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
    const int entry = model.FindPncIndex(own.first());
    if (!own.first().startsWith(u'0') && entry >= 0)
        own << QStringLiteral("0%1").arg(entry);
    const QString defaultIndex = item->GetDefaultIndex();
    const QString index = item->GetIndex();
    return defaultIndex.isEmpty() || own.contains(defaultIndex) || index.isEmpty() || own.contains(index);
}

bool CProgramDataDlg::sendNextItem(bool restart)
{
    CGradientProgressCtrl *bar = m_ui->progress;
    if (restart) {
        m_nextIndex = 0;
        bar->SetPos(kProgressBase);
    }
    const int n = int(m_selection.size());
    while (m_nextIndex < n) {
        bar->StepIt();
        const int index = m_nextIndex++;
        CProgParam *item = m_selection[size_t(index)];
        if (!receiving()) {
            if (!m_sendAll && !item->IsModified())
                continue;
            if (!PassesDayNightRule(item))
                continue;
        }
        if (!canWriteItem(item))
            continue;
        QString command;
        if (receiving()) {
            item->BuildReadCommand(command);
        } else {
            item->BuildWriteCommand(command);
            if (item->sendState == 2)
                m_switchOffNotice = true;
        }
        if (command.isEmpty())
            continue;
        m_book.Start(index, item);
        m_curCommand = command;
        m_curType = item->GetMessageType();
        m_attempts = 0;
        sendCurrent();
        m_ui->status->setText(item->GetDescription());
        return true;
    }
    m_book.Forget();
    return false;
}

void CProgramDataDlg::goOn(bool restart)
{
    m_state = WaitItem;
    if (sendNextItem(restart))
        return;
    theServerLink().SendText(QStringLiteral("*EXIT#"), MSG_PABX_TEXT);
    finishTransfer();
}

void CProgramDataDlg::tariffStep()
{
    if (!m_tariffTicked || theConfigModel().GetAccessLevel() != 2)
        return;
    if (receiving()) {
        if (tariffs::FetchTariffFileFromServer(this) == tariffs::FetchResult::Failed)
            recordError(Loc("Copia del file delle tariffazioni non riuscita"));
    } else if (!tariffs::SendTariffFileToServer(this)) {
        recordError(Loc("Copia del file delle tariffazioni non riuscita"));
    }
    theServerLink().SetReceiver(this);
}

void CProgramDataDlg::finishTransfer()
{
    KillTimer(kWatchdogTimer);
    tariffStep();
    m_state = Idle;
    m_finished = true;
    endTransfer();
    if (m_lost > 0)
        addReport(Loc("Trasferimento incompleto: %1 parametri non sono stati trasferiti.").arg(m_lost));
    if (m_errorFlag && !m_errorSummary.isEmpty() && !m_expander.IsExpanded())
        platform::MessageBox(m_errorSummary);
}

void CProgramDataDlg::endTransfer()
{
    theServerLink().SendText(QStringLiteral("*CMDSERV*%1#").arg(receiving() ? QStringLiteral("ENDRX") : QStringLiteral("ENDTX")),
                             MSG_SERVER_COMMAND);
    m_ui->status->clear();
    m_started = false;
    if (m_selection.empty()) {
        m_itemCount = 10;
        m_ui->progress->SetRange(kProgressBase, kProgressBase + m_itemCount);
    }
    m_ui->progress->SetPos(kProgressBase + m_itemCount);
    setControlsEnabled(true);
    if (m_switchOffNotice) {
        m_switchOffNotice = false;
        UserMessage("Affinchè le programmazioni inviate diventino operative è necessario spegnere e riaccendere il PABX!",
                    platform::MB_ICONINFORMATION);
    }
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
    const int from = m_book.HasCurrent()        ? m_book.Current()
                     : m_book.ResumeIndex() >= 0 ? m_book.ResumeIndex()
                                                 : m_nextIndex;
    m_lost += std::max(0, int(m_selection.size()) - from);
    m_book.Forget();
}

bool CProgramDataDlg::checkReply(const QString &text)
{
    const QString sent = Loc("Errore in fase di configurazione: inviato");
    if (receiving()) {
        if (!exchange::IsRefusal(text))
            return false;
        recordError(QStringLiteral("%1-> %2 %3").arg(sent, m_curCommand, Loc("Parametro non riconosciuto")));
        ++m_lost;
        return true;
    }
    // The alarm clock and the night-service times come back in the exchange's own form.
    if (text.mid(1, 3) == QLatin1String("390") || text.mid(1, 4) == QLatin1String("7620")
        || text.mid(1, 4) == QLatin1String("7621"))
        return false;
    if (text == m_curCommand)
        return true;
    if (exchange::IsRefusal(text))
        recordError(QStringLiteral("%1-> %2 %3").arg(sent, m_curCommand, Loc("Parametro non riconosciuto")));
    else
        recordError(QStringLiteral("%1-> %2 %3-> %4").arg(sent, m_curCommand, Loc("Ricevuto"), text));
    ++m_lost;
    return true;
}

void CProgramDataDlg::OnAppMessage(int message, qintptr wparam, qintptr)
{
    CServerLink &link = theServerLink();
    if (message == WM_SERVER_CLOSED) {
        m_state = Idle;
        EndOnServerClosed(*this, kWatchdogTimer);
        return;
    }
    if (message != WM_SERVER_MESSAGE)
        return;
    if (wparam == MSG_PABX_DISCONNECT || wparam == MSG_PABX_CONNECT) {
        DropNoticeRecord();
        return;
    }
    if (wparam == MSG_SERVER_BUSY) {
        if (m_state == Idle) {
            DropNoticeRecord();
            return;
        }
        m_state = Idle;
        ReportServerBusy(*this, kWatchdogTimer);
        loseRest();
        m_errorFlag = true;
        addReport(Loc("Trasferimento incompleto: %1 parametri non sono stati trasferiti.").arg(m_lost));
        return;
    }
    QString text;
    if (!link.PopReplyText(text))
        return;
    switch (m_state) {
    case WaitLogin: loginAnswer(text); break;
    case WaitItem: itemAnswer(text); break;
    default: break;
    }
}

void CProgramDataDlg::loginAnswer(const QString &text)
{
    if (exchange::IsLoginAccepted(text)) {
        KillTimer(kWatchdogTimer);
        m_book.ForgetLate();
        const int resume = m_book.TakeResume();
        if (resume < 0) {
            goOn(true);
            return;
        }
        // After the exchange fell silent or dropped the login, that item goes again.
        m_nextIndex = resume;
        m_ui->progress->SetPos(kProgressBase + resume);
        goOn(false);
        return;
    }
    if (exchange::IsRefusal(text)) {
        KillTimer(kWatchdogTimer);
        endTransfer();
        if (!RenewLogin(*this)) {
            m_state = Idle;
            EndDialog(platform::IDCANCEL);
            return;
        }
        m_started = true;
        setControlsEnabled(false);
        theServerLink().SendText(
            QStringLiteral("*CMDSERV*%1#").arg(receiving() ? QStringLiteral("STARTRX") : QStringLiteral("STARTTX")),
            MSG_SERVER_COMMAND);
        sendLogin();
    }
    // Anything else is not the login's answer: the watchdog keeps watching.
}

void CProgramDataDlg::itemAnswer(const QString &text)
{
    if (!m_book.HasCurrent())
        return;
    m_book.Answered();
    const CProgParam *item = m_selection[size_t(m_book.Current())];
    const bool own = m_book.IsOwn(text) || text == m_curCommand;
    if (!own && m_book.TakeLate()) {
        // An answer to a command sent before this one (a re-send answered twice):
        // it decides nothing about the current item.
        m_book.Disown();
        return;
    }
    if (exchange::IsLoginDropped(text)) {
        // The exchange dropped the login: log in again, then this item once more.
        KillTimer(kWatchdogTimer);
        int &drops = m_book.LoginDrops(item);
        const int at = m_book.Current();
        m_book.Leave();
        if (drops < 2) {
            ++drops;
            m_book.ResumeAt(at);
            m_attempts = 0;
            sendLogin();
            return;
        }
        recordError(QStringLiteral("%1-> %2 %3").arg(Loc("Errore in fase di configurazione: inviato"), m_curCommand,
                                                     Loc("Parametro non riconosciuto")));
        ++m_lost;
        goOn(false);
        return;
    }
    if (checkReply(text)) {
        KillTimer(kWatchdogTimer);
        // The exchange took the value: it is no longer a change to send.
        if (!receiving() && text == m_curCommand)
            m_selection[size_t(m_book.Current())]->SetModified(false);
        m_book.Leave();
        goOn(false);
        return;
    }
    if (receiving() && text == m_curCommand) {
        // The echo of the read command: its answer follows.
        m_book.Disown();
        SetTimer(kWatchdogTimer, kWatchdogMs);
        return;
    }
    if (!theConfigModel().ParseReply(text)) {
        SetTimer(kWatchdogTimer, kWatchdogMs);
        return;
    }
    KillTimer(kWatchdogTimer);
    m_book.Leave();
    goOn(false);
}

void CProgramDataDlg::OnTimer(int id)
{
    if (id != kWatchdogTimer)
        return;
    KillTimer(kWatchdogTimer);
    CServerLink &link = theServerLink();
    if (m_state == WaitItem) {
        if (m_attempts < 2) {
            ++m_attempts;
            sendCurrent();
            return;
        }
        const CProgParam *item = m_book.HasCurrent() ? m_selection[size_t(m_book.Current())] : nullptr;
        const int at = m_book.Current();
        const QString command = m_curCommand;
        m_book.Leave();
        if (item && m_book.SilentAgain(item)) {
            // Silent again after a renewed login: given up, and the rest goes on.
            recordError(QStringLiteral("%1-> %2 %3").arg(Loc("Errore in fase di configurazione: inviato"), command,
                                                         Loc("Nessuna risposta da parte del server")));
            ++m_lost;
            goOn(false);
            return;
        }
        m_attempts = 0;
        m_book.ResumeAt(at);
        sendLogin();
        return;
    }
    if (m_state == WaitLogin) {
        if (m_attempts < 2) {
            ++m_attempts;
            link.ClearReplyQueue();
            link.SetReceiver(this);
            sendLogin();
            return;
        }
        m_attempts = 0;
        UserMessage("Attenzione il server non risponde! Controllare che il server sia avviato e il PABX collegato.",
                    platform::MB_ICONEXCLAMATION);
        m_state = Idle;
        loseRest();
        recordError(Loc("Nessuna risposta da parte del server"));
    }
}

void CProgramDataDlg::OnCancel()
{
    KillTimer(kWatchdogTimer);
    if (m_started)
        endTransfer();
    m_state = Idle;
    EndDialog(platform::IDCANCEL);
}
