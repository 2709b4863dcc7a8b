#pragma once
// "Informazioni su": the program's name and version, and links to the maker's and
// the software developer's web sites.
#include "platform/ui/Dialog.h"

#include <memory>

namespace Ui {
class CAboutDlg;
}

namespace lcr {

class CAboutDlg : public platform::Dialog
{
public:
    enum : int { IDD = 100, IDC_VERSION = 1026, IDC_MAKER = 1029, IDC_DEVELOPER = 1030 };
    // Stand-ins until the two parties name their sites.
    static constexpr const char *kMakerSite = "https://www.veltolirna.example/";
    static constexpr const char *kDeveloperSite = "https://www.arvelsoft.example/";

    explicit CAboutDlg(QWidget *parent = nullptr);
    ~CAboutDlg() override;

    bool OnInitDialog() override;

private:
    std::unique_ptr<Ui::CAboutDlg> m_ui;
};

} // namespace lcr
