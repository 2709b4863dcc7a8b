#pragma once
// The list view every read-only report window is built on: a report-style list,
// the view kind by which the main frame finds an open report, a print engine with
// a spool file of its own, and the page header and footer every printout gets
// from the print settings.
#include "client/views/PrintReport.h"
#include "platform/ui/DocView.h"

#include <QString>
#include <functional>

class CCfgIniFile;

class CFatherClassView : public platform::ListView
{
public:
    // View kinds: what GetViewKind returns.
    enum Kind {
        KindSysRub = 0,
        KindConfig = 1,
        KindConfigInt = 2,
        KindConfigLinee = 3,
        KindConfigCitofono = 4,
        KindConfigNumerazione = 5,
        KindEmergencyNum = 6,
        KindPrefGestori = 8,
        KindLogTxRx = 9,
        KindNone = 10,
    };

    explicit CFatherClassView(QWidget *parent = nullptr);
    ~CFatherClassView() override;

    int GetViewKind() const { return m_viewKind; }

    // Re-reads every visible text in the current language and refills the list.
    virtual void RetranslateView() {}
    // Appends one line to a view that shows a running log.
    virtual void AddLine(const QString &text) { Q_UNUSED(text); }
    // Lays the printable report out through GetReport(); 0 when nothing was laid out.
    virtual int BuildReport() { return 0; }

    bool OnPreparePrinting(platform::PrintJob &job) override;
    void OnBeginPrinting(platform::DeviceContext &dc, platform::PrintJob &job) override;
    void OnPrint(platform::DeviceContext &dc, platform::PrintJob &job) override;
    void OnDraw(platform::DeviceContext &) override {}
    // Deletes the spool file and tells the main window that a report closed.
    void OnDestroy() override;

    CPrintReport &GetReport() { return m_report; }
    QString GetSpoolPath() const { return m_spoolPath; }

    // Adds to the report the page header (picture, header lines) and the page
    // number footer that the print settings ask for. The header lines are general
    // parameters 118 to 120 of the model.
    static void AddPageDecorations(CPrintReport &report, const CCfgIniFile &settings);

    // What reloads the main window's translated menu; the application sets it.
    static void SetMenuReloader(std::function<void()> reloader);
    static void ReloadMainMenu();

protected:
    void SetViewKind(int kind) { m_viewKind = kind; }
    // The spool file: name in the per-user TmpFile folder (e.g. "ConfigLog.pag").
    void SetSpoolFileName(const QString &name);
    // The two steps of closing, for views that do more in between.
    void DeleteSpoolFile();
    void PostViewClosed();

    int m_viewKind = KindNone;
    QString m_spoolPath;
    CPrintReport m_report;

private:
    PrintInfo m_printInfo;
};
