#pragma once
// The navigator of the main window: the configuration as seven folders of items
// in the outlook bar. A click on an item runs its editor's command; each item's
// menu offers the commands 10 to 15: "Proprietà", "Invio dati di programmazione",
// "Lettura dati di programmazione", "Visualizza", "Copia", "Incolla". The items
// follow the model: which devices exist, the extensions' names, numbers,
// telephones and special roles, the login. The "Report" folder and "Visualizza"
// belong to the report windows (the main window fills that folder itself).
#include "model/InternoData.h"

#include <QHash>
#include <QString>
#include <functional>

namespace platform {
class OutlookBar;
}
class QWidget;

namespace net {

// What the navigator needs of the main window.
class CNavigatorHost
{
public:
    virtual ~CNavigatorHost() = default;
    // The parent of the dialogs it opens, and the server link's receiver between them.
    virtual QWidget *Window() = 0;
    // Runs a command as a click on it would (nothing when it is disabled).
    virtual bool RunCommand(int id) = 0;
    virtual void UpdateStatusIcons() = 0;
    // The device flags into the model's sections, then every folder again.
    virtual void ModelChanged() = 0;
    // Before a reception of these sections replaces values the user changed and has not
    // sent: asks whether to save first. False when the user keeps them.
    virtual bool QueryReplaceChanges(quint32 sections) = 0;
    // After a send or a reception: the configuration is no longer unsaved when the
    // exchange holds every change.
    virtual void TransferEnded() = 0;
};

class CNavigator
{
public:
    // Item commands.
    enum : int {
        ID_GENERALE = 1001, ID_PRESTAZIONI = 1002, ID_CLASSI = 1003, ID_NUMERAZIONE = 1004, ID_RESET = 1005,
        ID_HARDWARE = 1006, ID_LOG_TARIFF = 1007, ID_CITOFONO = 1008, ID_RELAY_PANEL = 1009,
        ID_RUBRICA = 1010, ID_GESTORI = 1011, ID_PREFISSI = 1012, ID_NUMERI = 1013,
        ID_REPORT_GENERALE = 1014, ID_REPORT_GESTORI = 1020, ID_RISPONDITORE_FIRST = 1021,
        ID_RISPONDITORE_LAST = 1024, ID_LINE_FIRST = 1025, ID_LINE_LAST = 1027, ID_EXTENSION_FIRST = 1028,
        ID_EXTENSION_LAST = 1039,
    };
    // Item menu commands, and the bits of an item's menu mask.
    enum : int { ID_PROPERTIES = 10, ID_SEND = 11, ID_RECEIVE = 12, ID_VIEW = 13, ID_COPY = 14, ID_PASTE = 15 };
    enum : int {
        MENU_PROPERTIES = 0x01, MENU_SEND = 0x02, MENU_RECEIVE = 0x04, MENU_VIEW = 0x08, MENU_COPY = 0x10,
        MENU_PASTE = 0x20,
    };
    // The folders, in order.
    enum Folder : int { Centralino, Citofono, Rubriche, Linee, Interni, Report, Risponditore, kFolders };

    CNavigator(platform::OutlookBar *bar, CNavigatorHost *host);

    // Adds the seven folders, each filled at once (but "Report").
    int BuildNavigator();
    void FillNavCentralino();
    void FillNavCitofono();
    void FillNavRubriche();
    void FillNavLinee();
    void FillNavInterni();
    void FillNavRisponditore();
    // The six folders of the editors again.
    void FillAll();
    // Fills folder f; false for the "Report" folder, which is not the navigator's.
    bool FillFolder(Folder folder);
    static int FolderIcon(Folder folder);
    void Repaint();

    // The item menu of the current item.
    void OnNavProperties();
    void OnNavSend();
    void OnNavReceive();
    void OnNavCopy();
    void OnNavPaste();

    // The item's menu mask and picture as last set; -1 / 0 for an unknown item.
    int ItemMenuMask(int command) const { return m_masks.value(command, -1); }
    int ItemIcon(int command) const { return m_icons.value(command, 0); }
    int CopiedLine() const { return m_copiedLine; }
    int CopiedExtension() const { return m_copiedExtension; }
    // The folder's caption as shown (translated).
    static QString FolderCaption(Folder folder);
    // The sections a transfer of the item moves; 0 when the item has none.
    static quint32 SectionMask(int command, bool receiving);

    // How a transfer runs: mask, direction (103 send, 104 receive), extension
    // ("0%d" of its numbering-plan entry, or empty). Tests put their own in.
    using TransferRunner = std::function<int(quint32 mask, quint8 direction, const QString &extension)>;
    void SetTransferRunner(TransferRunner runner) { m_runTransfer = std::move(runner); }

    platform::OutlookBar *Bar() const { return m_bar; }

private:
    void fillFixed(Folder folder);
    int folderIndex(Folder folder) const;
    int fixedMask(int command) const;
    int deviceMask(bool copied) const;
    void addItem(Folder folder, const QString &text, int icon, int command, int mask);
    void setItemMenu(int command, int mask);
    void transfer(quint8 direction);
    static bool holdsUnsentChanges(quint32 mask, const QString &extension);
    bool loggedIn() const;

    platform::OutlookBar *m_bar;
    CNavigatorHost *m_host;
    int m_copiedLine = -1;
    int m_copiedExtension = -1;
    CInternoData m_copiedRecord;
    QHash<int, int> m_masks;
    QHash<int, int> m_icons;
    TransferRunner m_runTransfer;
};

} // namespace net
