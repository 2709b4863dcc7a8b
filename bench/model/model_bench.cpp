// Speed of the configuration model where it sits on a hot path: taking the
// replies of a whole programming, and costing the calls of a call log.
#include "bench/common/BenchMain.h"
#include "model/ConfigModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// One reply per registered item, as the PABX answers a whole reception.
QStringList wholeProgramming()
{
    QStringList replies;
    for (CProgParam *item : theConfigModel().GetParamVector()) {
        QString cmd;
        item->BuildReadCommand(cmd);
        // Drops the command's last character so that the value can follow: a command of the form
        // X# becomes the reply X*1#, or X*012# for a CProgParamPncIndexed.
        cmd.chop(1);
        // A value every kind takes; diversion targets name an entry.
        const bool pnc = dynamic_cast<CProgParamPncIndexed *>(item) != nullptr;
        const QString value = pnc ? QStringLiteral("012") : QStringLiteral("1");
        replies << cmd + u'*' + value + u'#';
    }
    return replies;
}

void BM_ParseWholeProgramming(benchmark::State &state)
{
    CConfigModel &model = theConfigModel();
    // Built once outside the loop, so only the parsing is timed. The same replies are parsed again
    // in each pass.
    const QStringList replies = wholeProgramming();
    for (auto _ : state) {
        for (const QString &reply : replies)
            benchmark::DoNotOptimize(model.ParseReply(reply));
    }
    state.counters["replies"] = double(replies.size());
    state.SetItemsProcessed(state.iterations() * replies.size());
}
BENCHMARK(BM_ParseWholeProgramming)->Unit(benchmark::kMillisecond);

// Returns a band allocated with new; the caller stores the pointer in a table's bands.
TimeBand *band(int fromHour, int toHour, double perMinute, double atAnswer)
{
    auto *b = new TimeBand;
    b->start = QTime(fromHour, 0);
    // QTime has no hour 24, and QTime(24, 0) would be invalid, so a band to the end of the day
    // stops at 23:59.
    b->end = toHour == 24 ? QTime(23, 59) : QTime(toHour, 0);
    b->costPerMinute = perMinute;
    b->costAtAnswer = atAnswer;
    return b;
}

// Three providers with the tables an installer sets up: local, mobile,
// international, toll-free and the national table, each with day bands.
void realisticTariffs(CConfigModel &model)
{
    // The library may call a benchmark function several times while it settles the iteration
    // count; clearing first keeps the providers at three.
    model.ClearProviders();
    const char *const names[3] = {"Telecom", "Wind", "Tele2"};
    const char *const access[3] = {"", "1088", "1022"};
    for (int p = 0; p < 3; ++p) {
        auto *provider = new ProviderRecord;
        provider->name = QString::fromLatin1(names[p]);
        provider->accessPrefix = QString::fromLatin1(access[p]);
        const QList<QStringList> entries = {
            {"800", "803"}, {"00", "-0041"}, {"3"}, {"06", "02", "011", "051"}, {"0", "-00"}};
        const char *const tableNames[5] = {"Numeri verdi", "Internazionali", "Mobili", "Urbane", "Nazionali"};
        // t picks the name and the prefixes from two parallel lists, and also raises the rates:
        // for "Mobili", t is 2, so the 8 to 13 band costs 3.5 a minute.
        for (int t = 0; t < 5; ++t) {
            auto *table = new PrefixTable;
            table->name = QString::fromLatin1(tableNames[t]);
            table->entries = entries[t];
            for (int d = 0; d < 7; ++d) {
                // Days 0 to 4 get four bands that meet at 8, 13 and 18; days 5 and 6 get one band
                // for the whole day.
                if (d < 5) {
                    table->bands[size_t(d)] = {band(0, 8, 0.5, 5), band(8, 13, 1.5 + t, 10),
                                               band(13, 18, 1.2 + t, 10), band(18, 24, 0.6, 5)};
                } else {
                    table->bands[size_t(d)] = {band(0, 24, 0.4 + t, 4)};
                }
            }
            provider->tables.append(table);
        }
        model.GetProviders().append(provider);
    }
    // Comes last, when all providers and their tables are in the model.
    model.ExpandPrefixTables();
}

void BM_ComputeCallCost(benchmark::State &state)
{
    CConfigModel &model = theConfigModel();
    realisticTariffs(model);
    const char *const numbers[] = {"0612345678", "3351234567", "108806123456", "00441234567",
                                   "800123456",  "0543123456", "102233912345", "0212345678"};
    std::vector<CallLogEntry> calls;
    for (int i = 0; i < 64; ++i) {
        CallLogEntry e;
        e.type = QStringLiteral("U");
        e.number = QString::fromLatin1(numbers[i % 8]);
        // Seven dates against eight numbers: the first 56 calls pair every number with every day
        // of the week once, starting from a Monday.
        e.date = QDate(2026, 12, 7).addDays(i % 7);
        // Steps of 2711 s spread the calls over the whole day: call 31 starts at 23:20:41, and
        // call 32 wraps round to 00:05:52.
        e.start = QTime(0, 0).addSecs((i * 2711) % 86400);
        // Durations run from 30 s to at most 1829 s; call 19, for example, gets 30 + 1843 % 1800 =
        // 73 s.
        e.duration = QTime(0, 0).addSecs(30 + (i * 97) % 1800);
        calls.push_back(e);
    }
    double total = 0;
    for (auto _ : state) {
        for (CallLogEntry &e : calls)
            total += model.ComputeCallCost(&e);
    }
    // Using the sum keeps the compiler from dropping the cost computations as unused.
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * calls.size());
}
BENCHMARK(BM_ComputeCallCost);

} // namespace
