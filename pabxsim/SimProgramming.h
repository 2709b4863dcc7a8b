#pragma once
// The whole programming of a Ketra 4850 as it leaves the factory: every code the
// exchange answers on its programming line, with its indexes, factory value and the
// login a write needs. Codes the server answers itself (notes, group names, document
// headers, the caller display) are not the exchange's and are not here.
#include <QString>
#include <QStringList>

namespace pabxsim {

class SimStore;

// Fills the store with the factory programming.
void AddFactoryProgramming(SimStore &store);

// The values the exchange holds for "no value" in the time-of-day and alarm settings.
inline const QString kNoTimeBand = QStringLiteral("99999999");
inline const QString kNoAlarm = QStringLiteral("9999");

} // namespace pabxsim
