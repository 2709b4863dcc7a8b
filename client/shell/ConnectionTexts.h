#pragma once
// What the dialogs of the connection flow share: the banner, the title and the
// user's message box.
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"

#include <QString>

namespace platform {
class Dialog;
}

namespace net {

constexpr int kBannerBitmap = 497;

// "<product> - <translated name>", the title of the flow's dialogs.
void SetDialogTitle(platform::Dialog &dialog, const char *italianName);
// A translated message titled "Messaggio per l'utente".
int UserMessage(const char *italianText, unsigned flags = platform::MB_OK);
// A text already translated, in the same box.
int UserMessageText(const QString &text, unsigned flags = platform::MB_OK);
// Sends a text to the server; when it cannot go (no link, longer than a record) the
// user is told, and the caller waits for no answer.
bool SendOrTell(const QString &text, int type);

} // namespace net
