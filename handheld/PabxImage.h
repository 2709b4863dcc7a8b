#pragma once
// The handheld's protocol engine: the data image, the link buffers and the request
// scheduler. Windows ask for work by setting request bits; the 40 ms tick builds one
// frame at a time, the receive thread hands every frame back to it.
#include "handheld/DataImage.h"
#include "handheld/IrFrame.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class QTimer;

// What the engine needs of the infrared port.
class IrLink
{
public:
    virtual ~IrLink() = default;
    virtual bool isOpen() const = 0;
    // The transmit thread waits for a frame; false while it is still writing the last one.
    virtual bool txReady() const = 0;
    // Hands the frame in txBuffer/txLength to the transmit thread.
    virtual void signalTransmit() = 0;
    // The PABX closed the session (frame 0xB1); called on the receive thread.
    virtual void closeFromPabx() = 0;
};

namespace pp {

constexpr int WM_USER = 0x0400;
// Notices, posted (queued) to the windows on the UI thread.
constexpr int WM_PP_CLOCK = WM_USER + 2;      // to the Date/Hour page: the clock was read
constexpr int WM_PP_LOGIN = WM_USER + 3;      // to the login dialog: wParam 1 logged in, 0 session closed by the PABX
constexpr int WM_PP_ACTIVITY = WM_USER + 4;   // to the session page: 0 built, 1 written, 2 answered or failed
constexpr int WM_PP_STATUS = WM_USER + 5;     // to the session page: progress, errors, completion
// To the login dialog: the link was closed by a link thread (error or disconnect);
// show the login page if the session page is current.
constexpr int WM_PP_LINKCLOSED = WM_USER + 6;

enum RequestBit : uint32_t {
    ReqSystem = 0x0001,
    ReqLines = 0x0002,
    ReqExtensions = 0x0004,
    ReqDoorphone = 0x0008,
    ReqClasses = 0x0010,
    ReqLists = 0x0020,
    ReqRelayTest = 0x0040,
    ReqLogin = 0x0080,
    ReqDisconnect = 0x0100,
    ReqKeepAlive = 0x0200,
    ReqDateTime = 0x0800,
    ReqReset = 0x1000,
    ReqRead = 0x2000,
    ReqBlocks = 0x003F,
    ReqAll = 0x1FFF,
    ReqBusyMask = 0x1DFF, // any request but a keep-alive
};

enum LinkState : int { LinkIdle = 0, LinkDisconnectSent = 1, LinkWaiting = 2 };

// Completion codes of WM_PP_STATUS.
constexpr int kResetDone = 0xFD;
constexpr int kWriteDone = 0xFE;
constexpr int kReadDone = 0xFF;

constexpr int kTickMs = 40;
constexpr int kAnswerTimeoutTicks = 150;
constexpr int kKeepAliveTicks = 500;

} // namespace pp

class PabxImage
{
public:
    PabxImage();
    ~PabxImage();
    PabxImage(const PabxImage &) = delete;
    PabxImage &operator=(const PabxImage &) = delete;

    // The data image and the link buffers.
    uint8_t image[img::kImageSize];
    uint8_t txBuffer[ir::kBufferSize];
    std::atomic<int> txLength{0};
    uint8_t rxBuffer[ir::kBufferSize];
    int rxCount = 0; // receive thread only (see discardPartialFrame)

    std::atomic<uint32_t> requestBits{0};
    std::atomic<uint32_t> currentRequest{0};
    std::atomic<uint8_t> expectedType{0};
    std::atomic<int> linkState{pp::LinkIdle};
    std::atomic<int> recordCounters[16];
    std::atomic<int> lastRecordNumber{0};
    std::atomic<int> retryArmed{0};
    std::atomic<int> waitTicks{0};
    std::atomic<int> keepAliveTicks{0};
    std::atomic<uint32_t> elapsedTicks{0};
    // Set by the time-out; the receive thread drops its partial frame at the next byte.
    std::atomic<bool> discardPartialFrame{false};
    // Type and first data byte of the last complete frame received (for the refusal text).
    std::atomic<int> lastRxType{0};
    std::atomic<int> lastRxReason{0};

    // Set once, before the link starts; the objects must outlive the link.
    void setLink(IrLink *link) { m_link = link; }
    IrLink *link() const { return m_link; }
    void setTargets(QObject *loginDialog, QObject *sessionPage, QObject *clockPage);
    QObject *loginTarget() const { return m_login.load(); }
    // Kept by the page manager: the session page's notices go out only while it is current.
    std::atomic<bool> sessionPageCurrent{false};

    // The 40 ms tick (UI thread). StartLinkTimer drives it from a QTimer; tests call it.
    void OnLinkTimer();
    void StartLinkTimer();
    void StopLinkTimer();

    // Receive thread: the frame in rxBuffer is complete (rxCount = LEN + 4).
    void OnFrameReceived();
    // Transmit thread: the frame was written whole.
    void OnFrameWritten();

    // What the windows start (UI thread). Each returns false and changes nothing when
    // a request other than a keep-alive is pending, or when there is nothing to do.
    bool isBusy() const { return (requestBits.load() & pp::ReqBusyMask) != 0; }
    // The image as it is now, taken whole between two answers (UI thread).
    void CopyImage(uint8_t *out);
    // A page's edits: the values in which edited differs from loaded (what the page
    // was loaded from) go into the image, whatever else has arrived since; values of
    // other fields stay as they are now. An edit to a record that the running read
    // has still to bring is kept over the record when it arrives, unless keep is false.
    void StoreEdits(const uint8_t *loaded, const uint8_t *edited, bool keep = true);
    // The link is gone: nothing more is asked or arrives, no edit is held.
    void LinkClosed();
    // The blocks (ReqBlocks bits) holding a page's edits that the exchange has not
    // been given: set by StoreEdits, cleared for a block once a write or a read of
    // it ends whole with no edit made to it meanwhile (a read brings the exchange's
    // values over the old edits).
    uint32_t UnwrittenBlocks() const { return m_unwritten.load(); }
    // The image was replaced whole (File > New, Open) while no read or write ran:
    // no page's edit is in it any more.
    void ForgetEdits();
    bool StartRead(uint32_t blocks);
    bool StartWrite(uint32_t blocks);
    bool StartReset(int kind);       // kind 0..5; anything else sends nothing
    bool StartClockRead();
    bool StartClockWrite();          // the clock is already stored in the image
    bool StartRelayTest(int mask);   // mask 0 only drops pending requests, as the page does
    void StartLogin(const QString &password); // 4 digits, packed high nibble first
    void Disconnect();

    // Atomic updates of the shared request word.
    void setRequestBits(uint32_t bits) { requestBits.fetch_or(bits); }
    void clearRequestBits(uint32_t bits) { requestBits.fetch_and(~bits); }

    // Frames counted for observers (the tests' quiet-link condition).
    std::atomic<unsigned> framesBuilt{0};
    std::atomic<unsigned> framesWritten{0};
    std::atomic<unsigned> framesReceived{0};

private:
    void buildRequest(uint32_t bits);
    bool buildList(int list);
    void handleAnswer(uint8_t type, int index);
    bool storeAnswer(uint8_t type, const uint8_t *payload, int len);
    void failRequest();
    void notifySession(int message, qintptr w, qintptr l, bool onlyIfCurrent = true);
    void startBatch(uint32_t blocks);
    // Held edits (guarded by m_step): bits to keep, and their values.
    void applyHeldEdits();
    void dropHeldEdits();

    std::mutex m_step; // one engine step at a time (tick, answer, write notice)
    // The answer to the frame last built came in (guarded by m_step). The exchange may
    // answer before the transmit thread reports the write; the session page must
    // then not be told "waiting" after it was told "answered".
    bool m_answerSeen = false;
    uint8_t m_heldMask[img::kImageSize];
    uint8_t m_heldValue[img::kImageSize];
    bool m_holding = false;
    // Guarded by m_step: edits counted per block, and the count each block had when
    // the running read or write of it began.
    std::atomic<uint32_t> m_unwritten{0};
    unsigned m_edits[8] = {};
    unsigned m_editsAtStart[8] = {};
    IrLink *m_link = nullptr;
    std::atomic<QObject *> m_login{nullptr};
    std::atomic<QObject *> m_session{nullptr};
    std::atomic<QObject *> m_clock{nullptr};
    std::unique_ptr<QTimer> m_timer;
};
