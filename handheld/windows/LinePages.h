#pragma once
// The line pages (Lines chooses the line; Lines-Disa and Lines-Black edit more of it)
// and the Number Lists page.
#include "handheld/windows/PageDialog.h"

#include <memory>

namespace Ui {
class CPocketprogDlg91;
class CPocketprogDlg92;
class CPocketprogDlg93;
class CPocketprogDlg7;
}

namespace handheld {

// The Lines page (dialog 142): chooses the line the Lines-Disa and Lines-Black
// pages edit.
class CPocketprogDlg91 : public CPageDialog
{
public:
    explicit CPocketprogDlg91(CPocketprogApp &app);
    ~CPocketprogDlg91() override;
    bool OnInitDialog() override;
    void LoadFromImage(int reason) override;
    int Record() const { return m_line; } // 1..3

protected:
    uint8_t *FieldRecord() const override;
    void OnValueScrolled(int labelId, int value) override;

private:
    std::unique_ptr<Ui::CPocketprogDlg91> m_ui;
    int m_line = 1;
};

// The Lines-Disa page (dialog 141): more of the line chosen on the Lines page.
class CPocketprogDlg92 : public CPageDialog
{
public:
    explicit CPocketprogDlg92(CPocketprogApp &app);
    ~CPocketprogDlg92() override;
    void LoadFromImage(int reason) override;

protected:
    uint8_t *FieldRecord() const override;

private:
    std::unique_ptr<Ui::CPocketprogDlg92> m_ui;
};

// The Lines-Black page (dialog 143): the blacklist of the line chosen on the Lines
// page, list record 8 + line.
class CPocketprogDlg93 : public CPageDialog
{
public:
    explicit CPocketprogDlg93(CPocketprogApp &app);
    ~CPocketprogDlg93() override;
    bool OnInitDialog() override;
    void LoadFromImage(int reason) override;
    void StoreToImage(int reason) override;

private:
    std::unique_ptr<Ui::CPocketprogDlg93> m_ui;
};

// The Number Lists page (dialog 136): the exchange's number lists, one at a time.
class CPocketprogDlg7 : public CPageDialog
{
public:
    explicit CPocketprogDlg7(CPocketprogApp &app);
    ~CPocketprogDlg7() override;
    bool OnInitDialog() override;
    void LoadFromImage(int reason) override;
    void StoreToImage(int reason) override;
    bool OnCommand(int id) override;
    int List() const { return m_list; } // 1..8

private:
    std::unique_ptr<Ui::CPocketprogDlg7> m_ui;
    int m_list = 1;
};

} // namespace handheld
