#pragma once
// The fixed 2060-byte record that every client/server exchange travels in, its type
// codes, and the one place where it is encoded and decoded (server, client, monitor).
#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstddef>

enum ServerMessageType : int {
    MSG_PABX_TEXT = 1,
    MSG_TRACKED_TEXT = 2,
    MSG_SERVER_COMMAND = 3,
    MSG_MONITORED_TEXT = 4,
    MSG_MONITORED_COMMAND = 5,
    MSG_INFO_FROM_SERVER = 6,
    MSG_SERVER_BUSY = 8,
    MSG_RESERV_SERVER = 9,
    MSG_RELEASE_SERVER = 10,
    MSG_PABX_RAW = 11,
    MSG_MONITOR_HELLO = 12,
    MSG_GOODBYE = 13,
    MSG_STATUS_BEGIN = 14,
    MSG_STATUS_DEVICE = 15,
    MSG_STATUS_END = 16,
    MSG_SERVER_EXIT = 17,
    MSG_PABX_DISCONNECT = 18,
    MSG_PABX_CONNECT = 19,
    MSG_NO_CONNECT = 21,
    MSG_PABX_QUERY = 22,
    MSG_PABX_BROADCAST = 24,
    MSG_PABX_KIND7 = 25,
    MSG_UNROUTED = 26,
    MSG_BULK_DATA = 27,
    MSG_FILE_TRANSFER = 28,
};

// True for the codes the system gives a meaning (7, 20, 23 and 29 upward have none).
bool IsKnownMessageType(int type);
// The text types, whose payload is read as NUL-terminated text and whose length is ignored.
bool IsTextMessageType(int type);

struct ServerMessage
{
    static constexpr int kRecordSize = 2060;
    static constexpr int kTypeOffset = 0;
    static constexpr int kLengthOffset = 8;
    static constexpr int kPayloadOffset = 12;
    static constexpr int kPayloadSize = 2048;
    // A sender refuses payloads of this size or more.
    static constexpr int kMaxPayload = kPayloadSize - 1;
    // Payloads the server puts into a frame after kind and identity.
    static constexpr int kMaxFramedPayload = 2045;

    unsigned char type = 0;
    // The length field as it came; outside input, so use DataLength() to read the payload.
    int length = 0;
    std::array<char, kPayloadSize> payload{};

    // Builders. Each starts from an all-zero record; a type keeps its low byte only.
    static ServerMessage Empty(int type);
    // False (record untouched) when the text and its NUL do not fit the payload.
    static bool MakeText(int type, const QByteArray &text, ServerMessage *out);
    // False (record untouched) for a negative count or a payload of 2048 bytes or more.
    static bool MakeData(int type, const char *bytes, int count, ServerMessage *out);

    // The wire form: exactly kRecordSize bytes.
    QByteArray Encode() const;
    void EncodeTo(char *out) const; // out holds kRecordSize bytes
    // Reads one record from exactly kRecordSize bytes.
    static ServerMessage Decode(const char *bytes);

    // The payload as text: up to the first NUL, never past the payload's 2048 bytes.
    QByteArray Text() const;
    QString TextString() const; // the same, decoded from Windows-1252
    // The length field bounded to the payload: 0 when it is negative or too large.
    int DataLength() const;
    bool HasValidLength() const { return length >= 0 && length <= kPayloadSize; }
    // The first DataLength() payload bytes.
    QByteArray Data() const;
};

// Gathers bytes as a stream delivers them (split or joined records) and hands out
// whole records in order. What it holds never exceeds one record.
class ServerMessageReader
{
public:
    // Takes bytes; returns how many whole records are now ready.
    int Append(const char *bytes, qsizetype count);
    int Ready() const { return int(m_ready.size()); }
    // Takes the oldest ready record; false when none is ready.
    bool Next(ServerMessage *out);
    // Takes the oldest ready record as raw bytes into out (kRecordSize bytes).
    bool NextRaw(char *out);
    // Bytes of an incomplete record held back.
    int Partial() const { return int(m_partial.size()); }
    void Clear();

private:
    QByteArray m_partial;
    QList<QByteArray> m_ready;
};
