#pragma once
// The tariff file (.trf): a 196-byte header, then per provider its record, its
// tables with their entries and seven day groups of bands. Integers are 32-bit
// and reals doubles, little-endian; texts are Windows-1252 in fixed fields.
// A file is read whole and checked before any provider reaches the caller's list.
#include "client/tariffs/TariffData.h"

#include <QByteArray>
#include <QString>

class QWidget;

namespace net {

namespace TariffFile {

constexpr char kHeaderText[] = "Lirna 6 Tariffazione";
constexpr const char *kExtension = "trf";
constexpr int kHeaderSize = 196;
constexpr int kHeaderTextSize = 128;
constexpr int kVersionOffset = 128;
constexpr int kVersionSize = 10;
constexpr int kPrefixOffset = 138;
constexpr int kPrefixSize = 50;
constexpr int kCountOffset = 188;
constexpr int kFlagOffset = 192;
constexpr int kProviderSize = 104;
constexpr int kProviderNameSize = 50;
constexpr int kAccessPrefixSize = 50;
constexpr int kTableSize = 56;
constexpr int kTableNameSize = 52;
constexpr int kEntrySize = 50;
constexpr int kDaySize = 8;
constexpr int kBandSize = 32;
// What the tariff page's fields take, so that every name fits its fixed field: a
// table's name also fits an entry as an exclusion ("-" + name); an access prefix
// is up to ten digits.
constexpr int kProviderNameLength = kProviderNameSize - 1;
constexpr int kTableNameLength = kEntrySize - 2;
constexpr int kEntryLength = kEntrySize - 1;
constexpr int kAccessPrefixLength = 10;
// Far above any tariff data a person types (the file is read whole).
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// The version text a header carries: the program's file version, "00.00" when that
// text is 10 characters or longer.
QString HeaderVersion(const QString &fileVersion);

// The bytes of a file. Texts longer than their field keep its width less one byte.
QByteArray Encode(const QString &districtPrefix, int configured, const tariffs::ProviderList &providers,
                  const QString &fileVersion);

enum class DecodeResult { Ok, WrongType, Damaged };
struct Decoded {
    QString districtPrefix;
    int configured = 0;
    tariffs::ProviderList providers; // owned until taken
    ~Decoded() { tariffs::FreeProviders(providers); }
};
// Parses a whole file. Ok only when every count, record and text fits the bytes
// exactly; providers are numbered 1, 2 ... and tables and bands from 1.
DecodeResult Decode(const QByteArray &data, Decoded *out);

} // namespace TariffFile

// Writes the providers to path through a temporary file: an old file stays as it
// was unless the new one was written whole. A failure is told to the user.
// Returns 1 when written, 0 otherwise.
int WriteTariffFile(const QString &path, const QString &districtPrefix, int configured,
                    const tariffs::ProviderList &providers);

// Appends the providers of the file at path to *list and gives the header's district
// prefix and configured flag. Returns 1 + the number of providers read, or -1 when
// the file cannot be opened or read (the system's reason is said), is too large, is
// not a tariff file ("Tipo di file errato") or is damaged; then *list and the two
// outputs are untouched.
int ReadTariffFile(QWidget *owner, const QString &path, QString *districtPrefix, int *configured,
                   tariffs::ProviderList *list);

// The file dialogs' filter: "Tariffazione (*.trf)|*.trf||", translated.
QString TariffFileFilter();

} // namespace net
