#pragma once
// What every dialog that talks to the exchange does with the link's common
// notices: a server reserved by another client, a server that closed, the line to
// the exchange going down or up, and a login the exchange refused mid-way.
#include <QString>
#include <QtGlobal>

namespace platform {
class Dialog;
}

namespace net {

// "Il server è stato momentaneamente riservato ..." in the current language.
QString ServerBusyText();
// Takes a notice's record (busy, line down or up) off the reply queue, so the
// answers behind it are read in turn.
void DropNoticeRecord();
// The server is reserved by another client: its record leaves the queue and the
// user is told.
void TellServerBusy();
// The same for a dialog whose timer stops first.
void ReportServerBusy(platform::Dialog &dialog, int timerId);
// The exchange's line was lost in the middle of a send: the user is told that the send
// was not done.
void TellLineLostInSend();
// The server closed: the session ends without goodbye and the user is told.
void TellServerClosed();
// The same for a dialog: its timer stops first and it closes with IDCANCEL.
void EndOnServerClosed(platform::Dialog &dialog, int timerId);
// The link's notice to a dialog that waits for one answer at a time under its timer:
// a closed server ends the dialog, a busy server is reported, a line notice leaves
// the queue. True, with the text, when an answer came (the timer still runs).
bool TakeAnswer(platform::Dialog &dialog, int timerId, int message, qintptr wparam, QString &text);
// The exchange refused the session's login during a transfer: the main window asks
// for a new one and the dialog is the receiver again. False when the user declined
// it (the new level is 0 or 4).
bool RenewLogin(platform::Dialog &dialog);

// Which of the two is silent when the exchange left a text unanswered: the server
// is asked something it answers by itself (AskServerItself, a server command), and
// an answer of that type within kServerAnswerMs says the server is there.
constexpr char kServerProbe[] = "*PARCL#";
constexpr int kServerAnswerMs = 3000;
void AskServerItself();
// The silence said: the server answered and the exchange behind it did not, or the
// server itself did not answer.
QString SilenceText(bool serverAnswered);

} // namespace net
