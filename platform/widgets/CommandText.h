#pragma once
// Texts that travel inside a command "*code*value#" (names, notes): '*' and '#'
// would end the value's field; the wire carries single-byte Windows-1252 and control
// characters have no place on it, so only its printable characters enter such a text,
// typed, pasted or dropped. A text that holds one is
// refused whole; the edit's length limit stays its own.
#include <QString>

class QLineEdit;

namespace controls {

// Whether the text may travel as the value of a command.
bool IsCommandText(const QString &text);
// Gives the edit the rule: any user change that breaks it is undone.
void KeepCommandText(QLineEdit *edit);

} // namespace controls
