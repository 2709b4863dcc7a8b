#pragma once
// The page header and footer every printout of the configuration client carries,
// from the print settings: the header picture (every page or the first), the bold
// header lines and the page-number footer "Pagina n".
#include <QStringList>

class CPrintReport;
class CCfgIniFile;

// Adds the blocks to a report between BeginReport and its content. headerLines are
// the three header texts (empty ones are left out).
void AddReportPageDecorations(CPrintReport &report, const CCfgIniFile &settings, const QStringList &headerLines);
// The same from the client's settings and general parameters 118 to 120.
void AddReportPageDecorations(CPrintReport &report);
