/*
 * Holds the intercom settings as members, shows them in OnInitDialog and takes them back in OnOK.
 * The setters must run before the dialog opens, because list positions and enabled states are
 * worked out from the members at that point. Number, duration and note travel through
 * DoDataExchange; the lists and the waiting-message box are read directly by OnOK and takeRelays.
 * A list without a selection leaves its member alone, which is how a line or relay value not known
 * outlives "Conferma". The intercom interface decides what a relay list position means, so
 * fillRelays and takeRelays must be changed together.
 */
#include "client/editors/CitofonoDlg.h"

#include "platform/widgets/CharFilterEdit.h"
#include "platform/widgets/CommandText.h"
#include "client/editors/DialogSupport.h"
#include "client/editors/EditorPage.h"
#include "client/shell/MainFrame.h"
#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CCitofonoDlg.h"

namespace net {

namespace {

// "Temporizzato n secondi", n = 1 to 9.
QStringList timedItems()
{
    QStringList out;
    for (int n = 1; n <= 9; ++n)
        out << QStringLiteral("%1 %2 %3").arg(Loc("Temporizzato")).arg(n).arg(Loc(n == 1 ? "secondo" : "secondi"));
    return out;
}

// Shows a position outside the items as no selection instead of clamping it. With three bells,
// positions 0 to 2 select and 3 or -1 select nothing.
void fill(QComboBox *list, const QStringList &items, int selected)
{
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(selected >= 0 && selected < items.size() ? selected : -1);
}

} // namespace

CCitofonoDlg::CCitofonoDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::CCitofonoDlg>())
{
    m_ui->setupUi(this);
    // "Linea" means something only with a number to call.
    connect(m_ui->number, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_ui->line->setEnabled(!text.isEmpty()); });
}

CCitofonoDlg::~CCitofonoDlg() = default;

void CCitofonoDlg::SetNumber(const QString &value)
{
    // m_number stays in display form from here on, the form the edit exchanges; GetNumber encodes
    // it back to PABX form.
    m_number = CConfigModel::DecodeDialString(NotKnown::Text(value, m_ui->number));
}

void CCitofonoDlg::SetNote(const QString &value)
{
    m_note = NotKnown::Text(value, m_ui->note);
}

QString CCitofonoDlg::GetNumber() const
{
    return CConfigModel::EncodeDialString(m_number);
}

bool CCitofonoDlg::SetDuration(const QString &value)
{
    // Tested before the range check, so that a value not known is accepted and not judged as a
    // number of seconds.
    if (NotKnown::IsMasked(value)) {
        m_duration = NotKnown::Text(value, m_ui->duration);
        return true;
    }
    const int seconds = CProgParam::LeadingInt(value);
    if (seconds < 0 || seconds > 60) {
        m_duration.clear();
        return false;
    }
    // The text is kept as it came, not rebuilt from the parsed number: "60" passes, "61" is
    // refused above.
    m_duration = value;
    return true;
}

bool CCitofonoDlg::SetRelayMode(int selector, const QString &value)
{
    // Only these two relays have a stored mode; actuators 2 and 3 are described by their timers
    // alone.
    if (selector != 1 && selector != 4)
        return false;
    (selector == 1 ? m_relayMode1 : m_relayMode4) = value;
    return true;
}

QString CCitofonoDlg::GetRelayMode(int selector) const
{
    return selector == 1 ? m_relayMode1 : selector == 4 ? m_relayMode4 : QString();
}

bool CCitofonoDlg::SetTimer(int index, const QString &value)
{
    if (index < 0 || index > 2)
        return false;
    m_timers[index] = value;
    return true;
}

QString CCitofonoDlg::GetTimer(int index) const
{
    return index >= 0 && index <= 2 ? m_timers[index] : QString();
}

bool CCitofonoDlg::SetWaitMessage(const QString &value)
{
    if (value != u"0" && value != u"1" && !NotKnown::IsMasked(value))
        return false;
    m_waitMessage = value;
    return true;
}

QString CCitofonoDlg::GetWaitMessage() const
{
    return NotKnown::FlagText(NotKnown::Flag(m_waitMessage));
}

bool CCitofonoDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    // Loaded before fillLines, which hands the addresses of these members to the list. They are
    // members and not locals because they have to last as long as the list items.
    m_linePresent = DialogSupport::Picture(347);
    m_lineAbsent = DialogSupport::Picture(349);
    m_noLine = DialogSupport::Picture(348);
    m_firstFree = DialogSupport::Picture(350);
    m_ui->followIcon->setPixmap(DialogSupport::Picture(211));
    m_ui->durationIcon->setPixmap(DialogSupport::Picture(234));
    m_ui->relayIcon->setPixmap(DialogSupport::Picture(236));

    fillLines();
    // The textChanged handler fires only when the text changes, so the starting state for an empty
    // number has to be set here.
    m_ui->line->setEnabled(!m_number.isEmpty());
    NotKnown::ShowFlag(m_ui->waitMessage, NotKnown::Flag(m_waitMessage));
    NotKnown::TwoStatesOnceClicked(this);

    const int kind = g_intercomInterface;
    static const char *const suffixes[] = {" [Dispositivo non presente]", " [4+n]", " [1+n]", " [Dulex]", " [Dorvox]"};
    QString caption = Loc("Impostazioni interfaccia citofonica");
    // The interface number indexes the suffixes, 0 to 4; a higher one leaves the plain caption.
    if (kind <= 4)
        caption += Loc(suffixes[kind]);
    setWindowTitle(caption);
    fillRelays(kind);

    m_ui->number->SetAllowedChars(QStringLiteral("0123456789*#P"));
    m_ui->duration->SetAllowedChars(QStringLiteral("0123456789"));
    controls::KeepCommandText(m_ui->note);
    QStringList bells;
    for (int b = 1; b <= 3; ++b)
        bells << QStringLiteral("%1 %2").arg(Loc("Campanello")).arg(b);
    // Bells count from 1 and positions from 0: bell 3 selects position 2. Bell 0 gives -1, no
    // selection, and OnOK then leaves it at 0.
    fill(m_ui->bell, bells, m_bell - 1);

    // Comes after the lists are filled and "Linea" is enabled, so that the lock has the last word.
    // Levels 1 and 3 both lock number, note, duration, relays and waiting message; line and bell
    // are locked at level 1 only.
    const int level = theConfigModel().GetAccessLevel();
    if (level == 1 || level == 3) {
        for (int id : {IDC_NUMBER, IDC_NOTE, IDC_DURATION, IDC_ACTUATOR1, IDC_ACTUATOR2, IDC_ACTUATOR3, IDC_ACTUATOR4,
                       IDC_WAIT_MESSAGE})
            GetDlgItem(id)->setEnabled(false);
        if (level == 1) {
            m_ui->line->setEnabled(false);
            m_ui->bell->setEnabled(false);
        }
    }
    return true;
}

void CCitofonoDlg::fillLines()
{
    DeviceChoiceEntry table[5];
    CMainFrame::InitDeviceChoiceTable(table);
    CBitmapComboBox *list = m_ui->line;
    list->clear();
    // Runs parallel to the list: each AddBitmap below is paired with one value appended here,
    // because OnOK turns the selected position back into a value through this table.
    m_lineValues.clear();
    list->AddBitmap(&m_noLine, Loc("Nessuna"));
    m_lineValues << QString();
    // The first free line: only when some line is neither private nor an intercom line.
    bool anyPublic = false;
    for (int e = 2; e < 5; ++e)
        anyPublic |= !table[e].state1 && !table[e].state2;
    if (anyPublic) {
        list->AddBitmap(&m_firstFree, Loc("Prima linea libera"));
        m_lineValues << QStringLiteral("0");
    }
    for (int e = 2; e < 5; ++e) {
        const DeviceChoiceEntry &line = table[e];
        if (line.state2)
            continue; // an intercom line cannot carry the follow-me
        if (!line.present && line.number != m_line && !line.showAll)
            continue;
        const QString text = QStringLiteral("%1 %2 (%3)")
                                 .arg(Loc("Linea"), line.number, CConfigModel::DecodeDialString(line.numberingPlanNumber));
        list->AddBitmap(line.present ? &m_linePresent : &m_lineAbsent, text);
        m_lineValues << line.number;
    }
    // With the values "", "0", "1" and "3", a stored "3" selects position 3. A value that is not
    // listed shows "Nessuna"; one not known selects nothing, so OnOK keeps it.
    const int selected = m_line.isEmpty() ? -1 : int(m_lineValues.indexOf(m_line));
    list->setCurrentIndex(NotKnown::IsMasked(m_line) ? -1 : selected > 0 ? selected : 0);
}

void CCitofonoDlg::fillRelays(int kind)
{
    const QStringList modes = {Loc("Stabile Attiva/Disattiva"), Loc("Temporizzato 800/1600 ms")};
    const QStringList timed = timedItems();
    // Timers hold seconds from 1, positions start at 0: "4" selects position 3.
    const auto timer = [this](int i) { return CProgParam::LeadingInt(m_timers[i]) - 1; };
    QComboBox *a1 = m_ui->actuator1, *a2 = m_ui->actuator2, *a3 = m_ui->actuator3, *a4 = m_ui->actuator4;
    for (QComboBox *list : {a1, a2, a3, a4})
        list->clear();
    // An interface outside 0 to 4 leaves all four lists empty; takeRelays returns early for the
    // same range and changes nothing.
    if (kind < 0 || kind > 4)
        return;
    fill(a1, modes, CProgParam::LeadingInt(m_relayMode1) - 1);
    if (kind <= 2) {
        fill(a2, timed, timer(0));
        fill(a3, timed, timer(1));
    }
    if (kind <= 1) {
        // Timed by the third timer: not known when either is not.
        const bool notKnown = NotKnown::IsMasked(m_relayMode4)
            || (m_relayMode4 != u"1" && m_relayMode4 != u"2" && NotKnown::IsMasked(m_timers[2]));
        // The two modes come first, then 1 to 9 seconds, so a timed relay sits at its seconds plus
        // 1. A third timer of "5" gives position 6, the item for 5 seconds.
        const int four = notKnown  ? -1
            : m_relayMode4 == u"1" ? 0
            : m_relayMode4 == u"2" ? 1
                                   : CProgParam::LeadingInt(m_timers[2]) + 1;
        fill(a4, modes + timed, four);
    } else if (kind == 2) {
        // Here the fourth relay is only timed: its stored mode is neither shown nor changed by
        // takeRelays.
        fill(a4, timed, timer(2));
    } else {
        // A bus interface times its relays itself: one second, fixed.
        const QString one = QStringLiteral("%1 1 %2").arg(Loc("Temporizzato"), Loc("secondo"));
        for (QComboBox *list : {a2, a3, a4}) {
            fill(list, {one}, 0);
            list->setEnabled(false);
        }
    }
}

// Reverses fillRelays, with the same split by interface. What an interface does not offer keeps
// its stored value.
void CCitofonoDlg::takeRelays(int kind)
{
    // A list without a selection keeps its value.
    const auto position = [](QComboBox *list) { return list->currentIndex(); };
    if (kind < 0 || kind > 4)
        return;
    if (const int s = position(m_ui->actuator1); s >= 0)
        m_relayMode1 = QString::number(s + 1);
    if (kind <= 2) {
        if (const int s = position(m_ui->actuator2); s >= 0)
            m_timers[0] = QString::number(s + 1);
        if (const int s = position(m_ui->actuator3); s >= 0)
            m_timers[1] = QString::number(s + 1);
    }
    const int s = position(m_ui->actuator4);
    if (kind <= 1 && s >= 0) {
        // Positions 0 and 1 are the modes "1" and "2". From 2 on the relay is timed: position 6
        // stores mode "3" and a third timer of "5". In the two untimed modes the timer keeps its
        // old value.
        if (s <= 1) {
            m_relayMode4 = QString::number(s + 1);
        } else {
            m_relayMode4 = QStringLiteral("3");
            m_timers[2] = QString::number(s - 1);
        }
    } else if (kind == 2 && s >= 0) {
        m_timers[2] = QString::number(s + 1);
    }
    // A bus interface's fixed second is shown, not written: the stored timers stay
    // for the day another interface takes them again.
}

void CCitofonoDlg::DoDataExchange(platform::DataExchange &dx)
{
    platform::DDX_Text(dx, IDC_NUMBER, m_number);
    platform::DDV_MaxChars(dx, m_number, 26);
    platform::DDX_Text(dx, IDC_DURATION, m_duration);
    platform::DDX_Text(dx, IDC_NOTE, m_note);
    platform::DDV_MaxChars(dx, m_note, 30);
}

void CCitofonoDlg::OnOK()
{
    // The members are taken before the duration is checked. If the check fails the dialog stays
    // open and a later "Conferma" reads the lists again; after "Annulla" the launcher stores
    // nothing.
    takeRelays(g_intercomInterface);
    m_waitMessage = NotKnown::FlagText(NotKnown::FlagOf(m_ui->waitMessage));
    if (m_ui->bell->currentIndex() >= 0)
        m_bell = quint8(m_ui->bell->currentIndex() + 1);
    // A list left without a choice (a line not known) keeps its value.
    if (const int line = m_ui->line->currentIndex(); line >= 0)
        m_line = line < m_lineValues.size() ? m_lineValues[line] : QString();

    // Checked on the edit's own text, before Dialog::OnOK is reached. For "75" the user gets the
    // message, the edit goes back to the model's duration, and the dialog stays open.
    const int seconds = CProgParam::LeadingInt(m_ui->duration->text());
    if (seconds < 0 || seconds > 60) {
        CEditorPage::UserMessage(
            QStringLiteral("La durata della chiamata citofonica deve avere un valore compreso tra 0 e 60"),
            platform::MB_OK);
        m_ui->duration->setText(theConfigModel().GetCitofono().GetCallDuration().GetValueText());
        return;
    }
    Dialog::OnOK();
}

bool CCitofonoDlg::OnCommand(int id)
{
    if (id != IDC_HELP)
        return Dialog::OnCommand(id);
    DialogSupport::ShowHelp(QStringLiteral("ImpostazioniInterfacciaCitofonica.html"));
    return true;
}

} // namespace net
