#pragma once
// The first dialog of the connection flow: how the client works in this run. It
// only returns the choice; the flow acts on it.
#include "platform/ui/Dialog.h"

#include <QFont>
#include <memory>

namespace Ui {
class CConnectModeDlg;
}

namespace net {

class CConnectModeDlg : public platform::Dialog
{
public:
    enum : int {
        IDD = 300, IDC_THIS_PC = 1154, IDC_OPEN_SAVED = 1155, IDC_NEW_OFFLINE = 1156, IDC_OTHER_PC = 1161,
        IDC_MANUAL_SEARCH = 1163, IDC_HELP = 1457,
    };
    // The choice codes.
    enum Choice : int { None = 0, OtherPc = 1, ThisPc = 2, ManualSearch = 3, NewOffline = 4, OpenSaved = 5 };

    explicit CConnectModeDlg(QWidget *parent = nullptr);
    ~CConnectModeDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id) override;
    // A choice of road: a close request ends it without asking (the main window's own
    // close still asks about its unsaved work).
    bool HoldsNothingToLose() const override { return true; }
    // Its controls choose what Escape declines (how to connect): no typed work to ask about.
    bool HoldsTypedWork() const override { return false; }

    int GetChoice() const { return m_choice; }

private:
    std::unique_ptr<Ui::CConnectModeDlg> m_ui;
    QFont m_boldFont;
    int m_choice = None;
};

} // namespace net
