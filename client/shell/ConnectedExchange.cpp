#include "client/shell/ConnectedExchange.h"

#include "client/link/ExchangeNotices.h"
#include "client/link/ServerLink.h"
#include "model/ClientMessages.h"
#include "model/ConfigModel.h"
#include "platform/core/AppMessage.h"
#include "wire/ExchangeAnswers.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace net {

namespace {

const QString kExit = QStringLiteral("*EXIT#");

// What the exchange is asked of itself, and where its answer goes.
struct Question {
    QString command;
    QString exchangeid::Identity::*field;
};
const Question kQuestions[] = {
    {QStringLiteral("*920#"), &exchangeid::Identity::created},
    {QStringLiteral("*910#"), &exchangeid::Identity::version},
    {QStringLiteral("*HW#"), &exchangeid::Identity::hardware},
};

const Question *questionOf(const QString &command)
{
    for (const Question &q : kQuestions)
        if (q.command == command)
            return &q;
    return nullptr;
}

// One question at a time, each answer awaited under its own timer, as the About box asks.
class Query : public platform::AppMessageReceiver
{
public:
    explicit Query(QStringList steps) : m_steps(std::move(steps))
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { timedOut(); });
    }

    exchangeid::Identity Run()
    {
        CServerLink &link = theServerLink();
        QPointer<QObject> previous = link.GetReceiver();
        const exchangeid::Line line = link.CurrentLine();
        link.ClearReplyQueue();
        link.SetReceiver(this);
        sendNext();
        if (!m_done)
            m_loop.exec();
        if (link.GetReceiver() == this)
            link.SetReceiver(previous);
        // A closed server is the window's to handle, as it would have been without the question.
        if (m_serverClosed)
            platform::PostAppMessage(previous, WM_SERVER_CLOSED);
        // Answers from both sides of a line that went or came back name no one exchange.
        if (link.CurrentLine() != line)
            return {};
        m_identity.line = line;
        return m_identity;
    }

    void OnAppMessage(int message, qintptr wparam, qintptr) override
    {
        if (m_done)
            return;
        if (message == WM_SERVER_CLOSED) {
            m_serverClosed = true;
            finish();
            return;
        }
        if (message != WM_SERVER_MESSAGE)
            return;
        if (wparam == MSG_SERVER_BUSY || wparam == MSG_PABX_DISCONNECT || wparam == MSG_PABX_CONNECT) {
            DropNoticeRecord();
            if (wparam == MSG_SERVER_BUSY)
                finish();
            return;
        }
        QString text;
        if (!theServerLink().PopReplyText(text) || text.isEmpty())
            return;
        if (const Question *question = questionOf(m_current)) {
            // "*920#" is answered "*920*1403260930#".
            const QString answered = m_current.chopped(1) + u'*';
            if (!text.startsWith(answered) && !text.startsWith(QStringLiteral("*ER")))
                return; // not its answer (a late echo): the timer keeps watching
            if (text.startsWith(answered) && text.endsWith(u'#'))
                m_identity.*question->field = text.mid(answered.size()).chopped(1);
            sendNext();
            return;
        }
        // The login's answer.
        if (exchange::IsLoginAccepted(text))
            sendNext();
        else if (exchange::IsRefusal(text))
            finish();
    }

private:
    void send()
    {
        theServerLink().SendText(m_current, MSG_PABX_TEXT);
        m_timer.start(kAskExchangeAttemptMs);
    }

    void sendNext()
    {
        m_timer.stop();
        if (m_next >= m_steps.size()) {
            finish();
            return;
        }
        m_current = m_steps.at(m_next++);
        m_attempts = 0;
        if (m_current == kExit) {
            // The goodbye is not answered.
            theServerLink().SendText(m_current, MSG_PABX_TEXT);
            finish();
            return;
        }
        send();
    }

    void timedOut()
    {
        if (m_done)
            return;
        if (++m_attempts < 3) {
            send();
            return;
        }
        // Unanswered: what was asked is not known; the session still says goodbye.
        m_next = m_steps.indexOf(kExit);
        if (m_next < 0)
            finish();
        else
            sendNext();
    }

    void finish()
    {
        m_timer.stop();
        m_done = true;
        m_loop.quit();
    }

    QStringList m_steps;
    int m_next = 0;
    QString m_current;
    int m_attempts = 0;
    exchangeid::Identity m_identity;
    bool m_done = false;
    bool m_serverClosed = false;
    QTimer m_timer;
    QEventLoop m_loop;
};

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

exchangeid::Identity AskConnectedExchange(bool keepSession)
{
    CServerLink &link = theServerLink();
    if (!link.IsConnected() || !link.IsLoggedIn())
        return {};
    QStringList steps{theConfigModel().GetLoginCommand()};
    for (const Question &q : kQuestions)
        steps << q.command;
    if (!keepSession)
        steps << kExit;
    WaitCursor wait;
    Query query(steps);
    return query.Run();
}

} // namespace net
