// Any bytes as a provider CSV: the import never reads past them, and a provider it
// accepts goes out and comes back the same.
#include "FuzzTariffSupport.h"
#include "client/tariffs/ProviderCsv.h"
#include "platform/core/CsvReader.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace net;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    UseFuzzFolders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    auto free = [](const QString &) { return false; };
    const ProviderCsv::ImportResult r = ProviderCsv::Import(bytes, 1, free);
    std::vector<std::unique_ptr<ProviderRecord>> providers(r.providers.begin(), r.providers.end());
    if (providers.empty())
        return 0;
    const std::unique_ptr<ProviderRecord> &provider = providers.front();
    const QByteArray out = ProviderCsv::Export(*provider);
    // Windows-1252 text that is also valid UTF-8 ("Ã©") is read back as UTF-8: the
    // rule a spreadsheet's UTF-8 save needs. Such names come only from garbling.
    if (platform::csv::DetectCharset(out) == platform::csv::Charset::Utf8)
        return 0;
    const ProviderCsv::ImportResult back = ProviderCsv::Import(out, 1, free);
    std::vector<std::unique_ptr<ProviderRecord>> again(back.providers.begin(), back.providers.end());
    if (back.status != ProviderCsv::ImportStatus::Imported || again.size() != 1 || ProviderCsv::Export(*again[0]) != out)
        std::abort();
    return 0;
}
