#pragma once
// Text that crosses a wire or a file is single-byte Windows-1252; in memory it is QString.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

QString fromCp1252(QByteArrayView bytes);
// Whether c has a Windows-1252 code that is a printable character: not a C0 or C1
// control, not DEL, not one of the five undefined codes, and not '?' by substitution.
bool isCp1252Printable(QChar c);
// Whether every character of the text is such a printable one.
bool isCp1252Text(QStringView text);
// Characters without a Windows-1252 code become '?'.
QByteArray toCp1252(const QString &text);
// Whether every character has a Windows-1252 code: toCp1252 keeps the text whole.
bool hasCp1252Codes(const QString &text);
// Text of a fixed field: stops at the first NUL or at the field's end, whichever comes first.
QString fromCp1252Field(const char *data, qsizetype size);
// Writes text into a fixed field of size bytes, NUL-terminated and zero-filled.
// Returns false (and writes nothing) when text and its NUL do not fit.
bool toCp1252Field(const QString &text, char *data, qsizetype size);

} // namespace platform
