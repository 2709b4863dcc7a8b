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
// The server closed: the dialog's timer stops, the session ends without goodbye,
// the user is told and the dialog closes with IDCANCEL.
void EndOnServerClosed(platform::Dialog &dialog, int timerId);
