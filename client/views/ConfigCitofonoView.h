#pragma once
// The intercom report: the relay modes and timers, the call duration and the
// intercom follow-me settings, as list rows, as a printout and as a text report.
#include "client/views/SectionReport.h"

#include <QList>

namespace net {

namespace intercomreport {

// One of the eleven settings, as the renderings read it.
struct Setting {
    int number; // 1 to 11
    QString code;
    QString description;
    int level;
    QString listValue;     // the list's value text
    QString value;         // the text report's and the printout's
    QString listValues;    // "Valori possibili" of the list
    QString listChoice;    // a choice row below it, when there is one
    QString printedValues; // possible values of the detailed printout
};
QList<Setting> Settings();

} // namespace intercomreport

class CConfigCitofonoDoc : public CSectionReportDoc
{
public:
    void WriteIntercom(platform::Archive &archive);

protected:
    void WriteSections(platform::Archive &archive) override { WriteIntercom(archive); }
};

class CConfigCitofonoView : public CSectionReportView
{
public:
    explicit CConfigCitofonoView(QWidget *parent = nullptr);

    int BuildReport() override
    {
        PrintIntercom();
        return 1;
    }
    void FillIntercomRows();
    void PrintIntercom();

protected:
    void FillSections() override { FillIntercomRows(); }
};

} // namespace net
