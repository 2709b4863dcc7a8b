#pragma once
// The pages that do more than edit fields: File (data-image files), Date/Hour (the
// exchange's clock) and Relay (a relay test).
#include "handheld/windows/PageDialog.h"

#include <memory>
#include <optional>

namespace Ui {
class CPocketprogDlg2;
class CPocketprogDlg12;
class CPocketprogDlg8;
}

namespace handheld {

// The File page (dialog 131).
class CPocketprogDlg2 : public CPageDialog
{
public:
    explicit CPocketprogDlg2(CPocketprogApp &app);
    ~CPocketprogDlg2() override;
    bool OnInitDialog() override;
    void LoadFromImage(int reason) override;
    bool OnCommand(int id) override;
    // "Open", "Save" or "Delete", by the menu command that opened the page.
    void SetActionText(const QString &text);
    // The name box: it shows the file the list highlights, or a name typed there,
    // which is work until the action used it (platform::EntryFields).
    platform::EntryFields &NameField() const { return *m_nameField; }
    // Before the program ends: a name typed and not used is asked about (Yes goes
    // on, No stays: Enter's answer).
    bool MayClose();

private:
    void refreshList();
    // The action on the name in the box; the file that holds the image now (none
    // after a delete), or nothing when it did not happen (said).
    std::optional<QVariant> act();

    std::unique_ptr<Ui::CPocketprogDlg2> m_ui;
    std::unique_ptr<platform::EntryFields> m_nameField;
    QString m_filledName; // what the box held when it was last filled or used
};

// The Date/Hour page (dialog 149).
class CPocketprogDlg12 : public CPageDialog
{
public:
    explicit CPocketprogDlg12(CPocketprogApp &app);
    ~CPocketprogDlg12() override;
    bool OnInitDialog() override;
    void LoadFromImage(int reason) override;
    void StoreToImage(int reason) override;
    bool OnCommand(int id) override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;

private:
    bool refused();

    std::unique_ptr<Ui::CPocketprogDlg12> m_ui;
};

// The Relay page (dialog 137).
class CPocketprogDlg8 : public CPageDialog
{
public:
    explicit CPocketprogDlg8(CPocketprogApp &app);
    ~CPocketprogDlg8() override;
    bool OnCommand(int id) override;

private:
    std::unique_ptr<Ui::CPocketprogDlg8> m_ui;
};

} // namespace handheld
