/*
 * Carries setting values between text and the controls of two property pages. On each page the
 * setters parse the text into members, OnInitDialog shows those on the controls, and OnKillActive
 * and OnOK read the controls back so that the getters can build the text again. A value that came
 * masked is kept as a "not known" state through the whole trip, so an untouched page does not turn
 * it into a real setting. The access level decides whether the controls can be changed.
 */
#include "client/calllog/SetupPages.h"

#include "client/editors/EditorPage.h"
#include "client/tariffs/TariffIcons.h"
#include "model/ConfigModel.h"
#include "settings/Utility.h"
#include "platform/core/Locale.h"
#include "platform/ui/LocaleUi.h"

#include "ui_CSetupCampPage.h"
#include "ui_CSetupLogStampa.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace net {

CSetupLogStampa::CSetupLogStampa(QWidget *parent)
    : PropertyPage(parent), m_ui(std::make_unique<Ui::CSetupLogStampa>())
{
    m_ui->setupUi(this);
    SetHasHelp(true);
    if (auto *icon = Item<QLabel>(IDC_PRINTER_ICON))
        icon->setPixmap(TariffIcons::Icon(TariffIcons::Print));
}

CSetupLogStampa::~CSetupLogStampa() = default;

// Splits one number into two switches: 2 stands for continuous printing and 1 for the buffer
// warning, so "3" sets both and "2" only the first. Masked text leaves m_mode alone, because
// GetLogMode looks at the two flags first.
void CSetupLogStampa::SetLogMode(const QString &text)
{
    if (NotKnown::IsMasked(text)) {
        m_continuous = m_bufferWarning = NotKnown::kFlag;
        return;
    }
    m_mode = text.trimmed().toInt();
    // A number outside 0 to 3 shows both boxes clear, yet m_mode holds it until takeBoxes composes
    // a new one.
    const bool known = m_mode >= 0 && m_mode <= 3;
    m_continuous = known && (m_mode & 2) ? 1 : 0;
    m_bufferWarning = known && (m_mode & 1) ? 1 : 0;
}

QString CSetupLogStampa::GetLogMode() const
{
    if (m_continuous == NotKnown::kFlag || m_bufferWarning == NotKnown::kFlag)
        return NotKnown::FlagText(m_continuous) + NotKnown::FlagText(m_bufferWarning);
    return QString::number(m_mode);
}

bool CSetupLogStampa::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    NotKnown::ShowFlag(Item<QCheckBox>(IDC_CONTINUOUS), m_continuous);
    NotKnown::ShowFlag(Item<QCheckBox>(IDC_BUFFER_WARNING), m_bufferWarning);
    NotKnown::ShowFlag(Item<QCheckBox>(IDC_LAST_DIGITS), m_lastDigits);
    NotKnown::TwoStatesOnceClicked(this);
    const int level = theConfigModel().GetAccessLevel();
    // Levels 1 and 3 can only look; every other level may edit.
    const bool editable = level != 1 && level != 3;
    for (int id : {int(IDC_CONTINUOUS), int(IDC_BUFFER_WARNING), int(IDC_LAST_DIGITS)})
        GetDlgItem(id)->setEnabled(editable);
    return true;
}

void CSetupLogStampa::takeBoxes()
{
    m_continuous = NotKnown::FlagOf(Item<QCheckBox>(IDC_CONTINUOUS));
    m_bufferWarning = NotKnown::FlagOf(Item<QCheckBox>(IDC_BUFFER_WARNING));
    // The mode is composed only from two known switches: continuous on and warning off give 2.
    // With either one unknown m_mode is left as it was, and GetLogMode returns marks in its place.
    if (m_continuous != NotKnown::kFlag && m_bufferWarning != NotKnown::kFlag)
        m_mode = (m_continuous ? 2 : 0) + (m_bufferWarning ? 1 : 0);
    m_lastDigits = NotKnown::FlagOf(Item<QCheckBox>(IDC_LAST_DIGITS));
}

// The sheet reads the values when "Conferma" is pressed, before the pages' OnOK.
bool CSetupLogStampa::OnKillActive()
{
    takeBoxes();
    return PropertyPage::OnKillActive();
}

void CSetupLogStampa::OnOK()
{
    // Boxes that OnInitDialog has not filled would overwrite the values handed in with their own
    // initial states.
    if (IsInitialized())
        takeBoxes();
}

void CSetupLogStampa::OnHelp()
{
    CUtility::ShowHelp(QStringLiteral("StampanteLog.html"));
}

CSetupCampPage::CSetupCampPage(QWidget *parent) : PropertyPage(parent), m_ui(std::make_unique<Ui::CSetupCampPage>())
{
    m_ui->setupUi(this);
}

CSetupCampPage::~CSetupCampPage() = default;

bool CSetupCampPage::SetSettings(const QString &text)
{
    m_notKnown = NotKnown::IsMasked(text);
    if (m_notKnown) {
        m_mode = -1;
        m_showDuration = NotKnown::kFlag;
        return true;
    }
    if (text.size() < 2)
        return false;
    // The first character is the list row and the second the duration switch: "21" gives row 2
    // with the duration on. Characters after these are ignored.
    m_mode = text.left(1).toInt();
    m_showDuration = text.at(1) == u'1';
    return true;
}

QString CSetupCampPage::GetSettings() const
{
    return (m_mode < 0 ? QString(NotKnown::kMark) : QString::number(m_mode)) + NotKnown::FlagChar(m_showDuration);
}

bool CSetupCampPage::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    auto *list = Item<QComboBox>(IDC_CALLER);
    list->clear();
    // The order is part of the stored value: a row's index becomes m_mode, so a new entry can only
    // go at the end, with the range check below widened.
    for (const char *text : {"Nascondi numero chiamante", "Visualizza numero chiamante",
                             "Visualizza ma nascondi ultime 3 cifre"})
        list->addItem(CLocale::Tr(QString::fromUtf8(text)));
    // A mode with no row, such as -1 or 7, leaves the list without a choice.
    list->setCurrentIndex(m_mode >= 0 && m_mode <= 2 ? m_mode : -1);
    NotKnown::ShowFlag(Item<QCheckBox>(IDC_DURATION), m_showDuration);
    NotKnown::TwoStatesOnceClicked(this);
    // Stricter than the other page: level 2 alone may edit.
    const bool editable = theConfigModel().GetAccessLevel() == 2;
    list->setEnabled(editable);
    GetDlgItem(IDC_DURATION)->setEnabled(editable);
    return true;
}

void CSetupCampPage::takeControls()
{
    const int index = Item<QComboBox>(IDC_CALLER)->currentIndex();
    // With no row chosen the old mode stays, so neither an unknown value nor one the list cannot
    // show is replaced by row 0.
    if (index >= 0)
        m_mode = index;
    m_showDuration = NotKnown::FlagOf(Item<QCheckBox>(IDC_DURATION));
}

// The two settings travel as one value: one set beside the other not known would send
// the other's factory value.
bool CSetupCampPage::OnKillActive()
{
    takeControls();
    // The controls are taken first, so the test sees what is on screen. Choosing a row while the
    // box is still in its third state is refused; the check applies only to a value that came
    // masked.
    if (m_notKnown && NotKnown::IsPartial(GetSettings())) {
        CEditorPage::UserMessageText(NotKnown::Refusal(theConfigModel().GetParam(124).GetDescription()),
                                     platform::MB_ICONEXCLAMATION);
        return false;
    }
    return PropertyPage::OnKillActive();
}

void CSetupCampPage::OnOK()
{
    if (IsInitialized())
        takeControls();
}

} // namespace net
