#pragma once
// The providers report: the providers enabled in the PABX, each provider's
// enabled prefixes and the three general prefix lists, as list rows, as a
// printout and as a text report.
#include "client/views/SectionReport.h"

namespace net {

class CPrefGestoriDoc : public CSectionReportDoc
{
protected:
    void WriteSections(platform::Archive &archive) override;
};

class CPrefGestoriView : public CSectionReportView
{
public:
    explicit CPrefGestoriView(QWidget *parent = nullptr);

    int BuildReport() override;

protected:
    void FillSections() override;
};

} // namespace net
