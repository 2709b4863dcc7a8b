#pragma once
// The recent-file list of a program: a few full paths, newest first, kept in the
// program's profile (section "Recent File List", keys File1, File2, ...) and shown
// in the menu in place of the item ID_FILE_MRU_FILE1. Documents saved or opened
// under a path join it (Document::SetPathName).
#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

class RecentFileList
{
public:
    RecentFileList(const QString &program, int size);

    void Load();
    int Count() const { return int(m_paths.size()); }
    int Size() const { return m_size; }
    QString At(int index) const { return m_paths.value(index); }
    // Puts the path first (moving it up when listed) and writes the profile.
    void Add(const QString &path);
    void Remove(int index);

    // The menu's item ID_FILE_MRU_FILE1 shows the first path ("&1 path"), and items
    // ID_FILE_MRU_FILE1 + i follow it for the others; an empty list leaves the item
    // with its own text.
    void UpdateMenu(QWidget *menu) const;

    // The program's list, which documents add their paths to (none: nothing is kept).
    static void Install(RecentFileList *list);
    static RecentFileList *Installed();

private:
    void save() const;
    QString m_program;
    int m_size;
    QStringList m_paths;
};

} // namespace platform
