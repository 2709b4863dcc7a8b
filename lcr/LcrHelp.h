#pragma once
// Help of the LCR editor: the page of its help book in the editor's language.
#include <QString>

namespace LcrHelp {

constexpr const char *kBook = "Veldmark2LCR";

// Opens the page (the book's first page when empty); false, after telling the user,
// when the help cannot be found, and false without a word for a language that has no help.
bool ShowHelp(const QString &page = {});

} // namespace LcrHelp
