/*
 * Shows the PC's clock, and reads or sets the exchange's date and time with text commands over the
 * server link. send transmits m_text and starts the watchdog; OnAppMessage hands the reply to
 * dateAnswer or timeAnswer according to m_pending. On silence OnTimer repeats the text, then logs
 * in again, then asks the server itself, with m_count, m_waitingLogin and m_askingServer holding
 * the stage. finish stops the timers and sends the exit command.
 */
#include "client/editors/PageDataOra.h"

#include "client/shell/ConnectionTexts.h"
#include "platform/core/ProcessWide.h"
#include "client/link/ExchangeNotices.h"
#include "client/link/ServerLink.h"
#include "model/ConfigModel.h"
#include "wire/ExchangeAnswers.h"
#include "settings/Utility.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageDataOra.h"

#include <QDateEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>

namespace net {

namespace {
const QString kReadDate = QStringLiteral("*370#");
const QString kReadTime = QStringLiteral("*360#");
const QString kExit = QStringLiteral("*EXIT#");
constexpr int kButtons[] = {CPageDataOra::IDC_READ_DATE, CPageDataOra::IDC_SEND_DATE, CPageDataOra::IDC_READ_TIME,
                            CPageDataOra::IDC_SEND_TIME};

platform::Hook<CPageDataOra::Clock> &pcClock()
{
    // A static inside the function is built at first use, so the hook works whatever the order in
    // which globals of other files are initialised.
    static platform::Hook<CPageDataOra::Clock> hook("CPageDataOra::SetClock");
    return hook;
}

int twoDigits(const QString &text, int at)
{
    return CProgParam::LeadingInt(QStringView(text).mid(at, 2));
}

// The user's short date with the whole year.
QString dateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // "dd/MM/yy" becomes "dd/MM/yyyy". A format that already has four letters must be left alone,
    // as the replacement would double them to eight.
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}
} // namespace

CPageDataOra::CPageDataOra(QWidget *parent)
    : CEditorPage(QStringLiteral("DataEOra.html"), parent), m_ui(new Ui::CPageDataOra)
{
    m_ui->setupUi(this);
}

CPageDataOra::~CPageDataOra()
{
    // Covers a page destroyed without OnOK or OnCancel; after either of them it does nothing.
    finish();
}

CPageDataOra::Clock CPageDataOra::SetClock(Clock c)
{
    return pcClock().Set(std::move(c));
}

QDateTime CPageDataOra::now()
{
    // The displayed clock and the century in dateAnswer both come from here, so a clock given to
    // SetClock governs both.
    return pcClock().Get() ? pcClock().Get()() : QDateTime::currentDateTime();
}

bool CPageDataOra::OnInitDialog()
{
    m_afterLogin.clear();
    m_text.clear();
    m_type = 0;
    m_waitingLogin = false;
    m_askingServer = false;
    m_count = 0;
    m_pending = None;
    m_readTimeAfterDate = false;
    CEditorPage::OnInitDialog();

    showPcClock();
    theServerLink().SetReceiver(this);
    SetTimer(kClockTimer, kClockMs);
    m_ui->pabxDate->setDisplayFormat(dateFormat());
    CUtility::SetTimePickerFormat(m_ui->pabxTime);

    if (!theServerLink().IsLoggedIn())
        EnableControls({IDC_READ_DATE, IDC_SEND_DATE, IDC_READ_TIME, IDC_SEND_TIME}, false);
    // The level can only take controls away. Levels 0 and 4 close the check box and all four
    // buttons; 1 and 3 close what changes a setting and leave the read buttons as the login test
    // left them.
    switch (AccessLevel()) {
    case 0:
    case 4:
        EnableControls({IDC_DAYLIGHT_SAVING, IDC_READ_DATE, IDC_SEND_DATE, IDC_READ_TIME, IDC_SEND_TIME}, false);
        break;
    case 1:
    case 3:
        EnableControls({IDC_DAYLIGHT_SAVING, IDC_DATE, IDC_TIME, IDC_SEND_DATE, IDC_SEND_TIME}, false);
        break;
    default:
        break;
    }
    return true;
}

void CPageDataOra::DoDataExchange(platform::DataExchange &dx)
{
    platform::DDX_Check(dx, IDC_DAYLIGHT_SAVING, m_daylightSaving);
}

// Each showing of the tab reads the exchange's clock afresh, after a new login.
bool CPageDataOra::OnSetActive()
{
    CEditorPage::OnSetActive();
    m_afterLogin.clear();
    m_waitingLogin = false;
    m_askingServer = false;
    if (!theServerLink().IsLoggedIn())
        return true;
    // The date command waits here while the login goes out. OnAppMessage sends it once the login
    // is accepted, and dateAnswer then asks for the time, so one showing of the tab runs three
    // exchanges in a row.
    m_afterLogin = kReadDate;
    m_pending = Date;
    m_readTimeAfterDate = true;
    m_count = 0;
    // Closed while replies are due: a click in between would replace m_text and m_pending under an
    // answer still on its way.
    EnableControls({IDC_READ_DATE, IDC_SEND_DATE, IDC_READ_TIME, IDC_SEND_TIME}, false);
    m_text = theConfigModel().GetLoginCommand();
    m_type = MSG_PABX_TEXT;
    m_count = 0;
    m_waitingLogin = true;
    send();
    return true;
}

void CPageDataOra::send()
{
    if (!theServerLink().IsLoggedIn() || m_text.isEmpty())
        return;
    // A text that did not go out is not counted and starts no watchdog, so no repeat follows it.
    if (!SendOrTell(m_text, m_type))
        return;
    ++m_count;
    SetTimer(kWatchdogTimer, kWatchdogMs);
}

void CPageDataOra::start(const QString &command, Operation operation)
{
    m_text = command;
    // Kept twice because a new login may overwrite m_text; this copy brings the command back
    // afterwards.
    m_afterLogin = command;
    m_type = MSG_PABX_TEXT;
    m_count = 0;
    m_pending = operation;
    EnableControls({IDC_READ_DATE, IDC_SEND_DATE, IDC_READ_TIME, IDC_SEND_TIME}, false);
    send();
}

bool CPageDataOra::OnCommand(int id)
{
    switch (id) {
    case IDC_READ_DATE:
        start(kReadDate, Date);
        return true;
    case IDC_SEND_DATE: {
        const QDate d = m_ui->pabxDate->date();
        // 15 March 2024 goes out as "*370*150324#". The century is dropped here and put back by
        // dateAnswer.
        start(QString::asprintf("*370*%02d%02d%02d#", d.day(), d.month(), d.year() % 100), Date);
        return true;
    }
    case IDC_READ_TIME:
        start(kReadTime, Time);
        return true;
    case IDC_SEND_TIME: {
        const QTime t = m_ui->pabxTime->time();
        // Five past nine goes out as "*360*0905#"; the seconds are not sent.
        start(QString::asprintf("*360*%02d%02d#", t.hour(), t.minute()), Time);
        return true;
    }
    default:
        return CEditorPage::OnCommand(id);
    }
}

void CPageDataOra::enableButtons()
{
    EnableControls({IDC_READ_DATE, IDC_READ_TIME}, true);
    EnableControls({IDC_SEND_DATE, IDC_SEND_TIME}, AccessLevel() == 2);
}

void CPageDataOra::OnAppMessage(int message, qintptr wparam, qintptr)
{
    CServerLink &link = theServerLink();
    if (message == WM_SERVER_CLOSED) {
        // Stopping the watchdog and clearing m_pending ends the operation, so a late reply is not
        // taken for its answer.
        KillTimer(kWatchdogTimer);
        m_pending = None;
        m_askingServer = false;
        TellServerClosed();
        // The sheet stays open: what the user typed on the other pages can still be
        // confirmed, offline. Only the clock can no longer be reached.
        EnableControls({IDC_READ_DATE, IDC_SEND_DATE, IDC_READ_TIME, IDC_SEND_TIME}, false);
        return;
    }
    if (message != WM_SERVER_MESSAGE)
        return;
    if (wparam == MSG_SERVER_BUSY) {
        KillTimer(kWatchdogTimer);
        m_pending = None;
        m_askingServer = false;
        TellServerBusy();
        return;
    }
    if (wparam == MSG_PABX_DISCONNECT || wparam == MSG_PABX_CONNECT) {
        DropNoticeRecord();
        return;
    }
    QString text;
    // The reply is taken off the queue before m_pending is looked at, so one that nobody waits for
    // does not stay to meet the next command.
    if (!link.PopReplyText(text) || text.isEmpty() || m_pending == None)
        return;
    if (m_askingServer) {
        // Other replies are dropped here and the watchdog runs on.
        if (wparam != MSG_SERVER_COMMAND)
            return;
        // The server answered for itself: the exchange behind it is what is silent.
        KillTimer(kWatchdogTimer);
        m_askingServer = false;
        m_pending = None;
        UserMessageText(SilenceText(true), platform::MB_OK);
        return;
    }
    if (exchange::IsLoginAccepted(text)) {
        // Replies queued before the login are dropped, and the waiting command starts with a fresh
        // count. m_waitingLogin stays set, so if this command meets silence too, OnTimer turns to
        // the server instead of logging in once more.
        link.ClearReplyQueue();
        m_text = m_afterLogin;
        m_count = 0;
        send();
        return;
    }
    if (m_pending == Date)
        dateAnswer(text);
    else
        timeAnswer(text);
}

// "*370*DDMMYY#": the century is the PC's.
void CPageDataOra::dateAnswer(const QString &text)
{
    // In "*370*150324#" the day starts at 5, the month at 7 and the year at 9, twelve characters
    // in all. Another text is ignored and leaves the watchdog running.
    if (text.size() != 12 || text.mid(1, 3) != QStringLiteral("370"))
        return;
    KillTimer(kWatchdogTimer);
    // With the PC in 2024 the integer division gives 2000, and a year of 24 makes 2024. An
    // impossible date, such as 31 February, leaves the field as it was.
    const int century = now().date().year() / 100 * 100;
    const QDate date(century + twoDigits(text, 9), twoDigits(text, 7), twoDigits(text, 5));
    // The exchange's own date, read or taken: no work of the user's to keep.
    if (date.isValid()) {
        m_ui->pabxDate->setDate(date);
        MarkFilled(m_ui->pabxDate);
    }
    // While the tab is being filled, the date's answer sets off the time command and the buttons
    // stay closed until that is answered.
    if (m_readTimeAfterDate)
        OnCommand(IDC_READ_TIME);
    else
        enableButtons();
}

// "*360*HHMM#".
void CPageDataOra::timeAnswer(const QString &text)
{
    // "*360*0905#" has ten characters, with the hour at 5 and the minute at 7.
    if (text.size() != 10 || text.mid(1, 3) != QStringLiteral("360"))
        return;
    KillTimer(kWatchdogTimer);
    m_waitingLogin = false;
    const QTime time(twoDigits(text, 5), twoDigits(text, 7));
    if (time.isValid()) {
        m_ui->pabxTime->setDateTime(QDateTime(QDate(2000, 1, 1), time));
        MarkFilled(m_ui->pabxTime);
    }
    // Without this, a date read later by its button would go on to read the time as well.
    m_readTimeAfterDate = false;
    enableButtons();
}

void CPageDataOra::OnTimer(int id)
{
    if (id == kClockTimer) {
        showPcClock();
        return;
    }
    if (id != kWatchdogTimer)
        return;
    KillTimer(kWatchdogTimer);
    // Silence to this question too means the server itself does not answer, hence false; its reply
    // in OnAppMessage passes true.
    if (m_askingServer) {
        m_askingServer = false;
        m_pending = None;
        UserMessageText(SilenceText(false), platform::MB_OK);
        return;
    }
    // A text goes out at most twice in a row: the count is 1 after the first sending and 2 after
    // the repeat. The next silence moves on to the login, itself sent up to twice, and then to the
    // server.
    if (m_count < 2) {
        send();
    } else if (!m_waitingLogin) {
        // The login may have lapsed: log in again, then the command goes again.
        m_text = theConfigModel().GetLoginCommand();
        m_type = MSG_PABX_TEXT;
        m_count = 0;
        m_waitingLogin = true;
        send();
    } else {
        // Raised before the question goes out, so that the reply is judged as the server's own.
        m_askingServer = true;
        AskServerItself();
        SetTimer(kWatchdogTimer, kServerAnswerMs);
    }
}

void CPageDataOra::showPcClock()
{
    // One reading serves both lines, so the time and the date cannot fall on different sides of
    // midnight.
    const QDateTime t = now();
    SetDlgItemText(IDC_PC_TIME, QString::asprintf("%s: %02d.%02d.%02d", qUtf8Printable(CLocale::Tr(QStringLiteral("Ora di sistema"))),
                                                  t.time().hour(), t.time().minute(), t.time().second()));
    SetDlgItemText(IDC_PC_DATE, QString::asprintf("%s: %02d/%02d/%04d", qUtf8Printable(CLocale::Tr(QStringLiteral("Data di sistema"))),
                                                  t.date().day(), t.date().month(), t.date().year()));
}

void CPageDataOra::OnOK()
{
    UpdateData(true);
    finish();
}

void CPageDataOra::OnCancel()
{
    finish();
}

void CPageDataOra::finish()
{
    // OnOK, OnCancel and the destructor all come here; m_finished lets the exit command go once,
    // and a page never initialised sends none.
    if (!IsInitialized() || m_finished)
        return;
    m_finished = true;
    KillTimer(kClockTimer);
    KillTimer(kWatchdogTimer);
    theServerLink().SendText(kExit, MSG_PABX_TEXT);
}

} // namespace net
