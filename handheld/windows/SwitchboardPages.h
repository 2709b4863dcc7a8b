#pragma once
// The exchange-wide pages: Hardware, Codes, Times, Services, Classes, line functions,
// Night and Doorphone.
#include "handheld/windows/PageDialog.h"

#include <memory>

namespace Ui {
class CPocketprogDlg3;
class CPocketprogDlg41;
class CPocketprogDlg42;
class CPocketprogDlg43;
class CPocketprogDlg5;
class CPocketprogDlg61;
class CPocketprogDlg62;
class CPocketprogDlg11;
}

namespace handheld {

// A page whose fields are in the system block.
class CSystemPage : public CPageDialog
{
public:
    using CPageDialog::CPageDialog;

protected:
    uint8_t *FieldRecord() const override;
};

// Hardware: what the exchange reported; nothing is edited.
class CPocketprogDlg3 : public CSystemPage
{
public:
    explicit CPocketprogDlg3(CPocketprogApp &app);
    ~CPocketprogDlg3() override;
    void StoreToImage(int) override {}

private:
    std::unique_ptr<Ui::CPocketprogDlg3> m_ui;
};

// The Codes page (dialog 133).
class CPocketprogDlg41 : public CSystemPage
{
public:
    explicit CPocketprogDlg41(CPocketprogApp &app);
    ~CPocketprogDlg41() override;
    bool OnInitDialog() override;
    void LoadFromImage(int reason) override;
    void StoreToImage(int reason) override;

private:
    std::unique_ptr<Ui::CPocketprogDlg41> m_ui;
};

// The Times page (dialog 138).
class CPocketprogDlg42 : public CSystemPage
{
public:
    explicit CPocketprogDlg42(CPocketprogApp &app);
    ~CPocketprogDlg42() override;
    void StoreToImage(int reason) override;

private:
    std::unique_ptr<Ui::CPocketprogDlg42> m_ui;
};

// The Services page (dialog 139).
class CPocketprogDlg43 : public CSystemPage
{
public:
    explicit CPocketprogDlg43(CPocketprogApp &app);
    ~CPocketprogDlg43() override;

private:
    std::unique_ptr<Ui::CPocketprogDlg43> m_ui;
};

// The Classes page (dialog 134).
class CPocketprogDlg5 : public CPageDialog
{
public:
    explicit CPocketprogDlg5(CPocketprogApp &app);
    ~CPocketprogDlg5() override;
    bool OnInitDialog() override;
    void LoadFromImage(int reason) override;
    int Record() const { return m_class; }

protected:
    uint8_t *FieldRecord() const override;
    void OnValueScrolled(int labelId, int value) override;

private:
    std::unique_ptr<Ui::CPocketprogDlg5> m_ui;
    int m_class = 0;
};

// The line functions page, titled Lines (dialog 135).
class CPocketprogDlg61 : public CSystemPage
{
public:
    explicit CPocketprogDlg61(CPocketprogApp &app);
    ~CPocketprogDlg61() override;

private:
    std::unique_ptr<Ui::CPocketprogDlg61> m_ui;
};

// The Night page (dialog 140).
class CPocketprogDlg62 : public CSystemPage
{
public:
    explicit CPocketprogDlg62(CPocketprogApp &app);
    ~CPocketprogDlg62() override;
    bool OnInitDialog() override;
    void LoadFromImage(int reason) override;
    void StoreToImage(int reason) override;
    bool ManualDay() const { return m_day; }

protected:
    void OnTap(int id) override;

private:
    void chooseManual(bool day);

    std::unique_ptr<Ui::CPocketprogDlg62> m_ui;
    bool m_day = false;
};

// The Doorphone page (dialog 148).
class CPocketprogDlg11 : public CPageDialog
{
public:
    explicit CPocketprogDlg11(CPocketprogApp &app);
    ~CPocketprogDlg11() override;
    bool OnInitDialog() override;
    void LoadFromImage(int reason) override;
    void StoreToImage(int reason) override;
    int Bell() const { return m_bell; }

protected:
    uint8_t *FieldRecord() const override;
    void OnTap(int id) override;

private:
    void chooseBell(int bell);

    std::unique_ptr<Ui::CPocketprogDlg11> m_ui;
    int m_bell = 0; // 1..3, 0 when the image holds no bell
};

} // namespace handheld
