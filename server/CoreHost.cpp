#include "server/CoreHost.h"

#include "platform/core/SerialPort.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

CServerCoreHost::CServerCoreHost(std::function<void(int id)> onTimer, QObject *parent)
    : QObject(parent), m_onTimer(std::move(onTimer))
{}

CServerCoreHost::~CServerCoreHost() = default;

void CServerCoreHost::SetTimer(int id, int ms)
{
    QTimer *timer = m_timers.value(id, nullptr);
    if (!timer) {
        timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(id != kRepeatingTimer);
        connect(timer, &QTimer::timeout, this, [this, id] {
            if (m_onTimer)
                m_onTimer(id);
        });
        m_timers.insert(id, timer);
    }
    timer->start(qMax(0, ms));
}

void CServerCoreHost::KillTimer(int id)
{
    if (QTimer *timer = m_timers.value(id, nullptr))
        timer->stop();
}

bool CServerCoreHost::IsTimerActive(int id) const
{
    const QTimer *timer = m_timers.value(id, nullptr);
    return timer && timer->isActive();
}

QList<int> CServerCoreHost::EnumerateComPorts()
{
    QList<int> ports;
    const QStringList paths = platform::serialPortPaths();
    for (int n = 1; n <= paths.size() && n <= 255; ++n) {
        if (QFileInfo::exists(paths[n - 1]))
            ports.append(n);
    }
    return ports;
}

void CServerCoreHost::ReturnFreeMemory()
{
#if defined(__GLIBC__)
    // Freed records lie between others still in use: only a trim gives their pages back.
    ::malloc_trim(0);
#endif
}

void CServerCoreHost::WaitUntil(int ms, const std::function<bool()> &done)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer::singleShot(qMax(0, ms), &loop, &QEventLoop::quit);
    const QMetaObject::Connection look =
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
            if (done())
                loop.quit();
        });
    loop.exec();
    disconnect(look);
}

void CServerCoreHost::SetConnectTexts(const QString &text)
{
    if (onConnectTexts)
        onConnectTexts(text);
}

void CServerCoreHost::RefreshClientListBox(const QStringList &lines)
{
    if (onClientList)
        onClientList(lines);
}

void CServerCoreHost::FlashLamp(int control)
{
    if (onFlashLamp)
        onFlashLamp(control);
}

void CServerCoreHost::ShowComDialog()
{
    if (onComDialog)
        onComDialog();
}

void CServerCoreHost::Log(const QString &text)
{
    const QString line = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + text;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void CServerCoreHost::ShowNotice(const QString &text)
{
    if (onNotice)
        onNotice(text);
}

void CServerCoreHost::Alert()
{
    if (onAlert)
        onAlert();
}

void CServerCoreHost::ForgetWindow()
{
    onConnectTexts = nullptr;
    onClientList = nullptr;
    onFlashLamp = nullptr;
    onComDialog = nullptr;
    onNotice = nullptr;
    onAlert = nullptr;
}
