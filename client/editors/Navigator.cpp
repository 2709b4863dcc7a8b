/*
 * Fills the folders of the outlook bar with items and carries out the commands of their item menu.
 * BuildNavigator creates the folders and then fills them; later fills empty a folder and add its
 * items anew from the model and the login. Each item is known by its command number, from which
 * the menu mask, the line or extension index and the sections to transfer are all derived. Copy
 * and paste share the remembered line or extension, which also decides whether the menus offer to
 * paste. Questions, refreshes and the opening of editors go through the host.
 */
#include "client/editors/Navigator.h"

#include "client/editors/EditorPage.h"
#include "client/link/ServerLink.h"
#include "client/shell/TransferDlg.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/MDIFrame.h"
#include "platform/ui/OutlookBar.h"

#include <QtGlobal>

#include <algorithm>

// Outside any namespace, as the resource system asks.
static void initNavigatorPictures()
{
    // Qt does not register resources linked from a static library by itself. The call may be
    // repeated, so every new navigator makes it.
    Q_INIT_RESOURCE(Editors);
    Q_INIT_RESOURCE(Veldmark2Net); // the read and view pictures are the main window's
}

namespace net {

namespace {

struct FolderDef {
    const char *caption;
    int icon;
};
// Indexed by the folder's number, so the rows must stay in the order of CNavigator::Folder. The
// translated caption is also the key by which a folder is found again, so captions must differ
// from each other.
constexpr FolderDef kFolderDefs[CNavigator::kFolders] = {
    {"Centralino", 453},   {"Interfaccia citofonica", 454}, {"Rubriche, gestori e prefissi", 468},
    {"Linee esterne", 456}, {"Interni", 457},               {"Report", 465},
    {"Risponditore", 513},
};

struct FixedItem {
    CNavigator::Folder folder;
    const char *text;
    int icon;
    int command;
};
// Items appear in their folder in the order of this table. Lines and extensions have no rows here
// because their items depend on the model.
constexpr FixedItem kFixed[] = {
    {CNavigator::Centralino, "Generale", 458, 1001},
    {CNavigator::Centralino, "Prestazioni", 459, 1002},
    {CNavigator::Centralino, "Classi di abilitazione", 460, 1003},
    {CNavigator::Centralino, "Reset", 462, 1005},
    {CNavigator::Centralino, "Configurazione Hardware", 463, 1006},
    {CNavigator::Centralino, "Gestione Log", 464, 1007},
    {CNavigator::Citofono, "Impostazioni Citofono", 466, 1008},
    {CNavigator::Citofono, "Pannello di controllo relays", 467, 1009},
    {CNavigator::Rubriche, "Rubrica di sistema", 468, 1010},
    {CNavigator::Rubriche, "Gestori e prefissi", 469, 1011},
    {CNavigator::Rubriche, "Prefissi abilitati", 470, 1012},
    {CNavigator::Rubriche, "Numeri telefonici", 471, 1013},
    {CNavigator::Risponditore, "Abilitazioni", 514, 1021},
    {CNavigator::Risponditore, "Fasce orarie giorno/aperto", 516, 1022},
    {CNavigator::Risponditore, "Messaggi risponditore", 518, 1023},
    {CNavigator::Risponditore, "Selezione dall'esterno", 478, 1024},
};

// The item menu's entries by bit: command, picture, text.
struct MenuDef {
    int command;
    int icon;
    const char *text;
};
// The position in this table is the bit number in a menu mask and also the slot in the item's
// menu, so the MENU_ constants must follow the same order.
constexpr MenuDef kMenu[6] = {
    {10, 304, "Proprietà"},       {11, 305, "Invio dati di programmazione"},
    {12, 306, "Lettura dati di programmazione"}, {13, 306, "Visualizza"},
    {14, 307, "Copia"},           {15, 308, "Incolla"},
};

// Telephone pictures (present, absent) by the telephone type of an extension.
constexpr int kPhoneIcons[3][2] = {{476, 477}, {478, 479}, {491, 492}};
// Special roles, tested in this order, the last match winning: general parameter,
// picture when present, when absent.
constexpr int kRoleIcons[3][3] = {{21, 487, 488}, {25, 485, 486}, {24, 489, 490}};

bool isLine(int command)
{
    return command >= CNavigator::ID_LINE_FIRST && command <= CNavigator::ID_LINE_LAST;
}

bool isExtension(int command)
{
    return command >= CNavigator::ID_EXTENSION_FIRST && command <= CNavigator::ID_EXTENSION_LAST;
}

bool isReport(int command)
{
    return command == CNavigator::ID_NUMERAZIONE
        || (command >= CNavigator::ID_REPORT_GENERALE && command <= CNavigator::ID_REPORT_GESTORI);
}

// The general parameters of external line L (0 to 2).
QList<int> lineParams(int line)
{
    QList<int> params{238 + line};
    for (int k = 0; k < 10; ++k)
        params << 241 + 10 * line + k;
    for (int k = 0; k < 4; ++k)
        params << 271 + 4 * line + k;
    params << 283 + line << 286 + line << 70 + line << 73 + 2 * line << 74 + 2 * line;
    for (int k = 0; k < 6; ++k)
        params << 79 + 6 * line + k;
    for (int k = 0; k < 6; ++k)
        params << 97 + 6 * line + k;
    return params;
}

// Extensions start at numbering entry 11 and lines at entry 33.
QString displayNumber(int entry)
{
    return CConfigModel::DecodeDialString(theConfigModel().GetPncNumberText(entry));
}

// Copy and paste change the configuration: only a login that may change it gets them.
bool mayCopyPaste()
{
    return CEditorPage::MayEdit();
}

// Sending follows the main window's send command: the main or an extension password.
bool maySend()
{
    const int level = theConfigModel().GetAccessLevel();
    return level == 2 || level == 3;
}
} // namespace

CNavigator::CNavigator(platform::OutlookBar *bar, CNavigatorHost *host) : m_bar(bar), m_host(host)
{
    initNavigatorPictures();
}

QString CNavigator::FolderCaption(Folder folder)
{
    return folder >= 0 && folder < kFolders ? Loc(kFolderDefs[folder].caption) : QString();
}

int CNavigator::FolderIcon(Folder folder)
{
    return folder >= 0 && folder < kFolders ? kFolderDefs[folder].icon : 0;
}

int CNavigator::BuildNavigator()
{
    if (!m_bar)
        return 0;
    for (int f = 0; f < kFolders; ++f) {
        const QString caption = FolderCaption(Folder(f));
        // The folder and its section must exist before FillFolder, since addItem looks the folder
        // up by its caption and drops the item when it is not found.
        m_bar->AddFolder(caption, platform::LoadIconResource(FolderIcon(Folder(f))));
        m_bar->AddSection(caption);
        FillFolder(Folder(f));
    }
    return 1;
}

bool CNavigator::FillFolder(Folder folder)
{
    switch (folder) {
    case Centralino: FillNavCentralino(); return true;
    case Citofono: FillNavCitofono(); return true;
    case Rubriche: FillNavRubriche(); return true;
    case Linee: FillNavLinee(); return true;
    case Interni: FillNavInterni(); return true;
    case Risponditore: FillNavRisponditore(); return true;
    default: return false; // "Report" belongs to the report windows
    }
}

void CNavigator::FillAll()
{
    for (int f = 0; f < kFolders; ++f)
        FillFolder(Folder(f));
}

void CNavigator::Repaint()
{
    if (m_bar)
        m_bar->Repaint();
}

bool CNavigator::loggedIn() const
{
    return theServerLink().IsLoggedIn();
}

int CNavigator::folderIndex(Folder folder) const
{
    return m_bar ? m_bar->FindFolder(FolderCaption(folder)) : -1;
}

// Has to agree with SectionMask, which gives 0 for reset, log and relay panel in both directions
// and for hardware when sending. A transfer offered there would do nothing.
int CNavigator::fixedMask(int command) const
{
    switch (command) {
    case ID_RESET:
    case ID_LOG_TARIFF:
    case ID_RELAY_PANEL:
        return MENU_PROPERTIES;
    case ID_HARDWARE:
        return loggedIn() ? MENU_PROPERTIES | MENU_RECEIVE : MENU_PROPERTIES;
    default:
        break;
    }
    int mask = MENU_PROPERTIES;
    if (loggedIn()) {
        mask |= MENU_RECEIVE;
        if (maySend())
            mask |= MENU_SEND;
    }
    return mask;
}

// Lines and extensions: properties, copy, paste once something was copied, and
// the transfers while logged in.
int CNavigator::deviceMask(bool copied) const
{
    int mask = MENU_PROPERTIES;
    if (mayCopyPaste()) {
        mask |= MENU_COPY;
        if (copied)
            mask |= MENU_PASTE;
    }
    if (loggedIn()) {
        mask |= MENU_RECEIVE;
        if (maySend())
            mask |= MENU_SEND;
    }
    return mask;
}

void CNavigator::addItem(Folder folder, const QString &text, int icon, int command, int mask)
{
    const int f = folderIndex(folder);
    if (f < 0)
        return;
    // The item is added first because setItemMenu finds it by its command.
    m_bar->AddItem(text, platform::LoadIconResource(icon), 0, command, f);
    m_icons.insert(command, icon);
    setItemMenu(command, mask);
}

void CNavigator::setItemMenu(int command, int mask)
{
    // Without an item nothing is recorded, so a mask in m_masks stands for an item that was found
    // in the bar.
    platform::OutlookBar::ItemMenu *menu = m_bar ? m_bar->FindItem(command) : nullptr;
    if (!menu)
        return;
    for (int bit = 0; bit < 6; ++bit) {
        // Entries whose bit is missing are left as they are and not cleared. A mask can therefore
        // only add to a menu; to take an entry away, the folder must be filled again.
        if (!(mask & (1 << bit)))
            continue;
        const MenuDef &d = kMenu[bit];
        (*menu)[size_t(bit)] = {d.command, d.command, platform::LoadIconResource(d.icon), Loc(d.text)};
    }
    m_masks.insert(command, mask);
}

void CNavigator::fillFixed(Folder folder)
{
    if (!m_bar)
        return;
    const QString caption = FolderCaption(folder);
    // Emptied first, otherwise each refill would add the items a second time. The caption is
    // passed twice because BuildNavigator gives folder and section the same name.
    m_bar->RemoveSectionItems(caption, caption);
    for (const FixedItem &item : kFixed) {
        if (item.folder != folder)
            continue;
        m_masks.remove(item.command);
        addItem(folder, Loc(item.text), item.icon, item.command, fixedMask(item.command));
    }
}

void CNavigator::FillNavCentralino()
{
    fillFixed(Centralino);
}

void CNavigator::FillNavCitofono()
{
    fillFixed(Citofono);
}

void CNavigator::FillNavRubriche()
{
    fillFixed(Rubriche);
}

void CNavigator::FillNavRisponditore()
{
    fillFixed(Risponditore);
}

void CNavigator::FillNavLinee()
{
    if (!m_bar)
        return;
    CConfigModel &model = theConfigModel();
    const QString caption = FolderCaption(Linee);
    m_bar->RemoveSectionItems(caption, caption);
    for (int k = 0; k < 3; ++k) {
        const int command = ID_LINE_FIRST + k;
        // Forgotten before the test below, so that a line no longer shown leaves no mask behind
        // for OnNavCopy to act on.
        m_masks.remove(command);
        m_icons.remove(command);
        const bool present = model.IsLinePresent(k) != 0;
        if (!present && !model.GetShowAllDevices())
            continue;
        const QString text = QStringLiteral("%1 %2").arg(Loc("Linea"), displayNumber(33 + k));
        addItem(Linee, text, present ? 472 : 473, command, deviceMask(m_copiedLine >= 0));
    }
}

void CNavigator::FillNavInterni()
{
    if (!m_bar)
        return;
    CConfigModel &model = theConfigModel();
    const QString caption = FolderCaption(Interni);
    m_bar->RemoveSectionItems(caption, caption);
    const QString login = model.GetLoginExtension();
    for (int i = 0; i < model.GetExtensionCount(); ++i) {
        const int command = ID_EXTENSION_FIRST + i;
        // As with the lines, old entries go before any of the tests that may skip this extension.
        m_masks.remove(command);
        m_icons.remove(command);
        const CInternoData extension = model.GetInterno(i);
        const bool present = extension.IsPresent() != 0;
        const QString params = extension.GetSupplementaryParams().GetStringValue();
        // Character 7 of the supplementary parameters selects the row of kPhoneIcons: '1' and '2'
        // select their own rows, anything else or a text shorter than 8 selects row 0. An absent
        // extension of type '2' gets picture 492.
        const QChar type = params.size() >= 8 ? params.at(7) : QChar();
        const int phone = type == u'1' ? 1 : type == u'2' ? 2 : 0;
        int icon = kPhoneIcons[phone][present ? 0 : 1];
        if (!present && !model.GetShowAllDevices())
            continue;
        const QString number = displayNumber(i + 11);
        // An extension password shows only its own extension.
        if (model.GetAccessLevel() == 3) {
            // A login that starts with 0 is compared with "0" and the numbering entry, so index 4
            // matches "015". Any other login is compared with the number shown.
            const QString own = login.startsWith(u'0') ? QStringLiteral("0%1").arg(i + 11) : number;
            if (login != own)
                continue;
        }
        for (const auto &role : kRoleIcons) {
            const QString value = model.GetParam(role[0]).GetValue();
            if (value.isEmpty())
                continue;
            // The parameter holds a numbering entry, not a number. Both sides are compared as
            // decoded numbers: if parameter 24 holds "13", the extension with the number of entry
            // 13 gets picture 489 when present. An empty number matches nothing.
            const QString roleNumber = displayNumber(CProgParam::LeadingInt(value));
            if (!roleNumber.isEmpty() && roleNumber == number)
                icon = present ? role[1] : role[2];
        }
        const QString name = extension.GetName().GetStringValue();
        // Both values go into one arg call, which replaces them in a single pass. With two chained
        // calls, a name containing "%2" would be filled with the number.
        const QString text = QString::fromUtf8("%1 n°%2").arg(name.isEmpty() ? Loc("Interno") : name, number);
        addItem(Interni, text, icon, command, deviceMask(m_copiedExtension >= 0));
    }
}

// ---------------------------------------------------------------- item menu

void CNavigator::OnNavProperties()
{
    // Without a bar the command is 0 and nothing runs. Report items are left out here as well.
    const int command = m_bar ? m_bar->CurrentItemCommand() : 0;
    if (command == 0 || isReport(command))
        return;
    m_host->RunCommand(command);
}

// Translates an item into the sections a transfer has to carry; 0 means that the item has none in
// this direction. The direction matters only for the hardware, which can be received but not sent.
quint32 CNavigator::SectionMask(int command, bool receiving)
{
    using namespace section;
    if (isLine(command)) {
        const int k = command - ID_LINE_FIRST;
        // The shift relies on the bits of the three lines being adjacent, for the line sections
        // and the black lists alike: the second line is Line1 << 1.
        return (Line1 << k) | (Line1BlackList << k);
    }
    // All extensions share one section; transfer narrows it to one of them by its number.
    if (isExtension(command))
        return Extensions;
    switch (command) {
    case ID_GENERALE: return General;
    case ID_PRESTAZIONI: return Services;
    case ID_CLASSI: return Classes;
    case ID_HARDWARE: return receiving ? Hardware : 0;
    case ID_CITOFONO: return Intercom;
    case ID_RUBRICA: return PhoneBook;
    case ID_GESTORI: return Providers;
    case ID_PREFISSI: return EnabledPrefixes;
    // The telephone numbers item covers seven sections, which are transferred together.
    case ID_NUMERI:
        return Emergency | Telemanagement | GeneralBlackList | RelayRemote | FaxNumbers | RelayActivation | IntercomCodes;
    case 1021: return Responder;
    case 1022: return ResponderBands;
    case 1023: return ResponderMessages;
    case 1024: return ResponderRouting;
    default: return 0;
    }
}

void CNavigator::OnNavSend()
{
    transfer(CTransferDlg::Send);
}

void CNavigator::OnNavReceive()
{
    transfer(CTransferDlg::Receive);
}

// True when a reception of these sections would replace a change not yet sent.
bool CNavigator::holdsUnsentChanges(quint32 mask, const QString &extension)
{
    ProgParamList items;
    // Selects by the same mask and extension as the transfer itself, so a change elsewhere does
    // not raise the question. An empty selection counts as no change.
    theConfigModel().SelectItems(items, 0, 1, extension, mask);
    return std::any_of(items.begin(), items.end(), [](const CProgParam *item) { return item->IsModified(); });
}

void CNavigator::transfer(quint8 direction)
{
    const int command = m_bar ? m_bar->CurrentItemCommand() : 0;
    const bool receiving = direction == CTransferDlg::Receive;
    const quint32 mask = SectionMask(command, receiving);
    if (mask == 0)
        return;
    // The menu offers a transfer only to a login that may make it.
    if (!loggedIn() || (!receiving && !maySend()))
        return;
    QString extension;
    // Same form as the login in FillNavInterni: "0" and the numbering entry, so the first
    // extension is "011".
    if (isExtension(command))
        extension = QStringLiteral("0%1").arg(command - ID_EXTENSION_FIRST + 11);
    // The tests run from left to right, so the user is asked only when a reception would overwrite
    // unsent changes. A refusal ends here, before anything is transferred.
    if (receiving && holdsUnsentChanges(mask, extension) && !m_host->QueryReplaceChanges(mask))
        return;
    // When set, this function replaces the dialog and gets the same mask, direction and extension;
    // the steps after the branch run in both cases.
    if (m_runTransfer) {
        m_runTransfer(mask, direction, extension);
    } else {
        CTransferDlg dlg;
        dlg.SetSectionMask(mask);
        dlg.SetDirection(direction);
        dlg.SetExtensionNumber(extension);
        dlg.DoModal();
        // Done after the dialog has closed, so that the link has the main window as its receiver
        // from then on.
        theServerLink().SetReceiver(m_host->Window());
    }
    m_host->UpdateStatusIcons();
    m_host->TransferEnded();
    if (receiving && (command == ID_HARDWARE || isExtension(command))) {
        // The hardware string decoded again: the device flags, then every folder.
        CConfigModel &model = theConfigModel();
        model.SetParam(125, model.GetParam(125).GetValue());
        m_host->ModelChanged();
    }
}

void CNavigator::OnNavCopy()
{
    const int command = m_bar ? m_bar->CurrentItemCommand() : 0;
    if (!mayCopyPaste())
        return;
    if (isLine(command)) {
        // Only the first copy has to add the paste entry to the items on show. Items filled later
        // get it from deviceMask, because the remembered index is no longer negative.
        const bool first = m_copiedLine < 0;
        // For a line only the index is kept: a paste takes the values the line has at that time,
        // including edits made after the copy.
        m_copiedLine = command - ID_LINE_FIRST;
        if (first)
            for (int c = ID_LINE_FIRST; c <= ID_LINE_LAST; ++c)
                if (m_masks.contains(c))
                    setItemMenu(c, deviceMask(true));
    } else if (isExtension(command)) {
        const bool first = m_copiedExtension < 0;
        m_copiedExtension = command - ID_EXTENSION_FIRST;
        // Unlike a line, an extension is remembered with its record as it was when copied, and the
        // paste uses that record.
        m_copiedRecord = theConfigModel().GetInterno(m_copiedExtension);
        if (first)
            for (int c = ID_EXTENSION_FIRST; c <= ID_EXTENSION_LAST; ++c)
                if (m_masks.contains(c))
                    setItemMenu(c, deviceMask(true));
    }
}

void CNavigator::OnNavPaste()
{
    const int command = m_bar ? m_bar->CurrentItemCommand() : 0;
    if (!mayCopyPaste())
        return;
    CConfigModel &model = theConfigModel();
    // A line can be pasted only onto a line and an extension only onto an extension; with nothing
    // of the same kind copied, the command does nothing.
    if (isLine(command) && m_copiedLine >= 0) {
        const QList<int> from = lineParams(m_copiedLine);
        const QList<int> to = lineParams(command - ID_LINE_FIRST);
        for (int p = 0; p < from.size(); ++p)
            model.SetParam(to[p], model.GetParam(from[p]).GetValue());
    } else if (isExtension(command) && m_copiedExtension >= 0) {
        const int i = command - ID_EXTENSION_FIRST;
        // Starts from the target's own record and takes over the copied values. The configuration
        // changes only with SetInterno, and the host is told afterwards so that it sees the new
        // data.
        CInternoData target = model.GetInterno(i);
        target.CopyValuesFrom(m_copiedRecord);
        model.SetInterno(target, i);
        m_host->ModelChanged();
    }
}

} // namespace net
