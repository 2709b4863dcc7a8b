#pragma once
// What the session page says about the engine's work: the exchange's release, and
// the status line for each progress, error and completion notice.
#include <QString>
#include <QtGlobal>
#include <cstdint>

namespace pages {

// "Release 01.20" from the four digits the login answer left in image bytes 12..13.
QString ReleaseText(const uint8_t *image);
// The status line after a WM_USER+5 notice (w, n); current when the notice does not
// change it (login, keep-alive, relay test, clock, disconnect).
QString SessionStatusText(qintptr w, qintptr n, const QString &current);

// The reset-kind list of the session page, index = reset kind.
inline constexpr const char *kResetKinds[] = {"System", "Phonebook", "Classes", "Providers", "Prefixes", "Black List"};

} // namespace pages
