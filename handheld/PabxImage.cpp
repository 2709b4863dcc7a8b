#include "handheld/PabxImage.h"

#include "platform/core/AppMessage.h"

#include <QTimer>
#include <bit>
#include <cstring>

using namespace pp;

namespace {

constexpr uint32_t kOrderOfService[] = {
    ReqSystem, ReqLines, ReqExtensions, ReqDoorphone, ReqClasses, ReqLists,
    ReqRelayTest, ReqDateTime, ReqLogin, ReqDisconnect, ReqKeepAlive, ReqReset,
};

int bitIndex(uint32_t bit)
{
    return bit ? std::countr_zero(bit) : 0;
}

// The request that reads the block holding an image offset; 0 outside the blocks.
uint32_t blockRequest(int offset)
{
    using namespace img;
    const struct {
        int first, size;
        uint32_t bit;
    } blocks[] = {
        {kSystemBlock, kSystemSize, ReqSystem},
        {kLineBlock, kLineSize * kLineCount, ReqLines},
        {kExtensionBlock, kExtensionSize * kExtensionCount, ReqExtensions},
        {kDoorBlock, kDoorSize, ReqDoorphone},
        {kClassBlock, kClassSize * kClassCount, ReqClasses},
        {kListBlock, kListSize * kListCount, ReqLists},
        {kDateBlock, kDateSize, ReqDateTime},
    };
    for (const auto &b : blocks) {
        if (offset >= b.first && offset < b.first + b.size)
            return b.bit;
    }
    return 0;
}

// A list record's count is that of the numbers it holds, whichever came from where.
void recountList(uint8_t *image, int list)
{
    uint8_t *r = image + img::listOffset(list);
    int count = 0;
    for (int i = 0; i < img::kListNumbers; ++i) {
        if ((r[4 + img::kListNumberSize * i] & 0x0F) != 0x0F)
            ++count;
    }
    r[2] = uint8_t(count);
}

int listAt(int offset)
{
    return (offset - img::kListBlock) / img::kListSize;
}

void recountLists(uint8_t *image, const bool (&touched)[img::kListCount])
{
    for (int n = 0; n < img::kListCount; ++n) {
        if (touched[n])
            recountList(image, n);
    }
}

} // namespace

PabxImage::PabxImage()
{
    std::memset(image, 0, sizeof image);
    std::memset(txBuffer, 0, sizeof txBuffer);
    std::memset(rxBuffer, 0, sizeof rxBuffer);
    std::memset(m_heldMask, 0, sizeof m_heldMask);
    std::memset(m_heldValue, 0, sizeof m_heldValue);
    for (auto &c : recordCounters)
        c = 0;
    img::SetSystemDefaults(image);
    img::SetLineDefaults(image);
    img::SetExtensionDefaults(image);
    img::SetDoorphoneDefaults(image);
    img::SetClassDefaults(image);
    img::SetListDefaults(image);
    img::SetDateDefaults(image);
    const uint8_t login[] = {0x01, 0x01};
    std::memcpy(image + img::kLoginCommand, login, 2);
    image[img::kDisconnectCommand] = 'A';
    image[img::kDisconnectCommand + 1] = 0x01;
    image[img::kKeepAliveCommand] = '1';
    image[img::kKeepAliveCommand + 1] = 0x01;
    image[20] = 'N';
    image[21] = 0;
    image[img::kResetCommand] = 'R';
    image[img::kResetCommand + 1] = 0;
    image[img::kRelayCommand] = 0x08;
    image[img::kRelayCommand + 1] = 0;
    image[img::kDateBlock] = 'I';
    image[img::kDateBlock + 1] = 0;
}

PabxImage::~PabxImage() = default;

void PabxImage::setTargets(QObject *loginDialog, QObject *sessionPage, QObject *clockPage)
{
    m_login = loginDialog;
    m_session = sessionPage;
    m_clock = clockPage;
}

void PabxImage::StartLinkTimer()
{
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { OnLinkTimer(); });
    }
    m_timer->start(kTickMs);
}

void PabxImage::StopLinkTimer()
{
    if (m_timer)
        m_timer->stop();
}

void PabxImage::notifySession(int message, qintptr w, qintptr l, bool onlyIfCurrent)
{
    if (onlyIfCurrent && !sessionPageCurrent)
        return;
    platform::PostAppMessage(m_session.load(), message, w, l);
}

// ---- the tick -------------------------------------------------------------

void PabxImage::OnLinkTimer()
{
    if (!m_link || !m_link->isOpen() || !m_link->txReady())
        return;
    std::lock_guard lock(m_step);
    ++elapsedTicks;
    if (linkState == LinkIdle && (requestBits & ReqAll) != 0) {
        linkState = LinkWaiting;
        buildRequest(requestBits.load());
        notifySession(WM_PP_ACTIVITY, 0, 0);
    } else if (linkState == LinkWaiting) {
        if (++waitTicks > kAnswerTimeoutTicks) {
            failRequest();
            waitTicks = 0;
            discardPartialFrame = true;
        }
    }
    if (keepAliveTicks < kKeepAliveTicks) {
        ++keepAliveTicks;
    } else {
        setRequestBits(ReqKeepAlive);
        keepAliveTicks = 0;
    }
}

// ---- building a request ---------------------------------------------------

bool PabxImage::buildList(int list)
{
    const uint8_t *r = image + img::listOffset(list);
    const int maxBytes = img::listNumberBytes(list);
    uint8_t *p = txBuffer + 2;
    int len = 0;
    p[len++] = r[0];
    p[len++] = uint8_t(list);
    p[len++] = r[2];
    p[len++] = r[3];
    for (int i = 0; i < img::kListNumbers; ++i) {
        const uint8_t *num = r + 4 + img::kListNumberSize * i;
        for (int k = 0; k < maxBytes && num[k] != 0xFF; ++k)
            p[len++] = num[k];
        p[len++] = 0xFF;
    }
    txBuffer[1] = uint8_t(len);
    return true;
}

void PabxImage::buildRequest(uint32_t bits)
{
    txBuffer[0] = ir::kStart;
    txBuffer[3] = 0;
    uint32_t served = 0;
    for (uint32_t b : kOrderOfService) {
        if (bits & b) {
            served = b;
            break;
        }
    }
    if (!served) {
        linkState = LinkIdle;
        return;
    }
    const bool read = (bits & ReqRead) != 0;
    const int index = bitIndex(served);
    const int c = recordCounters[index];
    uint8_t *p = txBuffer + 2;
    auto copy = [&](int offset, int size) {
        std::memcpy(p, image + offset, size_t(size));
        txBuffer[1] = uint8_t(size);
    };
    auto readOf = [&](uint8_t code, int record) {
        p[0] = code;
        p[1] = uint8_t(record);
        txBuffer[1] = 2;
    };
    // A counter that a caller left outside its block would address another block:
    // the request is dropped instead.
    auto recordOk = [&](int record, int first, int last) {
        if (record >= first && record <= last)
            return true;
        clearRequestBits(served);
        linkState = LinkIdle;
        return false;
    };

    bool isRead = false;
    uint8_t expect = expectedType;
    switch (served) {
    case ReqSystem:
        if (read) {
            readOf(0x02, 0);
            expect = 0x82;
        } else {
            uint8_t *b = image + img::kSystemBlock;
            b[51] = b[65] = b[79] = 0;
            copy(img::kSystemBlock, img::kSystemSize);
            expect = 0xB2;
        }
        isRead = read;
        break;
    case ReqLines: {
        const int rec = 4 - c;
        if (!recordOk(rec, 1, img::kLineCount))
            return;
        if (read) {
            readOf(0x03, rec);
            expect = 0x83;
        } else {
            copy(img::lineOffset(rec), img::kLineSize);
            p[1] = uint8_t(rec);
            expect = 0xB3;
        }
        isRead = read;
        break;
    }
    case ReqExtensions: {
        const int rec = 13 - c;
        if (!recordOk(rec, 1, img::kExtensionCount))
            return;
        if (read) {
            readOf(0x04, rec);
            expect = 0x84;
        } else {
            image[img::extensionOffset(rec) + 33] = 0;
            copy(img::extensionOffset(rec), img::kExtensionSize);
            p[1] = uint8_t(rec);
            expect = 0xB4;
        }
        isRead = read;
        break;
    }
    case ReqDoorphone:
        if (read) {
            readOf(0x05, 0);
            expect = 0x85;
        } else {
            image[img::kDoorBlock + 21] = 0;
            copy(img::kDoorBlock, img::kDoorSize);
            p[1] = 0;
            expect = 0xB5;
        }
        isRead = read;
        break;
    case ReqClasses: {
        const int rec = 9 - c;
        if (!recordOk(rec, 0, img::kClassCount - 1))
            return;
        if (read) {
            readOf(0x06, rec);
            expect = 0x86;
        } else {
            copy(img::classOffset(rec), img::kClassSize);
            p[1] = uint8_t(rec);
            expect = 0xB6;
        }
        isRead = read;
        break;
    }
    case ReqLists: {
        const int rec = 13 - c;
        if (!recordOk(rec, 1, img::kListCount - 1))
            return;
        if (read) {
            readOf(0x07, rec);
            expect = 0x87;
        } else {
            buildList(rec);
            expect = 0xB7;
        }
        isRead = read;
        break;
    }
    case ReqRelayTest:
        copy(img::kRelayCommand, 4);
        expect = 0x88;
        break;
    case ReqDateTime:
        if (read) {
            readOf(0x09, 0);
            expect = 0x89;
        } else {
            copy(img::kDateBlock, img::kDateSize);
            expect = 0xB9;
        }
        isRead = read;
        break;
    case ReqLogin:
        copy(img::kLoginCommand, 6);
        recordCounters[index] = 0;
        expect = 0x81;
        break;
    case ReqDisconnect:
        copy(img::kDisconnectCommand, 2);
        linkState = LinkDisconnectSent;
        break;
    case ReqKeepAlive:
        copy(img::kKeepAliveCommand, 2);
        recordCounters[index] = 0;
        expect = 0xD1;
        break;
    case ReqReset:
        copy(img::kResetCommand, 2);
        expect = 0xD2;
        break;
    }
    currentRequest = served | (isRead ? ReqRead : 0u);
    expectedType = expect;
    txLength = txBuffer[1] + 4;
    lastRecordNumber = p[1];
    notifySession(WM_PP_STATUS, p[0], p[1]);
    int length = txLength;
    if (!ir::EncodeFrame(txBuffer, length)) {
        linkState = LinkIdle;
        clearRequestBits(served);
        return;
    }
    txLength = length;
    m_answerSeen = false;
    ++framesBuilt;
    m_link->signalTransmit();
}

// ---- answers --------------------------------------------------------------

void PabxImage::OnFrameReceived()
{
    std::lock_guard lock(m_step);
    waitTicks = 0;
    m_answerSeen = true;
    lastRxType = rxCount > 2 ? rxBuffer[2] : -1;
    lastRxReason = rxCount > 3 ? rxBuffer[3] : -1;
    const int index = bitIndex(currentRequest & ReqAll);
    handleAnswer(rxCount > 2 ? rxBuffer[2] : 0, index);
    ++framesReceived;
}

// Copies an answer's data into the image. False for an answer that is too short
// for its record or names a record outside its block: nothing is stored then.
bool PabxImage::storeAnswer(uint8_t type, const uint8_t *p, int len)
{
    auto record = [&](int base, int size, int first, int last, int offset) {
        const int rec = p[1];
        if (len < size || rec < first || rec > last)
            return false;
        std::memcpy(image + base + size * (rec - offset) + 1, p + 1, size_t(size - 1));
        return true;
    };
    switch (type) {
    case 0x81:
        if (len < 10)
            return false;
        std::memcpy(image + img::kLoginAnswer, p + 1, 9);
        std::memcpy(image + img::kSystemBlock + 6, p + 2, 4);
        return true;
    case 0x82:
        if (len < img::kSystemSize)
            return false;
        std::memcpy(image + img::kSystemBlock + 1, p + 1, img::kSystemSize - 1);
        return true;
    case 0x83:
        return record(img::kLineBlock, img::kLineSize, 1, img::kLineCount, 1);
    case 0x84:
        return record(img::kExtensionBlock, img::kExtensionSize, 1, img::kExtensionCount, 1);
    case 0x85:
        if (len < img::kDoorSize)
            return false;
        std::memcpy(image + img::kDoorBlock + 1, p + 1, img::kDoorSize - 1);
        return true;
    case 0x86:
        return record(img::kClassBlock, img::kClassSize, 0, img::kClassCount - 1, 0);
    case 0x87: {
        const int n = p[1];
        if (len < 4 || n >= img::kListCount)
            return false;
        // Unpacked aside first: a list cut short by its LEN leaves the record as it was.
        uint8_t numbers[img::kListNumbers * img::kListNumberSize];
        std::memset(numbers, 0xFF, sizeof numbers);
        int pos = 4;
        for (int i = 0; i < img::kListNumbers; ++i) {
            uint8_t *num = numbers + img::kListNumberSize * i;
            int k = 0;
            while (k < 13) {
                if (pos >= len)
                    return false;
                const uint8_t b = p[pos];
                if (b == 0xFF)
                    break;
                num[k++] = b;
                ++pos;
            }
            ++pos; // the number's terminator
        }
        if (pos > len)
            return false;
        uint8_t *r = image + img::listOffset(n);
        r[1] = p[1];
        r[2] = p[2];
        r[3] = p[3];
        std::memcpy(r + 4, numbers, sizeof numbers);
        return true;
    }
    case 0x88:
        if (len < 4)
            return false;
        image[img::kRelayCommand + 3] = p[3];
        return true;
    case 0x89:
        if (len < img::kDateSize)
            return false;
        std::memcpy(image + img::kDateBlock + 1, p + 1, img::kDateSize - 1);
        return true;
    default:
        return true;
    }
}

void PabxImage::handleAnswer(uint8_t type, int index)
{
    const int len = rxCount >= 4 ? rxBuffer[1] : 0;
    if (len < 1 || !ir::VerifyFrame(rxBuffer, rxCount)) {
        failRequest();
        return;
    }
    const uint8_t *p = rxBuffer + 2;
    switch (type) {
    case 0x81:
        if (!storeAnswer(type, p, len)) {
            failRequest();
            return;
        }
        keepAliveTicks = 0;
        requestBits = 0;
        platform::PostAppMessage(m_login.load(), WM_PP_LOGIN, 1, 0);
        break;
    case 0x82: case 0x83: case 0x84: case 0x85: case 0x86: case 0x87: case 0x88: case 0x89:
        if (!storeAnswer(type, p, len)) {
            failRequest();
            return;
        }
        applyHeldEdits();
        if (type == 0x89)
            platform::PostAppMessage(m_clock.load(), WM_PP_CLOCK, 0, 0);
        break;
    case 0xB1:
        if (m_link)
            m_link->closeFromPabx();
        break;
    case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7: case 0xB9:
    case 0xD1: case 0xD2:
        break;
    default: // 0xBE refusal, and anything unknown
        failRequest();
        return;
    }
    // An answer nobody waits for changes only the image.
    if (linkState != LinkWaiting)
        return;
    const bool expected = (type == expectedType);
    if (expected)
        notifySession(WM_PP_ACTIVITY, 2, 0);
    int counter = recordCounters[index];
    if (counter != 0 && expected && len >= 2 && p[1] == lastRecordNumber) {
        --counter;
        if ((type == 0x87 || type == 0xB7) && counter == 1)
            counter = 0; // lists end after list 11
        recordCounters[index] = counter;
        if (counter != 0)
            linkState = LinkIdle;
    }
    retryArmed = 1;
    if (counter != 0 || !expected)
        return;

    const uint32_t done = currentRequest & ReqAll;
    clearRequestBits(done);
    // A block read or written whole holds no edit the exchange lacks, unless one was
    // made while it went.
    if ((done & ReqBlocks) && m_edits[bitIndex(done)] == m_editsAtStart[bitIndex(done)])
        m_unwritten.fetch_and(~done);
    if ((currentRequest & (ReqBlocks | ReqReset)) && !(requestBits & (ReqBlocks | ReqReset))) {
        keepAliveTicks = 0;
        int code = kWriteDone;
        if (done & ReqReset)
            code = kResetDone;
        else if (requestBits & ReqRead)
            code = kReadDone;
        dropHeldEdits(); // every record they were held for has arrived
        notifySession(WM_PP_STATUS, code, qintptr(elapsedTicks / 50), false);
    }
    linkState = LinkIdle;
}

void PabxImage::failRequest()
{
    notifySession(WM_PP_ACTIVITY, 2, 0);
    if (retryArmed) {
        retryArmed = 0;
    } else {
        notifySession(WM_PP_STATUS, 0x100 + expectedType, lastRecordNumber);
        requestBits = ReqDisconnect;
    }
    linkState = LinkIdle;
}

void PabxImage::OnFrameWritten()
{
    std::lock_guard lock(m_step);
    waitTicks = 0;
    if (!m_answerSeen)
        notifySession(WM_PP_ACTIVITY, 1, 0);
    if (linkState == LinkDisconnectSent)
        linkState = LinkIdle;
}

// ---- edits of the pages -----------------------------------------------------

void PabxImage::CopyImage(uint8_t *out)
{
    std::lock_guard lock(m_step);
    std::memcpy(out, image, sizeof image);
}

void PabxImage::StoreEdits(const uint8_t *loaded, const uint8_t *edited, bool keep)
{
    std::lock_guard lock(m_step);
    const uint32_t bits = requestBits.load();
    const uint32_t reading = (keep && (bits & ReqRead)) ? bits & (ReqBlocks | ReqDateTime) : 0u;
    bool listEdited[img::kListCount] = {};
    for (int offset = 0; offset < img::kImageSize;) {
        const img::ValueSpan v = img::ValueAt(offset);
        offset = v.offset + v.size;
        const uint32_t block = blockRequest(v.offset);
        if (!block || std::memcmp(loaded + v.offset, edited + v.offset, size_t(v.size)) == 0)
            continue;
        // A value of several bytes (a number, a name) is taken whole; in a byte of
        // flags and nibbles only the bits the page changed.
        for (int i = v.offset; i < v.offset + v.size; ++i) {
            const uint8_t mask = v.size > 1 ? 0xFF : uint8_t(loaded[i] ^ edited[i]);
            image[i] = uint8_t((image[i] & ~mask) | (edited[i] & mask));
            if (reading & block) {
                m_heldMask[i] |= mask;
                m_heldValue[i] = uint8_t((m_heldValue[i] & ~mask) | (edited[i] & mask));
                m_holding = true;
            }
        }
        if (block == ReqLists)
            listEdited[listAt(v.offset)] = true;
        // A page's edit, not what loading set right by itself.
        if (keep && (block & ReqBlocks)) {
            ++m_edits[bitIndex(block)];
            m_unwritten.fetch_or(block);
        }
    }
    recountLists(image, listEdited);
}

void PabxImage::applyHeldEdits()
{
    if (!m_holding)
        return;
    bool listHeld[img::kListCount] = {};
    for (int i = 0; i < img::kImageSize; ++i) {
        const uint8_t mask = m_heldMask[i];
        if (!mask)
            continue;
        image[i] = uint8_t((image[i] & ~mask) | (m_heldValue[i] & mask));
        if (blockRequest(i) == ReqLists)
            listHeld[listAt(i)] = true;
    }
    recountLists(image, listHeld);
}

void PabxImage::dropHeldEdits()
{
    if (!m_holding)
        return;
    std::memset(m_heldMask, 0, sizeof m_heldMask);
    m_holding = false;
}

void PabxImage::ForgetEdits()
{
    std::lock_guard lock(m_step);
    dropHeldEdits();
    m_unwritten = 0;
}

void PabxImage::LinkClosed()
{
    std::lock_guard lock(m_step);
    requestBits = 0;
    dropHeldEdits();
}

// ---- what the windows start -----------------------------------------------

void PabxImage::startBatch(uint32_t blocks)
{
    {
        std::lock_guard lock(m_step);
        dropHeldEdits(); // a new batch reads or writes what the image holds now
        std::memcpy(m_editsAtStart, m_edits, sizeof m_edits);
    }
    const struct { uint32_t bit; int counter; } table[] = {
        {ReqSystem, 0}, {ReqLines, 3}, {ReqExtensions, 12},
        {ReqDoorphone, 0}, {ReqClasses, 9}, {ReqLists, 12},
    };
    for (const auto &t : table) {
        if (blocks & t.bit)
            recordCounters[bitIndex(t.bit)] = t.counter;
    }
    elapsedTicks = 0;
    setRequestBits(blocks & ReqBlocks);
}

bool PabxImage::StartRead(uint32_t blocks)
{
    if (isBusy())
        return false;
    startBatch(blocks);
    clearRequestBits(ReqReset);
    setRequestBits(ReqRead);
    return (blocks & ReqBlocks) != 0;
}

bool PabxImage::StartWrite(uint32_t blocks)
{
    if (isBusy())
        return false;
    startBatch(blocks);
    clearRequestBits(ReqReset | ReqRead);
    return (blocks & ReqBlocks) != 0;
}

bool PabxImage::StartReset(int kind)
{
    if (isBusy() || kind < 0 || kind > 5)
        return false;
    elapsedTicks = 0;
    image[img::kResetCommand + 1] = uint8_t(kind);
    requestBits = ReqReset;
    return true;
}

bool PabxImage::StartClockRead()
{
    if (isBusy())
        return false;
    {
        std::lock_guard lock(m_step);
        dropHeldEdits();
    }
    recordCounters[bitIndex(ReqDateTime)] = 0;
    requestBits = ReqDateTime | ReqRead;
    return true;
}

bool PabxImage::StartClockWrite()
{
    if (isBusy())
        return false;
    recordCounters[bitIndex(ReqDateTime)] = 0;
    requestBits = ReqDateTime;
    return true;
}

bool PabxImage::StartRelayTest(int mask)
{
    if (isBusy())
        return false;
    image[img::kRelayCommand + 2] = uint8_t(mask & 0x0F);
    image[img::kRelayCommand + 3] = 0;
    recordCounters[bitIndex(ReqRelayTest)] = 0;
    requestBits = (mask & 0x0F) ? ReqRelayTest : 0u;
    return (mask & 0x0F) != 0;
}

void PabxImage::StartLogin(const QString &password)
{
    img::PackDigitsHighFirst(password, image + img::kLoginPassword, 2);
    retryArmed = 1;
    requestBits = ReqLogin;
}

void PabxImage::Disconnect()
{
    requestBits = ReqDisconnect;
}
