#pragma once
// Veldmark2Lamp's own window messages (WM_APP + n), each named once here: who posts
// it, to whom, and what wparam carries (lparam is 0).
#include "platform/core/AppMessage.h"

namespace monitor {

// The main window to itself as it is created: the connection starts.
constexpr int WM_START_CONNECTION = platform::WM_APP + 1;
// The link to its server or status window (the main window), and the feed to the
// main window while it reads a status dump: a record waits in the server or status
// queue; wparam its type.
constexpr int WM_QUEUE_NOTICE = platform::WM_APP + 2;
// The link to its reply window: a text waits in the reply queue; wparam its type.
constexpr int WM_REPLY_NOTICE = platform::WM_APP + 4;
// The main window to itself: the bars are laid out again.
constexpr int WM_APPLY_LAYOUT = platform::WM_APP + 5;
// The lamp field to the main window, which passes it on to the calls view: the
// settings are shown.
constexpr int WM_SHOW_SETTINGS = platform::WM_APP + 6;
// The parameter store and the settings to the main window: the calls bar on
// (wparam 1) or off (0).
constexpr int WM_CALLER_DISPLAY = platform::WM_APP + 7;
// The feed to the calls view: a status dump begins, or it ended.
constexpr int WM_DUMP_BEGIN = platform::WM_APP + 8;
constexpr int WM_DUMP_END = platform::WM_APP + 9;
// The link to its server window: the server closed; wparam the socket's error code.
constexpr int WM_SERVER_CLOSED = platform::WM_APP + 10;

} // namespace monitor
