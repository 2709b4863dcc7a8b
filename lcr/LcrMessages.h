#pragma once
// Messages the editor's file commands show (translated, in the program's boxes).
#include <QString>
#include <QStringList>

namespace LcrMessages {

// "Messaggio per l'utente", exclamation icon.
void Warn(const QString &italianFormat, const QStringList &args = {});
// Yes/No question in the same box; true for Yes.
bool Ask(const QString &italianFormat, const QStringList &args = {});
void CannotWrite(const QString &path);

} // namespace LcrMessages
