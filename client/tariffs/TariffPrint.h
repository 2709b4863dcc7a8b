#pragma once
// The printout of the whole tariff data: per provider a heading, per table its
// heading, the prefixes it covers and excludes (after expansion) and its bands as
// two tables of weekday columns (Monday to Thursday, Friday to Sunday), with the
// page header and footer of every printout. It goes to the default printer.
#include "client/tariffs/TariffData.h"

#include <QStringList>
#include <functional>
#include <memory>

class QPrinter;

namespace net {

class CPrintReport;

namespace TariffPrint {

// The spool file of a printout, in the per-user TmpFile folder.
QString SpoolPath();

// Adds the day-header and band tables of weekdays first to last (0 to 6) and
// returns the width of one weekday's columns; width 0 divides the page.
int AddBandTables(CPrintReport &report, const PrefixTable &table, int first, int last, int width,
                  const QStringList &dayNames);
// Lays out every provider of the list (already expanded) on the report.
void AddProviders(CPrintReport &report, const tariffs::ProviderList &providers, const QStringList &dayNames);

// Expands the tables and prints the list on the printer, portrait, as the job
// "Fasce Provider"; the spool file is deleted afterwards. False when the printer
// cannot print (told to the user) or the list is empty.
bool Print(const tariffs::ProviderList &providers, const QStringList &dayNames, QPrinter &printer);

// The printer "Stampa" prints on: the system's default printer, or what tests set.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
PrinterFactory SetPrinterFactory(PrinterFactory factory);
std::unique_ptr<QPrinter> DefaultPrinter();

} // namespace TariffPrint

} // namespace net
