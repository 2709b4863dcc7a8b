/*
 * Keeps the message boxes shown and the answers queued for them, and turns the Qt event loop while
 * a test waits. Each box is recorded before its answer is picked, so a box that met an empty queue
 * can be read back too. Both lists last as long as the process: what one case leaves in them
 * reaches the next unless clearMessageBoxes() runs between.
 */
#include "tests/common/TestSupport.h"

#include "platform/core/Locale.h"
#include "platform/core/System.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <csignal>

namespace testsupport {
namespace {
QList<int> &pendingAnswers()
{
    static QList<int> a;
    return a;
}
} // namespace

QString tempRoot()
{
    return qEnvironmentVariable("VELDMARK_TEST_ROOT");
}

QString binDir()
{
    return qEnvironmentVariable("VELDMARK_PROGRAM_DIR");
}

QList<platform::MessageBoxRequest> &messageBoxes()
{
    static QList<platform::MessageBoxRequest> boxes;
    return boxes;
}

QStringList messageBoxTexts()
{
    QStringList out;
    for (const platform::MessageBoxRequest &b : messageBoxes())
        out << b.text;
    return out;
}

void answerMessageBoxes(QList<int> answers)
{
    // Replaces the queue, so answers left from an earlier call are dropped.
    pendingAnswers() = std::move(answers);
}

void clearMessageBoxes()
{
    messageBoxes().clear();
    pendingAnswers().clear();
}

bool waitFor(const std::function<bool()> &pred, int timeoutMs, const std::source_location &where)
{
    const RunningWait running(where);
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // The condition may have come true during the last turn, so it is checked once more.
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() returns at once when nothing is pending; without this pause the loop
        // would spin.
        QThread::msleep(1);
    }
    return true;
}

void runEventsFor(int ms, const std::function<void()> &each)
{
    QDeadlineTimer deadline(ms);
    // Even with ms at 0 there is one turn.
    do {
        if (each)
            each();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    } while (!deadline.hasExpired());
}

bool waitForSaid(QProcess &process, QString &said, const QString &text, const std::source_location &where)
{
    return waitFor(
        [&] {
            // Output is gathered across reads, so "ready" is found when it arrives as "rea" and
            // then "dy".
            said += QString::fromLocal8Bit(process.readAllStandardError());
            return said.contains(text);
        },
        kUntilTheBound, where);
}

::testing::AssertionResult allTranslated(const QStringList &texts, const QString &table)
{
    QStringList missing;
    for (const char *language : {"Inglese", "Spagnolo", "Francese"}) {
        CLocale locale(QString::fromLatin1(language), table);
        QString translation;
        for (const QString &text : texts)
            if (!locale.FindTranslation(text, &translation))
                missing << QStringLiteral("%1: %2").arg(QString::fromLatin1(language), text);
    }
    if (missing.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "without a translation:\n" << missing.join(u'\n').toStdString();
}

int respond(const platform::MessageBoxRequest &r)
{
    messageBoxes().append(r);
    // With two answers queued, a third box falls through to the default button.
    if (!pendingAnswers().isEmpty())
        return pendingAnswers().takeFirst();
    return platform::DefaultButton(r.flags);
}

bool signalProcess(const QProcess &process, int sig)
{
    return platform::signalChild(process, sig);
}

} // namespace testsupport
