#pragma once
// "Opzioni applicativo": the language of the LCR editor, from the languages of its
// translation table.
#include "platform/ui/Dialog.h"

#include <memory>

namespace Ui {
class COptionsDlg;
}

namespace lcr {

class COptionsDlg : public platform::Dialog
{
public:
    enum : int { IDD = 142, IDC_LANGUAGE_LABEL = 1024, IDC_LANGUAGES = 1025 };

    explicit COptionsDlg(QWidget *parent = nullptr);
    ~COptionsDlg() override;

    // Set before opening; after IDOK the chosen language.
    QString m_language;

    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::COptionsDlg> m_ui;
};

} // namespace lcr
