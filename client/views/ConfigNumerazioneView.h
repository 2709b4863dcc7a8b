#pragma once
// The numbering-plan report: every entry of the plan that has a number, as list
// rows, as a printout and as a text report.
#include "client/views/SectionReport.h"

namespace net {

class CConfigNumerazioneDoc : public CSectionReportDoc
{
public:
    void WritePnc(platform::Archive &archive);

protected:
    void WriteSections(platform::Archive &archive) override { WritePnc(archive); }
};

class CConfigNumerazioneView : public CSectionReportView
{
public:
    explicit CConfigNumerazioneView(QWidget *parent = nullptr);

    int BuildReport() override
    {
        PrintPnc();
        return 1;
    }
    int FillPncRows();
    int PrintPnc();
    // The two-column header: text 1 (20 percent) and text 2 (50 percent); text 3 unused.
    static int SetTableHeader(CPrintTable *table, const QString &text1, const QString &text2, const QString &text3);
    // Fills cells 0 and 1 of a new row; the third text is unused.
    static int AddTableRow(CPrintTable *table, const QString &text1, const QString &text2, const QString &text3);

protected:
    void FillSections() override { FillPncRows(); }
};

} // namespace net
