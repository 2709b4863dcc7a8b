#pragma once
// The tariff report as an HTML file: a handful of mark-up writers and the tables
// of every provider in use. Every text is escaped and written as plain ASCII
// (other characters as numeric references), so names cannot break the mark-up
// and the file reads the same in any browser.
#include "lcr/LcrDocument.h"

#include <QFile>
#include <QString>
#include <QStringList>

class CHtmlReportFile
{
public:
    static constexpr const char *kFileName = "Veldmark2LCRRep.htm";

    CHtmlReportFile();
    virtual ~CHtmlReportFile();
    CHtmlReportFile(const CHtmlReportFile &) = delete;
    CHtmlReportFile &operator=(const CHtmlReportFile &) = delete;

    // Where reports are written: the per-user TmpFile folder unless a path is given.
    void SetFilePath(const QString &path) { m_filePath = path; }
    QString FilePath() const { return m_filePath; }
    bool IsOpen() const { return m_file.isOpen(); }

    // Opens (truncates) the report and writes its head; returns the file's path.
    // When the file cannot be created every writer does nothing.
    QString BeginReport(const QString &title);
    // Closes the report.
    virtual void EndReport();
    // alignment 1 centre, 2 right, anything else left; size modulo 256.
    void WriteParagraph(const QString &text, int alignment, int size);
    void WriteRule(int size, bool noShade);
    void BeginTable(const QString &title, int columns);
    void WriteRow(const QStringList &cells, bool isHeader);
    void EndTable();

    // Text as HTML: mark-up characters and everything beyond ASCII as references.
    static QString Escape(const QString &text);

private:
    void write(const QString &markup);

    QString m_filePath;
    QFile m_file;
};

// The report of every provider in use: heading and rule, then for each category
// with bands a table per day type that has bands. Ends the report.
void WriteTariffTables(CHtmlReportFile &report, const CLcrDocument &doc);
