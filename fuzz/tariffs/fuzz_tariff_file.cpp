// Any bytes as a tariff file: the reader stays inside them, and whatever it accepts
// is written and read back to the same providers.
#include "FuzzTariffSupport.h"
#include "client/tariffs/TariffFile.h"

#include <cstdint>
#include <cstdlib>

using namespace net;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    UseFuzzFolders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TariffFile::Decoded first;
    if (TariffFile::Decode(bytes, &first) != TariffFile::DecodeResult::Ok)
        return 0;
    const QByteArray again = TariffFile::Encode(first.districtPrefix, first.configured, first.providers, "02.31");
    TariffFile::Decoded second;
    if (TariffFile::Decode(again, &second) != TariffFile::DecodeResult::Ok)
        std::abort();
    if (TariffFile::Encode(second.districtPrefix, second.configured, second.providers, "02.31") != again)
        std::abort();
    return 0;
}
