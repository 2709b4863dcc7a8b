#pragma once
// The serial link to the exchange as the server core drives it, and what the link
// reports back. The core is written against these two interfaces so that it runs
// with the real link, or with a fake one in tests.
#include <QString>
#include <QtGlobal>

// What the server asks of the link.
class IPabxLinkControl
{
public:
    // ModeSwitch: the exchange is asked into frames; its frames (OnLinkFrame) and its
    // text lines (OnLinkData) both count.
    enum ReceiveMode : int { ModeText = 0, ModeFramed = 1, ModeRaw = 2, ModeSwitch = 3 };

    virtual ~IPabxLinkControl() = default;
    // Port number n (COM n), baud rate, parity letter, data bits, stop bits, line control.
    virtual bool Configure(int port, int baud, char parity, int dataBits, int stopBits, int lineControl) = 0;
    virtual int GetPort() const = 0;
    // Opens the port and runs the send thread.
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsOpen() const = 0;
    // Closes and opens the port again (both driver buffers discarded).
    virtual void Close() = 0;
    virtual bool Open() = 0;
    // Starts the line afresh without letting go of it: a line still up stays open and
    // what it received so far is discarded; a line that hung up (or a closed port) is
    // opened again. False when the port cannot be had; it is closed then.
    virtual bool Renew() = 0;
    // The port itself was lost: the other end hung up (a pulled cable, a device gone),
    // so nothing more can be read until it is opened again.
    virtual bool IsLineLost() const { return false; }
    // The port was a pseudo-terminal and its other end is gone: it is never opened
    // again (its number names whatever pseudo-terminal the system gives next).
    virtual bool IsLineEnded() const { return false; }
    // The port's device path (empty when unknown).
    virtual QString GetPortPath() const { return {}; }
    // Returns the previous mode.
    virtual int SetMode(int mode) = 0;
    virtual int GetMode() const = 0;
    // Kind, identity and payload; returns count, or 0 when nothing was queued.
    virtual int SendFrame(const unsigned char *bytes, int count) = 0;
    virtual int SendRaw(const unsigned char *bytes, int count) = 0;
    virtual void FlushQueue() = 0;
    // Every frame or raw write queued is numbered, in order, from 1: the last one's number.
    virtual quint64 LastQueued() const { return 0; }
    // Whether number n was dropped before any byte of it went on the line (flushed from
    // the queue, or its write failed at once): it never reached the other end.
    virtual bool NeverWritten(quint64) const { return false; }
    // Waits up to ms until what is queued is on the line; false when time ran out.
    virtual bool WaitUntilSent(int) { return true; }
    // The transmit queue holds as much line time as it may: nothing more is queued.
    virtual bool IsQueueFull() const { return false; }
    // The last Start or Open failed because another opener holds the port.
    virtual bool WasPortBusy() const { return false; }
};

// What the link hands to the server, in order, on the server's thread.
class IPabxLinkSink
{
public:
    virtual ~IPabxLinkSink() = default;
    // A text line, a frame (kind, identity, payload) or a raw chunk; data[count] is 0.
    virtual void OnLinkData(const unsigned char *data, int count) = 0;
    // A frame that came while the exchange was asked into frames (ModeSwitch).
    virtual void OnLinkFrame(const unsigned char *data, int count) { OnLinkData(data, count); }
    // Line 0 CTS, 1 DSR; state 1 on, 0 off.
    virtual void OnModemLine(int line, int state) = 0;
};

// The serial settings the server uses for every port.
struct ServerSerialSettings
{
    static constexpr int kBaud = 115200;
    static constexpr char kParity = 'N';
    static constexpr int kDataBits = 8;
    static constexpr int kStopBits = 1;
    static constexpr int kLineControl = 1;
};
