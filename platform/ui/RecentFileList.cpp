/*
 * Keeps paths in memory and mirrors them in numbered profile keys. Load replaces the memory copy
 * from the profile, while Add and Remove change it and write the whole list back at once. Neither
 * touches a menu: UpdateMenu has to be called again to show the change. One list can be installed
 * for the whole process through a plain pointer.
 */
#include "platform/ui/RecentFileList.h"

#include "platform/core/ProcessWide.h"
#include "platform/core/Profile.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Controls.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace platform {
namespace {
// Not owned: the installed list must outlive its use or be replaced through Install.
RecentFileList *g_installed = nullptr;
const QString kSection = QStringLiteral("Recent File List");
constexpr char kOwnText[] = "mruOwnText";
} // namespace

RecentFileList::RecentFileList(const QString &program, int size) : m_program(program), m_size(size) {}

void RecentFileList::Install(RecentFileList *list)
{
    // A list a test installed and dropped is never reached from the next one.
    [[maybe_unused]] static const bool reset = RegisterReset("RecentFileList::Install", [] { g_installed = nullptr; });
    g_installed = list;
}

RecentFileList *RecentFileList::Installed()
{
    return g_installed;
}

void RecentFileList::Load()
{
    m_paths.clear();
    Profile profile(m_program);
    for (int i = 0; i < m_size; ++i) {
        const QString path = profile.GetProfileString(kSection, QStringLiteral("File%1").arg(i + 1));
        // Gaps and duplicates are skipped: File1=a, File2 empty, File3=b loads as a, b.
        if (!path.isEmpty() && !m_paths.contains(path))
            m_paths.append(path);
    }
}

void RecentFileList::save() const
{
    Profile profile(m_program);
    // Writes every slot, not just the used ones: value(i) past the end is empty, which blanks keys
    // left from a longer list.
    for (int i = 0; i < m_size; ++i)
        profile.WriteProfileString(kSection, QStringLiteral("File%1").arg(i + 1), m_paths.value(i));
}

void RecentFileList::Add(const QString &path)
{
    if (path.isEmpty())
        return;
    // One spelling per file, so removeAll finds an earlier entry: /w/a/../b.txt is kept as
    // /w/b.txt.
    const QString full = QDir::cleanPath(QDir(path).absolutePath());
    m_paths.removeAll(full);
    m_paths.prepend(full);
    while (m_paths.size() > m_size)
        m_paths.removeLast();
    save();
}

void RecentFileList::Remove(int index)
{
    if (index < 0 || index >= m_paths.size())
        return;
    m_paths.removeAt(index);
    save();
}

void RecentFileList::UpdateMenu(QWidget *menuWidget) const
{
    QAction *first = FindAction(menuWidget, ID_FILE_MRU_FILE1);
    if (!first)
        return;
    auto *menu = qobject_cast<QMenu *>(first->parent());
    // Saved on the first update only; later the text may already be a path.
    if (!first->property(kOwnText).isValid())
        first->setProperty(kOwnText, first->text());
    // Entries of an earlier update go; the first item stays in its place.
    if (menu) {
        for (QAction *a : menu->actions()) {
            const int id = ControlId(a);
            // Covers the 15 ids after the first item, so the list size must stay within 16 for old
            // entries to be found again.
            if (a != first && id > ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + 16) {
                menu->removeAction(a);
                delete a;
            }
        }
    }
    if (m_paths.isEmpty()) {
        first->setText(first->property(kOwnText).toString());
        return;
    }
    auto entryText = [](int i, const QString &path) {
        return QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path));
    };
    first->setText(entryText(0, m_paths.first()));
    QAction *before = nullptr;
    if (menu) {
        const QList<QAction *> actions = menu->actions();
        const qsizetype at = actions.indexOf(first);
        // Null when the first item is the last in the menu; insertAction then appends. Inserting
        // each entry before this same action keeps them in list order.
        before = at + 1 < actions.size() ? actions.at(at + 1) : nullptr;
    }
    for (int i = 1; i < m_paths.size() && menu; ++i) {
        auto *a = new QAction(entryText(i, m_paths.at(i)), menu);
        SetControlId(a, ID_FILE_MRU_FILE1 + i);
        menu->insertAction(before, a);
    }
}

} // namespace platform
