#pragma once
// Where the server's saves went while its data folder was renamed under it (the folder
// held, under its new name), kept beyond the server's end: the next start finds a
// folder at the old path without the data file (made meanwhile by another program for
// its settings, or by this start), and says where the data is and how to put it back
// rather than serving factory values without a word.
#include <QString>

namespace server {

// The saves of dataFile now go to savedIn (the same file in the renamed folder); empty:
// to dataFile itself again. Kept in the server's profile.
void NoteSavedElsewhere(const QString &dataFile, const QString &savedIn);

// At a start that finds no dataFile: where the last save for it went when that file is
// still there, else empty. A start that finds dataFile, or finds the other one gone,
// forgets the note.
QString SavedElsewhereAtStart(const QString &dataFile, bool dataFileThere);
// What the server says of it, translated: where the data is, and how to put it back.
QString SavedElsewhereText(const QString &dataFile, const QString &savedIn);

} // namespace server
