#pragma once
// "About" box: the program's icon, a static text (by default its name and version,
// platform::versionValue), OK.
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
    // A fixed Italian text in place of the version text, translated when the dialog opens.
    void SetStaticText(const QString &italianText) { m_staticText = italianText; }

    bool OnInitDialog() override;

private:
    std::unique_ptr<Ui::AboutDialog> m_ui;
    QString m_staticText;
};

} // namespace platform
