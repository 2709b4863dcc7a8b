#pragma once
// The data-traffic log: one text line per message the client exchanges with the
// server, in LogTxRxFile.txt of the client's per-user Log folder. A scratch file:
// created empty at start, emptied when the traffic monitor closes, deleted at exit.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>

struct ServerMessage;

namespace net {

class CLogTxRxFile
{
public:
    // The per-user Log folder's LogTxRxFile.txt.
    CLogTxRxFile();
    explicit CLogTxRxFile(const QString &path);
    ~CLogTxRxFile();
    CLogTxRxFile(const CLogTxRxFile &) = delete;
    CLogTxRxFile &operator=(const CLogTxRxFile &) = delete;

    static QString DefaultPath();
    QString Path() const { return m_path; }

    // Each returns true when that side is (now) open.
    bool OpenWrite();  // creates the file or empties it
    bool OpenAppend(); // keeps what the file holds
    bool OpenRead();
    // Writes the text as it is (the caller supplies "\n"); a line end is stored as
    // CR LF. False when the writer is not open or the write failed. The lines of one
    // pass of the event loop reach the file together, at its end (or at Flush, a
    // read or the close).
    bool WriteLine(const QString &text);
    void Flush();
    // The next line without its line end; false at the end or when not open.
    bool ReadLine(QString &line);
    void CloseWrite();
    void CloseRead();
    bool IsWriteOpen() const { return m_writeOpen; }
    bool IsReadOpen() const { return m_readOpen; }
    // Back to the state it was built in: both sides closed, the file gone.
    void Reset();

    // The log lines of one record: ">> " (sent) or "<< " (received), then the text,
    // the type's label or a hex dump. Passwords are masked. Empty for a raw record
    // without bytes.
    static QStringList FormatMessage(const ServerMessage &message, bool sent);
    // The character column of a hex dump: 0x20 to 0x7E as they are ('%' doubled,
    // '\' doubled), any other byte '.'.
    static QString MakePrintable(const char *bytes, int count);
    // Replaces the password fields of login commands ("*PWDP*p#", "*PWDS*e*p#") and the
    // values of the password settings (main 940, extensions 930) by a fixed mask.
    static QString MaskPasswords(const QString &text);

private:
    void scheduleFlush();

    QString m_path;
    bool m_readOpen = false;
    bool m_writeOpen = false;
    bool m_flushPending = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QFile m_writer;
    QFile m_reader;
};

// The client's one traffic log, built on first use.
CLogTxRxFile &theLogTxRxFile();

} // namespace net
