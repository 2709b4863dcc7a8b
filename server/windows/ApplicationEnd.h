#pragma once
// Every way the server's application ends closes the server as a closing signal does
// (CServerApp::QuitOnSignal: the save, type 17 to every client, the exit code by the
// save), not only its window's close and the signals:
// - an application quit (QCoreApplication::quit, and the session manager's "die",
//   which Qt delivers as one) closes without the window's question, its close decided;
// - an event loop ended by QCoreApplication::exit closes as it returns;
// - the session manager's save-yourself writes what waits for its delay now;
// - a lost display (Qt says "The X11 connection broke" and ends the process with
//   exit(1) from its event loop) closes at Qt's line, without the window, a box or an
//   event loop (CServerApp::EndWithoutDisplay), and the process ends with the server's
//   own code.
// One at a time, for as long as it lives.
#include <QObject>

class CServerApp;

namespace server {

class CApplicationEnd : public QObject
{
public:
    explicit CApplicationEnd(CServerApp &server);
    ~CApplicationEnd() override;
    CApplicationEnd(const CApplicationEnd &) = delete;
    CApplicationEnd &operator=(const CApplicationEnd &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The process ends under the server: it closes, and the process ends with its code
    // (once; a second call returns).
    void endNow();
    static void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text);

    CServerApp &m_server;
};

} // namespace server
