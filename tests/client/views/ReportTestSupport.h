#pragma once
// Report windows under test: an MDI frame with the report templates, the model
// and the print settings put back to factory state, and helpers that read a
// report's list, save its text report and lay its printout out.
#include "client/views/ConfigView.h"
#include "client/views/FatherClassView.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/DocView.h"
#include "platform/ui/MDIFrame.h"
#include "tests/common/TestSupport.h"
#include "tests/client/views/PrintTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

using namespace net;

namespace reporttest {

// Where pictures go for a person to look at: VELDMARK_SNAPSHOT_DIR, else the test's own folder.
inline QString snapshotDir()
{
    const QString dir = qEnvironmentVariable("VELDMARK_SNAPSHOT_DIR", testsupport::tempRoot() + "/snapshots");
    QDir().mkpath(dir);
    return dir;
}

inline void snapshot(QWidget &w, const QString &name)
{
    EXPECT_TRUE(w.grab().save(snapshotDir() + '/' + name + ".png"));
}

// The model as built, the print settings as a fresh settings object has them, Italian.
inline void resetModelAndSettings()
{
    CConfigModel &m = theConfigModel();
    m.RestoreSavedValues(0xFFFFFFFFu);
    m.SetParam(17, QStringLiteral("0")); // also puts back the plan entries it moves
    CClassiData classes;
    m.SetClassi(classes);
    CCfgIniFile &cfg = theCfgIniFile();
    const CCfgIniFile fresh;
    cfg.SetLanguage(QStringLiteral("Italiano"));
    cfg.compactPrint = fresh.compactPrint;
    cfg.headerPages = fresh.headerPages;
    cfg.showPageNumber = fresh.showPageNumber;
    cfg.SetHeaderImagePath(QString());
    cfg.headerImageAlignment = fresh.headerImageAlignment;
    cfg.imageFirstPageOnly = fresh.imageFirstPageOnly;
    cfg.fitImageToWidth = fresh.fitImageToWidth;
    cfg.keepImageProportions = fresh.keepImageProportions;
}

// Every row of a report list, cell by cell.
inline QList<QStringList> listRows(QTreeWidget &list)
{
    QList<QStringList> rows;
    for (int r = 0; r < list.topLevelItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list.columnCount(); ++c)
            cells << list.topLevelItem(r)->text(c);
        rows << cells;
    }
    return rows;
}

inline QStringList headings(QTreeWidget &list)
{
    QStringList out;
    for (int c = 0; c < list.columnCount(); ++c)
        out << list.headerItem()->text(c);
    return out;
}

// The text report the document writes when saved.
inline QByteArray savedText(platform::Document &doc)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    platform::Archive archive(&buffer, true);
    doc.Serialize(archive);
    return buffer.data();
}

// Lays the view's printout out on a page of that size (pixels at dpi) with fixed
// metrics, as a print job begins, and returns its spool records.
inline std::vector<PrintSpoolRecord> layOut(CFatherClassView &view, QSize page, int dpi, int *pages = nullptr)
{
    static printtest::FixedMeasure measure;
    platform::DeviceContext dc(page, dpi, dpi);
    dc.SetTextMeasure(&measure);
    platform::PrintJob job;
    view.OnBeginPrinting(dc, job);
    if (pages)
        *pages = job.maxPage;
    view.GetPrintReport().PrintPage(0); // closes the spool
    return printtest::readSpool(view.GetSpoolPath());
}

// Turns every page of a PDF into a PNG with pdftoppm; the PNG paths.
inline QStringList pdfToPngs(const QString &pdf, const QString &prefix, int dpi = 50)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    EXPECT_FALSE(tool.isEmpty()) << "pdftoppm (poppler-utils) is needed to look at printouts";
    if (tool.isEmpty())
        return {};
    for (const QFileInfo &old : QDir(QFileInfo(prefix).path()).entryInfoList({QFileInfo(prefix).fileName() + "-*.png"}))
        QFile::remove(old.filePath());
    QProcess p;
    p.start(tool, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf, prefix});
    EXPECT_TRUE(p.waitForFinished(testsupport::kUntilTheBound));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList pngs;
    for (const QFileInfo &f :
         QDir(QFileInfo(prefix).path()).entryInfoList({QFileInfo(prefix).fileName() + "-*.png"}, QDir::Files,
                                                      QDir::Name))
        pngs << f.filePath();
    return pngs;
}

// Prints the view to a PDF in the snapshot folder and turns its pages into PNGs;
// the number of pages.
inline int printToPngs(CFatherClassView &view, const QString &name)
{
    const QString pdf = snapshotDir() + '/' + name + ".pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(150);
    printer.setPageSize(QPageSize(QPageSize::A4));
    platform::PrintJob job;
    job.direct = true;
    const int pages = view.PrintPages(printer, job);
    EXPECT_EQ(pages, view.GetPrintReport().GetPageCount());
    EXPECT_EQ(pdfToPngs(pdf, snapshotDir() + '/' + name).size(), pages);
    return pages;
}

// An MDI frame with the general configuration report's template.
class ReportFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::clearMessageBoxes();
        resetModelAndSettings();
        configTemplate.SetFrameWindow(&frame);
        frame.resize(1000, 700);
    }
    void TearDown() override
    {
        for (platform::ChildFrame *child : frame.MDIChildren())
            delete child;
        resetModelAndSettings();
    }

    CConfigView *openConfig()
    {
        platform::Document *doc = configTemplate.OpenDocumentFile();
        return doc ? static_cast<CConfigView *>(doc->GetViews().value(0)) : nullptr;
    }

    platform::MDIFrame frame;
    platform::DocTemplate configTemplate{128, [] { return new CConfigDoc; }, [] { return new CConfigView; }};
};

} // namespace reporttest
