#pragma once

namespace net {

// Plugs the tariffs into every main window made from now on (SetTariffParts).
void RegisterTariffs();

} // namespace net
