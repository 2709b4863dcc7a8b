#pragma once
// The extensions report: the seventeen settings of each of the twelve
// extensions, as list rows, as a printout and as a text report.
#include "client/views/SectionReport.h"

#include <QList>

namespace net {

namespace extreport {

// How a setting's stored text becomes the text a report shows.
enum class Rule { AsStored, OrVuoto, DialOrNessuno, DialOrVuoto, OrNessunaLinea };

// One setting of one extension, as every rendering reads it.
struct Setting {
    int number;              // 1 to 17, the order of the list and the printout
    QString code;
    QString description;     // in the current language
    int level;               // password level 0 to 2
    QString value;           // as stored
    Rule rule;
    QString listValues;      // "Valori possibili" of the list
    QString listChoice;      // the choice row below it, when there is one
    QString printedValues;   // possible values of the detailed printout
    bool secret = false;     // a password: shown only to a login that may see it
    bool notHeld = false;    // the session does not hold it: shown "non noto"
};

// The seventeen settings of extension p (0 to 11) as the model holds them now.
QList<Setting> Settings(int p);
// The value text of a setting by its rule (the detailed printout's own
// differences aside); a secret the login may not see is masked, a value the session
// does not hold is "non noto".
QString ValueText(const Setting &s);
// The extension's number in display form, and its key "0%d" (011 to 022).
QString ExtensionNumber(int p);
QString ExtensionKey(int p);
// The extensions the list and the printout show: a secondary-password login's
// own, else the extension print filter's, else all twelve.
QList<int> SelectedExtensions();
// The extensions the text report writes: all, or the secondary-password login's own.
QList<int> TextReportExtensions();

} // namespace extreport

class CConfigIntDoc : public CSectionReportDoc
{
protected:
    void WriteSections(platform::Archive &archive) override;
};

class CConfigIntView : public CSectionReportView
{
public:
    explicit CConfigIntView(QWidget *parent = nullptr);

    // The selected extensions, compact or detailed; 1.
    int BuildReport() override;
    void FillExtensionRows();

protected:
    void FillSections() override { FillExtensionRows(); }

private:
    void printCompact(PrintSection &section, const QList<extreport::Setting> &settings);
    void printDetailed(PrintSection &section, const QList<extreport::Setting> &settings);
};

} // namespace net
