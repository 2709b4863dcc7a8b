// The main window's session with the exchange: the connection flow of the start and
// of "Connetti al centralino", the renewed login, the saved configurations and the
// program-data commands.
#include "client/shell/MainFrame.h"

#include "platform/widgets/DockingBar.h"
#include "platform/ui/CloseOnSignals.h"
#include "client/shell/ConfigFile.h"
#include "client/shell/ConfigModeDlg.h"
#include "client/shell/ConnectDlg.h"
#include "client/shell/ConnectModeDlg.h"
#include "client/shell/ConnectionTexts.h"
#include "client/shell/PhoneBookEdits.h"
#include "client/shell/ProgramDataDlg.h"
#include "client/shell/TariffParts.h"
#include "client/link/ServerLink.h"
#include "client/shell/TransferDlg.h"
#include "settings/CfgIniFile.h"
#include "model/ConfigModel.h"
#include "model/ProgParam.h"
#include "settings/Utility.h"
#include "platform/core/RegularFile.h"
#include "platform/ui/DocView.h"
#include "platform/ui/StandardDialogs.h"

#include <QApplication>
#include <QFileInfo>

namespace net {

namespace {

constexpr int kHardwareParam = 125;
constexpr int kFirstExtensionEntry = 11;
constexpr quint32 kAllSections = 0xFFFFFFFFu;

// The hardware string set to itself decodes the device flags again.
void decodeDeviceFlags()
{
    CConfigModel &model = theConfigModel();
    model.SetParam(kHardwareParam, model.GetParam(kHardwareParam).GetValue());
}

void sendClientName(CServerLink &link)
{
    const CCfgIniFile &cfg = theCfgIniFile();
    link.SendText(QStringLiteral("*CMDSERV*NAMECLIENT*%1#").arg(cfg.GetComputerName()), MSG_SERVER_COMMAND);
    link.SendText(QStringLiteral("*CMDSERV*IPADDRCLIENT*%1#").arg(cfg.GetLocalAddress()), MSG_SERVER_COMMAND);
}

void sendIdentity(CServerLink &link, int level)
{
    QString identity;
    switch (level) {
    case 1: identity = QStringLiteral("NOPASS"); break;
    case 2: identity = QStringLiteral("ADMIN"); break;
    case 3: identity = theConfigModel().GetLoginExtension(); break;
    default: return;
    }
    link.SendText(QStringLiteral("*IDCL*%1#").arg(identity), MSG_SERVER_COMMAND);
}

platform::FileDialogRequest configFileRequest(bool save, QWidget *parent)
{
    platform::FileDialogRequest request;
    request.save = save;
    request.filter = QStringLiteral("%1 (*.lir)|*.lir||").arg(Loc("File di configurazione Lirna"));
    request.defaultExtension = QStringLiteral("lir");
    request.kind = QStringLiteral("lir");
    request.overwritePrompt = true;
    request.parent = parent;
    return request;
}

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Reads a file the user picks into the model: a file this session may not open,
// or a damaged one, is refused before anything changes.
void loadConfigurationFile(CMainFrame &frame)
{
    const QString path = platform::GetFileName(configFileRequest(false, &frame));
    if (path.isEmpty())
        return;
    CConfigModel &model = theConfigModel();
    configfile::Contents contents;
    platform::FileError error;
    configfile::Check check;
    {
        WaitCursor wait;
        check = configfile::ReadFile(path, model, contents, &error);
    }
    if (check == configfile::Check::Unreadable) {
        UserMessageText(platform::CannotReadText(path, error), platform::MB_ICONEXCLAMATION);
        return;
    }
    if (check == configfile::Check::Foreign || check == configfile::Check::OtherExtension) {
        UserMessage("Tipo di file errato", platform::MB_ICONEXCLAMATION);
        return;
    }
    if (check == configfile::Check::Damaged) {
        UserMessage("Il file di configurazione è danneggiato: non è stato caricato nulla.", platform::MB_ICONEXCLAMATION);
        return;
    }
    {
        WaitCursor wait;
        configfile::Apply(model, contents);
    }
    frame.OnModelChanged();
    frame.UpdateStatusIcons();
    configfile::ArmLoadedForSend(model, contents);
    frame.setWindowTitle(QStringLiteral("Veldmark2Net - %1").arg(QFileInfo(path).fileName()));
    frame.ShowReceivedInPart();
    g_configModified = 0;
}

} // namespace

int CMainFrame::ConnectionFlow()
{
    SetAllCommandFlags();
    if (platform::ChildFrame *active = MDIGetActive())
        delete active;

    CServerLink &link = theServerLink();
    CConfigModel &model = theConfigModel();
    CCfgIniFile &cfg = theCfgIniFile();
    // Leaving the mode dialog: the first start ends the program, a later pass only
    // reapplies the level.
    const auto leave = [this, &model] {
        if (m_firstStart) {
            hide();
            QCoreApplication::quit();
        } else {
            ApplyAccessLevel(model.GetAccessLevel());
        }
        return 0;
    };
    // A close confirmed over a window at start (a notice) waits for this pass: it
    // ends as the mode dialog's Annulla would, asking nothing.
    if (platform::CloseOnSignals::IsClosing())
        return leave();
    for (;;) {
        bool retry = false;
        CConnectModeDlg modeDlg(this);
        const int result = modeDlg.DoModal();
        const int choice = modeDlg.GetChoice();
        if (result != platform::IDOK || choice == CConnectModeDlg::None)
            return leave();
        switch (choice) {
        case CConnectModeDlg::OtherPc:
        case CConnectModeDlg::ThisPc:
        case CConnectModeDlg::ManualSearch: {
            CConnectDlg connectDlg(this);
            connectDlg.m_loadFlag = 1;
            connectDlg.SetMode(choice == CConnectModeDlg::ThisPc       ? CConnectDlg::ThisPc
                               : choice == CConnectModeDlg::OtherPc    ? CConnectDlg::SearchLanMode
                                                                        : CConnectDlg::ManualSearch);
            link.SetReceiver(&connectDlg);
            const int login = connectDlg.DoModal();
            link.SetReceiver(this);
            if (login == platform::IDCANCEL) {
                retry = true;
                break;
            }
            if (!link.IsLoggedIn())
                break;
            // A close confirmed while the login was answered (its question open
            // meanwhile): nothing more is received, and the window's close follows.
            if (platform::CloseOnSignals::IsClosing())
                connectDlg.m_loadFlag = 0;
            QString name, address;
            CUtility::GetHostNameAndAddress(name, address);
            cfg.SetComputerName(name);
            cfg.SetLocalAddress(address);
            const int level = model.GetAccessLevel();
            sendClientName(link);
            if (level != 0 && level != 4) {
                // The reception replaces the configuration, and the tariffs with the
                // server's file: changes neither saved nor sent are asked about first,
                // and kept when the user cancels.
                if (connectDlg.m_loadFlag
                    && (!QueryReplaceConfiguration(kAllSections, true) || !QueryReplaceTariffs(this)))
                    connectDlg.m_loadFlag = 0;
                if (connectDlg.m_loadFlag) {
                    int received = 0;
                    {
                        CTransferDlg transfer(this);
                        transfer.SetLoginFirst(false);
                        UpdateStatusIcons();
                        transfer.SetSectionMask(kAllSections);
                        transfer.SetDirection(CTransferDlg::Receive);
                        received = transfer.DoModal();
                    }
                    link.SetReceiver(this);
                    if (received == platform::IDOK)
                        FetchTariffFile();
                    decodeDeviceFlags();
                    ClearModifiedWhenAllSent();
                }
                OnModelChanged();
            }
            ApplyAccessLevel(model.GetAccessLevel());
            if (link.IsLoggedIn())
                sendIdentity(link, model.GetAccessLevel());
            break;
        }
        case CConnectModeDlg::NewOffline: {
            if (!QueryReplaceConfiguration()) {
                retry = true;
                break;
            }
            DisconnectFromServer(link, true);
            CConfigModeDlg configDlg(this);
            configDlg.SetSelection(cfg.offlineMode);
            if (configDlg.DoModal() == platform::IDOK) {
                const int row = configDlg.GetSelection();
                cfg.offlineMode = row;
                // A new configuration: nothing of the one before, not even its changes to send.
                model.RestoreSavedValues(kAllSections);
                model.SetAllModified(false);
                decodeDeviceFlags();
                if (row == 0) {
                    model.SetAccessLevel(2);
                    ApplyAccessLevel(2);
                } else {
                    model.SetAccessLevel(3);
                    model.SetLoginExtension(QStringLiteral("0%1").arg(row + kFirstExtensionEntry - 1));
                    ApplyAccessLevel(3);
                }
                setWindowTitle(QStringLiteral("Veldmark2Net"));
                ShowReceivedInPart();
                g_configModified = 0;
            } else {
                retry = true;
            }
            OnModelChanged();
            ShowControlBar(PrintBar(), false);
            break;
        }
        case CConnectModeDlg::OpenSaved:
            if (!QueryReplaceConfiguration()) {
                retry = true;
                break;
            }
            DisconnectFromServer(link, true);
            // The file opened is the whole session: nothing of the one before stays.
            model.RestoreSavedValues(kAllSections);
            model.SetAllModified(false);
            model.SetAccessLevel(4);
            ApplyAccessLevel(0);
            g_configModified = 0;
            loadConfigurationFile(*this);
            OnModelChanged();
            ShowControlBar(PrintBar(), false);
            break;
        default:
            break;
        }
        if (!retry)
            break;
        // A close the user confirmed ended the dialog: the flow ends as its mode
        // dialog's Annulla ends it, instead of asking again.
        if (platform::CloseOnSignals::IsClosing())
            return leave();
    }
    raise();
    activateWindow();
    UpdateStatusIcons();
    link.SetReceiver(this);
    // The unsaved flag stays as the pass left it: only a save, a reception or a
    // send that took every change, or a configuration the user chose to replace,
    // clears it.
    m_firstStart = false;
    return 1;
}

int CMainFrame::ReLogin()
{
    CServerLink &link = theServerLink();
    CConnectDlg dlg(this);
    link.SetReceiver(&dlg);
    dlg.m_reLogin = true;
    if (dlg.DoModal() != platform::IDOK)
        return 4;
    sendClientName(link);
    return theConfigModel().GetAccessLevel();
}

bool CMainFrame::SaveConfiguration()
{
    const QString path = platform::GetFileName(configFileRequest(true, this));
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable()) {
        UserMessage("Il file selezionato è in sola lettura.Selezionare un altro nome di file per il salvataggio!",
                    platform::MB_ICONEXCLAMATION);
        return false;
    }
    platform::Saved saved;
    int marks = 0;
    {
        WaitCursor wait;
        saved = configfile::WriteFile(path, configfile::Build(theConfigModel(), &marks));
    }
    if (const QString text = saved.Text(path); !text.isEmpty())
        UserMessageText(text, platform::MB_ICONEXCLAMATION);
    if (!saved)
        return false;
    // The file keeps the mark of what did not come; the user learns how many it marks
    // (what no record holds, as the phone book, is not in it at all).
    if (marks > 0)
        UserMessageText(Loc("La configurazione salvata è stata ricevuta solo in parte: %1 parametri non sono quelli "
                            "del centralino. Il file li segna, e un invio li tralascia finché non sono ricevuti o "
                            "modificati.")
                            .arg(marks),
                        platform::MB_ICONINFORMATION);
    setWindowTitle(QStringLiteral("Veldmark2Net - %1").arg(info.fileName()));
    ShowReceivedInPart();
    g_configModified = 0;
    return true;
}

bool CMainFrame::QueryReplaceConfiguration(quint32 sections, bool keepSession)
{
    if ((sections & ~section::PhoneBook)
        && !QuerySaveConfiguration(QStringLiteral("Vuoi salvare la configurazione del centralino prima di sostituirla?")))
        return false;
    return !(sections & section::PhoneBook) || QueryPhoneBookEdits(keepSession);
}

bool CMainFrame::QueryPhoneBookEdits(bool keepSession)
{
    const bool goOn = QueryPhoneBookEditsOfSession(this, keepSession);
    theServerLink().SetReceiver(this);
    ClearModifiedWhenAllSent();
    return goOn;
}

void CMainFrame::OnSaveConfiguration()
{
    // The phone book is no part of the file: edits of it that no file holds are said.
    if (SaveConfiguration() && theConfigModel().HasUnkeptPhoneBookEdits())
        UserMessage("Le modifiche alla rubrica di sistema non sono nel file di configurazione, che non contiene la "
                    "rubrica: salvarla nel suo file (.rub) dalla finestra \"Rubrica di sistema\", o inviarla al "
                    "centralino.",
                    platform::MB_ICONINFORMATION);
}

void CMainFrame::OnLoadConfiguration()
{
    // A loaded file replaces only what it holds: the phone book, in no such file, stays.
    if (!QueryReplaceConfiguration(~section::PhoneBook))
        return;
    loadConfigurationFile(*this);
}

void CMainFrame::OnSendProgramData()
{
    {
        CProgramDataDlg dlg(this);
        dlg.SetDirection(CProgramDataDlg::Send);
        dlg.DoModal();
    }
    theServerLink().SetReceiver(this);
    ClearModifiedWhenAllSent();
}

void CMainFrame::OnReceiveProgramData()
{
    // The phone book is asked about once the dialog knows it is to be received.
    if (!QueryReplaceConfiguration(~section::PhoneBook))
        return;
    {
        CProgramDataDlg dlg(this);
        dlg.SetDirection(CProgramDataDlg::Receive);
        dlg.DoModal();
    }
    theServerLink().SetReceiver(this);
    AfterReception();
}

} // namespace net
