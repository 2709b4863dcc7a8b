/*
 * Fills the About box with the program's data and then, depending on the login state, shows the
 * values held in the configuration model or questions the exchange. For the latter, send transmits
 * m_query and starts a timer. An answer comes in through OnAppMessage, and onReply shows it and
 * calls sendNext; silence leads to OnTimer, which repeats the query or gives it up. m_query,
 * m_next and m_attempts hold the position in this sequence, so only one query is open at a time.
 */
#include "client/shell/AboutDlg.h"

#include "platform/widgets/LinkLabel.h"
#include "client/link/ExchangeNotices.h"
#include "client/link/ServerLink.h"
#include "model/ConfigModel.h"
#include "wire/ExchangeAnswers.h"
#include "settings/Utility.h"
#include "platform/core/Locale.h"
#include "platform/ui/LocaleUi.h"
#include "platform/ui/MDIFrame.h"
#include "ui_CAboutDlg.h"

#include <QLabel>

namespace net {

namespace {
// General parameters holding the exchange's firmware version ("910") and creation date ("920").
constexpr int kFirmwareParam = 115;
constexpr int kCreationDateParam = 117;
// A parameter with this text is treated like an empty one: no value is known.
const QString kUnknown = QStringLiteral("xxxx");
constexpr int kAboutPicture = 166;

// The maker's and the developer's names and sites.
const QString kMakerName = QStringLiteral("Velto Lirna");
const QString kMakerSite = QStringLiteral("https://www.veltolirna.example/");
const QString kDeveloperName = QStringLiteral("Arvel Soft");
const QString kDeveloperSite = QStringLiteral("https://www.arvelsoft.example/");

// "DDMMYYhhmm" as "DD/MM/YY hh:mm"; a shorter value shows the groups it holds
// ("DDMMYY": "DD/MM/YY"), and the closing '#' is never part of it.
QString creationDateText(QString value)
{
    if (value.endsWith(u'#'))
        value.chop(1);
    QStringList date, time;
    // Takes two characters at a time: offsets 0, 2 and 4 go to the date, 6 and 8 to the time, and
    // anything past the tenth character is ignored.
    for (int at = 0; at < value.size() && at < 10; at += 2)
        (at < 6 ? date : time) << value.mid(at, 2);
    QString out = date.join(u'/');
    if (!time.isEmpty())
        out += u' ' + time.join(u':');
    return out;
}

// The firmware's value, "0231" or "02.31", as "02.31".
QString firmwareNumber(const QString &value)
{
    // Both forms lose what follows the number: "02.31#" is cut to its first five characters, and
    // "0231#" is put together from "02" and "31".
    if (value.size() > 2 && value.at(2) == u'.')
        return value.left(5);
    return QStringLiteral("%1.%2").arg(value.left(2), value.mid(2, 2));
}

} // namespace

CAboutDlg::CAboutDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::CAboutDlg>())
{
    m_ui->setupUi(this);
    m_ui->picture->setPixmap(platform::LoadBitmapResource(kAboutPicture));
}

CAboutDlg::~CAboutDlg()
{
    // Closing the box ends its queries.
    KillTimer(kTimer);
}

bool CAboutDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    for (auto [label, name, site] : {std::tuple{m_ui->maker, kMakerName, kMakerSite},
                                     std::tuple{m_ui->developer, kDeveloperName, kDeveloperSite}}) {
        label->setText(name);
        label->SetURL(site);
        label->SetColours(controls::RGB(0, 0, 255), controls::RGB(0, 0, 255), controls::RGB(0, 0, 255));
        label->SetUnderline(-1);
    }
    const QString product = CUtility::GetVersionString(9);
    setWindowTitle(QStringLiteral("%1 %2").arg(CLocale::Tr("Informazioni su"), product));
    SetDlgItemText(IDC_PRODUCT, product);
    SetDlgItemText(IDC_VERSION, QStringLiteral("%1: %2").arg(CLocale::Tr("Versione"), CUtility::GetVersionString(3)));

    m_attempts = 0;
    CServerLink &link = theServerLink();
    // Takes the place of the window that received replies before. The link holds it in a QPointer,
    // which becomes null when the box is destroyed.
    link.SetReceiver(this);
    m_queries.clear();
    if (link.IsLoggedIn()) {
        // A reply left from earlier would otherwise be taken for the answer to the login command.
        link.ClearReplyQueue();
        // The login command is not in this list: it goes out first as m_query, and m_next stays at
        // 0 so that "*910#" follows once the login is accepted.
        m_queries = {QStringLiteral("*910#"), QStringLiteral("*920#"), QStringLiteral("*EXIT#")};
        m_query = theConfigModel().GetLoginCommand();
        m_next = 0;
        send();
    } else {
        showModelValues();
    }
    return true;
}

QString CAboutDlg::versionText(const QString &value) const
{
    return QStringLiteral("%1: %2").arg(CLocale::Tr("Versione"), value);
}

void CAboutDlg::showModelValues()
{
    // What the last session read, shown as the exchange's answers are.
    const QString firmware = theConfigModel().GetParam(kFirmwareParam).GetValue();
    SetDlgItemText(IDC_FIRMWARE,
                   firmware == kUnknown || firmware.isEmpty()
                       ? QStringLiteral("%1 %2").arg(CLocale::Tr("Versione"), CLocale::Tr("Non disponibile"))
                       : versionText(firmwareNumber(firmware)));
    // Without a known date only the value is blanked; the label keeps its text.
    const QString date = theConfigModel().GetParam(kCreationDateParam).GetValue();
    if (date == kUnknown || date.isEmpty()) {
        SetDlgItemText(IDC_DATE, QString());
        return;
    }
    SetDlgItemText(IDC_DATE_LABEL, QStringLiteral("%1:").arg(CLocale::Tr("creata il")));
    SetDlgItemText(IDC_DATE, creationDateText(date));
}

void CAboutDlg::send()
{
    // The result is not looked at: the timer starts either way, so a query that could not be sent
    // is repeated like one without an answer.
    theServerLink().SendText(m_query, MSG_PABX_TEXT);
    SetTimer(kTimer, kTimeoutMs);
}

void CAboutDlg::sendNext()
{
    // After the last query nothing is sent and no timer started, which ends the sequence.
    if (m_next >= m_queries.size())
        return;
    m_query = m_queries.at(m_next++);
    m_attempts = 0;
    send();
}

void CAboutDlg::onReply(const QString &text)
{
    // An accepted login shows nothing; it only releases the first query.
    if (exchange::IsLoginAccepted(text)) {
        sendNext();
        return;
    }
    // The value starts at index 5: "*910*0231#" gives "0231#", while "*910*#" has six characters
    // and counts as empty. The size test comes first, which keeps at(5) within the text.
    const bool hasValue = text.size() >= 7 && text.at(5) != u'#';
    if (text.startsWith(QLatin1String("*910"))) {
        if (!hasValue)
            SetDlgItemText(IDC_FIRMWARE,
                           QStringLiteral("%1 %2").arg(CLocale::Tr("Versione"), CLocale::Tr("Non disponibile")));
        else
            SetDlgItemText(IDC_FIRMWARE, versionText(firmwareNumber(text.mid(5))));
        sendNext();
    } else if (text.startsWith(QLatin1String("*920"))) {
        if (hasValue) {
            SetDlgItemText(IDC_DATE_LABEL, QStringLiteral("%1:").arg(CLocale::Tr("creata il")));
            SetDlgItemText(IDC_DATE, creationDateText(text.mid(5)));
        } else {
            SetDlgItemText(IDC_DATE_LABEL, CLocale::Tr("Data creazione"));
            SetDlgItemText(IDC_DATE, CLocale::Tr("Non disponibile"));
        }
        sendNext();
    }
    // Any other answer ends the sequence.
}

void CAboutDlg::OnAppMessage(int message, qintptr wparam, qintptr)
{
    QString text;
    if (!TakeAnswer(*this, kTimer, message, wparam, text))
        return;
    // Must come before onReply, which may send the next query and start this same timer; stopping
    // it afterwards would leave that query without a timeout.
    KillTimer(kTimer);
    onReply(text);
}

void CAboutDlg::OnTimer(int id)
{
    if (id != kTimer)
        return;
    KillTimer(kTimer);
    // With m_attempts at 0 and 1 the query is sent again, at 2 it is given up: three sends, or 15
    // seconds at 5000 ms each. "*EXIT#" is not repeated; its first timeout ends the sequence.
    if (m_attempts < 2) {
        if (m_query != QLatin1String("*EXIT#")) {
            send();
            ++m_attempts;
        }
        return;
    }
    if (m_query == QLatin1String("*910#"))
        SetDlgItemText(IDC_FIRMWARE, QStringLiteral("%1 %2").arg(CLocale::Tr("Versione"), CLocale::Tr("Non disponibile")));
    else if (m_query == QLatin1String("*920#"))
        SetDlgItemText(IDC_DATE, QStringLiteral("%1 %2").arg(CLocale::Tr("Data di creazione"), CLocale::Tr("Non disponibile")));
    // A query given up does not stop the others. An unanswered login command shows no text and is
    // followed by "*910#".
    sendNext();
}

} // namespace net
