#include "client/shell/PhoneBookEdits.h"

#include "client/shell/ConnectionTexts.h"
#include "client/shell/MainFrame.h"
#include "client/shell/NavigatorParts.h"
#include "model/ConfigModel.h"

namespace net {

namespace {
int ask(const char *italian)
{
    return UserMessage(italian, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
}

bool savePhoneBook(QWidget *parent)
{
    CNavigatorParts *parts = g_pMainFrame ? NavigatorPartsOf(*g_pMainFrame) : nullptr;
    return parts && parts->SavePhoneBook(parent);
}
} // namespace

bool QueryPhoneBookEdits(QWidget *parent, const std::function<void()> &send)
{
    const CConfigModel &model = theConfigModel();
    if (!model.HasUnkeptPhoneBookEdits())
        return true;
    if (send) {
        switch (ask("Le modifiche alla rubrica di sistema non sono salvate né inviate al centralino, e il file di "
                    "configurazione non le contiene: andrebbero perse. Vuoi inviarle ora al centralino?")) {
        case platform::IDCANCEL:
            return false;
        case platform::IDYES:
            send();
            if (!model.HasUnkeptPhoneBookEdits())
                return true;
            break; // what did not go is saved or dropped, as the user says next
        default:
            break;
        }
    }
    switch (ask("Le modifiche alla rubrica di sistema non sono salvate né inviate al centralino, e il file di "
                "configurazione non le contiene: andrebbero perse. Vuoi salvare la rubrica di sistema in un suo file "
                "(.rub)?")) {
    case platform::IDCANCEL:
        return false;
    case platform::IDYES:
        return savePhoneBook(parent) && !model.HasUnkeptPhoneBookEdits();
    default:
        return true;
    }
}

} // namespace net
