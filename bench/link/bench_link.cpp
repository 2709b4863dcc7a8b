// Frame encode/decode and record encode/decode throughput. Reference point: a plain
// byte-at-a-time frame codec does about 330 MB/s on the project's machines.
#include "bench/common/BenchMain.h"
#include "wire/ServerMessage.h"
#include "server/PabxFrame.h"
#include "server/PabxReceiver.h"
#include "server/SerialPacket.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// The size must be at least 2, because the first two bytes are written without a check.
std::vector<unsigned char> contents(int size, bool flagHeavy)
{
    // The fixed seed gives the same bytes in every run, which keeps the results comparable.
    std::mt19937 rng(42);
    std::vector<unsigned char> out(static_cast<std::size_t>(size));
    for (auto &b : out)
        b = static_cast<unsigned char>(rng());
    if (flagHeavy)
        for (std::size_t i = 0; i < out.size(); i += 8)
            out[i] = 0x7E; // an eighth of the bytes need escaping
    // Set last, so the 0x7E put at index 0 is replaced. With 2047 bytes the loop marks indexes 0,
    // 8 up to 2040, which is 256 places, and 255 of them remain.
    out[0] = 1;
    out[1] = 5;
    return out;
}

void BM_Crc16(benchmark::State &state)
{
    const auto data = contents(2047, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc16Xmodem(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Crc16);

void BM_FrameEncode(benchmark::State &state)
{
    // The first argument is the content size, the second is nonzero for the content rich in 0x7E.
    const auto data = contents(int(state.range(0)), state.range(1) != 0);
    CSerialPacket packet;
    for (auto _ : state) {
        packet.BuildFrame(data.data(), int(data.size()));
        benchmark::DoNotOptimize(packet.GetData());
    }
    // Counts the content bytes before framing, so escapes and other framing bytes do not raise the
    // rate.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_FrameEncode)->Args({32, 0})->Args({2047, 0})->Args({2047, 1});

void BM_FrameDecode(benchmark::State &state)
{
    const auto data = contents(int(state.range(0)), state.range(1) != 0);
    CSerialPacket packet;
    packet.BuildFrame(data.data(), int(data.size()));
    // A stream of back-to-back frames, fed as a port read would deliver it.
    std::vector<unsigned char> stream;
    for (int i = 0; i < 64; ++i)
        stream.insert(stream.end(), packet.GetData(), packet.GetData() + packet.GetLength());
    int frames = 0;
    // The receiver outlives the passes and keeps its state between them; the counter gives the
    // callback a visible effect.
    CPabxReceiver receiver([&frames](const unsigned char *, int) { ++frames; });
    for (auto _ : state) {
        std::size_t at = 0;
        // Feed may take less than it is offered, so the position moves by what it reports as used
        // and the rest is offered again.
        while (at < stream.size())
            at += receiver.Feed(stream.data() + at, stream.size() - at).used;
    }
    benchmark::DoNotOptimize(frames);
    // Each pass decodes the 64 copies, counted by their content and not by their length in the
    // stream.
    state.SetBytesProcessed(int64_t(state.iterations()) * 64 * int64_t(data.size()));
}
BENCHMARK(BM_FrameDecode)->Args({32, 0})->Args({2000, 0})->Args({1700, 1});

void BM_RecordEncode(benchmark::State &state)
{
    ServerMessage m;
    ServerMessage::MakeText(MSG_PABX_TEXT, QByteArray("*400*011*8888#"), &m);
    char out[ServerMessage::kRecordSize];
    for (auto _ : state) {
        m.EncodeTo(out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * ServerMessage::kRecordSize);
}
BENCHMARK(BM_RecordEncode);

void BM_RecordDecode(benchmark::State &state)
{
    ServerMessage m;
    ServerMessage::MakeText(MSG_PABX_TEXT, QByteArray("*400*011*8888#"), &m);
    QByteArray stream;
    for (int i = 0; i < 16; ++i)
        stream += m.Encode();
    // One reader serves all passes. A record cut by a 1448-byte piece is completed by the next
    // Append, and the records are taken out only after the whole stream is in.
    ServerMessageReader reader;
    ServerMessage out;
    for (auto _ : state) {
        // Pieces the size a TCP read often returns.
        for (qsizetype at = 0; at < stream.size(); at += 1448)
            reader.Append(stream.constData() + at, qMin<qsizetype>(1448, stream.size() - at));
        while (reader.Next(&out))
            benchmark::DoNotOptimize(out.Text());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_RecordDecode);

} // namespace
