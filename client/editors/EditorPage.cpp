/*
 * Carries what the editor pages share: help, rights, messages, the opening steps and the exchange
 * of list selections. Help goes to the process-wide shower when one is set, else to the help file.
 * When a page opens, the base class first puts the values into the controls, then the texts are
 * translated and the third state of the boxes is dealt with. A list therefore has to be filled
 * before the base step selects in it.
 */
#include "client/editors/EditorPage.h"

#include "platform/core/ProcessWide.h"
#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"
#include "settings/Utility.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/LocaleUi.h"

#include <QComboBox>

namespace net {

namespace {
platform::Hook<CEditorPage::HelpShower> &helpShower()
{
    // Built on first use, so it can be set or read at any point of the program's start.
    static platform::Hook<CEditorPage::HelpShower> hook("CEditorPage::SetHelpShower");
    return hook;
}
} // namespace

CEditorPage::CEditorPage(const QString &helpPage, QWidget *parent)
    : PropertyPage(parent), m_helpPage(helpPage)
{
    SetHasHelp(!helpPage.isEmpty());
}

void CEditorPage::OnHelp()
{
    ShowHelpPage(m_helpPage);
}

void CEditorPage::ShowHelpPage(const QString &page)
{
    if (const HelpShower &shower = helpShower().Get())
        shower(page);
    else
        CUtility::ShowHelp(page);
}

CEditorPage::HelpShower CEditorPage::SetHelpShower(HelpShower shower)
{
    return helpShower().Set(std::move(shower));
}

int CEditorPage::AccessLevel()
{
    return theConfigModel().GetAccessLevel();
}

bool CEditorPage::MayEdit(int passwordLevel)
{
    // With an extension password (3), a setting of level 1 may be changed and one of level 2 may
    // not. Levels 0, 2 and 4 fall to the default.
    switch (AccessLevel()) {
    case 1: return false;
    case 3: return passwordLevel <= 1;
    default: return true;
    }
}

int CEditorPage::UserMessage(const QString &italianText, unsigned flags)
{
    return UserMessageText(CLocale::Tr(italianText), flags);
}

int CEditorPage::UserMessageText(const QString &text, unsigned flags)
{
    return platform::MessageBox(text, CLocale::Tr(QStringLiteral("Messaggio per l'utente")), flags);
}

bool CEditorPage::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    NotKnown::TwoStatesOnceClicked(this);
    return true;
}

void CEditorPage::EnableControls(std::initializer_list<int> ids, bool enable)
{
    for (int id : ids)
        if (QWidget *w = GetDlgItem(id))
            w->setEnabled(enable);
}

// With three items, a value of 5 selects nothing (-1); saving then finds no selection and leaves
// the 5 as it was. A control that is missing or is no combo box leaves the value alone in both
// directions.
void CEditorPage::DDX_ListIndex(platform::DataExchange &dx, int id, quint8 &value)
{
    auto *list = qobject_cast<QComboBox *>(dx.PrepareCtrl(id));
    if (!list)
        return;
    if (!dx.m_bSaveAndValidate)
        list->setCurrentIndex(value < list->count() ? value : -1);
    else if (list->currentIndex() >= 0)
        value = quint8(list->currentIndex());
}

void CEditorPage::FillList(int id, std::initializer_list<const char *> italianTexts)
{
    auto *list = Item<QComboBox>(id);
    if (!list)
        return;
    // The order of the texts is the index DDX_ListIndex exchanges, so a text moved here changes
    // the meaning of stored values. Qt also selects the first item added to an empty box, so
    // filling after the values are loaded would turn "nothing selected" into index 0.
    list->clear();
    for (const char *text : italianTexts)
        list->addItem(CLocale::Tr(QString::fromUtf8(text)));
}

} // namespace net
