#pragma once
// What the link does with received bytes, without threads or a port: text lines,
// frames (unescaped, CRC checked and removed) or raw chunks, by receive mode. While the
// exchange is asked into frames (ModeSwitch) both count: its frames (the late answers of
// an exchange that was framed all along) and the text lines between them (its "OK").
#include <cstddef>
#include <functional>

class CPabxReceiver
{
public:
    enum Mode : int { ModeText = 0, ModeFramed = 1, ModeRaw = 2, ModeSwitch = 3 };
    enum State : int { StateHunting = 1, StateFlagSeen = 2, StateInFrame = 3 };
    // Why Feed stopped before the end of its bytes.
    enum Stop : int {
        StopConsumed, // every byte was taken
        StopLine,     // a text line (or, in ModeSwitch, a frame) was handed over; the rest
                      // waits until the owner had it
        StopPause,    // a frame with "700" was handed over; wait kPauseMs before the rest
    };
    struct Result
    {
        std::size_t used = 0;
        Stop stop = StopConsumed;
    };

    static constexpr int kBufferSize = 2048;
    static constexpr int kPauseMs = 100;
    static constexpr int kEchoCount = 5;

    // Receives each line, frame (kind, identity, payload) or raw chunk; data[count] is 0.
    using Sink = std::function<void(const unsigned char *data, int count)>;
    explicit CPabxReceiver(Sink sink);

    // Sets the receive mode, puts the framed receiver back to hunting and clears the count;
    // between ModeFramed and ModeSwitch a frame half received goes on.
    int SetMode(int mode);
    int GetMode() const { return m_mode; }
    int GetState() const { return m_state; }
    int GetCount() const { return m_count; }

    Result Feed(const unsigned char *data, std::size_t count);
    // While the sink has a unit: whether it is a frame (in ModeSwitch, not a text line).
    bool UnitIsFrame() const { return m_unitIsFrame; }

    static const char *EchoText(int i);

private:
    void feedFramed(unsigned char b, Result *r);
    bool endFrame(); // true when the delivered frame asks for the pause
    // A text line's byte; true when a line was handed over.
    bool feedLine(unsigned char b, unsigned char *line, int *count);
    void feedSwitch(const unsigned char *data, std::size_t count, Result *r);

    Sink m_sink;
    int m_mode = ModeFramed;
    int m_state = StateHunting;
    int m_count = 0;
    unsigned char m_buffer[kBufferSize + 1];
    unsigned char m_frame[kBufferSize + 1];
    // ModeSwitch: the text line between frames.
    unsigned char m_line[kBufferSize + 1];
    int m_lineCount = 0;
    bool m_unitIsFrame = false;
    int m_frames = 0; // frames handed over, to stop after each in ModeSwitch
};
