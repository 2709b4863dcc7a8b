/*
 * Passes each message box request to one replaceable handler and, while none is set, prints the
 * text to stderr and answers at once without waiting for anyone. The answers come from plain
 * lookups on the flags.
 */
#include "platform/core/MessageBox.h"

#include "platform/core/ProcessWide.h"
#include <cstdio>

namespace platform {
namespace {
platform::Hook<MessageBoxHandler> &handler()
{
    static platform::Hook<MessageBoxHandler> hook("SetMessageBoxHandler");
    return hook;
}
} // namespace

int DefaultButton(unsigned flags)
{
    // The low four bits hold the button set, so icon and default-button flags drop out: MB_YESNO |
    // MB_ICONQUESTION is 0x24, which masks to 4 and gives IDYES.
    switch (flags & 0xF) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

int EscapeButton(unsigned flags)
{
    switch (flags & 0xF) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNO:
        return IDNO;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    default:
        return IDOK;
    }
}

int MessageBox(const QString &text, const QString &title, unsigned flags)
{
    return MessageBox(MessageBoxRequest{text, title, flags});
}

int MessageBox(const MessageBoxRequest &request)
{
    if (handler().Get())
        return handler().Get()(request);
    std::fprintf(stderr, "[%s] %s\n", qPrintable(request.title), qPrintable(request.text));
    return DefaultButton(request.flags);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler h)
{
    return handler().Set(std::move(h));
}

} // namespace platform
