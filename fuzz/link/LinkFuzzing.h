#pragma once
// What the link's fuzz targets share: a broken promise ends the run (the fuzzer keeps
// the input), and the input handed on in pieces, as a socket or a serial line may.
#include <cstddef>
#include <cstdlib>

namespace linkfuzz {

inline void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Calls take(bytes, n) for data in order, n at most piece.
template <typename Take>
void InPieces(const unsigned char *data, std::size_t size, std::size_t piece, Take take)
{
    for (std::size_t at = 0; at < size;) {
        const std::size_t n = size - at < piece ? size - at : piece;
        take(data + at, n);
        at += n;
    }
}

} // namespace linkfuzz
