#pragma once
// The handheld's pages: slot, dialog, class and window title of each, and the menu
// commands that lead to them. The page classes keep their numbered names
// (CPocketprogDlg91 is the Lines page): this table, and a comment at each class,
// say which page a number is.
#include <QString>

namespace pages {

enum Slot : int {
    SlotLogin = 0, SlotSession = 1, SlotFile = 2, SlotHardware = 3, SlotCodes = 4, SlotTimes = 5,
    SlotServices = 6, SlotClasses = 7, SlotLineFunctions = 8, SlotNight = 9, SlotNumberLists = 10,
    SlotRelay = 11, SlotLines = 12, SlotLinesDisa = 13, SlotLinesBlack = 14, SlotExtensions = 15,
    SlotJoin = 16, SlotDivert = 17, SlotFunctions = 18, SlotDoorphone = 19, SlotClock = 20,
};
constexpr int kPageSlots = 32;
constexpr int kUsedSlots = 21;

struct PageInfo {
    int slot;
    int dialogId;
    const char *className;
    const char *titleSuffix; // empty for the login dialog and the session page
};

// Null for a slot or dialog that has no page.
const PageInfo *PageBySlot(int slot);
const PageInfo *PageByDialog(int dialogId);
// The main window's title while the dialog is shown: the application title, followed
// by the page's suffix for the pages 131 to 149.
QString PageTitle(int dialogId);

// Commands of the menu bar (menu 134).
enum MenuCommand : int {
    ID_FILE_NEW = 32772, ID_FILE_OPEN = 32773, ID_FILE_SAVE = 32774, ID_FILE_DELETE = 32775,
    ID_FILE_RESET = 32776, ID_HARDWARE = 32777, ID_CODES = 32778, ID_CLASSES = 32779,
    ID_FUNCTIONS = 32780, ID_LISTS = 32781, ID_RELAYS = 32782, ID_LINES = 32783,
    ID_EXTENSIONS = 32784, ID_DOORPHONE = 32785, ID_DATEHOUR = 32787,
};
// The slot a Switchboard or Periferals command shows; -1 for any other command.
int MenuCommandSlot(int commandId);

// What the File page's action button does (the menu command that opened the page).
enum FileMode : int { FileOpen = 1, FileSave = 2, FileDelete = 3 };

} // namespace pages
