#pragma once
// Texts written in Windows-1252, to a file or on the wire: only the printable
// characters of that code enter them, typed, pasted or dropped (what it cannot keep
// would come back as '?', a control character has no place in a name). A change that
// brings in another character is refused whole; the edit's length limit stays its own.
//
// Texts that travel inside a command "*code*value#" (names, notes) keep one more
// rule: '*' and '#' would end the value's field.
#include <QString>

class QLineEdit;

namespace controls {

// Whether every character of the text is a printable Windows-1252 one.
bool IsCp1252Text(const QString &text);
// Gives the edit that rule: any user change that breaks it is undone.
void KeepCp1252Text(QLineEdit *edit);

// Whether the text may travel as the value of a command.
bool IsCommandText(const QString &text);
// Gives the edit the rule of a command's value.
void KeepCommandText(QLineEdit *edit);

} // namespace controls
