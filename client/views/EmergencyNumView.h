#pragma once
// The special numbers report: emergency and remote-management numbers, the
// general black list with the extensions bound to it, the relay and fax numbers
// and the intercom codes, as list rows, as a printout and as a text report.
#include "client/views/SectionReport.h"

namespace net {

class CEmergencyNumDoc : public CSectionReportDoc
{
protected:
    void WriteSections(platform::Archive &archive) override;
};

class CEmergencyNumView : public CSectionReportView
{
public:
    explicit CEmergencyNumView(QWidget *parent = nullptr);

    int BuildReport() override;

protected:
    void FillSections() override;

private:
    // One printed section: title, three-column table, rows of the parameters.
    void printSection(const QString &title, const QString &numberHeading, const QList<int> &params,
                      bool boundExtensions);
};

namespace emergencyreport {
// The numbers of the extensions a black-list binding (general parameter 157 to
// 166) names, each followed by one blank; empty when it names none.
QString BoundExtensions(const QString &binding);
} // namespace emergencyreport

} // namespace net
