// The link between the server's process and its window's: messages whole and in order,
// each by a call of its own; what waits for a window that does not read stays bounded;
// the other side's end is told after what it sent.
#include "server/ServerApp.h"
#include "server/WindowLink.h"

#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <sys/socket.h>
#include <unistd.h>

using namespace server;

namespace {

struct Pair {
    Pair()
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        server = std::make_unique<CWindowChannel>(fds[0]);
        window = std::make_unique<CWindowChannel>(fds[1]);
    }
    std::unique_ptr<CWindowChannel> server;
    std::unique_ptr<CWindowChannel> window;
};

QString textOf(const QByteArray &message)
{
    WindowMessageReader in(message);
    const QString text = in.Read<QString>();
    return in.Whole() ? text : QStringLiteral("<cut>");
}

} // namespace

// Each message comes whole, in the order sent, by a call of its own: one whose handler
// runs a loop of its own (a box waiting for its answer) lets the next ones through.
TEST(WindowLink, MessagesComeWholeInOrderAndEachByItsOwnCall)
{
    Pair pair;
    QStringList seen;
    bool innerDone = false;
    pair.window->onMessage = [&](const QByteArray &message) {
        seen.append(textOf(message));
        if (seen.size() == 1) {
            // The next ones come while this call waits.
            ASSERT_TRUE(testsupport::waitFor([&] { return seen.size() == 3; }));
            innerDone = true;
        }
    };
    const QString big(200000, QLatin1Char('x')); // longer than one read
    pair.server->Send(WindowMessageOf(WindowMessage::Notice, QStringLiteral("first")));
    pair.server->Send(WindowMessageOf(WindowMessage::Notice, big));
    pair.server->Send(WindowMessageOf(WindowMessage::Notice, QStringLiteral("third")));
    ASSERT_TRUE(testsupport::waitFor([&] { return innerDone; }));
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], "first");
    EXPECT_EQ(seen[1], big);
    EXPECT_EQ(seen[2], "third");
}

// A window that does not read (its display stalled): the server goes on, and what waits
// for it stays bounded, whatever the server says meanwhile: a state message replaces the
// one of its key not yet on its way. Once the window reads, it has each key's latest
// state, and every message without a key.
TEST(WindowLink, AWindowThatDoesNotReadHoldsNothingUpAndTakesTheLatestStates)
{
    Pair pair;
    QList<QByteArray> seen;
    pair.window->onMessage = [&](const QByteArray &message) { seen.append(message); };
    // The window's event loop does not run the window's end: nothing is read.
    const QString block(1000, QLatin1Char('n'));
    qsizetype most = 0;
    for (int i = 0; i < 20000; ++i) {
        pair.server->Send(WindowMessageOf(WindowMessage::Notice, block + QString::number(i)), CWindowLink::KeyNotice);
        pair.server->Send(WindowMessageOf(WindowMessage::ConnectTexts, QStringLiteral("text %1").arg(i), true),
                          CWindowLink::KeyTexts);
        most = std::max(most, pair.server->Waiting());
    }
    pair.server->Send(WindowMessageOf(WindowMessage::Box, quint32(1), QStringLiteral("a box"), QString(), quint32(0)));
    EXPECT_LT(most, 8 * 1024) << "waiting for the window beyond what its socket took";
    EXPECT_TRUE(pair.server->IsOpen());

    // The socket's own buffer held the first ones; the last states and the box follow.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return !seen.isEmpty() && WindowMessageReader(seen.last()).Type() == WindowMessage::Box; }));
    QString lastNotice;
    QString lastTexts;
    for (const QByteArray &message : std::as_const(seen)) {
        WindowMessageReader in(message);
        if (in.Type() == WindowMessage::Notice)
            lastNotice = in.Read<QString>();
        else if (in.Type() == WindowMessage::ConnectTexts)
            lastTexts = in.Read<QString>();
    }
    EXPECT_EQ(lastNotice, block + "19999");
    EXPECT_EQ(lastTexts, "text 19999");
    EXPECT_LT(seen.size(), 2 * 20000) << "states replaced while they waited";
}

// The other side's end (its process gone) is told once, after what it sent before; a
// message over the limit breaks the link rather than growing a buffer without end.
TEST(WindowLink, TheOtherSidesEndIsToldAfterWhatItSentAndAnOversizedMessageEndsTheLink)
{
    {
        Pair pair;
        QStringList seen;
        int ends = 0;
        pair.server->onMessage = [&](const QByteArray &message) { seen.append(textOf(message)); };
        pair.server->onEnded = [&] {
            ++ends;
            seen.append("<end>");
        };
        pair.window->Send(WindowMessageOf(WindowMessage::Language, QStringLiteral("Inglese")));
        ASSERT_TRUE(pair.window->Flush(5000));
        pair.window.reset();
        ASSERT_TRUE(testsupport::waitFor([&] { return ends > 0; }));
        testsupport::runEventsFor(50);
        EXPECT_EQ(seen, QStringList({"Inglese", "<end>"}));
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(pair.server->IsOpen());
        pair.server->Send(WindowMessageOf(WindowMessage::End)); // nothing, no failure
        EXPECT_EQ(pair.server->Waiting(), 0);
    }
    {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        CWindowChannel server(fds[0]);
        bool ended = false;
        server.onEnded = [&] { ended = true; };
        const unsigned char header[4] = {0xff, 0xff, 0xff, 0xf0}; // about 4 GB said to follow
        ASSERT_EQ(::write(fds[1], header, sizeof header), ssize_t(sizeof header));
        ASSERT_TRUE(testsupport::waitFor([&] { return ended; }));
        EXPECT_FALSE(server.IsOpen());
        ::close(fds[1]);
    }
}

// A state sent while the message of its key is half on the socket follows it: the window
// gets that message whole, then the new state.
TEST(WindowLink, AStateNeverReplacesAMessageHalfOnTheSocket)
{
    Pair pair;
    QStringList seen;
    pair.window->onMessage = [&](const QByteArray &message) { seen.append(textOf(message)); };
    // Longer than the socket takes at once; the window reads nothing yet.
    const QString big(1 << 20, QLatin1Char('n'));
    const QByteArray first = WindowMessageOf(WindowMessage::Notice, big);
    pair.server->Send(first, CWindowLink::KeyNotice);
    ASSERT_GT(pair.server->Waiting(), 0);
    ASSERT_LT(pair.server->Waiting(), first.size()) << "begun on the socket";
    pair.server->Send(WindowMessageOf(WindowMessage::Notice, QStringLiteral("later")), CWindowLink::KeyNotice);
    ASSERT_TRUE(testsupport::waitFor([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, QStringList({big, "later"}));
}

// The window's process ends, before or after it said it is up: the server closes as on a
// closing signal (its loop ends), and a window that never came up is a start that failed.
TEST(WindowLink, TheWindowsEndClosesTheServer)
{
    for (const bool up : {false, true}) {
        SCOPED_TRACE(up ? "after it was up" : "before it was up");
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        CServerApp app;
        CWindowLink link(fds[0], app);
        auto window = std::make_unique<CWindowChannel>(fds[1]);
        if (up) {
            window->Send(WindowMessageOf(WindowMessage::Ready));
            ASSERT_TRUE(window->Flush(5000));
        }
        // A server that stays open is a failure, not a hang.
        QTimer failsafe;
        failsafe.setSingleShot(true);
        QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        failsafe.start(10000);
        QTimer::singleShot(0, [&] { window.reset(); });
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_TRUE(app.QuitRequested());
        EXPECT_TRUE(app.HasQuit());
        EXPECT_EQ(link.WentBeforeUp(), !up);
    }
}

// A lamp flashed over and over (three times for each request the server relays) reaches
// the window at most once every kLampGapMs, and once more after the last flash, so the
// lamp is lit as long as there is traffic, for a fraction of the messages.
TEST(WindowLink, ALampFlashedOverAndOverGoesToTheWindowOnceEachGapAndAfterTheLast)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    CServerApp app;
    CWindowLink link(fds[0], app);
    CWindowChannel window(fds[1]);
    QList<qint32> flashed;
    window.onMessage = [&](const QByteArray &message) {
        WindowMessageReader in(message);
        if (in.Type() == WindowMessage::Lamp)
            flashed.append(in.Read<qint32>());
    };
    QElapsedTimer burst;
    burst.start();
    for (int k = 0; k < 1000; ++k) {
        app.Host().FlashLamp(CServerCore::LampClientRx);
        app.Host().FlashLamp(CServerCore::LampPabxTx);
    }
    const qint64 took = burst.elapsed();
    ASSERT_TRUE(testsupport::waitFor([&] { return flashed.count(CServerCore::LampPabxTx) >= 2; }));
    testsupport::runEventsFor(3 * CWindowLink::kLampGapMs);
    for (const int lamp : {int(CServerCore::LampClientRx), int(CServerCore::LampPabxTx)}) {
        EXPECT_GE(flashed.count(lamp), 2) << lamp << ": at once, and after the last";
        EXPECT_LE(flashed.count(lamp), 2 + took / CWindowLink::kLampGapMs) << lamp << " in " << took << " ms";
    }
    EXPECT_EQ(flashed.count(CServerCore::LampPabxRx), 0);
}
