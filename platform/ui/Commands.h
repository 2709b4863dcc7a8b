#pragma once
// Commands of menus, tool bars, accelerators and bars: each is a number (the
// command id, carried by its QAction as "ctrlId"), a handler that runs it, and
// an update rule that says whether it is enabled and checked now. A command that
// nobody handles is shown disabled, so a command whose window is not there yet
// can be listed and never does anything.
//
//   platform::CommandTable table;
//   table.On(32805, [this](int) { OnToggleClientsBar(); },
//            [this](platform::CmdUI &ui) { ui.SetCheck(IsBarVisible(m_clientsBar)); });
//   table.On(32776, {}, ...);           // listed, disabled until a handler is set
//   table.SetHandler(32776, ...);        // plugged in later
#include <QList>
#include <functional>
#include <vector>

namespace platform {

// Commands the window layer and every frame know by number.
enum : int {
    ID_FILE_SAVE = 0xE103,          // 57603
    ID_FILE_SAVE_AS = 0xE104,       // 57604
    ID_FILE_PRINT_SETUP = 0xE106,   // 57606
    ID_FILE_PRINT = 0xE107,         // 57607
    ID_FILE_PRINT_DIRECT = 0xE108,  // 57608
    ID_FILE_PRINT_PREVIEW = 0xE109, // 57609
    ID_FILE_SEND_MAIL = 0xE10C,     // 57612
    ID_FILE_MRU_FILE1 = 0xE110,     // 57616, up to ID_FILE_MRU_FILE1 + 15
    ID_WINDOW_CASCADE = 0xE132,     // 57650
    ID_WINDOW_TILE_HORZ = 0xE133,   // 57651
    ID_APP_ABOUT = 0xE140,          // 57664
    ID_APP_EXIT = 0xE141,           // 57665
    ID_HELP_FINDER = 0xE143,        // 57667
    ID_CONTEXT_HELP = 0xE145,       // 57669
    ID_HELP = 0xE146,               // 57670
    ID_DEFAULT_HELP = 0xE147,       // 57671
    ID_VIEW_TOOLBAR = 0xE800,       // 59392
    ID_VIEW_STATUS_BAR = 0xE801,    // 59393
};

// What an update rule says about one command.
class CmdUI
{
public:
    explicit CmdUI(int id, bool enabled = true) : m_id(id), m_enabled(enabled) {}
    int Id() const { return m_id; }
    void Enable(bool enabled = true) { m_enabled = enabled; }
    // 0 unchecked, 1 checked; a rule that never calls it leaves the check alone.
    void SetCheck(int check = 1) { m_check = check; }
    bool IsEnabled() const { return m_enabled; }
    int Check() const { return m_check; } // -1: not a check item

private:
    int m_id;
    bool m_enabled;
    int m_check = -1;
};

class CommandTable
{
public:
    using Handler = std::function<void(int id)>;
    using Rule = std::function<void(CmdUI &ui)>;

    // Lists a command (or a range of them). Without a handler it stays disabled;
    // without a rule it is enabled whenever it has a handler.
    void On(int id, Handler handler, Rule rule = {}) { OnRange(id, id, std::move(handler), std::move(rule)); }
    void OnRange(int first, int last, Handler handler, Rule rule = {});
    // Plugs a handler or a rule into a listed command (listing it when it is not).
    void SetHandler(int id, Handler handler);
    void SetRule(int id, Rule rule);

    bool Knows(int id) const { return find(id) != nullptr; }
    bool HasHandler(int id) const;
    // Applies the command's rule; false when the table does not list the command.
    bool Update(CmdUI &ui) const;
    // Runs the handler unless the command is disabled now; true when it ran.
    bool Dispatch(int id) const;
    // Every listed id (ranges expanded), in listing order.
    QList<int> Ids() const;

private:
    struct Entry {
        int first;
        int last;
        Handler handler;
        Rule rule;
    };
    const Entry *find(int id) const;
    Entry *find(int id);
    std::vector<Entry> m_entries;
};

} // namespace platform
