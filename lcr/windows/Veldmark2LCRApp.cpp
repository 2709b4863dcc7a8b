/*
 * Frames the editor's run. The constructor resets the record and reads the settings, InitInstance
 * then builds the window and blocks until it closes, and ExitInstance writes the settings. The
 * settings must be read first, because the program's language and the remembered folders come from
 * them.
 */
#include "lcr/windows/Veldmark2LCRApp.h"

#include "lcr/LcrDocument.h"
#include "lcr/LcrIniFile.h"
#include "lcr/LcrMessages.h"
#include "lcr/windows/Veldmark2LCRDlg.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/CloseOnSignals.h"
#include "platform/ui/LocaleUi.h"
#include "platform/ui/StandardDialogs.h"

#include <QMenuBar>

namespace lcr {

CVeldmark2LCRApp::CVeldmark2LCRApp()
{
    LcrDocument().Reset();
    CLcrIniFile &settings = LcrIniFile();
    settings.Read();
    settings.languageCopy = settings.language;
    // The former folder memory is held so that the destructor can put it back.
    m_formerFolders = platform::SetFolderMemory(
        {[](const QString &kind) { return LcrIniFile().lastFolders.value(kind); },
         [](const QString &kind, const QString &folder) { LcrIniFile().lastFolders.insert(kind, folder); }});
    CLocale::SetProgramDefaults(settings.language, QString::fromLatin1(kLocaleFile));
    // A damaged file is kept beside before the one written at exit could replace it.
    const QString damaged = settings.damaged.KeepAndSay(settings.path);
    if (!damaged.isEmpty())
        platform::MessageBox(damaged, QStringLiteral("Veldmark2LCR"), platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

CVeldmark2LCRApp::~CVeldmark2LCRApp()
{
    platform::SetFolderMemory(std::move(m_formerFolders));
}

bool CVeldmark2LCRApp::InitInstance(platform::CloseOnSignals *closing)
{
    // Every menu text the table lacks is added to it once.
    {
        // This menu bar is never shown; it lends its texts to the table and goes at the end of the
        // block.
        CLocale locale(CLocale::ProgramLanguage(), CLocale::ProgramFileName());
        QMenuBar menu;
        BuildLcrMenu(&menu);
        platform::LocaleUi::CollectMenuTexts(locale, &menu);
    }
    m_dialog = std::make_unique<CVeldmark2LCRDlg>();
    m_dialog->AddStandardPages();
    if (closing)
        closing->Watch(m_dialog.get());
    m_dialog->DoModal();
    // From here MainWindow() returns null again.
    m_dialog.reset();
    return false;
}

int CVeldmark2LCRApp::ExitInstance()
{
    LcrMessages::WriteSettings();
    return 0;
}

} // namespace lcr
