#pragma once
// The system phone book report: the hundred short-dial entries with their
// numbers and notes, as list rows, as a printout and as a text report.
#include "client/views/SectionReport.h"

namespace net {

class CSysRubDoc : public CSectionReportDoc
{
protected:
    void WriteSections(platform::Archive &archive) override;
};

class CSysRubView : public CSectionReportView
{
public:
    explicit CSysRubView(QWidget *parent = nullptr);

    int BuildReport() override;

protected:
    void FillSections() override;
};

} // namespace net
