// The real Veldmark2 on the substitute exchange while the exchange is busy with itself
// (the substitute's own pause): two clients write one item and a third reads, past the
// server's reply watchdog and its restarts of the line.
#include "tests/common/ServerE2E.h"
#include "tests/common/TestSupport.h"

#include "pabxsim/SimFrame.h"
#include "server/RequestGate.h"

#include <QElapsedTimer>
#include <algorithm>
#include <vector>

using namespace e2e;

namespace {

// The texts the exchange took from the line (and so did), in order.
QList<QByteArray> TextsDone(const QByteArray &input)
{
    pabxsim::Deframer deframer;
    deframer.Feed(input);
    QList<QByteArray> texts;
    for (const pabxsim::Frame &f : deframer.TakeFrames()) {
        const qsizetype nul = f.payload.indexOf('\0');
        if (f.kind == 1)
            texts.append(nul < 0 ? f.payload : f.payload.left(nul));
    }
    return texts;
}

// One request of a client as Veldmark2Net makes it: sent again every resendMs while
// unanswered (0: never), twice at most; its answers are counted from its first send.
class Request
{
public:
    Request(TestClient &client, QByteArray text, int resendMs)
        : m_client(client), m_text(std::move(text)), m_resendMs(resendMs)
    {
        m_before = m_client.Count(MSG_PABX_TEXT);
        send();
    }
    bool Answered() { return m_client.Count(MSG_PABX_TEXT) > m_before; }
    // As many answers as sends (the client waits for no more before it goes on).
    bool AllAnswered() { return m_client.Count(MSG_PABX_TEXT) >= m_before + m_sends; }
    void Poll()
    {
        if (m_resendMs > 0 && m_sends < 3 && !Answered() && m_since.elapsed() >= m_resendMs)
            send();
    }
    int Sends() const { return m_sends; }
    QByteArray Text() const { return m_text; }

private:
    void send()
    {
        ASSERT_TRUE(m_client.SendText(MSG_PABX_TEXT, m_text));
        ++m_sends;
        m_since.start();
    }
    TestClient &m_client;
    QByteArray m_text;
    int m_resendMs;
    int m_before = 0;
    int m_sends = 0;
    QElapsedTimer m_since;
};

struct Pause {
    int ms;
    int resendMs; // the clients' own resends (Veldmark2Net's every 5 s), 0 none
};

class PausedExchange : public ServerE2E, public ::testing::WithParamInterface<Pause>
{};

// Client A writes the item as the pause begins, C reads one the exchange refuses, B
// writes the item after the server's watchdog has started the line afresh. Whatever the
// pause: the exchange does each request once, each client gets one answer to each of
// its sends, in order (so a client that follows them never takes a refusal for another
// item), and B's later write is what stays.
TEST_P(PausedExchange, EachRequestIsDoneOnceAndAnsweredOnceAndTheLaterWriteStays)
{
    const Pause pause = GetParam();
    pabxsim::SimOptions options;
    options.faults.refuseCode = "410";
    ASSERT_NO_FATAL_FAILURE(StartAll(options));
    std::vector<std::unique_ptr<TestClient>> c;
    for (const char *identity : {"100", "101", "102"}) {
        c.push_back(NewClient());
        c.back()->BecomeConfigClient(identity);
        ASSERT_EQ(c.back()->AskPabx("*PWDP*7482#"), "*PRIMARY#");
    }
    TestClient &a = *c[0], &b = *c[1], &reader = *c[2];
    const int answersBefore[] = {a.Count(MSG_PABX_TEXT), b.Count(MSG_PABX_TEXT), reader.Count(MSG_PABX_TEXT)};
    const QByteArray writeA = "*400*011*1515#", writeB = "*400*011*2525#", refused = "*410*011#", read = "*400*011#";

    sim->SetRecordingInput(true);
    const qint64 lineBefore = sim->BytesIn();
    sim->Pause(pause.ms);
    std::vector<std::unique_ptr<Request>> requests;
    requests.push_back(std::make_unique<Request>(a, writeA, pause.resendMs));
    // On the line (the paused exchange's receive buffer takes it) before anything else.
    ASSERT_TRUE(testsupport::waitFor([&] { return sim->BytesIn() >= lineBefore + writeA.size() + 6; },
                                     testsupport::kUntilTheBound));
    requests.push_back(std::make_unique<Request>(reader, refused, pause.resendMs));
    const auto pollAll = [&] {
        for (auto &r : requests)
            r->Poll();
    };
    // Past the watchdog's second and the restart's pause, as a rule (what is checked
    // holds whenever it comes).
    testsupport::runEventsFor(1200, pollAll);
    requests.push_back(std::make_unique<Request>(b, writeB, pause.resendMs));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            pollAll();
            return std::all_of(requests.begin(), requests.end(), [](auto &r) { return r->AllAnswered(); });
        },
        testsupport::kUntilTheBound))
        << "every request answered after a pause of " << pause.ms << " ms";
    // The reader goes on to the next item once its first is answered.
    requests.push_back(std::make_unique<Request>(reader, read, pause.resendMs));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            pollAll();
            return requests.back()->AllAnswered();
        },
        testsupport::kUntilTheBound));
    // One more question each: the exchange answers in order, so an answer more to any
    // request would have come before it.
    for (auto &client : c)
        ASSERT_EQ(client->AskPabx("*340#").left(5), "*340*");

    const QList<QByteArray> done = TextsDone(sim->TakeInput());
    for (const QByteArray &text : {writeA, writeB, refused, read})
        EXPECT_EQ(done.count(text), 1) << text.constData() << " done once";
    // Each client's answers since its login, but the login's and the last question's
    // (sent again on a busy machine, they may be answered twice), and what they should
    // be: one to each send, in order.
    const auto answers = [&](TestClient &client, int index) {
        QList<QByteArray> texts = client.TextsOfType(MSG_PABX_TEXT).mid(answersBefore[index]);
        texts.removeIf([](const QByteArray &t) { return t == "*PRIMARY#" || t.startsWith("*340*"); });
        return texts.join(' ').toStdString();
    };
    const auto each = [](const Request &r, const QByteArray &answer) {
        return QList<QByteArray>(r.Sends(), answer).join(' ').toStdString();
    };
    EXPECT_EQ(answers(a, 0), each(*requests[0], writeA));
    EXPECT_EQ(answers(b, 1), each(*requests[2], writeB));
    EXPECT_EQ(answers(reader, 2), each(*requests[1], "*ER*01#") + ' ' + each(*requests[3], "*400*011*2525#"))
        << "a refusal only for the request refused";
    QString kept;
    sim->Simulator().WithStore([&](pabxsim::SimStore &store) { store.Value("400", "011", &kept); });
    EXPECT_EQ(kept, "2525") << "the later write stays";
}

// Pauses past the watchdog's second, past its switch to frames, past several restarts
// and past ten seconds; the last one with clients that send again every 5 s, as
// Veldmark2Net does.
INSTANTIATE_TEST_SUITE_P(Pauses, PausedExchange,
                         ::testing::Values(Pause{1500, 0}, Pause{2500, 0}, Pause{4000, 0}, Pause{12000, 0},
                                           Pause{12000, 5000}));

} // namespace

namespace {

// Two configuration clients, A and B, logged in with the main password; what the exchange
// takes is recorded from then on.
class TwoWriters : public ServerE2E
{
protected:
    void StartTwoWriters()
    {
        ASSERT_NO_FATAL_FAILURE(StartAll());
        a = NewClient();
        b = NewClient();
        a->BecomeConfigClient("100");
        b->BecomeConfigClient("101");
        ASSERT_EQ(a->AskPabx("*PWDP*7482#"), "*PRIMARY#");
        ASSERT_EQ(b->AskPabx("*PWDP*7482#"), "*PRIMARY#");
        sim->SetRecordingInput(true);
    }
    std::unique_ptr<TestClient> a, b;
};

// Two writers and a pause: A writes the item as the exchange pauses, B writes it once the
// server has started the line afresh, and A's own resend leaves at its resend time (5 s,
// Veldmark2Net's) just as its answer comes (its timer fires once the answer is in its
// socket, unread). That resend is answered with A's answer and never done after B's
// write: the exchange holds B's value, answered last, in every round.
TEST_F(TwoWriters, AResendThatCrossesItsAnswerIsNeverDoneAfterALaterWrite)
{
    ASSERT_NO_FATAL_FAILURE(StartTwoWriters());
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const QByteArray n = QByteArray::number(round);
        const QByteArray writeA = "*400*011*10" + n + "#", writeB = "*400*011*20" + n + "#";
        const qsizetype answeredA = a->TextsOfType(MSG_PABX_TEXT).size();
        const qsizetype answeredB = b->TextsOfType(MSG_PABX_TEXT).size();
        const qint64 lineBefore = sim->BytesIn();
        // The answer comes just before the client's resend time.
        sim->Pause(CRequestGate::kResendMs - 200);
        QElapsedTimer sinceA;
        sinceA.start();
        ASSERT_TRUE(a->SendText(MSG_PABX_TEXT, writeA));
        ASSERT_TRUE(testsupport::waitFor([&] { return sim->BytesIn() >= lineBefore + writeA.size() + 6; },
                                         testsupport::kUntilTheBound));
        // Past the server's watchdog and its restart of the line.
        testsupport::runEventsFor(1200);
        ASSERT_TRUE(b->SendText(MSG_PABX_TEXT, writeB));
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return a->Unread() >= ServerMessage::kRecordSize && sinceA.elapsed() >= CRequestGate::kResendMs; },
            testsupport::kUntilTheBound));
        ASSERT_TRUE(a->SendText(MSG_PABX_TEXT, writeA));
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return a->Count(MSG_PABX_TEXT) >= answeredA + 2 && b->Count(MSG_PABX_TEXT) >= answeredB + 1; },
            testsupport::kUntilTheBound));
        // One more question each: an answer more to any write would have come before it.
        ASSERT_EQ(a->AskPabx("*400*011#"), writeB);
        ASSERT_EQ(b->AskPabx("*400*011#"), writeB);
        EXPECT_EQ(a->TextsOfType(MSG_PABX_TEXT).mid(answeredA), (QList<QByteArray>{writeA, writeA, writeB}));
        EXPECT_EQ(b->TextsOfType(MSG_PABX_TEXT).mid(answeredB), (QList<QByteArray>{writeB, writeB}));
        const QList<QByteArray> done = TextsDone(sim->TakeInput());
        EXPECT_EQ(done.count(writeA), 1) << "A's write done once";
        EXPECT_EQ(done.count(writeB), 1);
        QString kept;
        sim->Simulator().WithStore([&](pabxsim::SimStore &store) { store.Value("400", "011", &kept); });
        EXPECT_EQ(kept, QString::fromLatin1("20" + n)) << "the later write stays";
    }
}

// A person's repeat while the exchange answers late is a request of its own, sooner than
// a client's resend: the door relay pressed again before the late answer came, or just
// after it, pulses twice; A writes the item, B writes it, and A writes it again just
// after its late answer: the exchange holds A's value, and B reads it.
TEST_F(TwoWriters, ARepeatSoonerThanItsClientsResendIsDoneAsARequestOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(StartTwoWriters());
    const QByteArray relay = "*RELAY*21#";
    // Sent once the line holds it (the paused exchange's buffer): it is late from then.
    const auto sendOnTheLine = [&](TestClient &client, const QByteArray &text) {
        const qint64 before = sim->BytesIn();
        ASSERT_TRUE(client.SendText(MSG_PABX_TEXT, text));
        ASSERT_TRUE(testsupport::waitFor([&] { return sim->BytesIn() >= before + text.size() + 6; },
                                         testsupport::kUntilTheBound));
    };
    const auto answers = [](TestClient &client, int count) {
        return client.WaitFor(MSG_PABX_TEXT, count, testsupport::kUntilTheBound);
    };
    {
        SCOPED_TRACE("pressed again before the late answer");
        const int before = a->Count(MSG_PABX_TEXT);
        sim->Pause(2500);
        ASSERT_NO_FATAL_FAILURE(sendOnTheLine(*a, relay));
        testsupport::runEventsFor(1200);
        ASSERT_EQ(a->Count(MSG_PABX_TEXT), before) << "the exchange still pauses";
        ASSERT_TRUE(a->SendText(MSG_PABX_TEXT, relay));
        ASSERT_TRUE(answers(*a, before + 2));
        EXPECT_EQ(TextsDone(sim->TakeInput()).count(relay), 2) << "two pulses";
    }
    {
        SCOPED_TRACE("pressed again just after the late answer");
        const int before = a->Count(MSG_PABX_TEXT);
        sim->Pause(1500);
        ASSERT_NO_FATAL_FAILURE(sendOnTheLine(*a, relay));
        ASSERT_TRUE(answers(*a, before + 1));
        ASSERT_TRUE(a->SendText(MSG_PABX_TEXT, relay));
        ASSERT_TRUE(answers(*a, before + 2));
        EXPECT_EQ(TextsDone(sim->TakeInput()).count(relay), 2) << "two pulses";
    }
    {
        SCOPED_TRACE("A's value again after B's");
        const QByteArray writeA = "*400*011*1717#", writeB = "*400*011*2727#";
        const int beforeA = a->Count(MSG_PABX_TEXT), beforeB = b->Count(MSG_PABX_TEXT);
        sim->Pause(1500);
        ASSERT_NO_FATAL_FAILURE(sendOnTheLine(*a, writeA));
        ASSERT_TRUE(answers(*a, beforeA + 1));
        ASSERT_TRUE(b->SendText(MSG_PABX_TEXT, writeB));
        ASSERT_TRUE(answers(*b, beforeB + 1));
        ASSERT_TRUE(a->SendText(MSG_PABX_TEXT, writeA));
        ASSERT_TRUE(answers(*a, beforeA + 2));
        EXPECT_EQ(b->AskPabx("*400*011#"), writeA);
        EXPECT_EQ(a->TextsOfType(MSG_PABX_TEXT).mid(beforeA), QList<QByteArray>(2, writeA)) << "one answer to each";
        EXPECT_EQ(TextsDone(sim->TakeInput()), (QList<QByteArray>{writeA, writeB, writeA, "*400*011#"}));
        QString kept;
        sim->Simulator().WithStore([&](pabxsim::SimStore &store) { store.Value("400", "011", &kept); });
        EXPECT_EQ(kept, "1717") << "A's write, the last, stays";
    }
}

} // namespace
