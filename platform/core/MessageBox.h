#pragma once
// Every message box of the suite goes through MessageBox(). The window layer
// installs the real dialog; tests install a responder so nothing ever blocks.
#include <QString>
#include <functional>

namespace platform {

// Buttons and icons keep the flag values the suite's code passes.
enum : unsigned {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
    MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
    MB_ICONASTERISK = 0x40,
};
// The second (third) button is the one Enter presses; without either, the first.
enum : unsigned { MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200 };
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct MessageBoxRequest {
    QString text;
    QString title;
    unsigned flags = MB_OK;
    // A text that may stop being true while the box is open (a transfer it speaks of
    // ends meanwhile): what the box says now. The real box reads it again as it stays
    // open; empty: the text stands.
    std::function<QString()> current = {};
};
using MessageBoxHandler = std::function<int(const MessageBoxRequest &)>;

// Shows the box and returns the button pressed (IDOK, IDYES, ...).
int MessageBox(const QString &text, const QString &title = {}, unsigned flags = MB_OK);
int MessageBox(const MessageBoxRequest &request);
// Replaces the handler; returns the former one. Without any handler the box is
// written to stderr and answered with its first button.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
// The first button of a flag set: IDOK, IDABORT, IDYES or IDRETRY.
int DefaultButton(unsigned flags);
// What a box ended without a click answers (closed over the user's head): what its
// Escape would, never yes for the user: IDNO, IDCANCEL, IDABORT or IDOK.
int EscapeButton(unsigned flags);

} // namespace platform
