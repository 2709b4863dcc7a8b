#pragma once
// The twenty devices of the lamp field with their fixed identities, and the
// application of status-dump records to them.
#include "monitor/DeviceStatus.h"
#include "monitor/LampDevice.h"

#include <QList>
#include <array>

class CDeviceTable
{
public:
    enum Group : unsigned char { GROUP_LINES = 0, GROUP_EXTENSIONS = 1, GROUP_INTERCOM = 2, GROUP_PAGING = 3 };
    static constexpr unsigned char kLinesCode = 0x50;
    static constexpr unsigned char kExtensionsCode = 0xB0;
    static constexpr unsigned char kPagingCode = 0xA3;
    static constexpr int kLines = 3;
    static constexpr int kExtensions = 12;
    static constexpr int kIntercom = 4;
    static constexpr int kDevices = kLines + kExtensions + kIntercom + 1;

    CDeviceTable();
    CDeviceTable(const CDeviceTable &) = delete;
    CDeviceTable &operator=(const CDeviceTable &) = delete;

    // The first device with this code, or null.
    CLampDevice *Lookup(unsigned char code) const;
    // 0x50 the lines, 0xB0 the extensions, 0xA3 the paging device; false (out empty)
    // for any other code.
    bool GetGroup(unsigned char code, QList<CLampDevice *> *out);
    // Lines, extensions, paging device, intercom devices.
    const QList<CLampDevice *> &GetDeviceList() const { return m_list; }
    // One second of every running call timer.
    void TickAll();

    // The exchange went silent or was disconnected: every call ends and every lamp
    // shows that its state is not known, until a dump tells it again.
    void MarkExchangeLost();
    bool IsExchangeLost() const { return m_exchangeLost; }
    // A whole dump arrived: every lamp shows its state again.
    void MarkStatesKnown();

    // A status-dump device record; false when it names no device (its waiting-on
    // device is still told).
    bool ApplyStatusRecord(const DeviceStatus &status);
    // The same from a received message; false for anything but a whole device record.
    bool ApplyStatusRecord(const ServerMessage &message);

private:
    void Build();

    std::array<CLampDevice, kLines> m_lines;
    std::array<CLampDevice, kExtensions> m_extensions;
    std::array<CLampDevice, kIntercom> m_intercom;
    CLampDevice m_paging;
    QList<CLampDevice *> m_list;
    bool m_exchangeLost = false;
};
