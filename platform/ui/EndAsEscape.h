#pragma once
// The one way code ends a window it did not open: as the user's Escape ends it. A
// message box answers with its escape button ("No", "Annulla"), never with no answer:
// Qt's own confirmations (a file dialog's "delete?", a print dialog's "replace?") read
// anything but "No" as a yes. Any other dialog is rejected (its Annulla), a popup menu
// closed. Ending every open window goes from the innermost outwards, so each caller's
// code, as its loop returns, sees the answer of the window it opened.
class QWidget;

namespace platform {

// Ends one window as its Escape does; false when it is still open afterwards, but
// for one that ends by itself now (SetEndingByItself).
bool EndAsEscape(QWidget *window);
// A window whose Escape started an end that takes a moment (a transfer saying its
// goodbyes first) says so while it lasts: it asks no more, and a close request
// waits for it rather than taking it for a window that stayed.
void SetEndingByItself(QWidget *window, bool ending);
// The innermost window that asks the user now over keep (a popup menu, a window
// running modally, one of the project's dialogs run by DoModal); nullptr when none.
// A window ending by itself (SetEndingByItself) asks no more.
QWidget *WindowAskingOver(const QWidget *keep);
// Ends every window that asks the user over keep, innermost first; false when one
// would not end (it is left open, with those outside it).
bool EndWindowsAskingOver(const QWidget *keep);
// True when windows ask over keep and none holds anything a close could lose: each
// is a popup menu or one of the project's dialogs that says so
// (Dialog::HoldsNothingToLose: a start-up choice, fields nothing was typed into).
bool NothingToLoseOver(const QWidget *keep);

} // namespace platform
