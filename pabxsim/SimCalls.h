#pragma once
// The exchange's table of connections in progress, as the status poll reads it
// (kind-2 frames), its call log with the records it broadcasts (kind-3 frames), and
// the bulk image it hands out in kind-4 frames. Scripts and tests place calls here
// to make the monitors' lamps light up.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>

namespace pabxsim {

// One connection of the table. Devices are codes of the lamp field (0xB1 an
// extension, 0x51 a line, 0x80..0x83 operator devices, 0xFF none).
struct SimConnection
{
    int index = 0;       // 0..127
    int kind = 2;        // connection kind code
    unsigned char a = 0xFF;
    unsigned char b = 0xFF;
    unsigned char flags = 0;      // bit 0 selects block B for some kinds
    std::uint32_t bitmap = 0;     // device bitmap, bit 0 = most significant bit of the first byte
    int related = -1;             // kind 17: the related connection index (payload byte 12)
    bool blockA = true;           // block present (else its first byte is 0xFF)
    bool blockB = true;
    QByteArray number;            // the number both blocks carry (digits, '*', '#'); empty: a pattern
    static constexpr int kMaxNumber = 20;

    // The 74-byte answer payload to a connection query: length, sub-code 4, index,
    // kind, devices, the two 26-byte blocks, the bitmap and the flags.
    QByteArray Record() const;
    // The 26 bytes of a block as the record carries it (a fixed pattern per
    // connection and block, so a test can tell which block a lamp got).
    static QByteArray Block(int index, bool second);
    // A block holding a number: a zero byte, the number and its NUL, zeros after.
    static QByteArray NumberBlock(const QByteArray &number);
};

// "INDEX:KIND:A[:B[:FLAGS[:BITMAP[:RELATED]]]][=NUMBER]", numbers decimal, devices,
// flags and bitmap hexadecimal, the number the parties see ("3:7:FF:B5:1",
// "1:3:B3:51=0612345678"). False with a message when malformed.
bool ParseConnection(const QString &spec, SimConnection *out, QString *error);

// One finished call: the 26-byte record of the call log.
struct SimCallRecord
{
    int partyA = 0;        // numbering-plan index
    int partyB = 0;
    QByteArray number;     // digits, '*', '#'
    std::uint32_t start = 0; // seconds since 2000-01-01
    int kind = 2;          // 1 incoming, 2 outgoing, 5 unanswered
    int duration = 0;      // seconds
    bool transferred = false;

    QByteArray Bytes() const;
};

// "A:B:NUMBER:KIND[:DURATION[:START]]" (decimal). False with a message when malformed.
bool ParseCallRecord(const QString &spec, SimCallRecord *out, QString *error);

// The status, data and bulk answers of the exchange, without I/O.
class SimCalls
{
public:
    static constexpr int kConnections = 128;
    static constexpr int kBulkBlock = 1025; // data bytes per bulk block

    SimCalls();

    void Place(const SimConnection &c);
    void HangUp(int index);
    void Clear();
    QList<int> ActiveIndexes() const;

    // Answer payload to a status query payload (length, sub-code, arguments); empty
    // when the query needs none.
    QByteArray AnswerStatus(const QByteArray &query) const;
    // True once a status-on query came and no status-off after it.
    bool StatusOn() const { return m_statusOn; }
    int StatusQueries() const { return m_statusQueries; }
    void NoteStatusQuery(const QByteArray &query);

    // The call log, and the kind-3 payloads answering one data frame from the server
    // (identity = the asking client). An acknowledgement [1, 4] is counted.
    void Log(const SimCallRecord &record);
    QList<QByteArray> AnswerData(unsigned char identity, const QByteArray &payload);
    int Acknowledgements() const { return m_acks; }
    int LogCount() const { return int(m_log.size()); }
    // The call-log texts: "*707#" (count, answered "*707*N#") and the deletes
    // "*706*0NN#" (all), "*704*0NN#" (incoming), "*705*0NN#" (outgoing), "*703*0NN#"
    // (unanswered) of extension NN (plan index; 23 every extension), answered by their
    // echo. mayDelete: the login has the main password (else "*ER*03#"). False when
    // the text is none of these.
    bool AnswerLogText(const QByteArray &text, bool mayDelete, QByteArray *answer);
    // Payload of a broadcast of one call record (identity 255).
    static QByteArray BroadcastPayload(const SimCallRecord &record);

    // Bulk: the image, and the kind-4 payloads answering a request for one block
    // (payload byte 0 the block number; past the last block the end chunk).
    void SetBulkImage(const QByteArray &image) { m_bulk = image; }
    QByteArray BulkImage() const { return m_bulk; }
    int BulkBlocks() const { return int((m_bulk.size() + kBulkBlock - 1) / kBulkBlock); }
    QList<QByteArray> AnswerBulk(const QByteArray &request) const;
    // Data bytes per chunk of a bulk block.
    static constexpr int kBulkChunk = 200;

private:
    QMap<int, SimConnection> m_table;
    QList<SimCallRecord> m_log;
    QByteArray m_bulk;
    bool m_statusOn = false;
    int m_statusQueries = 0;
    int m_acks = 0;
};

} // namespace pabxsim
