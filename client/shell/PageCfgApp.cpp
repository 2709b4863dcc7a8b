#include "client/shell/PageCfgApp.h"

#include "client/shell/ConnectionTexts.h"
#include "settings/CfgIniFile.h"
#include "settings/IniFile.h"
#include "settings/Utility.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/DataExchange.h"
#include "platform/core/Locale.h"
#include "platform/ui/LocaleUi.h"
#include "platform/ui/StandardDialogs.h"
#include "ui_CPageCfgApp.h"

#include <QComboBox>
#include <QLineEdit>

namespace net {

namespace {
// The path and its NUL in the settings' field; a path Windows-1252 cannot write goes
// into a record of its own as UTF-8, up to IniFile::kMaxTextBytes bytes.
constexpr int kMaxPlayerPath = int(sizeof(ViewOptions::audioPlayer)) - 1;

// Why the settings cannot keep the path; empty when they can.
QString refusal(const QString &path)
{
    if (CCfgIniFile::CanKeepAudioPlayerPath(path))
        return {};
    return IniFile::needsUtf8(path) ? CCfgIniFile::CannotKeepPathText(path)
                                    : Loc(platform::ddx::kMaxChars).arg(kMaxPlayerPath);
}
} // namespace

CPageCfgApp::CPageCfgApp() : m_ui(std::make_unique<Ui::CPageCfgApp>())
{
    m_ui->setupUi(this);
    SetHasHelp(true);
}

CPageCfgApp::~CPageCfgApp() = default;

bool CPageCfgApp::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    QStringList languages;
    CLocale locale(CLocale::ProgramLanguage(), CLocale::ProgramFileName());
    locale.GetLanguages(&languages, CLocale::ProgramFileName());
    languages.removeAll(QString());
    languages.sort(Qt::CaseInsensitive); // a sorted list
    m_ui->language->clear();
    m_ui->language->addItems(languages);
    for (int i = 0; i < languages.size(); ++i) {
        if (languages[i].startsWith(m_language, Qt::CaseInsensitive) && !m_language.isEmpty()) {
            m_ui->language->setCurrentIndex(i);
            break;
        }
    }
    // The field takes every path a record takes (no more characters than bytes in
    // UTF-8); which one the settings keep is told on OK, never cut here.
    m_ui->playerPath->setMaxLength(IniFile::kMaxTextBytes);
    m_ui->playerPath->setText(m_audioPlayerPath);
    return true;
}

bool CPageCfgApp::OnCommand(int id)
{
    if (id != IDC_BROWSE)
        return false;
    platform::FileDialogRequest request;
    // Programs here have no extension of their own: every file may be one.
    request.filter = QStringLiteral("%1 (*)|*||").arg(CLocale::Tr(QStringLiteral("Programma")));
    request.fileName = m_ui->playerPath->text();
    request.kind = QStringLiteral("program");
    request.overwritePrompt = true;
    request.parent = this;
    const QString chosen = platform::GetFileName(request);
    if (const QString why = refusal(chosen); !why.isEmpty()) {
        UserMessageText(why, platform::MB_ICONEXCLAMATION);
        return true;
    }
    if (!chosen.isEmpty()) {
        m_audioPlayerPath = chosen;
        m_ui->playerPath->setText(chosen);
    }
    return true;
}

void CPageCfgApp::DoDataExchange(platform::DataExchange &dx)
{
    // A typed path the settings cannot keep keeps the page open.
    if (!dx.m_bSaveAndValidate)
        return;
    dx.PrepareCtrl(IDC_PATH);
    if (const QString why = refusal(m_ui->playerPath->text()); !why.isEmpty())
        dx.Fail(why);
}

void CPageCfgApp::OnOK()
{
    if (m_ui->language->currentIndex() >= 0)
        m_language = m_ui->language->currentText();
    m_audioPlayerPath = m_ui->playerPath->text();
}

void CPageCfgApp::OnHelp()
{
    CUtility::ShowHelp(QStringLiteral("ConfigurazioneApplicativo.html"));
}

} // namespace net
