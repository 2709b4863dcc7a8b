/*
 * Holds the fixed set of devices and carries status records to them. The constructor builds the
 * devices in the table's own arrays and lists pointers to them; lookups, timer ticks and the
 * marking of states as known or unknown all walk that list. One record can touch two devices: the
 * one it names and the one it is waiting on.
 */
#include "monitor/DeviceTable.h"

CDeviceTable::CDeviceTable()
{
    Build();
}

// Codes run 0x51 to 0x53 for lines, 0xB1 to 0xBC for extensions and 0x80 to 0x83 for intercom;
// extension i = 2 gets code 0xB3 and number 43.
void CDeviceTable::Build()
{
    for (int i = 0; i < kLines; ++i)
        m_lines[size_t(i)] = CLampDevice(static_cast<unsigned char>(0x51 + i), GROUP_LINES,
                                         static_cast<unsigned char>(33 + i), QString::number(81 + i), KIND_LINE);
    for (int i = 0; i < kExtensions; ++i)
        m_extensions[size_t(i)] = CLampDevice(static_cast<unsigned char>(0xB1 + i), GROUP_EXTENSIONS,
                                              static_cast<unsigned char>(11 + i), QString::number(41 + i),
                                              KIND_DTMF_PHONE);
    static const char *const intercomNumbers[kIntercom] = {"34", "1", "2", "3"};
    for (int i = 0; i < kIntercom; ++i)
        m_intercom[size_t(i)] = CLampDevice(static_cast<unsigned char>(0x80 + i), GROUP_INTERCOM, 10,
                                            QString::fromLatin1(intercomNumbers[i]),
                                            i == 0 ? KIND_DOOR_PHONE : KIND_BELL);
    m_paging = CLampDevice(0xA3, GROUP_PAGING, 2, QStringLiteral("328"), KIND_PAGING);

    // These pointers aim at this object's own members, so a copied list would still point into the
    // first table.
    m_list.clear();
    for (auto &d : m_lines)
        m_list.append(&d);
    for (auto &d : m_extensions)
        m_list.append(&d);
    m_list.append(&m_paging);
    for (auto &d : m_intercom)
        m_list.append(&d);
    for (CLampDevice *d : m_list)
        d->LoadBitmapIds();
}

CLampDevice *CDeviceTable::Lookup(unsigned char code) const
{
    for (CLampDevice *d : m_list) {
        if (d->GetCode() == code)
            return d;
    }
    return nullptr;
}

bool CDeviceTable::GetGroup(unsigned char code, QList<CLampDevice *> *out)
{
    if (!out)
        return false;
    out->clear();
    // 0x50 and 0xB0 belong to no single device, while 0xA3 is also the paging device's own code.
    switch (code) {
    case kLinesCode:
        for (auto &d : m_lines)
            out->append(&d);
        return true;
    case kExtensionsCode:
        for (auto &d : m_extensions)
            out->append(&d);
        return true;
    case kPagingCode:
        out->append(&m_paging);
        return true;
    default:
        return false;
    }
}

void CDeviceTable::TickAll()
{
    for (CLampDevice *d : m_list)
        d->Tick();
}

void CDeviceTable::MarkExchangeLost()
{
    // Stays set until MarkStatesKnown; a single status record makes its own device known again but
    // leaves this flag.
    m_exchangeLost = true;
    for (CLampDevice *d : m_list) {
        d->ClearCall();
        d->SetStateKnown(false);
    }
}

void CDeviceTable::MarkStatesKnown()
{
    m_exchangeLost = false;
    for (CLampDevice *d : m_list)
        d->SetStateKnown(true);
}

bool CDeviceTable::ApplyStatusRecord(const DeviceStatus &status)
{
    // Comes before the device lookup so that an unknown device's wait still counts. Device 0xB2
    // with waitingOn 0xB1 calls AddWaiting(0xB2) on 0xB1.
    if (status.waitingOn != DeviceStatus::kNone) {
        if (CLampDevice *target = Lookup(status.waitingOn))
            target->AddWaiting(status.device);
    }
    CLampDevice *d = Lookup(status.device);
    if (!d)
        return false;
    d->SetCallSlot(status.callSlot);
    d->SetState(status.state);
    d->SetStatusText(status.text);
    d->SetValue(status.connected);
    d->SetStateKnown(true);
    return true;
}

bool CDeviceTable::ApplyStatusRecord(const ServerMessage &message)
{
    DeviceStatus status;
    return DeviceStatus::FromMessage(message, &status) && ApplyStatusRecord(status);
}
