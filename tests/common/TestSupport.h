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
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>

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

// Runs the event loop until pred is true or timeoutMs passed; returns pred(). A wait for
// what the case checks takes kUntilTheBound: on a busy machine it may take long.
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 10000);

// Adds what the process writes on its error output to said until said holds text; the
// case's bound ends a wait for what it never writes.
bool waitForSaid(QProcess &process, QString &said, const QString &text);

// Sends sig to the process while it has one: a process that ended has the id 0, and a
// kill of 0 would signal every process of the test runner's group. False when none.
bool signalProcess(const QProcess &process, int sig);

// Success when every text has its English, Spanish and French translation in a
// program's translation table (the client's by default); else a failure that names
// each missing one as "language: text".
::testing::AssertionResult allTranslated(const QStringList &texts,
                                         const QString &table = QStringLiteral("LocaleCfg.loc"));

} // namespace testsupport
