#pragma once
// The "Applicativo" page of the application-settings sheet: the language of the
// user interface (one of the translation table's languages) and the path of the
// audio player.
#include "platform/ui/PropertySheet.h"

#include <memory>

namespace Ui {
class CPageCfgApp;
}

namespace net {

class CPageCfgApp : public platform::PropertyPage
{
public:
    enum : int { IDD = 351, IDC_PATH = 1562, IDC_BROWSE = 1563, IDC_PLAYER_GROUP = 1564, IDC_LANGUAGE = 1783 };

    CPageCfgApp();
    ~CPageCfgApp() override;

    void SetAudioPlayerPath(const QString &path) { m_audioPlayerPath = path; }
    QString GetAudioPlayerPath() const { return m_audioPlayerPath; }

    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange &dx) override;
    bool OnCommand(int id) override;
    void OnOK() override;
    void OnHelp() override;

    // The current language before the sheet; the chosen one after OK.
    QString m_language;

private:
    std::unique_ptr<Ui::CPageCfgApp> m_ui;
    QString m_audioPlayerPath;
};

} // namespace net
