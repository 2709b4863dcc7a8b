#pragma once
// The lines report: the settings of the three external lines, as list rows, as
// a printout and as a text report, filtered by the line print filter.
#include "client/views/SectionReport.h"

#include <QList>
#include <optional>

namespace net {

namespace linereport {

// One general parameter of a line, in the order of every rendering.
struct Param {
    int row;      // 1 to 9: the kind of setting
    int n;        // general parameter
    int index;    // m for row 4, k for rows 5 and 7, s for rows 8 and 9 (1 to 3)
    bool night;   // rows 8 and 9
    QString code; // with its step for rows 8 and 9
    QString description;
    QString value;  // as shown: "non noto" when the session does not hold it
    QString stored; // as the model holds it
    int level;
};
// The 32 parameters of line i (1 to 3).
QList<Param> LineParams(int line);

// The lines the line print filter lets through; none when the filter names a
// numbering-plan entry beyond the line codes.
std::optional<QList<int>> SelectedLines();
// True when the filter selects no line it knows: the renderings then say so.
bool FilterSelectsNothing(const std::optional<QList<int>> &lines);
// "Linea Urbana %d", translated.
QString LineTitle(int line);

} // namespace linereport

class CConfigLineeDoc : public CSectionReportDoc
{
public:
    void WriteLines(platform::Archive &archive);

protected:
    void WriteSections(platform::Archive &archive) override { WriteLines(archive); }
};

class CConfigLineeView : public CSectionReportView
{
public:
    explicit CConfigLineeView(QWidget *parent = nullptr);

    int BuildReport() override
    {
        PrintLines();
        return 1;
    }
    // 1; 0 when the filter stopped it before anything was added.
    int FillLineRows();
    int PrintLines();

protected:
    void FillSections() override { FillLineRows(); }

private:
    void printCompact(PrintSection &section, int line);
    void printDetailed(PrintSection &section, int line);
    void addTable(PrintSection &section);
};

} // namespace net
