#pragma once
// "Opzioni": the language of the server's windows.
#include "platform/ui/Dialog.h"

#include <memory>

namespace Ui {
class COptionsDlg;
}

namespace server {

class COptionsDlg : public platform::Dialog
{
public:
    enum : int { IDC_LANGUAGES = 1014 };

    explicit COptionsDlg(QWidget *parent = nullptr);
    ~COptionsDlg() override;

    // The language: set before opening, read after IDOK.
    QString m_language;

    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::COptionsDlg> m_ui;
};

} // namespace server
