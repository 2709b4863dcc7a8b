#pragma once
// "Connessione al server": where the exchange is cabled (this PC, another PC of the
// LAN, or a server looked for by hand).
#include "platform/ui/Dialog.h"

#include <memory>

namespace Ui {
class CConnectModeDlg;
}

namespace monitor {

class CConnectModeDlg : public platform::Dialog
{
public:
    enum : int { IDC_OPTIONS = 1000, IDC_LOCAL = 1001, IDC_LAN = 1002, IDC_MANUAL = 1003 };
    // 0 none chosen, 1 another PC, 2 this PC, 3 manual search.
    enum Mode : int { ModeNone = 0, ModeLan = 1, ModeLocal = 2, ModeManual = 3 };

    explicit CConnectModeDlg(QWidget *parent = nullptr);
    ~CConnectModeDlg() override;

    int GetMode() const { return m_mode; }

    bool OnInitDialog() override;
    void OnOK() override;
    // A choice of road: a close request ends it (and the program) without asking.
    bool HoldsNothingToLose() const override { return true; }
    // Its controls choose what Escape declines (how to connect): no typed work to ask about.
    bool HoldsTypedWork() const override { return false; }

private:
    std::unique_ptr<Ui::CConnectModeDlg> m_ui;
    int m_mode = ModeNone;
};

} // namespace monitor
