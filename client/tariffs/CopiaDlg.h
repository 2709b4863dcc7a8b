#pragma once
// Copies files between this PC and the PC the server runs on, over the session's
// server connection, in FileBlock records of up to 1024 data bytes (the server's
// file service). A send keeps each block until the server acknowledges it and sends
// it again after 6000 ms of silence (four times at most); a receive writes each new
// block and acknowledges it, and keeps the file only when its end arrived. The
// dialog closes by itself: IDOK when every file was copied, IDABORT otherwise.
#include "wire/ServerMessage.h"
#include "platform/core/DurableFile.h"
#include "platform/ui/Dialog.h"

#include <QByteArray>
#include <QFile>
#include <QPointer>
#include <QStringList>
#include <memory>

namespace Ui {
class CCopiaDlg;
}

namespace net {

class CCopiaDlg : public platform::Dialog
{
public:
    enum Direction : quint8 { Send = 0, Receive = 1, Unset = 2 };
    enum State : quint8 { Idle = 0, Sending = 1, FinalBlockSent = 2, Receiving = 3 };
    // Why a copy did not succeed (the last failure of the run).
    enum class Failure {
        None,
        NoFiles,       // nothing to copy
        NotOnServer,   // the server has no such file to send
        Refused,       // the server could not write or finish a file
        Silent,        // the server stopped answering
        LocalFile,     // a local file could not be read or written, or its name is no file name
        BadReply,      // the server's block does not hold what it says
        Disconnected,  // the connection closed
    };
    static constexpr int kTimer = 16;
    static constexpr int kWaitMs = 6000;
    static constexpr int kMaxResends = 3;
    static constexpr int kBlockSize = 1160;
    static constexpr int kNameSize = 130;
    static constexpr int kCountOffset = 132;
    static constexpr int kDataOffset = 136;
    static constexpr int kMaxData = 1024;
    // The largest file the server takes: its cap on an upload's blocks of data.
    static constexpr qint64 kMaxSend = 254 * kMaxData;
    // A received file larger than this is refused (the disk is not the server's to fill).
    static constexpr qint64 kMaxReceive = 64 * 1024 * 1024;

    explicit CCopiaDlg(QWidget *parent = nullptr);
    ~CCopiaDlg() override;

    // 0 send, 1 receive: stored, returns 1; anything else returns 0.
    int SetDirection(quint8 direction);
    // Send: a local path, of which the name travels; receive: the name on the server PC.
    // An empty name returns 0.
    int AddFile(const QString &name);

    // Where a received file is stored: the TmpFile folder and the name's last part;
    // empty when the name has no usable file name.
    static QString ReceivedPath(const QString &name);

    bool OnInitDialog() override;
    void OnCancel() override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;

    State GetState() const { return m_state; }
    Failure GetFailure() const { return m_failure; }
    int ResendCount() const { return m_resends; }
    QStringList CopiedFiles() const { return m_copied; }

private:
    void startNextFile();
    bool startSend(const QString &path);
    void startReceive(const QString &name);
    void sendBlock();
    // The next block of the file being sent; false (the file failed) on a read error.
    bool fillNextBlock(bool first);
    void onAnswer(const ServerMessage &m);
    void onBlock(const ServerMessage &m);
    void acknowledge();
    void fileDone();
    // Ends the current file as failed; the run goes on with the next file unless
    // stop, and ends with IDABORT.
    void fail(Failure why, const QString &detail, bool stop);
    // "impossibile scrivere il file <the file received>: <reason>".
    QString cannotWrite(const QString &reason) const;
    void finish();
    void closeFiles();
    void showProgress();

    std::unique_ptr<Ui::CCopiaDlg> m_ui;
    QStringList m_files;
    quint8 m_direction = Unset;
    State m_state = Idle;
    quint8 m_sequence = 0;
    quint8 m_resends = 0;
    QByteArray m_block;
    QFile m_readFile;
    std::unique_ptr<platform::SafeFile> m_writeFile;
    QString m_current;
    qint64 m_bytes = 0;
    qint64 m_size = 0;
    Failure m_failure = Failure::None;
    QStringList m_problems;
    QStringList m_copied;
    QPointer<QObject> m_previousReceiver;
    bool m_finished = false;
};

} // namespace net
