/*
 * Ties together a page's slot, dialog id, class name and title, and answers lookups by slot,
 * dialog or menu command. The data is one constant table, so returned pointers stay valid for the
 * whole run and nothing needs setting up first.
 */
#include "handheld/PageTable.h"

#include "handheld/AppTitle.h"

namespace pages {
namespace {

// A row's position must equal its slot number, because PageBySlot indexes the table directly.
// Dialog ids do not follow that order (133, 138, 139, 134), so PageByDialog has to search.
constexpr PageInfo kPages[kUsedSlots] = {
    {SlotLogin, 102, "CPocketprogDlg", ""},
    {SlotSession, 130, "CPocketprogDlg1", ""},
    {SlotFile, 131, "CPocketprogDlg2", ":File"},
    {SlotHardware, 132, "CPocketprogDlg3", ":Hardware"},
    {SlotCodes, 133, "CPocketprogDlg41", ":Codes"},
    {SlotTimes, 138, "CPocketprogDlg42", ":Times"},
    {SlotServices, 139, "CPocketprogDlg43", ":Services"},
    {SlotClasses, 134, "CPocketprogDlg5", ":Classes"},
    {SlotLineFunctions, 135, "CPocketprogDlg61", ":Lines"},
    {SlotNight, 140, "CPocketprogDlg62", ":Night"},
    {SlotNumberLists, 136, "CPocketprogDlg7", ":Number Lists"},
    {SlotRelay, 137, "CPocketprogDlg8", ":Relay"},
    {SlotLines, 142, "CPocketprogDlg91", ":Lines"},
    {SlotLinesDisa, 141, "CPocketprogDlg92", ":Lines-Disa"},
    {SlotLinesBlack, 143, "CPocketprogDlg93", ":Lines-Black"},
    {SlotExtensions, 144, "CPocketprogDlg101", ":Extensions"},
    {SlotJoin, 145, "CPocketprogDlg102", ":Extensions-Join"},
    {SlotDivert, 146, "CPocketprogDlg103", ":Extensions-Divert"},
    {SlotFunctions, 147, "CPocketprogDlg104", ":Extensions-Functions"},
    {SlotDoorphone, 148, "CPocketprogDlg11", ":Doorphone"},
    {SlotClock, 149, "CPocketprogDlg12", ":Date/Hour"},
};

} // namespace

const PageInfo *PageBySlot(int slot)
{
    return (slot >= 0 && slot < kUsedSlots) ? &kPages[slot] : nullptr;
}

const PageInfo *PageByDialog(int dialogId)
{
    for (const PageInfo &p : kPages) {
        if (p.dialogId == dialogId)
            return &p;
    }
    return nullptr;
}

QString PageTitle(int dialogId)
{
    const PageInfo *p = PageByDialog(dialogId);
    // The login and session dialogs, 102 and 130, get the bare application title, as does an
    // unknown id. Titles are not unique: dialogs 135 and 142 both end in ":Lines".
    if (!p || dialogId < 131 || dialogId > 149)
        return AppTitle();
    return AppTitle() + QLatin1String(p->titleSuffix);
}

int MenuCommandSlot(int commandId)
{
    switch (commandId) {
    case ID_HARDWARE: return SlotHardware;
    case ID_CODES: return SlotCodes;
    case ID_CLASSES: return SlotClasses;
    case ID_FUNCTIONS: return SlotLineFunctions;
    case ID_LISTS: return SlotNumberLists;
    case ID_DATEHOUR: return SlotClock;
    case ID_RELAYS: return SlotRelay;
    case ID_LINES: return SlotLines;
    case ID_EXTENSIONS: return SlotExtensions;
    case ID_DOORPHONE: return SlotDoorphone;
    // PageBySlot turns this -1 into a null pointer, so the two calls can be chained if the result
    // is checked.
    default: return -1;
    }
}

} // namespace pages
