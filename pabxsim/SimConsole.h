#pragma once
// The exchange's debug console, entered with "ATD DEBUG" in the text phase: it echoes
// what is typed, answers "getaddr" with its download addresses and receives files
// with XMODEM (1024- or 128-byte blocks, CRC-16) after "xmodem ADDRESS" or "c" (the
// firmware). Every packet is checked: start byte, block number and its complement,
// the CRC; a good packet is acknowledged, a repeated one acknowledged again without
// being kept, a bad one refused with NAK. After a firmware file the exchange restarts
// and prints its restart line; "q" leaves the console.
#include <QByteArray>
#include <QList>
#include <QString>

namespace pabxsim {

struct ConsoleFaults
{
    int dropPacket = 0;   // the n-th packet received (from 1) is lost once: no answer
    int damagePacket = 0; // the n-th packet arrives with a changed data byte once
    int nakPacket = 0;    // the n-th packet is refused once although it was good
    int silentAfter = 0;  // after n packets the exchange answers nothing more (0 never)
};

struct ReceivedFile
{
    QString target;      // "firmware" or the address the xmodem command named
    QByteArray data;     // the blocks as received (the last one with its padding)
    bool complete = false; // ended by EOT
};

class SimConsole
{
public:
    static const QByteArray kPrompt;

    enum Outcome { Stay, Left, Restarted };

    bool IsActive() const { return m_active; }
    // The exchange restarted: no console, no reception (the files stay).
    void Reset();
    // Enters the console: the greeting and the prompt.
    QByteArray Enter();
    // Bytes typed or sent; outcome tells whether the console is still there.
    QByteArray Input(const QByteArray &bytes, Outcome *outcome);
    void SetFaults(const ConsoleFaults &faults) { m_faults = faults; }
    bool IsSilent() const { return m_silent; }

    const QList<ReceivedFile> &Files() const { return m_files; }
    int PacketsReceived() const { return m_packets; }
    int Naks() const { return m_naks; }
    // The addresses getaddr names (slot key -> "0x" and six hex digits).
    static QList<QPair<QString, QString>> Addresses();

private:
    QByteArray line(const QByteArray &text, Outcome *outcome);
    QByteArray receive(const QByteArray &bytes, qsizetype *used, Outcome *outcome);
    QByteArray packet(const QByteArray &p, Outcome *outcome);
    QByteArray finishFile(Outcome *outcome);

    bool m_active = false;
    bool m_receiving = false;
    bool m_silent = false;
    QByteArray m_line;
    QByteArray m_packet;
    unsigned char m_expected = 1;
    int m_packets = 0;
    int m_naks = 0;
    ConsoleFaults m_faults;
    QList<ReceivedFile> m_files;
};

} // namespace pabxsim
