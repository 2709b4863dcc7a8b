/*
 * Turns the fixed byte layout of a device record into a DeviceStatus, checking a message's type
 * and length first.
 */
#include "monitor/DeviceStatus.h"

#include "platform/core/Codec.h"

DeviceStatus DeviceStatus::FromBytes(const char *bytes)
{
    const auto *u = reinterpret_cast<const unsigned char *>(bytes);
    DeviceStatus s;
    s.device = u[0];
    s.callSlot = u[1];
    s.state = u[2];
    // Never past the block: a text without its NUL stops at byte 28.
    s.text = platform::fromCp1252Field(bytes + kTextOffset, kTextEnd - kTextOffset);
    s.connected = u[29];
    s.waitingOn = u[30];
    return s;
}

bool DeviceStatus::FromMessage(const ServerMessage &message, DeviceStatus *out)
{
    // FromBytes checks no length and reads up to byte 30, so short messages must stop here.
    if (!out || message.type != MSG_STATUS_DEVICE || !message.HasValidLength() || message.length < kSize)
        return false;
    *out = FromBytes(message.payload.data());
    return true;
}
