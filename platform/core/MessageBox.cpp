#include "platform/core/MessageBox.h"

#include <cstdio>

namespace platform {
namespace {
MessageBoxHandler &handler()
{
    static MessageBoxHandler h;
    return h;
}
} // namespace

int DefaultButton(unsigned flags)
{
    switch (flags & 0xF) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

int MessageBox(const QString &text, const QString &title, unsigned flags)
{
    const MessageBoxRequest request{text, title, flags};
    if (handler())
        return handler()(request);
    std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(text));
    return DefaultButton(flags);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler h)
{
    MessageBoxHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

} // namespace platform
