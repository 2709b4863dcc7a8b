#pragma once
// The list view every report window of the configuration client is built on: a
// report-style list, the kind by which the main frame finds an open report, a
// print report with a spool file of its own, and the page header and footer that
// the print settings ask for on every printout.
#include "client/views/PrintReport.h"
#include "platform/ui/DocView.h"

#include <QString>
#include <functional>

class CCfgIniFile;

namespace net {

class CFatherClassView : public platform::ListView
{
public:
    // View kinds.
    enum : int {
        KindSysRub = 0, KindConfig = 1, KindConfigInt = 2, KindConfigLinee = 3, KindConfigCitofono = 4,
        KindConfigNumerazione = 5, KindEmergencyNum = 6, KindPrefGestori = 8, KindLogTxRx = 9, KindNone = 10,
    };
    explicit CFatherClassView(QWidget *parent = nullptr);
    ~CFatherClassView() override;

    int GetViewKind() const { return m_viewKind; }
    QString GetSpoolPath() const { return m_spoolPath; }
    CPrintReport &GetPrintReport() { return m_report; }

    // Reads the title and column texts again in the current language and refills the list.
    virtual void RetranslateView() {}
    // One more line of a running log; the base ignores it.
    virtual void AddLine(QString text) { Q_UNUSED(text); }
    // Lays the printout out through the print report; the base lays out nothing.
    virtual int BuildReport() { return 0; }

    bool OnPreparePrinting(platform::PrintJob &job) override;
    // Starts the print report on the printer's page, adds the header picture, the
    // header lines and the page-number footer the settings ask for, then BuildReport.
    void OnBeginPrinting(platform::DeviceContext &dc, platform::PrintJob &job) override;
    void OnPrint(platform::DeviceContext &dc, platform::PrintJob &job) override;
    // Deletes the spool file and tells the main window.
    void OnDestroy() override;

    // Adds to the report the page header (picture, header lines) and the page-number
    // footer that the settings ask for. The header lines are general parameters 118 to 120.
    static void AddPageDecorations(CPrintReport &report, const CCfgIniFile &settings);
    // A header picture the settings name that is not there, or cannot be read, is
    // said with the system's reason once a printout starts (it goes on without it).
    static void TellMissingHeaderPicture(const CCfgIniFile &settings);

    // What reloads the main window's translated menu; the application sets it.
    static std::function<void()> SetMenuReloader(std::function<void()> reloader);
    static void ReloadMainMenu();

protected:
    // The spool file: a name in the per-user TmpFile folder (e.g. "ConfigLog.pag").
    void SetSpoolFileName(const QString &name);
    void SetViewKind(int kind) { m_viewKind = kind; }

    int m_viewKind = KindNone;
    QString m_spoolPath;
    CPrintReport m_report;
    PrintInfo m_printInfo;
};

} // namespace net
