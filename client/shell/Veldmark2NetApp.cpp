#include "client/shell/Veldmark2NetApp.h"

#include "client/shell/AboutDlg.h"
#include "client/link/LogTxRxFile.h"
#include "client/shell/LogTxRxView.h"
#include "client/shell/MainFrame.h"
#include "client/link/ServerLink.h"
#include "client/shell/ReportParts.h"
#include "client/views/ConfigCitofonoView.h"
#include "client/views/ConfigIntView.h"
#include "client/views/ConfigLineeView.h"
#include "client/views/ConfigNumerazioneView.h"
#include "client/views/ConfigView.h"
#include "client/views/EmergencyNumView.h"
#include "client/views/PrefGestoriView.h"
#include "client/views/SysRubView.h"
#include "client/views/FatherClassView.h"
#include "client/views/TextFileView.h"
#include "platform/core/Locale.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "platform/ui/DocView.h"
#include "platform/ui/OnScreen.h"
#include "platform/ui/Settled.h"
#include "platform/ui/StandardDialogs.h"

#include <QFileInfo>

// The pictures of the program's resources, linked from the client's library.
static void initResources()
{
    Q_INIT_RESOURCE(Veldmark2Net);
}

namespace net {

namespace {
CVeldmark2NetApp *g_app = nullptr;
}

CVeldmark2NetApp *theApp()
{
    return g_app;
}

CVeldmark2NetApp::CVeldmark2NetApp() : m_recentFiles(QStringLiteral("Veldmark2Net"), 4)
{
    initResources();
    platform::SetIconResourcePrefix(QStringLiteral(":/Veldmark2Net/icons/"));
    // The program-wide objects come first, in this order; building the model's
    // factory values is no change of the user's.
    theCfgIniFile();
    theLogTxRxFile();
    theConfigModel();
    theServerLink();
    g_configModified = 0;
    g_app = this;
}

CVeldmark2NetApp::~CVeldmark2NetApp()
{
    m_frame.reset();
    platform::RecentFileList::Install(nullptr);
    // What the program object set goes back with it (the tests build one per case).
    if (m_formerFolders)
        platform::SetFolderMemory(std::move(*m_formerFolders));
    if (m_formerMenuReloader)
        CFatherClassView::SetMenuReloader(std::move(*m_formerMenuReloader));
    if (g_app == this)
        g_app = nullptr;
}

platform::DocTemplate *CVeldmark2NetApp::addTemplate(platform::DocTemplate::DocumentFactory document,
                                                     platform::DocTemplate::ViewFactory view)
{
    m_templates.push_back(std::make_unique<platform::DocTemplate>(kResourceId, std::move(document), std::move(view)));
    return m_templates.back().get();
}

void CVeldmark2NetApp::RegisterParts()
{
    // Report windows, in the order of registration: text file, system phone book,
    // general configuration, providers, telephone numbers, extensions, lines,
    // intercom, numbering plan, data-traffic monitor. The reports add theirs
    // in their place, e.g. m_pConfigTemplate = addTemplate(...).
    m_pTextFileTemplate = addTemplate([] { return new CTextFileDoc; }, [] { return new CTextFileView; });
    m_pTextFileTemplate->opensFiles = true;
    m_pTextFileTemplate->filter = CLocale::Tr(QStringLiteral("File di testo (*.txt)")) + QStringLiteral("|*.txt||");
    m_pTextFileTemplate->defaultExtension = QStringLiteral("txt");
    m_pSysRubTemplate = addTemplate([] { return new CSysRubDoc; }, [] { return new CSysRubView; });
    m_pConfigTemplate = addTemplate([] { return new CConfigDoc; }, [] { return new CConfigView; });
    m_pPrefGestoriTemplate = addTemplate([] { return new CPrefGestoriDoc; }, [] { return new CPrefGestoriView; });
    m_pEmergencyNumTemplate = addTemplate([] { return new CEmergencyNumDoc; }, [] { return new CEmergencyNumView; });
    m_pConfigIntTemplate = addTemplate([] { return new CConfigIntDoc; }, [] { return new CConfigIntView; });
    m_pConfigLineeTemplate = addTemplate([] { return new CConfigLineeDoc; }, [] { return new CConfigLineeView; });
    m_pConfigCitofonoTemplate =
        addTemplate([] { return new CConfigCitofonoDoc; }, [] { return new CConfigCitofonoView; });
    m_pConfigNumerazioneTemplate =
        addTemplate([] { return new CConfigNumerazioneDoc; }, [] { return new CConfigNumerazioneView; });
    m_pLogTxRxTemplate = addTemplate([] { return new CLogTxRxDoc; }, [] { return new CLogTxRxView; });
    std::function<void()> formerReloader = CFatherClassView::SetMenuReloader([] {
        if (CVeldmark2NetApp *app = theApp())
            app->ReloadMainMenu();
    });
    if (!m_formerMenuReloader)
        m_formerMenuReloader = std::move(formerReloader);

    // Pages of the application-settings sheet: RegisterAppSettingsPage (AppSettingsPages.h).
    RegisterPrintSetupPages();
    // The continuous-print tabs: SetContinuousPrintViews (MainFrame.h).
}

bool CVeldmark2NetApp::InitInstance(const QStringList &arguments, bool show,
                                    const std::function<void(CMainFrame *)> &created)
{
    m_recentFiles.Load();
    platform::RecentFileList::Install(&m_recentFiles);
    // Each kind of file's dialog opens where that kind was last picked.
    const platform::FolderMemory former = platform::SetFolderMemory(
        {[](const QString &kind) { return theCfgIniFile().GetLastFolder(kind); },
         [](const QString &kind, const QString &folder) { theCfgIniFile().SetLastFolder(kind, folder); }});
    if (!m_formerFolders)
        m_formerFolders = former;
    RegisterParts();

    m_frame = std::make_unique<CMainFrame>(this);
    if (created)
        created(m_frame.get());
    if (!m_frame->Create())
        return false;
    for (const auto &tmpl : m_templates)
        tmpl->SetFrameWindow(m_frame.get());
    ReloadMainMenu();
    m_frame->setAcceptDrops(true);

    // The framework's command line: a file to open.
    for (const QString &argument : arguments) {
        if (argument.startsWith(u'-'))
            continue;
        if (!OpenDocumentFile(argument))
            return false;
    }
    if (show) {
        m_frame->resize(1000, 700);
        m_frame->show();
        // A smaller screen than the window, a second window placed below the first.
        platform::KeepOnScreenWhenShown(m_frame.get());
    }
    return true;
}

int CVeldmark2NetApp::ExitInstance()
{
    return 0;
}

QList<platform::DocTemplate *> CVeldmark2NetApp::Templates() const
{
    QList<platform::DocTemplate *> out;
    for (const auto &tmpl : m_templates)
        out.append(tmpl.get());
    return out;
}

platform::DocTemplate *CVeldmark2NetApp::TemplateOfKind(int kind) const
{
    switch (kind) {
    case CFatherClassView::KindSysRub: return m_pSysRubTemplate;
    case CFatherClassView::KindConfig: return m_pConfigTemplate;
    case CFatherClassView::KindConfigInt: return m_pConfigIntTemplate;
    case CFatherClassView::KindConfigLinee: return m_pConfigLineeTemplate;
    case CFatherClassView::KindConfigCitofono: return m_pConfigCitofonoTemplate;
    case CFatherClassView::KindConfigNumerazione: return m_pConfigNumerazioneTemplate;
    case CFatherClassView::KindEmergencyNum: return m_pEmergencyNumTemplate;
    case CFatherClassView::KindPrefGestori: return m_pPrefGestoriTemplate;
    case CFatherClassView::KindLogTxRx: return m_pLogTxRxTemplate;
    default: return nullptr;
    }
}

bool CVeldmark2NetApp::CanOpenFiles() const
{
    for (const auto &tmpl : m_templates)
        if (tmpl->opensFiles)
            return true;
    return false;
}

platform::Document *CVeldmark2NetApp::OpenDocumentFile(const QString &path)
{
    for (const auto &tmpl : m_templates)
        if (tmpl->opensFiles)
            return tmpl->OpenDocumentFile(path);
    return nullptr;
}

void CVeldmark2NetApp::OnOpenRecentFile(int id)
{
    const int index = id - platform::ID_FILE_MRU_FILE1;
    const QString path = m_recentFiles.At(index);
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path) || !OpenDocumentFile(path)) {
        m_recentFiles.Remove(index); // a file that is gone leaves the list
        ReloadMainMenu();
    }
}

void CVeldmark2NetApp::ReloadMainMenu()
{
    if (!m_frame || !m_frame->GetMenu())
        return;
    // Asked from a command of that menu or from inside a dialog (a report window
    // that closed): the old bar goes only when nothing of it is on the stack.
    CMainFrame *frame = m_frame.get();
    platform::RunWhenSettled(frame, "mainMenu", [frame] {
        if (frame->GetMenu())
            frame->LoadMainMenu();
    });
}

void CVeldmark2NetApp::OnAppAbout()
{
    {
        CAboutDlg dlg(m_frame.get());
        dlg.DoModal();
    }
    theServerLink().SetReceiver(m_frame.get());
}

void CVeldmark2NetApp::OnFilePrintSetup()
{
    platform::RunPrintDialog(platform::DefaultPrinter(), m_frame.get());
}

} // namespace net
