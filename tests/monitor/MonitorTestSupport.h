#pragma once
// Builders of the records a server sends a monitor.
#include "wire/ServerMessage.h"

#include <QByteArray>
#include <cstring>

namespace monitortest {

constexpr unsigned char kNone = 0xFF;

// A 40-byte DeviceStatus as the server lays it out; text goes from byte 4.
inline QByteArray deviceStatus(unsigned char device, unsigned char slot, unsigned char state,
                               const QByteArray &text = {}, unsigned char connected = kNone,
                               unsigned char waitingOn = kNone)
{
    QByteArray r(40, '\0');
    r[0] = char(device);
    r[1] = char(slot);
    r[2] = char(state);
    std::memcpy(r.data() + 4, text.constData(), size_t(qMin<qsizetype>(text.size(), 36)));
    r[29] = char(connected);
    r[30] = char(waitingOn);
    return r;
}

inline ServerMessage statusMessage(const QByteArray &status)
{
    ServerMessage m;
    ServerMessage::MakeData(MSG_STATUS_DEVICE, status.constData(), int(status.size()), &m);
    return m;
}

} // namespace monitortest
