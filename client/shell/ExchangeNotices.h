#pragma once
// What every dialog that talks to the exchange does with the link's two common
// notices: a server reserved by another client, and a server that closed.
#include <QString>

namespace platform {
class Dialog;
}

// "Il server è stato momentaneamente riservato ..." in the current language.
QString ServerBusyText();
// Takes the busy record off the reply queue.
void TakeBusyRecord();
// The server is reserved by another client: the dialog's timer stops, the busy
// record is taken off the queue and the user is told.
void ReportServerBusy(platform::Dialog &dialog, int timerId);
// The exchange refused the session's login during a transfer: the main window asks
// for a new one and the dialog is the receiver again. False when the user declined
// it (the new level is 0 or 4).
bool RenewLogin(platform::Dialog &dialog);
// "*PRIMARY#", "*SECONDARY#" or "*NO PASSWORD#": the exchange took the login.
bool IsLoginAccepted(const QString &text);
// The server closed: the dialog's timer stops, the session ends without goodbye,
// the user is told and the dialog closes with IDCANCEL.
void EndOnServerClosed(platform::Dialog &dialog, int timerId);
