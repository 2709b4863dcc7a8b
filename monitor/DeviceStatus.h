#pragma once
// The 40-byte record of one device in a status dump, as the monitor reads it.
#include "wire/ServerMessage.h"

#include <QString>

struct DeviceStatus
{
    static constexpr int kSize = 40;
    static constexpr int kTextOffset = 4;
    // The text lives in the 26-byte block at 3..28; it starts one byte in.
    static constexpr int kTextEnd = 29;
    static constexpr unsigned char kNone = 0xFF;

    unsigned char device = 0;
    unsigned char callSlot = kNone;
    unsigned char state = 0;
    QString text;
    unsigned char connected = kNone;
    unsigned char waitingOn = kNone;

    // Reads the record from a payload of at least kSize bytes.
    static DeviceStatus FromBytes(const char *bytes);
    // False (out untouched) unless the message is a MSG_STATUS_DEVICE whose length
    // field covers a whole record.
    static bool FromMessage(const ServerMessage &message, DeviceStatus *out);
};
