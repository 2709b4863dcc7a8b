#pragma once
// What every test process shares: its own XDG folders, and a message-box
// responder that records each box and answers it without blocking.
#include "platform/core/MessageBox.h"
#include "tests/common/CaseBound.h"

#include <QByteArray>
#include <QProcess>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>
#include <source_location>

// Readable QString values in test failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace testsupport {

// Bytes written as numbers: Bytes({0x7E, 1, 255}).
inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// The temporary root this process uses for XDG_CONFIG_HOME, XDG_DATA_HOME, ...
QString tempRoot();
// The folder the build puts its programs and shipped data in.
QString binDir();

// Boxes shown since the last clear.
QList<platform::MessageBoxRequest> &messageBoxes();
// Their texts, in order.
QStringList messageBoxTexts();
// Answers the next boxes with these buttons, in order; afterwards each box's first button.
void answerMessageBoxes(QList<int> answers);
void clearMessageBoxes();

// Runs the event loop until pred is true or timeoutMs passed; returns pred(), which the
// case checks. A wait for what the case checks ends on it or at the case's bound (the
// default: a busy machine outruns any clock of the case's own); a case its bound ends
// names the wait (where: the caller's place) and the statement that waited. A clock is
// given only to a check that something does NOT happen within it, a check of how fast
// (withinPromise), or a silence after which the case does what the program's own timer
// would.
[[nodiscard]] bool waitFor(const std::function<bool()> &pred, int timeoutMs = kUntilTheBound,
                           const std::source_location &where = std::source_location::current());

// Lets the event loop run for ms, calling each (when given) at every turn: a pause,
// which checks nothing.
void runEventsFor(int ms, const std::function<void()> &each = {});

// Adds what the process writes on its error output to said until said holds text; the
// case's bound ends a wait for what it never writes.
[[nodiscard]] bool waitForSaid(QProcess &process, QString &said, const QString &text,
                               const std::source_location &where = std::source_location::current());

// The clock of a check of how fast something happens: the time promised, four times over
// (a machine under a load of 40 delays it that much), and never under 10 s. Something
// made slow fails there at once, where a wait to the bound would let it pass.
constexpr int withinPromise(int promisedMs)
{
    return std::max(promisedMs * 4, 10000);
}

// Sends sig to the process while it has one: a process that ended has the id 0, and a
// kill of 0 would signal every process of the test runner's group. False when none.
bool signalProcess(const QProcess &process, int sig);

// Success when every text has its English, Spanish and French translation in a
// program's translation table (the client's by default); else a failure that names
// each missing one as "language: text".
::testing::AssertionResult allTranslated(const QStringList &texts,
                                         const QString &table = QStringLiteral("LocaleCfg.loc"));

} // namespace testsupport
