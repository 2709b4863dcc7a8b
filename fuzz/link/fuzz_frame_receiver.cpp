// Any byte stream, in any mode, split anywhere: the receiver never reads or writes out
// of bounds, every unit is bounded and 0-terminated, and every frame it accepts
// survives a round trip through the frame builder.
#include "fuzz/link/LinkFuzzing.h"
#include "server/PabxFrame.h"
#include "server/PabxReceiver.h"
#include "server/SerialPacket.h"

#include <cstring>
#include <vector>

using linkfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int mode = data[0] % 4;
    const std::size_t piece = 1 + data[1] % 64;
    data += 2;
    size -= 2;

    std::vector<std::vector<unsigned char>> units; // the frames among them, while switching
    std::vector<std::vector<unsigned char>> lines;
    CPabxReceiver *self = nullptr;
    CPabxReceiver receiver([&](const unsigned char *unit, int count) {
        check(count >= 0 && count <= CPabxReceiver::kBufferSize);
        check(unit[count] == 0);
        if (self->GetMode() == CPabxReceiver::ModeSwitch && !self->UnitIsFrame())
            lines.emplace_back(unit, unit + count);
        else
            units.emplace_back(unit, unit + count);
    });
    self = &receiver;
    receiver.SetMode(mode);
    linkfuzz::InPieces(data, size, piece, [&](const unsigned char *bytes, std::size_t n) {
        std::size_t used = 0;
        while (used < n) {
            const auto r = receiver.Feed(bytes + used, n - used);
            check(r.used <= n - used);
            if (r.used == 0)
                break;
            used += r.used;
        }
    });

    if (mode == CPabxReceiver::ModeFramed || mode == CPabxReceiver::ModeSwitch) {
        for (const auto &frame : units) {
            check(frame.size() >= 2);
            CSerialPacket packet;
            check(packet.BuildFrame(frame.data(), int(frame.size())));
            std::vector<std::vector<unsigned char>> again;
            CPabxReceiver second([&](const unsigned char *u, int c) { again.emplace_back(u, u + c); });
            second.Feed(packet.GetData(), std::size_t(packet.GetLength()));
            check(again.size() == 1 && again[0] == frame);
        }
    }

    // The input itself as frame contents: built, then received unchanged.
    if (size >= 2 && size <= std::size_t(kMaxFrameContents)) {
        CSerialPacket packet;
        check(packet.BuildFrame(data, int(size)));
        check(packet.GetLength() <= CSerialPacket::kCapacity);
        std::vector<unsigned char> got;
        int delivered = 0;
        CPabxReceiver rx([&](const unsigned char *u, int c) {
            got.assign(u, u + c);
            ++delivered;
        });
        std::size_t at = 0;
        while (at < std::size_t(packet.GetLength()))
            at += rx.Feed(packet.GetData() + at, std::size_t(packet.GetLength()) - at).used;
        // Frames whose escaped form overflows the receive buffer are abandoned by design.
        if (std::size_t(packet.GetLength()) - 2 <= std::size_t(CPabxReceiver::kBufferSize))
            check(delivered == 1 && got.size() == size && std::memcmp(got.data(), data, size) == 0);
        else
            check(delivered == 0);
    }
    return 0;
}
