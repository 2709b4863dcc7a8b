#pragma once

namespace net {

// Plugs the call log into the configuration client: the "Gestione Log" page of the
// log and tariff sheet, the continuous-print tabs, the general sheet's
// "Stampante/Log" page and the settings sheet's "Campo lampade" page. Called once
// by the program before its application object is built.
void RegisterCallLog();

} // namespace net
