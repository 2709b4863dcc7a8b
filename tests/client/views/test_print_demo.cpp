// The demo report: a header picture, bold header lines, a table over several
// pages and a page-number footer, set up from the client's print settings the
// way the report views do, printed to a PDF file and to PNG pages.
//
// The files stay in <build>/print-demo/ for a look:
//   ctest -R PrintDemo   (or views_tests --gtest_filter='PrintDemo.*')
#include "client/views/FatherClassView.h"
#include "client/views/PrintReport.h"
#include "model/ConfigModel.h"
#include "settings/CfgIniFile.h"
#include "platform/ui/DeviceContext.h"
#include "tests/common/Snapshot.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace net;

using namespace platform;

namespace {

QString demoDir()
{
    return snapshotDir("print-demo");
}

QString makeLogo()
{
    QImage logo(600, 150, QImage::Format_ARGB32);
    logo.fill(Qt::white);
    QPainter p(&logo);
    QLinearGradient g(0, 0, 600, 0);
    g.setColorAt(0, QColor(20, 60, 140));
    g.setColorAt(1, QColor(120, 180, 230));
    p.fillRect(0, 0, 600, 150, g);
    p.setPen(Qt::white);
    QFont f("DejaVu Sans");
    f.setPixelSize(64);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 600, 150), Qt::AlignCenter, "Veldmark2");
    p.end();
    const QString path = demoDir() + "/logo.png";
    logo.save(path);
    return path;
}

void buildDemo(CPrintReport &report, const CCfgIniFile &cfg)
{
    // Page header and footer from the print settings, as every report view adds them.
    const char *const headerLines[3] = {"Ketra 4850 - Impianto di prova", "", "Via dei Telefoni 12, Reggio Emilia"};
    for (int i = 0; i < 3; ++i)
        theConfigModel().SetParam(118 + i, QString::fromUtf8(headerLines[i]));
    CFatherClassView::AddPageDecorations(report, cfg);
    const int right = report.GetPageRight();

    CPrintText blank;
    blank.SetText(" ");
    blank.SetRect(0, 0, right, 0);
    report.AddText(blank, 1);
    CPrintText title;
    title.SetFontName("Arial");
    title.SetFormat(0x91);
    title.SetShading(4);
    title.SetText("Configurazione interni");
    title.SetRect(0, 0, right, 0);
    report.AddText(title, 1);
    report.AddText(blank, 1);

    CPrintTable table;
    table.SetPercentWidths(1);
    table.SetPosition(0, 0, -1);
    table.SetColumnCount(4);
    const char *heads[] = {"Codice", "Descrizione", "Valore", "Password"};
    const int widths[] = {15, 50, 20, 15};
    for (int j = 0; j < 4; ++j) {
        PrintTableCell c = table.GetColumn(j);
        c.text = heads[j];
        c.format = 0x31;
        c.right = widths[j];
        table.SetColumn(c, j);
    }
    for (int i = 0; i < 110; ++i) {
        PrintTableCell *row = table.AddRow();
        row[0].text = QStringLiteral("[ %1 ]").arg(200 + i);
        row[1].text = (i % 9 == 4) ? QStringLiteral("Inoltro di chiamata dell'interno %1 verso un numero esterno "
                                                     "quando l'interno non risponde entro il tempo impostato")
                                                 .arg(11 + i % 12)
                                   : QStringLiteral("Abilitazione servizio %1 dell'interno %2").arg(i).arg(11 + i % 12);
        row[2].text = (i % 7 == 3) ? QString() : QString::number((i * 37) % 1000);
        row[3].text = (i % 3) ? "Utente" : "Installatore";
        if (i % 10 == 0)
            row[2].shading = 2;
    }
    report.AddTable(table, 1);

    report.AddText(blank, 1);
    CPrintText note;
    note.SetFontSize(9);
    note.SetFormat(0x10 | 0x02);
    note.SetShading(2);
    note.SetText("Le modifiche hanno effetto dopo lo spegnimento e la riaccensione del centralino.");
    note.SetRect(0, 0, right, 0);
    report.AddText(note, 1);

    // One boxed text per shading code, side by side.
    report.AddText(blank, 1);
    const int shadings[] = {0, 1, 2, 4, 8, 16, 1 | 8};
    const int cell = right / 7;
    for (int i = 0; i < 7; ++i) {
        CPrintText box;
        box.SetFormat(0x10 | 0x80 | 0x200 | 0x800 | 0x01);
        box.SetShading(shadings[i]);
        box.SetText(QStringLiteral("Ombra %1").arg(shadings[i]));
        box.SetRect(i * cell, 0, (i + 1) * cell, 0);
        if (i == 0) {
            report.AddText(box, 1);
        } else {
            box.GetLayout().top = report.GetContext().lastTop;
            report.AddText(box, 0);
        }
    }
    if (cfg.showPageNumber)
        report.WriteFooters();
}

CCfgIniFile demoSettings(const QString &logo)
{
    CCfgIniFile cfg;
    cfg.SetHeaderImagePath(logo);
    cfg.headerImageAlignment = 2; // "Centrato"
    cfg.imageFirstPageOnly = 0;
    cfg.fitImageToWidth = 0;
    cfg.headerPages = 2; // every page
    cfg.showPageNumber = 1;
    return cfg;
}

TEST(PrintDemoPictures, MultiPageReportToPdfAndPng)
{
    const CCfgIniFile cfg = demoSettings(makeLogo());

    // PDF through the printer path, A4 at 300 dpi.
    const QString pdfPath = demoDir() + "/demo.pdf";
    QFile::remove(pdfPath);
    int pdfPages = 0;
    CPrintReport report;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath);
        printer.setResolution(300);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        DeviceContext dc(&printer);
        ASSERT_TRUE(dc.IsValid());
        ASSERT_TRUE(dc.IsPrinting());
        PrintInfo info;
        ASSERT_TRUE(report.BeginReport(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES), &dc, MM_TEXT,
                                       demoDir() + "/demo-pdf.pag", &info));
        buildDemo(report, cfg);
        pdfPages = report.GetPageCount();
        for (int p = 1; p <= pdfPages; ++p) {
            if (p > 1) {
                ASSERT_TRUE(dc.NewPage());
            }
            report.PrintPage(p);
        }
        dc.End();

        // The PDF's first page replayed on an image of the printer's page, to look at.
        QImage sheet(dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES), QImage::Format_RGB32);
        sheet.setDotsPerMeterX(11811);
        sheet.setDotsPerMeterY(11811);
        sheet.fill(Qt::white);
        {
            DeviceContext image(&sheet);
            report.PrintPage(1, &image);
        }
        EXPECT_TRUE(sheet.scaledToWidth(800, Qt::SmoothTransformation).save(demoDir() + "/demo-pdf-page1.png"));
    }
    ASSERT_GE(pdfPages, 3);
    QFile pdf(pdfPath);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    const auto count = QRegularExpression("/Type /Pages[^>]*/Count (\\d+)").match(QString::fromLatin1(bytes));
    ASSERT_TRUE(count.hasMatch());
    EXPECT_EQ(count.captured(1).toInt(), pdfPages);

    // PNG pages: the same report laid out for a 100-dpi A4 image.
    const QSize a4(827, 1169);
    QImage probe(a4, QImage::Format_RGB32);
    probe.setDotsPerMeterX(3937);
    probe.setDotsPerMeterY(3937);
    DeviceContext layout(&probe);
    ASSERT_TRUE(report.BeginReport(0, 0, a4.width(), a4.height(), &layout, MM_TEXT, demoDir() + "/demo-png.pag", nullptr));
    buildDemo(report, cfg);
    layout.End();
    const int pages = report.GetPageCount();
    ASSERT_GE(pages, 3);
    for (int p = 1; p <= pages; ++p) {
        QImage img(a4, QImage::Format_RGB32);
        img.setDotsPerMeterX(3937);
        img.setDotsPerMeterY(3937);
        img.fill(Qt::white);
        {
            DeviceContext dc(&img);
            report.PrintPage(p, &dc);
        }
        const QString png = demoDir() + QStringLiteral("/demo-page%1.png").arg(p);
        ASSERT_TRUE(img.save(png));
        // Each page carries the logo's blue at the top and ink further down.
        bool blue = false, ink = false;
        for (int y = 0; y < 150 && !blue; ++y)
            for (int x = 0; x < a4.width() && !blue; x += 3)
                blue = img.pixelColor(x, y).blue() > 120 && img.pixelColor(x, y).red() < 100;
        for (int y = a4.height() - 40; y < a4.height() && !ink; ++y)
            for (int x = 0; x < a4.width() && !ink; ++x)
                ink = img.pixelColor(x, y).value() < 100;
        EXPECT_TRUE(blue) << "page " << p;
        EXPECT_TRUE(ink) << "page number on page " << p;
    }
}

} // namespace
