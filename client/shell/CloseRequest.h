#pragma once
// Veldmark2Net's question when a close request (Ctrl+C, TERM, HUP) finds a window
// asking the user (platform::CloseOnSignals).
namespace net {

inline constexpr const char *kCloseRequestQuestion =
    "È stata chiesta la chiusura di Veldmark2Net, ma una finestra è ancora aperta. Chiuderla, annullando le "
    "modifiche non confermate? (No: la finestra resta aperta con le sue modifiche.)";

} // namespace net
