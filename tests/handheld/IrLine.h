#pragma once
// The handheld's infrared line in tests: a pseudo-terminal whose master the exchange
// plays on and whose slave, raw from the start (nothing is echoed before the handheld
// opens it), is COM3 of the platform's port list; and the engine's tick driven by the
// test, which waits after each tick until the line is quiet (every frame written was
// handled by the exchange, every answer taken in), so time-outs count ticks, never
// wall-clock time.
#include "handheld/IrdaPort.h"
#include "handheld/PabxImage.h"
#include "pabxsim/ir/IrExchange.h"
#include "tests/common/TestSupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <functional>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

struct IrPty {
    int master = -1;
    int slave = -1;

    IrPty() = default;
    IrPty(const IrPty &) = delete;
    IrPty &operator=(const IrPty &) = delete;
    ~IrPty() { close(); }

    // False when no pseudo-terminal could be had.
    bool open()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return false;
        const QString path = QString::fromLocal8Bit(::ptsname(master));
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        if (slave < 0)
            return false;
        termios tio{};
        ::tcgetattr(slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
        qputenv("VELDMARK_SERIAL_PORTS", QFile::encodeName("/dev/null:/dev/null:" + path));
        return true;
    }
    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    void close()
    {
        closeMaster();
        if (slave >= 0)
            ::close(slave);
        slave = -1;
    }
};

struct LinkTicker {
    PabxImage &engine;
    CIrdaPort &port;
    pabxsim::ir::IrExchange &sim;

    bool quiet() const
    {
        if (!port.isOpen()) // nothing more is read from a closed port
            return port.runningThreads() == 0 && sim.requestsHandled() == engine.framesWritten;
        return port.txReady() && sim.requestsHandled() == engine.framesWritten
            && engine.framesReceived == sim.framesSent();
    }
    void step()
    {
        engine.OnLinkTimer();
        ASSERT_TRUE(testsupport::waitFor([this] { return quiet(); }, testsupport::kUntilTheBound))
            << "open " << port.isOpen() << " ready " << port.txReady() << " handled " << sim.requestsHandled()
            << " written " << engine.framesWritten << " received " << engine.framesReceived << " sent "
            << sim.framesSent();
        QCoreApplication::processEvents();
    }
    bool runUntil(const std::function<bool()> &pred, int maxTicks)
    {
        for (int i = 0; i < maxTicks; ++i) {
            QCoreApplication::processEvents();
            if (pred())
                return true;
            step();
        }
        return pred();
    }
};
