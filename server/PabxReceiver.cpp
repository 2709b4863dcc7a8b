#include "server/PabxReceiver.h"

#include "server/PabxFrame.h"

#include <cstring>

namespace {
const char *const kEchoes[CPabxReceiver::kEchoCount] = {"ATI0", "ATD DEBUG", "atd debug", "ATD CONFIG",
                                                        "atd config"};

bool containsText700(const unsigned char *data, int count)
{
    // The frame read as text: up to its first 0 byte.
    const void *nul = std::memchr(data, 0, std::size_t(count));
    const int n = nul ? int(static_cast<const unsigned char *>(nul) - data) : count;
    for (int i = 0; i + 3 <= n; ++i)
        if (data[i] == '7' && data[i + 1] == '0' && data[i + 2] == '0')
            return true;
    return false;
}
} // namespace

CPabxReceiver::CPabxReceiver(Sink sink) : m_sink(std::move(sink))
{
}

const char *CPabxReceiver::EchoText(int i)
{
    return i >= 0 && i < kEchoCount ? kEchoes[i] : nullptr;
}

int CPabxReceiver::SetMode(int mode)
{
    const int previous = m_mode;
    m_mode = mode;
    m_lineCount = 0;
    // Frames are read alike in both: a frame half received when the exchange's "OK" or
    // first frame ends the switch (or a restart begins one) is not thrown away.
    const bool framesGoOn =
        (previous == ModeFramed && mode == ModeSwitch) || (previous == ModeSwitch && mode == ModeFramed);
    if (!framesGoOn) {
        m_state = StateHunting;
        m_count = 0;
    }
    return previous;
}

bool CPabxReceiver::feedLine(unsigned char b, unsigned char *line, int *count)
{
    if (b != '\r') {
        if (*count >= kBufferSize)
            *count = 0;
        line[(*count)++] = b;
        return false;
    }
    if (*count == 0)
        return false; // an empty line
    const int n = *count;
    *count = 0;
    for (const char *e : kEchoes) {
        const int length = int(std::strlen(e));
        if (n >= length && std::memcmp(line, e, std::size_t(length)) == 0)
            return false;
    }
    line[n] = 0;
    m_unitIsFrame = false;
    m_sink(line, n);
    return true;
}

void CPabxReceiver::feedSwitch(const unsigned char *data, std::size_t count, Result *r)
{
    while (r->used < count) {
        const unsigned char b = data[r->used];
        if (m_state == StateHunting && b != PABX_FLAG) {
            ++r->used;
            if (feedLine(b, m_line, &m_lineCount)) {
                r->stop = StopLine;
                return;
            }
            continue;
        }
        // What came before a frame's flag and ended no line is no line.
        m_lineCount = 0;
        const int frames = m_frames;
        ++r->used;
        feedFramed(b, r);
        if (m_frames != frames) {
            // Each frame reaches the owner before the rest is read: its first one ends
            // the switch.
            if (r->stop != StopPause)
                r->stop = StopLine;
            return;
        }
    }
}

CPabxReceiver::Result CPabxReceiver::Feed(const unsigned char *data, std::size_t count)
{
    Result r;
    if (!data || count == 0)
        return r;
    switch (m_mode) {
    case ModeText:
        while (r.used < count) {
            if (feedLine(data[r.used++], m_buffer, &m_count)) {
                r.stop = StopLine;
                return r;
            }
        }
        return r;
    case ModeSwitch:
        feedSwitch(data, count, &r);
        return r;
    case ModeFramed:
        while (r.used < count) {
            if (m_state == StateInFrame) {
                // The bytes up to the next flag go into the buffer in one piece.
                const unsigned char *from = data + r.used;
                const void *flag = std::memchr(from, PABX_FLAG, count - r.used);
                const std::size_t run = flag ? std::size_t(static_cast<const unsigned char *>(flag) - from) : count - r.used;
                const std::size_t room = std::size_t(kBufferSize - m_count);
                if (run > room) {
                    // The byte after a full buffer abandons the frame.
                    r.used += room + 1;
                    m_count = 0;
                    m_state = StateHunting;
                    continue;
                }
                std::memcpy(m_buffer + m_count, from, run);
                m_count += int(run);
                r.used += run;
                if (!flag)
                    return r;
            }
            feedFramed(data[r.used++], &r);
            if (r.stop == StopPause)
                return r;
        }
        return r;
    case ModeRaw:
    default:
        // Chunks of at most one buffer, each with its 0 byte after it.
        while (r.used < count) {
            const std::size_t n = count - r.used < std::size_t(kBufferSize) ? count - r.used : kBufferSize;
            std::memcpy(m_buffer, data + r.used, n);
            m_buffer[n] = 0;
            r.used += n;
            m_sink(m_buffer, int(n));
        }
        return r;
    }
}

void CPabxReceiver::feedFramed(unsigned char b, Result *r)
{
    switch (m_state) {
    case StateHunting:
        if (b == PABX_FLAG) {
            m_count = 0;
            m_state = StateFlagSeen;
        }
        return;
    case StateFlagSeen:
        if (b == PABX_FLAG) {
            m_count = 0;
            return;
        }
        m_state = StateInFrame;
        [[fallthrough]];
    case StateInFrame:
    default:
        if (b == PABX_FLAG) {
            if (m_count == 0) {
                m_state = StateFlagSeen;
                return;
            }
            if (endFrame())
                r->stop = StopPause;
            m_count = 0;
            m_state = StateHunting; // each frame needs its own opening flag
            return;
        }
        if (m_count >= kBufferSize) {
            m_count = 0;
            m_state = StateHunting; // oversize: abandoned
            return;
        }
        m_buffer[m_count++] = b;
        return;
    }
}

bool CPabxReceiver::endFrame()
{
    int n = 0;
    if (!std::memchr(m_buffer, PABX_ESCAPE, std::size_t(m_count))) {
        std::memcpy(m_frame, m_buffer, std::size_t(m_count));
        n = m_count;
    } else for (int i = 0; i < m_count; ++i) {
        unsigned char b = m_buffer[i];
        if (b == PABX_ESCAPE) {
            if (++i >= m_count)
                break; // a trailing escape has nothing to act on
            b = static_cast<unsigned char>(m_buffer[i] ^ PABX_ESCAPE_XOR);
        }
        m_frame[n++] = b;
    }
    // Kind, identity and the two CRC bytes at the least: anything shorter is noise.
    if (n < kMinFrameContents + 2)
        return false;
    if (Crc16Xmodem(m_frame, std::size_t(n)) != 0)
        return false;
    const int length = n - 2;
    m_frame[length] = 0;
    ++m_frames;
    m_unitIsFrame = true;
    m_sink(m_frame, length);
    return containsText700(m_frame, length);
}
