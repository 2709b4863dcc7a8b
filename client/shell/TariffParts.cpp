/*
 * Connects the main window to tariff functions that are registered from outside as a set of hooks.
 * SetTariffParts stores the set, and the CMainFrame methods here look each hook up at the moment
 * of use, so an empty one simply turns its feature off. QueryReplaceTariffs guards unsaved tariff
 * data and is meant to be asked before a fetch overwrites it.
 */
#include "client/shell/TariffParts.h"

#include "platform/core/ProcessWide.h"
#include "client/shell/MainFrame.h"
#include "client/shell/MainMenu.h"
#include "client/shell/NavigatorParts.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/OutlookBar.h"

namespace net {

// Whether a test put these hooks back (platform::SameHook).
bool SameHookParts(const TariffParts &a, const TariffParts &b);

namespace {
// The holder is a function-local static, built on first use, so parts can be registered without
// depending on the order in which globals are initialised.
platform::Hook<TariffParts> &parts()
{
    static platform::Hook<TariffParts> hook("SetTariffParts");
    return hook;
}
} // namespace

// Compares hook by hook; a field added to TariffParts has to be added here too, or a difference in
// it goes unnoticed.
bool SameHookParts(const TariffParts &a, const TariffParts &b)
{
    return platform::SameHook(a.logTariffIcon, b.logTariffIcon)
        && platform::SameHook(a.runLogTariffSheet, b.runLogTariffSheet)
        && platform::SameHook(a.fetchFromServer, b.fetchFromServer)
        && platform::SameHook(a.sendToServer, b.sendToServer) && platform::SameHook(a.saveAs, b.saveAs);
}

TariffParts SetTariffParts(TariffParts p)
{
    return parts().Set(std::move(p));
}

const TariffParts &GetTariffParts()
{
    return parts().Get();
}

// True means the fetch may go ahead. It asks nothing when tariffSaved is nonzero or when no fetch
// hook exists, since nothing would then be replaced. After a Yes the answer is that of saveAs, and
// false if that hook is empty.
bool QueryReplaceTariffs(QWidget *parent)
{
    if (theConfigModel().tariffSaved != 0 || !parts().Get().fetchFromServer)
        return true;
    switch (platform::MessageBox(CLocale::Tr("Vuoi salvare la configurazione delle tariffazioni prima di sostituirla?"),
                                 CLocale::Tr("Messaggio per l'utente"),
                                 platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION)) {
    case platform::IDCANCEL:
        return false;
    case platform::IDYES:
        return parts().Get().saveAs && parts().Get().saveAs(parent);
    default:
        return true;
    }
}

// The folder "Centralino": the configuration editors fill it with every item, the
// call-log and tariff sheet's among them; without them it holds that item alone.
void CMainFrame::FillNavCentralino()
{
    if (!m_navigator)
        return;
    if (CNavigatorParts *navParts = NavigatorPartsOf(*this); navParts && navParts->FillFolder(0))
        return;
    const QString caption = CLocale::Tr(QStringLiteral("Centralino"));
    // The old items go first, so filling the folder again does not list the log item twice.
    m_navigator->RemoveSectionItems(caption, caption);
    const int folder = m_navigator->FindFolder(caption);
    if (folder >= 0 && parts().Get().logTariffIcon)
        m_navigator->AddItem(CLocale::Tr(QStringLiteral("Gestione Log")), parts().Get().logTariffIcon(), 0,
                             ID_NAV_LOG_TARIFF, folder);
}

void CMainFrame::OnLogTariffSheet()
{
    if (parts().Get().runLogTariffSheet)
        parts().Get().runLogTariffSheet(this);
}

void CMainFrame::FetchTariffFile()
{
    if (parts().Get().fetchFromServer)
        parts().Get().fetchFromServer(this);
}

// An empty saveAs hook gives false, just like a cancelled save, so the caller does not take the
// data for saved.
bool CMainFrame::SaveTariffFile()
{
    return parts().Get().saveAs && parts().Get().saveAs(this);
}

} // namespace net
