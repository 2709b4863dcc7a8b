#pragma once
// The shell, version and network services the programs use, over Qt and POSIX.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QProcess;

namespace platform {

// The "local application data" folder: the XDG data home, without a final slash.
QString localAppDataFolder();
// The XDG config home, without a final slash.
QString configFolder();
// The running program's folder, ending with '/'. VELDMARK_PROGRAM_DIR overrides it
// (tests point it at the build's bin folder, where the shipped data lives).
QString programFolder();
// Creates the folder and its parents; true when it exists afterwards.
bool makePath(const QString &path);
// Makes the folder and each missing one above it with mode (less the umask): 0 when the
// folder is there, else the system's error of the first that could not be made, whose
// path goes to failed. made: the folders made, the last first.
int makeFolders(const QString &folder, unsigned mode, QString *failed = nullptr, QStringList *made = nullptr);
// The suite's per-user folder "Velto Lirna/Veldmark2Net/<subFolder>/" under the
// local application data, created when missing; ends with '/'.
QString suiteDataFolder(const QString &subFolder);
// The same folder's path, whether it is there or not (nothing is made); ends with '/'.
QString suiteDataPath(const QString &subFolder);

// A value of the program's version block ("FileVersion", "CompanyName", ...);
// empty when the block has no such value.
QString versionValue(const QString &name);

struct HostEntry {
    QString name;
    QString address; // dotted IPv4, plain form
};
// This machine's host name and its first IPv4 address ("127.0.0.1" when it has none).
HostEntry localHost();
// What localHost() answers instead of asking the system (tests: a machine whose name
// the name service does not know); returns the former one, empty asks the system again.
using LocalHostLookup = std::function<HostEntry()>;
LocalHostLookup SetLocalHostLookup(LocalHostLookup lookup);
// First IPv4 address of a name, or an empty text.
QString resolveIPv4(const QString &name);
// Computers known without scanning: /etc/hosts and the neighbour table (with the
// names the resolver gives their addresses). This machine is not listed.
QList<HostEntry> lanComputers();

// Opens a local file or a link in the desktop's viewer; false when it cannot.
bool openDocument(const QString &pathOrUrl);

// Every outside program a program of the suite starts for the user (a player, a help
// viewer, the desktop's opener, another program of the suite) runs in a session of its
// own: it outlives the program, and a signal to the program's process group (a
// terminal's Ctrl+C, the run command's stop) never reaches it. QDesktopServices hands
// a link to the desktop's opener through a detached start, which is such a session too.

// Hands a local file to the desktop's program for its kind (xdg-open) without waiting
// for it: done(true) once the desktop took it, done(false) when the opener could not
// start or ended with an error (nothing on the desktop handles the file). done runs
// on the caller's thread, and only while context lives.
void openDocumentWatched(const QString &path, QObject *context, std::function<void(bool opened)> done);

// Starts program (a path, or a name looked up on PATH) detached, in a session of its
// own, in folder (empty: this program's current one); false when it could not start.
bool startDetachedProgram(const QString &program, const QStringList &arguments = {}, const QString &folder = {},
                          qint64 *pid = nullptr);

// Where a program started detached writes its output: empty (as it starts) shares
// this program's (a terminal's); a test gives a file of its own, so that no program
// outliving the test holds the test runner's pipe. Returns the former file.
QString SetDetachedOutputFile(QString path);

// Starts a program of this program's folder as a process of its own, which goes on
// when this one ends; false when it could not be started.
bool startSiblingProgram(const QString &name, const QStringList &arguments = {}, qint64 *pid = nullptr);

// Sends sig to a child this program started, only while it runs: the id of one that
// ended is 0, and a kill of 0 would reach every process of the group. False when it
// had ended or the call failed.
bool signalChild(const QProcess &child, int sig);

} // namespace platform
