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
    void OnValueScrolled(int labelId, int value) override;

private:
    std::unique_ptr<Ui::CPocketprogDlg101> m_ui;
    int m_record = 41;
};

class CPocketprogDlg102 : public CPageDialog
{
public:
    explicit CPocketprogDlg102(CPocketprogApp &app);
    ~CPocketprogDlg102() override;
    void LoadFromImage(int reason) override;
    void StoreToImage(int reason) override;
    bool OnCommand(int id) override;

private:
    std::unique_ptr<Ui::CPocketprogDlg102> m_ui;
};

class CPocketprogDlg103 : public CPageDialog
{
public:
    explicit CPocketprogDlg103(CPocketprogApp &app);
    ~CPocketprogDlg103() override;
    void LoadFromImage(int reason) override;
    void StoreToImage(int reason) override;

private:
    std::unique_ptr<Ui::CPocketprogDlg103> m_ui;
};

class CPocketprogDlg104 : public CPageDialog
{
public:
    explicit CPocketprogDlg104(CPocketprogApp &app);
    ~CPocketprogDlg104() override;
    void LoadFromImage(int reason) override;
    void StoreToImage(int reason) override;

private:
    std::unique_ptr<Ui::CPocketprogDlg104> m_ui;
};
