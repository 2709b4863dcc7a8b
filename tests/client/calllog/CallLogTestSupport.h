#pragma once
// Tariffs and call records built by hand for the call-log tests.
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "model/TariffRecords.h"
#include "pabxsim/SimCalls.h"
#include "tests/client/tariffs/TariffTestSupport.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace calltest {

using tarifftest::band;

inline PrefixTable *addTable(ProviderRecord *p, const QString &name, const QStringList &entries, double peak,
                             double offPeak, double atAnswer)
{
    auto *t = new PrefixTable;
    t->tableId = p->nextTableId++;
    t->name = name;
    t->entries = entries;
    for (int d = 0; d < 7; ++d) {
        t->bands[size_t(d)] << band(0, 0, 7, 59, offPeak, atAnswer);
        t->bands[size_t(d)] << band(8, 0, 18, 59, d < 5 ? peak : offPeak, atAnswer);
        t->bands[size_t(d)] << band(19, 0, 23, 59, offPeak, atAnswer);
    }
    p->tables << t;
    return t;
}

// A realistic set: "Base" without prefix (local, national, mobile and international
// tables, peak and off-peak bands every day) and "Alfa" reached with 1055.
inline void loadTariffs(CConfigModel &model)
{
    model.ClearProviders();
    auto *base = new ProviderRecord;
    base->number = 1;
    base->name = "Base";
    addTable(base, "Locali", {"0522"}, 2.0, 1.0, 6.0);
    addTable(base, "Nazionali", {"0", "-00", "-Locali"}, 4.0, 2.0, 6.0);
    addTable(base, "Cellulari", {"3"}, 15.0, 10.0, 8.0);
    addTable(base, "Internazionali", {"00"}, 40.0, 30.0, 10.0);
    auto *alfa = new ProviderRecord;
    alfa->number = 2;
    alfa->name = "Alfa";
    alfa->accessPrefix = "1055";
    addTable(alfa, "Tutto", {"Tutti"}, 3.0, 3.0, 0.0);
    model.GetProviders() << base << alfa;
    model.ExpandPrefixTables();
}

// Seconds since 2000-01-01 of a local date and time.
inline quint32 stamp(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return quint32(QDate(2000, 1, 1).daysTo(QDate(y, mo, d)) * 86400 + h * 3600 + mi * 60 + s);
}

inline QByteArray record(int a, int b, const QByteArray &number, int kind, int duration, quint32 start,
                         bool transferred = false)
{
    pabxsim::SimCallRecord r;
    r.partyA = a;
    r.partyB = b;
    r.number = number;
    r.kind = kind;
    r.duration = duration;
    r.start = start;
    r.transferred = transferred;
    return r.Bytes();
}

// A plain blue picture of w by h pixels in dir, made the printouts' header picture,
// alone: no header lines, no page number.
inline void useHeaderPicture(const QTemporaryDir &dir, int w, int h)
{
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(path));
    CCfgIniFile &cfg = theCfgIniFile();
    ASSERT_TRUE(cfg.SetHeaderImagePath(path));
    cfg.headerPages = 0;
    cfg.showPageNumber = 0;
}

inline const unsigned char *bytes(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

} // namespace calltest
