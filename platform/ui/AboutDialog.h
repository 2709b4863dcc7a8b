#pragma once
// "About" box: the program's icon, name and version (platform::versionValue), OK.
#include "platform/ui/Dialog.h"

#include <memory>

namespace Ui {
class AboutDialog;
}

namespace platform {

class AboutDialog : public Dialog
{
public:
    // caption: the Italian caption (translated when the dialog opens).
    explicit AboutDialog(const QString &caption, QWidget *parent = nullptr);
    ~AboutDialog() override;

    enum : int { IDC_ICON = 1000, IDC_VERSION = 1001 };
    // "<program> Versione <version>", translated.
    static QString VersionText();

    bool OnInitDialog() override;

private:
    std::unique_ptr<Ui::AboutDialog> m_ui;
};

} // namespace platform
