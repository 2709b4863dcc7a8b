#pragma once
// The session page (slot 1): which blocks to read or write, resets, disconnect, and
// what the engine is doing.
#include "handheld/windows/PageDialog.h"

#include <memory>

namespace Ui {
class CPocketprogDlg1;
}

namespace handheld {

class CPocketprogDlg1 : public CPageDialog
{
public:
    explicit CPocketprogDlg1(CPocketprogApp &app);
    ~CPocketprogDlg1() override;

    bool OnInitDialog() override;
    void LoadFromImage(int reason) override;
    void StoreToImage(int reason) override;
    bool OnCommand(int id) override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    // The session is over: what the page told of it no longer holds.
    void ClearStatus();
    // Write of these blocks, as the Write button starts it: refused (and said) while
    // the link is closed or busy or a password would be refused; true once started.
    bool WriteBlocks(uint32_t blocks);
    // "SwitchBoard, Extensions": the blocks by their check boxes' names.
    static QString BlockNames(uint32_t blocks);

private:
    uint32_t selectedBlocks() const;
    bool refusedWhileBusy();
    bool refusedPasswords(uint32_t blocks);
    bool refusedOverEdits(uint32_t blocks);
    void OnReset();

    std::unique_ptr<Ui::CPocketprogDlg1> m_ui;
};

} // namespace handheld
