#include "client/editors/DialogSupport.h"

#include "client/editors/EditorPage.h"
#include "model/ConfigModel.h"
#include "model/Utility.h"

namespace DialogSupport {

void ShowHelp(const QString &page)
{
    // The shower is the pages' own: borrow it and put it back at once.
    CEditorPage::HelpShower shower = CEditorPage::SetHelpShower({});
    CEditorPage::SetHelpShower(shower);
    if (shower)
        shower(page);
    else
        CUtility::ShowHelp(page);
}

bool ReadOnlyLogin()
{
    const int level = theConfigModel().GetAccessLevel();
    return level == 1 || level == 3;
}

} // namespace DialogSupport
