#pragma once
// The four extension pages: Extensions chooses the extension, Join, Divert and
// Functions edit more of the same extension's record.
#include "handheld/windows/PageDialog.h"

#include <memory>

namespace Ui {
class CPocketprogDlg101;
class CPocketprogDlg102;
class CPocketprogDlg103;
class CPocketprogDlg104;
}

namespace handheld {

// The Extensions page (dialog 144): chooses the extension the Join, Divert and
// Functions pages edit.
class CPocketprogDlg101 : public CPageDialog
{
public:
    explicit CPocketprogDlg101(CPocketprogApp &app);
    ~CPocketprogDlg101() override;
    bool OnInitDialog() override;
    void LoadFromImage(int reason) override;
    void StoreToImage(int reason) override;
    int Record() const { return m_record; } // extension 41..52

protected:
    uint8_t *FieldRecord() const override;
    void OnValueScrolled(int labelId, int value) override;

private:
    std::unique_ptr<Ui::CPocketprogDlg101> m_ui;
    int m_record = 41;
};

// Join, Divert and Functions: the extension chosen on the Extensions page, whose
// number the page shows in numberLabel.
class CExtensionSubPage : public CPageDialog
{
public:
    CExtensionSubPage(CPocketprogApp &app, int slot, int numberLabel);
    void LoadFromImage(int reason) override;

protected:
    uint8_t *FieldRecord() const override;

private:
    const int m_numberLabel;
};

// The Extensions-Join page (dialog 145).
class CPocketprogDlg102 : public CExtensionSubPage
{
public:
    explicit CPocketprogDlg102(CPocketprogApp &app);
    ~CPocketprogDlg102() override;
    bool OnCommand(int id) override;

private:
    std::unique_ptr<Ui::CPocketprogDlg102> m_ui;
};

// The Extensions-Divert page (dialog 146).
class CPocketprogDlg103 : public CExtensionSubPage
{
public:
    explicit CPocketprogDlg103(CPocketprogApp &app);
    ~CPocketprogDlg103() override;

private:
    std::unique_ptr<Ui::CPocketprogDlg103> m_ui;
};

// The Extensions-Functions page (dialog 147).
class CPocketprogDlg104 : public CExtensionSubPage
{
public:
    explicit CPocketprogDlg104(CPocketprogApp &app);
    ~CPocketprogDlg104() override;

private:
    std::unique_ptr<Ui::CPocketprogDlg104> m_ui;
};

} // namespace handheld
