#include "platform/ui/DisplayWatch.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <dlfcn.h>
#include <utility>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace platform {
namespace {

// How often the event loop looks for the answer while a question is out.
constexpr int kLookMs = 5;

// libxcb's calls, from the copy Qt's X11 plugin loaded: the program itself neither
// needs nor loads it on other platforms.
struct Xcb {
    decltype(&xcb_get_input_focus) getInputFocus = nullptr;
    decltype(&xcb_poll_for_reply) pollForReply = nullptr;
    decltype(&xcb_flush) flush = nullptr;
    decltype(&xcb_connection_has_error) hasError = nullptr;

    static const Xcb *loaded()
    {
        static const Xcb calls = [] {
            Xcb xcb;
            void *library = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
            if (!library)
                return xcb;
            xcb.getInputFocus = reinterpret_cast<decltype(getInputFocus)>(::dlsym(library, "xcb_get_input_focus"));
            xcb.pollForReply = reinterpret_cast<decltype(pollForReply)>(::dlsym(library, "xcb_poll_for_reply"));
            xcb.flush = reinterpret_cast<decltype(flush)>(::dlsym(library, "xcb_flush"));
            xcb.hasError = reinterpret_cast<decltype(hasError)>(::dlsym(library, "xcb_connection_has_error"));
            // The handle stays open: the plugin's copy lives as long as the process.
            return xcb;
        }();
        const bool whole = calls.getInputFocus && calls.pollForReply && calls.flush && calls.hasError;
        return whole ? &calls : nullptr;
    }
};

// The application's X connection; null on other platforms.
xcb_connection_t *x11Connection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && Xcb::loaded() ? x11->connection() : nullptr;
}

// Holds the waiting work, asks the display, and runs the work the answer covers.
class Watcher : public QObject
{
public:
    static Watcher *instance()
    {
        static QPointer<Watcher> watcher;
        if (!watcher && QCoreApplication::instance())
            watcher = new Watcher(QCoreApplication::instance());
        return watcher;
    }

    void add(QObject *context, const char *key, std::function<void()> work)
    {
        bool found = false;
        for (Entry &e : m_entries) {
            if (e.context == context && e.key == key) {
                // The key keeps its place: work that comes faster than the display
                // answers is not put off for ever.
                e.work = std::move(work);
                found = true;
                break;
            }
        }
        if (!found)
            m_entries.append(Entry{context, QByteArray(key), std::move(work), false});
        ask();
    }

private:
    struct Entry {
        QPointer<QObject> context;
        QByteArray key;
        std::function<void()> work;
        bool asked; // a question went out after the work came
    };

    explicit Watcher(QObject *parent) : QObject(parent)
    {
        m_look.setInterval(kLookMs);
        connect(&m_look, &QTimer::timeout, this, [this] { look(); });
    }

    // One question at a time: work that comes while one is out waits for the next.
    void ask()
    {
        if (m_out)
            return;
        xcb_connection_t *connection = x11Connection();
        const Xcb *xcb = Xcb::loaded();
        if (!connection || !xcb || xcb->hasError(connection))
            return; // gone: Qt ends the process
        m_question = xcb->getInputFocus(connection).sequence;
        // Written now, not with Qt's next flush: the answer must not wait for other work.
        xcb->flush(connection);
        m_out = true;
        for (Entry &e : m_entries)
            e.asked = true;
        m_look.start();
    }

    void look()
    {
        xcb_connection_t *connection = x11Connection();
        const Xcb *xcb = Xcb::loaded();
        if (!connection || !xcb || xcb->hasError(connection)) {
            m_look.stop();
            return;
        }
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (!xcb->pollForReply(connection, m_question, &reply, &error))
            return;
        std::free(reply);
        std::free(error);
        m_look.stop();
        m_out = false;
        QList<Entry> covered;
        for (qsizetype i = 0; i < m_entries.size();) {
            if (m_entries[i].asked) {
                covered.append(m_entries.takeAt(i));
            } else {
                ++i;
            }
        }
        if (!m_entries.isEmpty())
            ask();
        for (const Entry &e : covered)
            if (e.context && e.work)
                e.work();
    }

    QList<Entry> m_entries;
    QTimer m_look;
    unsigned int m_question = 0;
    bool m_out = false;
};

// Holds the window's repaints until the display answers (PaintWhenDisplayAnswers).
class PaintHold : public QObject
{
public:
    static constexpr const char *kName = "platform-paint-hold";

    explicit PaintHold(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(QString::fromLatin1(kName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || event->type() != QEvent::UpdateRequest || m_passing)
            return false;
        RunWhenDisplayAnswers(this, "paint", [this] {
            // What is dirty by now is painted, as the request held would have.
            m_passing = true;
            QEvent request(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(m_window, &request);
            m_passing = false;
        });
        return true;
    }

private:
    QWidget *m_window;
    bool m_passing = false;
};

constexpr const char *kNoSharedMemory = "QT_XCB_NO_MITSHM";
bool g_setNoSharedMemory = false;

} // namespace

void PaintWhenDisplayAnswers(QWidget *window)
{
    if (window && x11Connection()
        && !window->findChild<QObject *>(QString::fromLatin1(PaintHold::kName), Qt::FindDirectChildrenOnly))
        new PaintHold(window);
}

void DrawWithoutSharedMemory()
{
    if (qEnvironmentVariableIsSet(kNoSharedMemory))
        return;
    qputenv(kNoSharedMemory, "1");
    g_setNoSharedMemory = true;
}

void RunWhenDisplayAnswers(QObject *context, const char *key, std::function<void()> work)
{
    Watcher *watcher = x11Connection() ? Watcher::instance() : nullptr;
    if (!watcher) {
        if (work)
            work();
        return;
    }
    watcher->add(context, key, std::move(work));
}

void DrawnWithoutSharedMemory()
{
    if (std::exchange(g_setNoSharedMemory, false))
        qunsetenv(kNoSharedMemory);
}

} // namespace platform
