#pragma once
// The login dialog (slot 0): opens the infrared port and logs into the exchange with
// the password typed; the menu bar's commands arrive here.
#include "handheld/windows/PageDialog.h"

#include <memory>

namespace Ui {
class CPocketprogDlg;
}

namespace handheld {

class CPocketprogDlg : public CPageDialog
{
public:
    explicit CPocketprogDlg(CPocketprogApp &app);
    ~CPocketprogDlg() override;

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;

private:
    void OnConnect();
    void showMainPageIfSessionCurrent();

    std::unique_ptr<Ui::CPocketprogDlg> m_ui;
};

} // namespace handheld
