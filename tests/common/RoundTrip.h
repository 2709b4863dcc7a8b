#pragma once
// A round trip through a client's link and a stand-in server: once it is back, the
// server has every record the client sent before it, and the client has read every
// record the server sent before the echo (and posted their notices).
#include "client/link/ServerLink.h"
#include "tests/common/StandInServer.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>

namespace testsupport {

inline bool roundTrip(net::CServerLink &link)
{
    if (!link.SendText(QString::fromLatin1(StandInServer::kRoundTrip), MSG_UNROUTED))
        return false;
    // Server information a window of the test did not take is dropped on the way.
    const bool back = waitFor([&] {
        QString text;
        while (link.PopInfoText(text)) {
            if (text == QLatin1String(StandInServer::kRoundTrip))
                return true;
        }
        return false;
    });
    QCoreApplication::sendPostedEvents();
    return back;
}

} // namespace testsupport
