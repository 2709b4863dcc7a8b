#pragma once
// The running server without its window: the serial link, the adapter that joins it
// to the core, the timer host and the core itself, built and wired in the right order.
// The program's main and, later, the main window both start the server through it.
#include "server/CoreHost.h"
#include "server/ExitCode.h"
#include "server/LinkAdapter.h"
#include "server/PabxLink.h"
#include "server/ServerCore.h"
#include "settings/ServIniFile.h"

#include <QString>

class CServerApp
{
public:
    // The single-instance name every copy of the server locks.
    static constexpr const char *kInstanceName = "Veldmark2";
    // The translation database of the server.
    static constexpr const char *kLocaleFile = CServIniFile::kLocaleFile;

    CServerApp();
    ~CServerApp();
    CServerApp(const CServerApp &) = delete;
    CServerApp &operator=(const CServerApp &) = delete;

    // Reads the data items (CServerCore::ReadItems): false when their file cannot be
    // read, and the server must not start.
    bool ReadItems() { return m_core.ReadItems(); }
    // Listens, looks for the exchange, loads the data items (false: not started, see ReadItems).
    bool Start();
    // What closing the server does: saves, tells every client (type 17) and the
    // exchange ("*EXIT#" per client), stops the link and closes the connections.
    // False when the user chose to keep the server running.
    bool Quit();
    bool HasQuit() const { return m_quit; }
    // A signal asks the server to end: it closes as on the window's close (answering
    // its own question with yes), every message box answers itself from now on, and
    // every event loop ends, so whatever dialog is open (or opens on the way out)
    // holds nothing up. Call the main loop only while QuitRequested is false.
    void QuitOnSignal();
    bool QuitRequested() const { return m_quitRequested; }
    // What the program ends with once it closed: kExitNotSaved when the closing save of
    // the data items failed, else kExitClosed.
    int ExitCode() const
    {
        return m_quit && m_core.ClosingSaveFailed() ? server::kExitNotSaved : server::kExitClosed;
    }

    CPabxLink &Link() { return m_link; }
    CPabxLinkAdapter &Adapter() { return m_adapter; }
    CServerCoreHost &Host() { return m_host; }
    CServerCore &Core() { return m_core; }

    // The language of the settings file SERVIniFile.cfg in the per-user Config
    // folder; "Italiano" when the file is missing or not the server's.
    static QString SettingsLanguage();
    // What the running copy tells others about itself (its process id and TCP port),
    // and what a second copy of the same user then says: a copy runs already, and
    // where (its process and the port it listens on, or that it listens on none; only
    // that it runs when its lock says nothing).
    static QByteArray HolderInfo(qint64 pid, quint16 port);
    static QString AlreadyRunningText(const QByteArray &holderInfo);
    // The option with which programs start the server in case none runs: a copy
    // running already is then no news, and the new one ends without a word.
    static constexpr const char *kIfNotRunning = "--if-not-running";

private:
    CPabxLink m_link;
    CPabxLinkAdapter m_adapter;
    CServerCoreHost m_host;
    CServerCore m_core;
    bool m_quit = false;
    bool m_quitting = false;
    bool m_quitRequested = false;
};
