#pragma once
// Message boxes and file dialogs. Each program calls InstallStandardDialogs() at
// start so that platform::MessageBox shows a real box and GetFileNames a real file
// dialog. Without it (tests) no window opens: message boxes go to the responder of
// platform/core/MessageBox.h, file dialogs to the handler set here, or are
// cancelled when there is none. The colour and print dialogs follow the same rule
// (ColourButton.h, PrintDialog.h).
#include "platform/core/MessageBox.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace platform {

void InstallStandardDialogs();

// The real box for a request (buttons, icon, default and escape buttons; a text that
// may change read again while it is open).
std::unique_ptr<QMessageBox> CreateMessageBox(const MessageBoxRequest &request,
                                              QWidget *parent = nullptr);
// The id (IDOK, IDYES, ...) of the box's button that was pressed; 0 for none.
int MessageBoxResult(const QMessageBox &box);
// The real box, run modally (what InstallStandardDialogs installs). A box ended
// without a click answers as its Escape would (No, Annulla), never as its default.
int ShowMessageBox(const MessageBoxRequest &request);

struct FileDialogRequest {
    bool save = false;           // a save dialog, else an open dialog
    bool multiple = false;       // open: several files may be chosen
    QString title;               // empty: the dialog's own title
    QString fileName;            // proposed file (a name or a full path)
    QString folder;              // starting folder when fileName has none
    QString kind;                // the kind of file: the dialog opens where that kind was last picked
    QString filter;              // "Descrizione|*.a;*.b|Tutti i file|*.*||"
    QString defaultExtension;    // without dot: added on save to a name without one
    bool overwritePrompt = true; // save: ask before replacing a file
    QWidget *parent = nullptr;
};
using FileDialogHandler = std::function<QStringList(const FileDialogRequest &)>;

// The chosen files (full paths); empty when the user cancelled.
QStringList GetFileNames(const FileDialogRequest &request);
// The first chosen file, empty when cancelled.
QString GetFileName(const FileDialogRequest &request);
// Replaces the handler; returns the former one.
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);
// Where each kind of file was last picked, kept by the program in its settings: a
// request of a kind without a folder of its own is offered that folder (the home
// folder before any pick), and a pick remembers its folder.
struct FolderMemory {
    std::function<QString(const QString &kind)> get;
    std::function<void(const QString &kind, const QString &folder)> set;
};
// Returns the former memory.
FolderMemory SetFolderMemory(FolderMemory memory);
// Whether two memories are the same hooks (for the tests' check that hooks are back).
bool SameHookParts(const FolderMemory &a, const FolderMemory &b);
// The real file dialog, run modally (what InstallStandardDialogs installs).
QStringList ShowFileDialog(const FileDialogRequest &request);
// The real dialog for a request, not yet shown.
std::unique_ptr<QFileDialog> CreateFileDialog(const FileDialogRequest &request);
// "Desc|*.a;*.b|..." as Qt name filters ("Desc (*.a *.b)").
QStringList ToNameFilters(const QString &filter);

} // namespace platform
