// One peer repeating, as fast as it can, a record the server passes on to others (over
// one connection, or round many identified ones it holds at once),
// among 50 readers (40 configuration clients, 10 monitors, each from its own loopback
// address as from its own PC) that read everything: the bytes the readers get for it
// per byte the peer sent, and whether the peer was cut off. The peer may also close
// and connect again after every so many records, or come and go saying nothing; the
// busiest reader's share is said too (a monitor alone gets the type-4 texts). The real Veldmark2 on the substitute
// exchange; VELDMARK_SERVER_BINARY runs another build of the server, to compare. Part of server_bench (its main sets up
// private folders).
#include "wire/ServerMessage.h"
#include "pabxsim/ServerProcess.h"
#include "pabxsim/SimRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QString ServerBinary()
{
    const QString given = qEnvironmentVariable("VELDMARK_SERVER_BINARY");
    return given.isEmpty() ? QStringLiteral(VELDMARK_BENCH_BIN_DIR "/Veldmark2") : given;
}

// From the loopback address from (host order; 0: any).
int Connect(quint16 port, quint32 from = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && from != 0) {
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_addr.s_addr = htonl(from);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&own), sizeof own) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

QByteArray Encoded(int type, const QByteArray &text)
{
    ServerMessage m;
    ServerMessage::MakeText(type, text, &m);
    return m.Encode();
}

bool SendAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

struct Reader {
    int fd = -1;
    ServerMessageReader reader;
    bool closed = false;
    qint64 counted = 0; // its own part of what ReadAll counted
};

// Reads what came; counts the records of the types the flood makes (INFO texts and
// texts relayed to monitors), the rest (lamp dumps) aside.
void ReadAll(std::vector<Reader> &readers, int waitMs, qint64 *counted, bool *any)
{
    std::vector<pollfd> fds;
    for (const Reader &r : readers)
        fds.push_back({r.closed ? -1 : r.fd, POLLIN, 0});
    *any = false;
    if (::poll(fds.data(), nfds_t(fds.size()), waitMs) <= 0)
        return;
    char buf[65536];
    for (size_t i = 0; i < readers.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = ::recv(readers[i].fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) {
            readers[i].closed = n == 0 || (errno != EAGAIN && errno != EINTR);
            continue;
        }
        *any = true;
        readers[i].reader.Append(buf, int(n));
        ServerMessage m;
        while (readers[i].reader.Next(&m)) {
            if (m.type == MSG_INFO_FROM_SERVER || m.type == MSG_TRACKED_TEXT || m.type == MSG_MONITORED_TEXT) {
                *counted += ServerMessage::kRecordSize;
                readers[i].counted += ServerMessage::kRecordSize;
            }
        }
    }
}

struct Flood {
    const char *name;
    int type;
    QByteArray text;
    QByteArray other; // sent in turn with text when not empty
    // Records a connection, then it closes and the peer connects again (0: one connection
    // for the whole flood; -1: none, it connects and closes).
    int perConnection = 0;
    QByteArray hello; // the first record of each connection, when not empty
    // Identified connections it holds at once, the records sent round them (one program
    // opening many, each a program the others see).
    int held = 1;
    int otherType = 0; // other's type, when not type's
};

const Flood kFloods[] = {
    {"transfer notices", MSG_SERVER_COMMAND, "*CMDSERV*STARTTX#", "*CMDSERV*ENDTX#", 0, {}},
    {"two identities in turn", MSG_SERVER_COMMAND, "*IDCL*ADMIN#", "*IDCL*011#", 0, {}},
    {"type-5 texts", MSG_MONITORED_COMMAND, "*PARCL#", {}, 0, {}},
    {"monitor hellos", MSG_MONITOR_HELLO, {}, {}, 0, {}},
    {"names", MSG_SERVER_COMMAND, "*CMDSERV*NAMECLIENT*FLOOD#", "*CMDSERV*NAMECLIENT*FLOOD2#", 0, {}},
    {"reconnecting: identity, 40 notices, close", MSG_SERVER_COMMAND, "*CMDSERV*STARTTX#", "*CMDSERV*ENDTX#", 40,
     "*IDCL*999#"},
    {"churning: connect and close", 0, {}, {}, -1, {}},
    {"churning: identity and close", 0, {}, {}, -1, "*IDCL*998#"},
    {"50 identified connections: transfer notices", MSG_SERVER_COMMAND, "*CMDSERV*STARTTX#", "*CMDSERV*ENDTX#", 0,
     "*IDCL*997#", 50},
    {"200 identified connections: their identity again", MSG_SERVER_COMMAND, "*IDCL*996#", {}, 0, "*IDCL*996#", 200},
    {"type-4 texts", MSG_MONITORED_TEXT, "*630#", {}, 0, "*IDCL*995#"},
    {"type-4 texts and transfer notices in turn", MSG_MONITORED_TEXT, "*630#", "*CMDSERV*STARTTX#", 0, "*IDCL*994#", 1,
     MSG_SERVER_COMMAND},
};
constexpr int kFloodCount = int(sizeof kFloods / sizeof kFloods[0]);
constexpr quint32 kPeerAddress = 0x7F000009; // 127.0.0.9

void BM_FloodAmongReaders(benchmark::State &state)
{
    const Flood &flood = kFloods[state.range(0)];
    state.SetLabel(flood.name);
    const int floodRecords = 5000;
    for (auto _ : state) {
        pabxsim::SimOptions options;
        options.linkPath =
            QDir::tempPath() + QStringLiteral("/veldmark-flood-ketra-%1").arg(QCoreApplication::applicationPid());
        pabxsim::SimRunner sim(options);
        QProcess server;
        const quint16 port = pabxsim::FreeLoopbackPort();
        if (!sim.Start() || !pabxsim::StartServerProcess(server, ServerBinary(), options.linkPath, port)) {
            state.SkipWithError("server or exchange did not come up");
            return;
        }
        std::vector<Reader> readers(50);
        for (size_t i = 0; i < readers.size(); ++i) {
            readers[i].fd = Connect(port, 0x7F000100 + quint32(i + 1)); // 127.0.1.n
            const QByteArray hello = i < 40 ? Encoded(MSG_SERVER_COMMAND, "*IDCL*" + QByteArray::number(100 + i) + "#")
                                            : ServerMessage::Empty(MSG_MONITOR_HELLO).Encode();
            if (readers[i].fd < 0 || !SendAll(readers[i].fd, hello)) {
                state.SkipWithError("no reader connection");
                return;
            }
        }
        // The hellos' lists are read and not counted: until none came for a second.
        qint64 out = 0;
        bool any = true;
        QElapsedTimer settle;
        settle.start();
        QElapsedTimer still;
        still.start();
        while (settle.elapsed() < 30000 && still.elapsed() < 1000) {
            const qint64 before = out;
            ReadAll(readers, 50, &out, &any);
            if (out != before)
                still.restart();
        }
        out = 0;
        for (Reader &r : readers)
            r.counted = 0;

        timeval limit{2, 0};
        auto connectPeer = [&] {
            const int fd = Connect(port, kPeerAddress);
            if (fd >= 0)
                ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            return fd;
        };
        int flooder = -1;
        std::atomic<qint64> in{0};
        std::atomic<int> connections{0};
        std::atomic<bool> done{false};
        QElapsedTimer clock;
        clock.start();
        std::thread send([&] {
            auto sendOne = [&](const QByteArray &bytes) {
                if (!SendAll(flooder, bytes))
                    return false;
                in += bytes.size();
                return true;
            };
            // A new connection, its hello sent; false when refused or closed.
            auto reconnect = [&] {
                if (flooder >= 0)
                    ::close(flooder);
                flooder = connectPeer();
                if (flooder < 0)
                    return false;
                ++connections;
                return flood.hello.isEmpty() || sendOne(Encoded(MSG_SERVER_COMMAND, flood.hello));
            };
            if (flood.perConnection < 0) {
                // Comes and goes 2000 times, in 10 s at most (the system's ports for
                // outgoing connections are not used up).
                QElapsedTimer churn;
                churn.start();
                while (churn.elapsed() < 10000 && connections < 2000) {
                    reconnect();
                    ::close(flooder);
                    flooder = -1;
                }
                done = true;
                return;
            }
            if (flood.held > 1) {
                std::vector<int> held;
                for (int n = 0; n < flood.held; ++n) {
                    const int fd = connectPeer();
                    if (fd < 0)
                        break;
                    ++connections;
                    held.push_back(fd);
                    flooder = fd;
                    if (!sendOne(Encoded(MSG_SERVER_COMMAND, flood.hello)))
                        break;
                }
                std::vector<bool> cut(held.size(), false);
                const QByteArray bytes = Encoded(flood.type, flood.text);
                for (int k = 0; k < floodRecords && clock.elapsed() < 20000; ++k) {
                    const size_t n = size_t(k) % held.size();
                    if (cut[n])
                        continue;
                    flooder = held[n];
                    cut[n] = !sendOne(bytes);
                }
                for (size_t n = 0; n + 1 < held.size(); ++n)
                    ::close(held[n]);
                flooder = held.empty() ? -1 : held.back();
                done = true;
                return;
            }
            bool open = reconnect();
            for (int k = 0; k < floodRecords; ++k) {
                if (flood.perConnection > 0 && k > 0 && k % flood.perConnection == 0)
                    open = reconnect();
                if (!open) {
                    // Refused (its address barred): it tries again, as a loop would.
                    if (clock.elapsed() > 10000)
                        break;
                    continue;
                }
                const bool other = k % 2 && !flood.other.isEmpty();
                const QByteArray &text = other ? flood.other : flood.text;
                const int type = other && flood.otherType ? flood.otherType : flood.type;
                const QByteArray bytes =
                    type == MSG_MONITOR_HELLO ? ServerMessage::Empty(type).Encode() : Encoded(type, text);
                open = sendOne(bytes);
                if (!open && flood.perConnection == 0)
                    break;
            }
            done = true;
        });
        // Until the flood is over and nothing more comes for 1 s (60 s at most).
        QElapsedTimer quiet;
        quiet.start();
        while (clock.elapsed() < 60000 && (!done || quiet.elapsed() < 1000)) {
            ReadAll(readers, 50, &out, &any);
            if (any)
                quiet.restart();
        }
        send.join();
        const double seconds = double(clock.elapsed()) / 1000.0;
        pollfd p{flooder, POLLRDHUP, 0};
        const bool cut = flooder < 0 || (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0);
        int readersClosed = 0;
        qint64 most = 0;
        for (Reader &r : readers) {
            most = std::max(most, r.counted);
            readersClosed += r.closed ? 1 : 0;
            ::close(r.fd);
        }
        if (flooder >= 0)
            ::close(flooder);
        pabxsim::StopServerProcess(server);
        sim.Stop();
        state.counters["bytes_in"] = double(in);
        state.counters["bytes_out"] = double(out);
        state.counters["out_per_in"] = in > 0 ? double(out) / double(in) : 0;
        state.counters["out_MB_per_s"] = double(out) / 1e6 / seconds;
        state.counters["reader_MB_per_s"] = double(out) / double(readers.size()) / 1e6 / seconds;
        state.counters["most_reader_MB_per_s"] = double(most) / 1e6 / seconds;
        state.counters["connections"] = double(connections);
        state.counters["flooder_cut"] = cut ? 1 : 0;
        state.counters["readers_cut"] = readersClosed;
    }
}
BENCHMARK(BM_FloodAmongReaders)
    ->DenseRange(0, kFloodCount - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
