#pragma once
// Veldmark2Net's own window messages (WM_APP + n), each named once here: who posts
// it, to whom, and what wparam carries (lparam is 0). A number is used twice only
// where the receivers differ. The controls name their own messages in their
// headers: the tabbed docking bar asks its views to translate themselves
// (CTabbedDockingBar::WM_TRANSLATE_VIEW, WM_APP + 7 to a view), the time-slot strip
// tells its dialog (CTimeSlotStrip), the sortable list its owner (CSortListCtrl).
#include "platform/core/AppMessage.h"

// The main window to itself as it is created: the connection flow starts.
constexpr int WM_START_CONNECTION = platform::WM_APP + 1;
// The server link to the window waiting for replies, or to the main window: a record
// was queued; wparam its type (kCallLogNotice: a call-log record).
constexpr int WM_SERVER_MESSAGE = platform::WM_APP + 2;
// The configuration model to the main window: the hardware configuration changed.
constexpr int WM_MODEL_CHANGED = platform::WM_APP + 3;
// The tool bar to the main window: its layout was calculated again.
constexpr int WM_TOOLBAR_LAYOUT = platform::WM_APP + 5;
// The server link to the window waiting for replies, or to the main window: the
// server closed; wparam the socket's error code.
constexpr int WM_SERVER_CLOSED = platform::WM_APP + 6;
// A report view to the main window as it is destroyed: the main menu is reloaded.
constexpr int WM_VIEW_CLOSED = platform::WM_APP + 7;
