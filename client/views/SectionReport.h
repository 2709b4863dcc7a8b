#pragma once
// What the section reports of the configuration share: a document that holds no
// data and writes its sections as a plain-text report when saved, and a view that
// lists its sections in a report list, prints them through the print engine and
// refills itself in the current language. A report is a document/view pair:
// the document writes its sections, the view fills its list and lays its
// printout out; the rest is here.
#include "client/views/FatherClassView.h"
#include "model/ModelLocale.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace net {

// "Nessuna password", "Secondaria", "Principale" or "Password non definita", translated.
QString GetPasswordLevelText(int level);

class CSectionReportDoc : public platform::Document
{
public:
    bool OnNewDocument() override { return Document::OnNewDocument(); }
    // Storing writes the sections; loading reads nothing.
    void Serialize(platform::Archive &archive) override;
    QString GetPasswordLevelText(int level) const { return net::GetPasswordLevelText(level); }

    // Line formats of the text report: the section title (after one empty line
    // unless it is the file's first section), the column header, and a row, each
    // field padded to 10, 50, 30 and 10 characters (longer texts are kept whole).
    static QString SectionStart(const QString &title, bool firstOfFile);
    static QString ColumnHeader();
    static QString Row(const QString &code, const QString &description, const QString &value,
                       const QString &password);

protected:
    // Writes every section of the report, in order, into a storing archive.
    virtual void WriteSections(platform::Archive &archive) = 0;
};

// One list column: heading (Italian, translated when shown) and width in pixels.
struct ReportColumn {
    const char *heading;
    int width;
};

// The five columns of the configuration reports.
const std::vector<ReportColumn> &FiveReportColumns();

// What a section report view takes from its kind.
struct SectionReportSetup {
    int viewKind;
    const char *title;     // window title (Italian)
    const char *spoolFile; // in the TmpFile folder, e.g. "ConfigLog.pag"
    std::vector<ReportColumn> columns;
};

class CSectionReportView : public CFatherClassView
{
public:
    explicit CSectionReportView(SectionReportSetup setup, QWidget *parent = nullptr);

    // Title, kind, columns and rows; then the main menu is reloaded.
    void OnInitialUpdate() override;
    // Title, columns and rows again in the current language.
    void RetranslateView() override;

    // Empties the list (RowCounter 0) and fills it with every section; 1.
    int FillList();
    int CreateColumns();

    // One list row at RowCounter: the code as the item, the other texts as its
    // sub-items, each up to 255 characters; then RowCounter grows. Returns 1.
    int AddListRow(const QStringList &texts);
    int AddListRow(const QString &code, const QString &description, const QString &possibleValues,
                   const QString &value, const QString &password)
    {
        return AddListRow(QStringList{code, description, possibleValues, value, password});
    }
    // A row of single blanks in every column.
    int AddBlankRow();

    // The header cells of a three-column table: texts, bold and boxed, widths of
    // 20, 50 and 30 percent. 0 (nothing changed) without a table.
    static int SetTableHeader(CPrintTable *table, const QString &text1, const QString &text2,
                              const QString &text3);
    // Appends a row with three texts. 0 without a table.
    static int AddTableRow(CPrintTable *table, const QString &text1, const QString &text2, const QString &text3);
    QString GetPasswordLevelText(int level) const { return net::GetPasswordLevelText(level); }

    // The three elements a printed section is laid out with: a blank line and a
    // title across the page, and a three-column table as wide as the page.
    struct PrintSection {
        CPrintText blank;
        CPrintText title;
        CPrintTable table;
    };
    PrintSection MakePrintSection(const QString &title);
    // Adds the blank line, then the title, at the current line.
    void StartPrintSection(PrintSection &section);
    // Adds the blank line at the current line.
    void AddBlankLine(PrintSection &section);

    int RowCounter = 0;

protected:
    // The view's list fillers, in section order (RowCounter is 0 before).
    virtual void FillSections() = 0;

    platform::ListView *m_list = nullptr;

private:
    SectionReportSetup m_setup;
};

} // namespace net
