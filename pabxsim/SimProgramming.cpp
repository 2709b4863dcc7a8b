#include "pabxsim/SimProgramming.h"

#include "pabxsim/SimStore.h"

namespace pabxsim {

namespace {

// Write levels: 2 main password, 1 an extension password suffices, 3 nobody (read only).
constexpr int kMain = 2;
constexpr int kExt = 1;
constexpr int kReadOnly = 3;

struct Single
{
    const char *code;
    const char *value;
    int level;
};

// Single settings, in no particular order (the store is keyed by code).
const Single kSingles[] = {
    {"340", "1", kMain},
    {"350", "", kMain},
    {"351", "00", kMain},
    {"362", "1", kMain},
    {"540", "", kExt},
    {"480", "1", kMain},
    {"541", "", kMain},
    {"780", "5", kMain},
    {"783", "34", kMain},
    {"784", "35", kMain},
    {"785", "36", kMain},
    {"786", "37", kMain},
    {"787", "34", kMain},
    {"560", "", kMain},
    {"570", "", kExt},
    {"571", "", kMain},
    {"583", "0", kMain},
    {"600", "0", kMain},
    {"610", "90", kMain},
    {"620", "25", kMain},
    {"621", "25", kMain},
    {"630", "", kMain},
    {"631", "0", kExt},
    {"632", "011", kMain},
    {"640", "", kMain},
    {"650", "", kMain},
    {"681", "", kMain},
    {"682", "", kMain},
    {"683", "", kMain},
    {"700", "1", kMain},
    {"760", "1", kMain},
    {"761", "0", kMain},
    {"7621", "99999999", kMain}, // night service on holidays: not set
    {"7620", "99999999", kMain}, // night service on working days: not set
    {"763", "1", kMain},
    {"764", "0", kMain},
    {"7880", "023", kMain},
    {"7881", "023", kMain},
    {"779", "0", kMain},
    {"767", "20", kMain},
    {"7761", "1", kMain},
    {"7762", "2", kMain},
    {"7763", "3", kMain},
    {"7764", "4", kMain},
    {"7765", "5", kMain},
    {"7771", "0800123014301800", kMain},
    {"7772", "0800123014301800", kMain},
    {"7773", "0800123014301800", kMain},
    {"7774", "0800123014301800", kMain},
    {"7775", "0800123014301800", kMain},
    {"7776", "", kMain},
    {"7777", "", kMain},
    {"765", "0", kMain},
    {"768", "0", kMain},
    {"7740", "023", kMain},
    {"7741", "011", kMain},
    {"7742", "012", kMain},
    {"7743", "013", kMain},
    {"7744", "014", kMain},
    {"7745", "015", kMain},
    {"7746", "023", kMain},
    {"7747", "023", kMain},
    {"7748", "023", kMain},
    {"7749", "023", kMain},
    {"7661", "0", kMain},
    {"7662", "0", kMain},
    {"7663", "0", kMain},
    {"7781", "0", kMain},
    {"7782", "0", kMain},
    {"7783", "0", kMain},
    {"7691", "000", kMain},
    {"7692", "000", kMain},
    {"7693", "000", kMain},
    {"7710", "3", kMain},
    {"7711", "", kMain},
    {"7720", "3", kMain},
    {"7721", "", kMain},
    {"7730", "3", kMain},
    {"7731", "", kMain},
    {"910", "0231", kReadOnly},           // firmware V02.31, as ATI0 says
    {"920", "1403260930", kReadOnly},     // when the programming was created, DDMMYYhhmm: the factory date
    {"940", "7482", kMain},               // the main password
    {"HW", "1110111111111111011", kMain}, // three line boards, twelve extensions, intercom, responder
    {"708", "0", kMain},
    {"870", "0", kMain},
    {"871", "0", kMain},
    {"872", "0", kMain},
    {"663", "4", kMain},
    {"451", "00010010", kMain},
    {"452", "00010010", kMain},
    {"453", "00010010", kMain},
    {"321", "0", kMain},
    {"322", "0", kMain},
    {"323", "0", kMain},
    {"331", "2", kMain},
    {"332", "2", kMain},
    {"333", "2", kMain},
    // intercom interface
    {"461", "1", kMain},
    {"464", "1", kMain},
    {"472", "1", kMain},
    {"473", "1", kMain},
    {"474", "1", kMain},
    {"490", "10", kMain},
    {"580", "", kExt},
    {"581", "", kMain},
    {"582", "1", kExt},
};

// A family of consecutive codes first..first+count-1 with one value each.
void addFamily(SimStore &store, int first, const QStringList &values, int level = kMain)
{
    for (int i = 0; i < values.size(); ++i)
        store.AddSingle(QString::number(first + i), values.at(i), level);
}

QStringList repeat(const QString &value, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out.append(value);
    return out;
}

} // namespace

void AddFactoryProgramming(SimStore &store)
{
    for (const Single &s : kSingles)
        store.AddSingle(QString::fromLatin1(s.code), QString::fromLatin1(s.value), s.level);

    // Number lists.
    addFamily(store, 8960, QStringList{"11", "80"} + repeat("", 8)); // emergency numbers
    addFamily(store, 8950, repeat("", 10));                          // telemanagement
    addFamily(store, 8590, QStringList{"144", "16", "199", "4", "5", "8"} + repeat("", 4)); // general black list
    addFamily(store, 8610, repeat("111111111111", 10));              // extensions the black list applies to
    addFamily(store, 8970, repeat("", 10));                          // relay remote control
    addFamily(store, 8980, repeat("", 10));                          // fax numbers
    addFamily(store, 7110, repeat("", 10));                          // relay activation
    addFamily(store, 8800, repeat("", 30));                          // enabled local, national, international prefixes
    addFamily(store, 8410, repeat("", 10));                          // black list of line 1
    addFamily(store, 8420, repeat("", 10));                          // line 2
    addFamily(store, 8430, repeat("", 10));                          // line 3
    for (int line = 1; line <= 3; ++line) {
        for (int kind = 0; kind <= 3; ++kind)
            store.AddSingle(QStringLiteral("31%1%2").arg(line).arg(kind), QStringLiteral("30")); // DISA messages
    }

    // Sequential calls per line, with the indexes 1 to 3.
    const QStringList lineSlots{"1", "2", "3"};
    for (int line = 1; line <= 3; ++line) {
        for (int j = 0; j <= 1; ++j) {
            store.AddIndexed(QStringLiteral("81%1%2").arg(line).arg(j), lineSlots, QStringLiteral("000000000000"));
            store.AddIndexed(QStringLiteral("82%1%2").arg(line).arg(j), lineSlots, QStringLiteral("0"));
        }
    }

    // Providers and their enabled prefixes.
    addFamily(store, 8000, repeat("", 6));
    addFamily(store, 8010, repeat("", 60));

    // Classes of service: telephone, then intercom.
    addFamily(store, 4010, {"000000000000", "110000000000", "111000000000", "111010000000", "111110000010",
                            "111110100110", "111111100111", "111111101001", "111111111111"});
    addFamily(store, 4020, {"000000", "100000", "110000", "111000", "111100", "110010", "110011", "001111", "111111"});

    // The system phone book's numbers.
    for (int n = 0; n < 100; ++n)
        store.AddSingle(QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')), QString());

    // The twelve extensions, indexed by their numbering-plan reference.
    const QStringList ext = ExtensionIndexes();
    store.AddIndexed("NAME", ext, "", kExt);
    store.AddIndexed("930", ext, "", kExt); // extension passwords
    store.AddIndexed("400", ext, "8888");
    store.AddIndexed("410", ext, "111");
    store.AddIndexed("420", ext, "111");
    store.AddIndexed("430", ext, "111");
    store.AddIndexed("440", ext, "01011110", kExt);
    store.AddIndexed("500", ext, "0", kExt);
    store.AddIndexed("501", ext, "0000000", kExt);
    store.AddIndexed("510", ext, "", kExt);
    store.AddIndexed("520", ext, "", kExt);
    store.AddIndexed("530", ext, "", kExt);
    store.AddIndexed("551", ext, "", kExt);
    store.AddIndexed("550", ext, "", kExt);
    store.AddIndexed("690", ext, "0000000");
    store.AddIndexed("390", ext, kNoAlarm, kExt); // alarm clock: not set
}

} // namespace pabxsim
