#pragma once
// The general configuration report: the general parameters, the features and the
// day/night classes, as list rows, as a printout and as a text report.
#include "client/views/SectionReport.h"

namespace net {

class CConfigDoc : public CSectionReportDoc
{
public:
    // Each writes its section when the archive is storing.
    void WriteGeneral(platform::Archive &archive);
    void WriteFeatures(platform::Archive &archive);
    void WriteClasses(platform::Archive &archive);

protected:
    void WriteSections(platform::Archive &archive) override;
};

class CConfigView : public CSectionReportView
{
public:
    explicit CConfigView(QWidget *parent = nullptr);

    // The general section, then the features, then the classes; 1.
    int BuildReport() override;

    void FillGeneralRows();
    void FillFeatureRows();
    void FillClassRows();
    // Printed sections; the layout follows the compact-print setting.
    void PrintGeneral();
    void PrintFeatures();
    void PrintClasses();

protected:
    void FillSections() override;

private:
    void printGeneralCompact(PrintSection &section);
    void printGeneralDetailed(PrintSection &section);
    // Adds the table and, in the detailed layout, empties it and adds a blank line.
    void addDetailedTable(PrintSection &section);
};

} // namespace net
