/*
 * Keeps deferred work in a queue and runs it from a queued call once nothing busy is left.
 * RunWhenSettled adds an entry and posts a flush; a flush that comes too early leaves the entries
 * in place. They are tried again when the outermost BusyScope ends or, for windows no scope marks,
 * when the event loop is about to block. The counter and the queue have no lock, so all of this
 * belongs to the GUI thread.
 */
#include "platform/ui/Settled.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QPointer>

namespace platform {
namespace {

int g_busy = 0;

// Holds the waiting work and runs it from a posted call once settled.
class Settler : public QObject
{
public:
    struct Entry {
        QPointer<QObject> context;
        QByteArray key;
        std::function<void()> work;
    };

    static Settler *instance()
    {
        // The application owns the settler, and the QPointer clears when it goes, so a later
        // application gets a new one. With no application the result is null and RunWhenSettled
        // drops the work.
        static QPointer<Settler> settler;
        if (!settler && QCoreApplication::instance())
            settler = new Settler(QCoreApplication::instance());
        return settler;
    }

    void add(QObject *context, const char *key, std::function<void()> work)
    {
        for (Entry &e : m_entries) {
            if (e.context == context && e.key == key) {
                // The newer work takes the older one's place in the queue.
                e.work = std::move(work);
                post();
                return;
            }
        }
        m_entries.append(Entry{context, QByteArray(key), std::move(work)});
        post();
    }

    bool waiting(const QObject *context, const char *key) const
    {
        for (const Entry &e : m_entries)
            if (e.context == context && e.key == key)
                return true;
        return false;
    }

    // A posted call, so the code that asked (or ended a busy stretch) has returned.
    void post()
    {
        if (m_posted || m_entries.isEmpty())
            return;
        // At most one flush is queued, however many requests arrive before it runs.
        m_posted = true;
        QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
    }

private:
    explicit Settler(QObject *parent) : QObject(parent) {}

    void flush()
    {
        m_posted = false;
        if (!IsSettled()) {
            // A popup or a modal window nobody marked: look again whenever the
            // event loop is about to wait.
            watchIdle(true);
            return;
        }
        watchIdle(false);
        // Emptied before running: work that calls RunWhenSettled again goes into the fresh list
        // and gets its own flush, without changing the list being walked.
        const QList<Entry> entries = std::exchange(m_entries, {});
        // The context is tested just before each entry, so work that deletes an object also
        // cancels later entries for it.
        for (const Entry &e : entries)
            if (e.context && e.work)
                e.work();
    }

    void watchIdle(bool on)
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        // Does nothing when already in the wanted state, which prevents a second connection on
        // repeated early flushes.
        if (!dispatcher || on == bool(m_idle))
            return;
        if (on)
            m_idle = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                if (IsSettled())
                    post();
            });
        else
            disconnect(std::exchange(m_idle, {}));
    }

    QList<Entry> m_entries;
    bool m_posted = false;
    QMetaObject::Connection m_idle;
};

} // namespace

BusyScope::BusyScope()
{
    ++g_busy;
}

BusyScope::~BusyScope()
{
    // A command that opens a message box goes 1, 2, 1, 0, and only the last step posts.
    if (--g_busy == 0)
        if (Settler *settler = Settler::instance())
            settler->post();
}

bool IsSettled()
{
    return g_busy == 0 && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

int BusyDepth()
{
    return g_busy;
}

void RunWhenSettled(QObject *context, const char *key, std::function<void()> work)
{
    if (Settler *settler = Settler::instance())
        settler->add(context, key, std::move(work));
}

bool IsWaitingToSettle(const QObject *context, const char *key)
{
    Settler *settler = Settler::instance();
    return settler && settler->waiting(context, key);
}

} // namespace platform
