#pragma once
// The application object of Veldmark2Net: registers the document templates of
// the report windows, creates and shows the main window, owns the recent-file
// list, the About box and the reload of the translated main menu.
#include "platform/ui/DocView.h"
#include "platform/ui/RecentFileList.h"
#include "platform/ui/StandardDialogs.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace net {

class CMainFrame;

class CVeldmark2NetApp
{
public:
    CVeldmark2NetApp();
    ~CVeldmark2NetApp();
    CVeldmark2NetApp(const CVeldmark2NetApp &) = delete;
    CVeldmark2NetApp &operator=(const CVeldmark2NetApp &) = delete;

    // Templates, main window (hidden when show is false), menu, command line.
    // False when the program is to end at once. created runs once the main window
    // exists, before any window (a notice at start) can open.
    bool InitInstance(const QStringList &arguments = {}, bool show = true,
                      const std::function<void(CMainFrame *)> &created = {});
    int ExitInstance();

    // A freshly built main menu, translated into the current language, on the main
    // window, once no command, modal loop or popup runs (platform/ui/Settled.h).
    void ReloadMainMenu();
    void OnAppAbout();
    void OnFilePrintSetup();
    // Opens a file with the first template that opens files (command line, recent files).
    platform::Document *OpenDocumentFile(const QString &path);
    void OnOpenRecentFile(int id);

    CMainFrame *GetMainFrame() const { return m_frame.get(); }
    // The template of a report kind (0 to 9); null when that report is not there.
    platform::DocTemplate *TemplateOfKind(int kind) const;
    QList<platform::DocTemplate *> Templates() const;
    platform::RecentFileList &RecentFiles() { return m_recentFiles; }
    // Whether some template opens files.
    bool CanOpenFiles() const;

    // The templates, in their order of registration.
    platform::DocTemplate *m_pTextFileTemplate = nullptr;
    platform::DocTemplate *m_pSysRubTemplate = nullptr;
    platform::DocTemplate *m_pConfigTemplate = nullptr;
    platform::DocTemplate *m_pPrefGestoriTemplate = nullptr;
    platform::DocTemplate *m_pEmergencyNumTemplate = nullptr;
    platform::DocTemplate *m_pConfigIntTemplate = nullptr;
    platform::DocTemplate *m_pConfigLineeTemplate = nullptr;
    platform::DocTemplate *m_pConfigCitofonoTemplate = nullptr;
    platform::DocTemplate *m_pConfigNumerazioneTemplate = nullptr;
    platform::DocTemplate *m_pLogTxRxTemplate = nullptr;

    static constexpr int kResourceId = 128;

private:
    // The parts of the program that other areas add: report templates, pages of
    // the application-settings sheet, the continuous-print tabs. One place, one line each.
    void RegisterParts();
    platform::DocTemplate *addTemplate(platform::DocTemplate::DocumentFactory document,
                                       platform::DocTemplate::ViewFactory view);

    std::vector<std::unique_ptr<platform::DocTemplate>> m_templates;
    std::unique_ptr<CMainFrame> m_frame;
    platform::RecentFileList m_recentFiles;
    // Put back when the program object goes.
    std::optional<platform::FolderMemory> m_formerFolders;
    std::optional<std::function<void()>> m_formerMenuReloader;
};

// The running application object; null when there is none.
CVeldmark2NetApp *theApp();

} // namespace net
