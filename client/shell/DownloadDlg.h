#pragma once
// "Download file": the user collects up to ten files, one per kind (firmware, music
// on hold, DISA message, phrases, LCR table, five answering-machine messages), each
// checked or converted when it is added, and downloads them into the PABX. The
// download reserves the server (raw pass-through), enters the PABX's debug console,
// reads the download addresses, sends every file with XMODEM-1K, waits for the
// restart after a firmware file, leaves the console and releases the server. Every
// way a job ends (done, failed, cancelled, dialog closed) releases the server.
#include "client/shell/XmodemSender.h"
#include "wire/ServerMessage.h"
#include "platform/ui/Dialog.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <array>
#include <memory>

namespace Ui {
class CDownloadDlg;
}
class CXListCtrl;
class QMenu;

namespace net {

// Matches the console prompt byte by byte across records: a byte that breaks a
// partial match is not compared again with the prompt's first byte.
struct PromptMatcher
{
    int pos = 0;
    // True when c completes the prompt (pos back to 0).
    bool Feed(char c);
    static const QByteArray &Prompt();
};

// Finds a restart line "CRC=hhhh EF=hhhh EC=hhhh" across records.
struct RestartLineMatcher
{
    int pos = 0;
    bool Feed(char c);
};

class CDownloadDlg : public platform::Dialog
{
public:
    enum : int {
        IDD = 396, IDC_ADD_FILE = 1181, IDC_DOWNLOAD = 1536, IDC_HELP = 11, IDC_FILE_LIST = 1637, IDC_STATUS = 1641,
    };
    // Menu 397: the file kinds.
    enum : int {
        ID_ADD_FIRMWARE = 32813, ID_ADD_DISA = 32815, ID_ADD_MUSIC = 32814, ID_ADD_PHRASES = 32819, ID_ADD_LCR = 32820,
        ID_ADD_MESSAGE1 = 32829, ID_ADD_MESSAGE5 = 32833,
    };
    enum State {
        Idle, Reserving, EnteringConsole, ReadingAddresses, StartingTransfer, StartingFirmware, SendingFile,
        SendingFirmware, AwaitingRestart, Releasing,
    };
    enum Column { ColName = 0, ColType = 1, ColVersion = 2, ColSize = 3 };
    static constexpr int kSlots = 10;
    // The exchange's memory addresses are 24 bits: no file to download is larger.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr int kTimer = 4;
    // The pause between two files, a timer of its own so the window stays alive.
    static constexpr int kPauseTimer = 5;
    static constexpr int kPauseMs = 3000;
    static constexpr int kMaxRetries = 5;
    static constexpr int kReplyBufferSize = 1024;

    explicit CDownloadDlg(QWidget *parent = nullptr);
    ~CDownloadDlg() override;

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnCancel() override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnTimer(int id) override;

    // Adding a file of a kind (1 firmware ... 10 the fifth answering-machine message),
    // as the menu does after the file dialog; path given, no dialog shown.
    bool AddFileOfKind(int kind, const QString &path);
    bool CheckFileType(const QString &path);
    // The bytes of a file's beginning its type is told by.
    static constexpr qint64 kHeaderBytes = 256;
    void AddFileRow(const QString &path, const QString &type, const QString &version, const QString &size);
    void OnDownload();

    // The slot of a type text (translated), -1 for none; the Italian type names.
    static QString SlotTypeName(int slot);
    int SlotOfType(const QString &translatedType) const;
    // The getaddr reply parse: addresses of slots 1-9 ("0x" and six characters)
    // updated in place; musicMinusDisa > 0 when MusicPC lies above DisaPC.
    static bool ParseAddressReply(const QByteArray &reply, std::array<QString, kSlots> &addresses,
                                  qint64 *musicMinusDisa);
    // Where a voice file converted from source goes: the Tools folder, the source's
    // name with ".bin", made unique against the files other rows already use.
    QString VoiceOutputPath(const QString &source, const QString &type) const;

    // What tests look at.
    State GetState() const { return m_state; }
    int Retries() const { return m_retries; }
    bool JobFailed() const { return m_failed; }
    bool IsBusy() const { return m_busy; }
    const std::array<QString, kSlots> &Addresses() const { return m_addresses; }
    QString StatusText() const;
    CXListCtrl *FileList() const;
    QMenu *AddFileMenu() const { return m_menu; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupFileList();
    void setBusy(bool on);
    void setStatus(const QString &italian);
    // "<type> Download" while a file goes.
    void setFileStatus(const QString &italianType);
    void sendRaw(const QByteArray &bytes);
    void resendLast();
    bool sendReservation();
    void endJob();
    void quitAndRelease();
    void failJob(const QString &italianMessage, bool release);
    void failureMessage(const QString &italian);
    void enterConsole();
    void sendGetAddr();
    void collectAddressReply(const QByteArray &payload);
    void afterAddresses();
    bool prepareFile(int row);
    void startFile(int from);
    bool sendXmodemCommand(int slot);
    void sendNextBlock();
    void fileDone();
    void countStartRequests(const QByteArray &payload, State next);
    void awaitRestart(const QByteArray &bytes);
    void onRecord(int type, const QByteArray &payload);
    void onTimeout();
    void buttonsEnabled(bool on);
    void message(const QString &italian, unsigned flags);

    std::unique_ptr<Ui::CDownloadDlg> m_ui;
    QMenu *m_menu = nullptr;
    bool m_busy = false;
    bool m_failed = false;
    bool m_failureBoxOpen = false;
    State m_state = Idle;
    int m_retries = 0;
    std::array<int, kSlots> m_slotRow{};
    int m_currentSlot = 0;
    PromptMatcher m_prompt;
    QByteArray m_reply;
    QByteArray m_held; // bytes of a partial prompt match in the reply
    int m_startCount = 0;
    RestartLineMatcher m_restart;
    std::array<QString, kSlots> m_addresses;
    QByteArray m_lastRequest;
    QFile m_file;
    CXmodemSender m_xmodem;
    double m_progress = 0;
    double m_progressStep = 0;
    int m_progressRow = -1;
};

} // namespace net
