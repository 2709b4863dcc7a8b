#pragma once
// File dialogs answered by the test, with the folders of each kind of file kept as
// a program keeps them in its settings: tells which folder each dialog was offered.
#include "platform/core/ProcessWide.h"
#include "platform/ui/StandardDialogs.h"

#include <QMap>
#include <QString>

namespace testsupport {

class FileDialogProbe
{
public:
    FileDialogProbe()
        : m_memory({[this](const QString &kind) { return kept.value(kind); },
                    [this](const QString &kind, const QString &folder) { kept.insert(kind, folder); }}),
          m_dialogs([this](const platform::FileDialogRequest &r) {
              offered = r.folder;
              kind = r.kind;
              return answer.isEmpty() ? QStringList() : QStringList{answer};
          })
    {}
    FileDialogProbe(const FileDialogProbe &) = delete;
    FileDialogProbe &operator=(const FileDialogProbe &) = delete;

    QString answer;  // the file the next dialog gives; empty: cancelled
    QString offered; // the folder the last dialog was offered
    QString kind;    // the kind of file it asked for
    QMap<QString, QString> kept;

private:
    platform::ScopedHook<&platform::SetFolderMemory> m_memory;
    platform::ScopedHook<&platform::SetFileDialogHandler> m_dialogs;
};

} // namespace testsupport
