#pragma once
// The monitor's program-wide objects, built in this order and destroyed in the
// reverse one: its settings, its link to the server, the device table and the
// parameter store.
#include "monitor/ClampIniFile.h"
#include "monitor/DeviceTable.h"
#include "monitor/MonitorLink.h"
#include "monitor/ParamStore.h"

class CLampMonitor
{
public:
    CLampMonitor() = default;
    CLampMonitor(const CLampMonitor &) = delete;
    CLampMonitor &operator=(const CLampMonitor &) = delete;

    CClampIniFile settings;
    CMonitorLink link;
    CDeviceTable table;
    CParamStore store{table, settings};
};
