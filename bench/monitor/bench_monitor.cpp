// The monitor's drawing work: one status dump of the twenty devices applied, with the
// lamp field and the calls panel painted again as its end asks; and one second of
// marker animation and time labels with sixteen calls on screen.
#include "monitor/CallsPanel.h"
#include "monitor/ClampIniFile.h"
#include "monitor/DeviceTable.h"
#include "monitor/LampField.h"
#include "monitor/MonitorFeed.h"
#include "monitor/MonitorLink.h"
#include "monitor/ParamStore.h"
#include "tests/common/PrivateXdg.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Builds a zero-filled 40-byte payload, sets the fields BusyDump varies and returns it in encoded
// form. The copy takes ten digits without a terminator; byte 14 stays zero behind them.
QByteArray DeviceRecord(unsigned char code, unsigned char slot, unsigned char state, unsigned char connected)
{
    QByteArray r(40, '\0');
    r[0] = char(code);
    r[1] = char(slot);
    r[2] = char(state);
    std::memcpy(r.data() + 4, "0612345678", 10);
    r[29] = char(connected);
    r[30] = char(0xFF);
    ServerMessage m;
    ServerMessage::MakeData(MSG_STATUS_DEVICE, r.constData(), int(r.size()), &m);
    return m.Encode();
}

// Accepts each send and ignores the other requests, so applying a record triggers no timer and no
// repaint through the host. The benchmark therefore has to paint the field and the calls itself.
class NullHost : public IMonitorFeedHost
{
public:
    bool Send(const QString &, int) override { return true; }
    void SetTimer(int, int) override {}
    void KillTimer(int) override {}
    void PostToView(int) override {}
    void PostToSelf(int, int) override {}
    void RefreshLampField() override {}
    void ExchangeLost(bool) override {}
};

// A dump as the server sends it with five calls in progress and the rest idle.
std::vector<ServerMessage> BusyDump()
{
    const unsigned char order[20] = {0xA3, 0x80, 0x81, 0x82, 0x83, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5,
                                     0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0x51, 0x52, 0x53};
    std::vector<ServerMessage> out{ServerMessage::Empty(MSG_STATUS_BEGIN)};
    for (int i = 0; i < 20; ++i) {
        const unsigned char code = order[i];
        const bool talking = i >= 5 && i < 15; // ten extensions in five calls
        // Neighbours share a slot: indexes 5 and 6 give 0, 13 and 14 give 4. An idle device gets
        // 0xFF.
        const unsigned char slot = talking ? static_cast<unsigned char>((i - 5) / 2) : 0xFF;
        // Pairs must point at each other: index 5 (0xB1) names 6 (0xB2), and 6 names 5. This works
        // because the talking range starts at an odd index; an even start would pair devices
        // across its edges.
        const unsigned char partner = talking ? order[i % 2 ? i + 1 : i - 1] : 0xFF;
        // The encoded temporary lives until the end of this statement, so its pointer stays valid
        // while Decode reads it. Index 17 (0x51) is the one blinking lamp.
        out.push_back(ServerMessage::Decode(
            DeviceRecord(code, slot, talking ? LAMP_GREEN : (i == 17 ? LAMP_BLINKING : LAMP_IDLE), partner).constData()));
    }
    out.push_back(ServerMessage::Empty(MSG_STATUS_END));
    return out;
}

void BM_DumpAppliedAndRepainted(benchmark::State &state)
{
    CDeviceTable table;
    CClampIniFile settings;
    CParamStore store(table, settings);
    CMonitorLink link;
    NullHost host;
    CMonitorFeed feed(link, table, store, host);
    store.Parse("*HW*1110111111111111011#");
    CLampField field(table);
    field.SetHorizontal(true);
    field.SetSmallLamps(false);
    field.AssignLampRects();
    QImage lamps(760, 80, QImage::Format_RGB32);
    CCallsPanel panel(table, settings);
    panel.Initialize(QSize(1920, 1080));
    panel.LayoutTiles(760);
    // Built before the loop, so encoding and decoding stay out of the measured time.
    const std::vector<ServerMessage> dump = BusyDump();
    for (auto _ : state) {
        for (const ServerMessage &m : dump)
            feed.ApplyRecord(m);
        // The painter is opened and ended in each pass, so its set-up cost is part of the figure.
        QPainter p(&lamps);
        field.Paint(p, lamps.rect());
        p.end();
        panel.RedrawCalls();
        benchmark::DoNotOptimize(panel.Surface().constBits());
    }
}
BENCHMARK(BM_DumpAppliedAndRepainted)->Unit(benchmark::kMillisecond);

// Sixteen tiles, each with a call of two parties (devices of tables of their own: one
// exchange has too few for sixteen calls).
void BM_OneSecondOfAnimationWithSixteenCalls(benchmark::State &state)
{
    CClampIniFile settings;
    // Tables and contexts are held by pointer because raw addresses of them are handed out below;
    // growth of these vectors then moves no object. The tiles are declared last and so are
    // destroyed first.
    std::vector<std::unique_ptr<CDeviceTable>> tables;
    QImage surface(1920, 1080, QImage::Format_RGB32);
    surface.fill(Qt::white);
    platform::TooltipTools tools;
    std::vector<std::unique_ptr<CallsPanelContext>> contexts;
    std::vector<std::unique_ptr<CCallTile>> tiles;
    for (int i = 0; i < CCallsPanel::kTiles; ++i) {
        tables.push_back(std::make_unique<CDeviceTable>());
        auto context = std::make_unique<CallsPanelContext>();
        context->table = tables.back().get();
        context->settings = &settings;
        context->surface = &surface;
        context->tools = &tools;
        auto tile = std::make_unique<CCallTile>();
        tile->Bind(context.get());
        // Eight columns of 100 pixels, with rows starting at y 20: tile 9 lands at x 100, y 120.
        tile->SetGeometry((i % 8) * 100, 20 + (i / 8) * 100, 100, 100);
        for (unsigned char code : {0xB1, 0xB2}) {
            CLampDevice *d = tables.back()->Lookup(code);
            d->SetName(QStringLiteral("Interno %1").arg(code));
            d->SetState(LAMP_GREEN);
            tile->AddParty(d);
        }
        // Moving the pointer leaves the context at the same address, so the one given to Bind
        // stays good.
        contexts.push_back(std::move(context));
        tiles.push_back(std::move(tile));
    }
    for (auto _ : state) {
        // Markers move twice a second, time labels once.
        for (int step = 0; step < 2; ++step) {
            for (auto &t : tiles)
                t->Animate();
        }
        for (auto &table : tables)
            table->TickAll();
        for (auto &t : tiles)
            t->DrawTimeLabels(true);
        benchmark::DoNotOptimize(surface.constBits());
    }
    // Parties are dropped while the tables, contexts and surface still exist.
    for (auto &t : tiles)
        t->Clear();
}
BENCHMARK(BM_OneSecondOfAnimationWithSixteenCalls)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root(QDir::tempPath() + "/veldmark-bench-XXXXXX");
    testsupport::UsePrivateXdgFolders(root.path());
    if (qEnvironmentVariableIsEmpty("VELDMARK_PROGRAM_DIR"))
        qputenv("VELDMARK_PROGRAM_DIR", VELDMARK_BENCH_BIN_DIR);
    // Must precede the application object, which picks its platform plugin when constructed. The
    // benchmarks, registered during static initialization, run only after that object exists.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
