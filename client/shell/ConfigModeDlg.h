#pragma once
// Before a new configuration is built offline: work on it as the administrator or
// as one of the twelve extensions (rows 1 to 12: numbering-plan entries 11 to 22).
#include "platform/ui/Dialog.h"

#include <memory>

namespace Ui {
class CConfigModeDlg;
}

namespace net {

class CConfigModeDlg : public platform::Dialog
{
public:
    enum : int { IDD = 318, IDC_CHOICE = 1540 };

    explicit CConfigModeDlg(QWidget *parent = nullptr);
    ~CConfigModeDlg() override;

    void SetSelection(int row) { m_selection = row; }
    int GetSelection() const { return m_selection; }

    bool OnInitDialog() override;
    // Its controls choose what Escape declines (the new configuration): no typed work to ask about.
    bool HoldsTypedWork() const override { return false; }
    void OnOK() override;

private:
    std::unique_ptr<Ui::CConfigModeDlg> m_ui;
    int m_selection = 0;
};

} // namespace net
