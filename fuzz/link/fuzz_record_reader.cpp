// Any byte stream, split anywhere: the reader hands out exactly the whole records in
// it, and reading a record's text or data never goes past its payload.
#include "fuzz/link/LinkFuzzing.h"
#include "wire/ServerMessage.h"

#include <cstring>

using linkfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t piece = 1 + std::size_t(data[0]) * 17;
    ++data;
    --size;
    const char *bytes = reinterpret_cast<const char *>(data);

    ServerMessageReader reader;
    std::size_t records = 0;
    linkfuzz::InPieces(data, size, piece, [&](const unsigned char *in, std::size_t n) {
        reader.Append(reinterpret_cast<const char *>(in), qsizetype(n));
        ServerMessage m;
        while (reader.Next(&m)) {
            const char *raw = bytes + records * ServerMessage::kRecordSize;
            ++records;
            check(m.type == static_cast<unsigned char>(raw[0]));
            const QByteArray text = m.Text();
            check(text.size() <= ServerMessage::kPayloadSize);
            check(std::memcmp(text.constData(), raw + ServerMessage::kPayloadOffset, size_t(text.size())) == 0);
            const int len = m.DataLength();
            check(len >= 0 && len <= ServerMessage::kPayloadSize);
            check(m.Data().size() == len);
            // Encoding gives the record back, with its reserved bytes zeroed.
            QByteArray expected(raw, ServerMessage::kRecordSize);
            std::memset(expected.data() + 1, 0, 7);
            check(m.Encode() == expected);
        }
    });
    check(records == size / ServerMessage::kRecordSize);
    check(reader.Partial() == int(size % ServerMessage::kRecordSize));
    return 0;
}
