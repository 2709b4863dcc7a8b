/*
 * Turns requests for message boxes and files into Qt dialogs. The Create functions build a dialog
 * without showing it, the Show functions run it modally under a BusyScope, and
 * InstallStandardDialogs sets these as the process's handlers. GetFileNames is the way in for
 * callers: it completes the starting folder, calls whichever handler is set, then tidies the
 * answer and remembers the folder. The handler and the folder memory are process-wide hooks that
 * can be exchanged, each setter handing back the former value.
 */
#include "platform/ui/StandardDialogs.h"

#include "platform/core/ProcessWide.h"
#include "platform/ui/ColourButton.h"
#include "platform/ui/DocView.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/Settled.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace platform {
namespace {
// The flags are read as three separate four-bit fields: buttons, icon and default button.
constexpr unsigned kButtonMask = 0x0F;
constexpr unsigned kIconMask = 0xF0;
constexpr unsigned kDefaultButtonMask = 0xF00; // second, third button as default
// How often an open box reads again a text that may change (MessageBoxRequest::current).
constexpr int kReadAgainMs = 250;

struct ButtonSet {
    QList<QMessageBox::StandardButton> buttons;
    // NoButton means none is set explicitly, and QMessageBox then picks one by its own rules from
    // the button roles.
    QMessageBox::StandardButton escape;
};

ButtonSet buttonsFor(unsigned flags)
{
    using B = QMessageBox;
    switch (flags & kButtonMask) {
    case MB_OKCANCEL: return {{B::Ok, B::Cancel}, B::Cancel};
    case MB_ABORTRETRYIGNORE: return {{B::Abort, B::Retry, B::Ignore}, B::NoButton};
    case MB_YESNOCANCEL: return {{B::Yes, B::No, B::Cancel}, B::Cancel};
    case MB_YESNO: return {{B::Yes, B::No}, B::NoButton};
    case MB_RETRYCANCEL: return {{B::Retry, B::Cancel}, B::Cancel};
    // An unknown button set still gives a box that can be closed, with OK alone.
    default: return {{B::Ok}, B::Ok};
    }
}

QMessageBox::Icon iconFor(unsigned flags)
{
    switch (flags & kIconMask) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

int ShowMessageBox(const MessageBoxRequest &request)
{
    // Declared before the box, so it is destroyed after it: work waiting to settle is held back
    // until the box is gone.
    BusyScope busy;
    std::unique_ptr<QMessageBox> box = CreateMessageBox(request, QApplication::activeWindow());
    box->exec();
    const int result = MessageBoxResult(*box);
    // Ended without a click (closed over the user's head, as a confirmed close request
    // ends it): as its Escape would, never yes for the user.
    return result ? result : EscapeButton(request.flags);
}

namespace {

platform::Hook<FileDialogHandler> &fileHandler()
{
    // Made on first use, so setting a handler does not depend on the order in which static objects
    // are initialised.
    static platform::Hook<FileDialogHandler> hook("SetFileDialogHandler");
    return hook;
}

platform::Hook<FolderMemory> &folderMemory()
{
    static platform::Hook<FolderMemory> hook("SetFolderMemory");
    return hook;
}

bool hasFolder(const QString &fileName)
{
    // QFileInfo gives "." as the path of a bare name: "a.txt" has no folder, "sub/a.txt" has one.
    return !fileName.isEmpty() && QFileInfo(fileName).path() != QStringLiteral(".");
}

} // namespace

QStringList ShowFileDialog(const FileDialogRequest &r)
{
    BusyScope busy;
    std::unique_ptr<QFileDialog> dialog = CreateFileDialog(r);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles();
}

static void showRealPreview(QPrinter &printer, const std::function<void(QPrinter *)> &paint, QWidget *parent)
{
    BusyScope busy;
    QPrintPreviewDialog dialog(&printer, parent ? parent : QApplication::activeWindow());
    // Capturing paint by reference holds because exec returns before this function does. The
    // signal may come several times, as the preview repaints when its settings change.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *p) { paint(p); });
    dialog.exec();
}

void InstallStandardDialogs()
{
    SetMessageBoxHandler(ShowMessageBox);
    SetFileDialogHandler(ShowFileDialog);
    SetColourDialogHandler(ShowColourDialog);
    SetPrintDialogHandler(ShowPrintDialog);
    SetPrintPreviewHandler(showRealPreview);
}

std::unique_ptr<QFileDialog> CreateFileDialog(const FileDialogRequest &r)
{
    auto dialog = std::make_unique<QFileDialog>(r.parent ? r.parent : QApplication::activeWindow(), r.title);
    dialog->setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile lets a save name a file that does not exist yet; multiple counts only when opening.
    dialog->setFileMode(r.save ? QFileDialog::AnyFile
                               : r.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // The Qt option is the negative of the request's field, hence the inversion.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !r.overwritePrompt);
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = ToNameFilters(r.filter);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    if (!r.defaultExtension.isEmpty())
        dialog->setDefaultSuffix(r.defaultExtension);
    const QFileInfo proposed(r.fileName);
    // A folder in the file name wins over the request's folder: "/d/a.txt" with folder "/e" opens
    // in /d, while "a.txt" opens in /e. The directory is set before selectFile, which takes a bare
    // name relative to it.
    if (hasFolder(r.fileName))
        dialog->setDirectory(proposed.absolutePath());
    else if (!r.folder.isEmpty())
        dialog->setDirectory(r.folder);
    if (!r.fileName.isEmpty())
        dialog->selectFile(proposed.fileName());
    return dialog;
}

std::unique_ptr<QMessageBox> CreateMessageBox(const MessageBoxRequest &request, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(request.title.isEmpty() ? QCoreApplication::applicationName()
                                                : request.title);
    box->setText(request.text);
    // Keeps Qt from guessing rich text, so markup characters in a message or file name appear as
    // written.
    box->setTextFormat(Qt::PlainText);
    box->setIcon(iconFor(request.flags));
    const ButtonSet set = buttonsFor(request.flags);
    for (QMessageBox::StandardButton b : set.buttons)
        box->addButton(b);
    const int defaultIndex = int((request.flags & kDefaultButtonMask) >> 8);
    // With Yes and No, 0x100 gives index 1, which is No. An index past the last button, such as
    // 0x300 here, falls back to the first.
    box->setDefaultButton(set.buttons.value(defaultIndex, set.buttons.first()));
    if (set.escape != QMessageBox::NoButton)
        box->setEscapeButton(set.escape);
    if (request.current) {
        // What it says stays true while it is open.
        auto *again = new QTimer(box.get());
        again->setInterval(kReadAgainMs);
        QObject::connect(again, &QTimer::timeout, box.get(), [box = box.get(), current = request.current] {
            // Sets the text only when it differs, to avoid laying the box out again on every tick.
            if (const QString now = current(); now != box->text())
                box->setText(now);
        });
        again->start();
    }
    return box;
}

int MessageBoxResult(const QMessageBox &box)
{
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    // No clicked button also ends here; ShowMessageBox relies on 0 to put the escape answer in its
    // place.
    default: return 0;
    }
}

QStringList ToNameFilters(const QString &filter)
{
    // "Testo|*.txt;*.md|Tutti|*.*||" gives "Testo (*.txt *.md)" and "Tutti (*.*)", and the empty
    // pair at the end stops the loop. An empty filter splits into a single part, so no pair is
    // read and the result is empty.
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            break;
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString &p : patterns)
            p = p.trimmed();
        // Both values go in with one arg call, so a %1 or %2 inside a description is not replaced
        // in turn.
        out.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(' ')));
    }
    return out;
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    return fileHandler().Set(std::move(handler));
}

bool SameHookParts(const FolderMemory &a, const FolderMemory &b)
{
    return SameHook(a.get, b.get) && SameHook(a.set, b.set);
}

FolderMemory SetFolderMemory(FolderMemory memory)
{
    return folderMemory().Set(std::move(memory));
}

QStringList GetFileNames(const FileDialogRequest &asked)
{
    FileDialogRequest request = asked;
    const FolderMemory &memory = folderMemory().Get();
    // Takes a kind and both functions; with one missing, the folder is neither looked up nor
    // stored.
    const bool remembered = !request.kind.isEmpty() && memory.get && memory.set;
    if (remembered && request.folder.isEmpty() && !hasFolder(request.fileName)) {
        const QString last = memory.get(request.kind);
        // A remembered folder that no longer exists is treated like none and gives the home
        // folder.
        request.folder = !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
    }
    if (!fileHandler().Get()) {
        std::fprintf(stderr, "[%s] file dialog without a handler: cancelled\n",
                     qPrintable(request.title));
        return {};
    }
    QStringList files = fileHandler().Get()(request);
    // Holds the handler to a single file when the request did not allow several.
    if (!request.multiple && files.size() > 1)
        files = files.mid(0, 1);
    // Also covers handlers that do not apply the extension themselves: with "txt", "a" becomes
    // "a.txt", while "a.b" stays because it already has a suffix.
    if (request.save && !request.defaultExtension.isEmpty()) {
        for (QString &f : files)
            if (QFileInfo(f).suffix().isEmpty())
                f += '.' + request.defaultExtension;
    }
    // A cancelled dialog leaves the memory as it was; with several files the first one's folder
    // counts.
    if (remembered && !files.isEmpty())
        memory.set(request.kind, QFileInfo(files.first()).absolutePath());
    return files;
}

QString GetFileName(const FileDialogRequest &request)
{
    // value(0) gives an empty string for an empty list, so a cancel needs no separate test.
    return GetFileNames(request).value(0);
}

} // namespace platform
