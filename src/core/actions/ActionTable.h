// The commands of a window as data: one row per command with its name, text, key, picture,
// check state, exclusive group and what it needs before it can run. The windows register
// their rows into a table; one builder (src/gui/common/ActionSet.h) makes the actions and
// one enabling pass enables each row whose needs the window's state meets, so that which
// command can run when is a table a test walks, not code that compares names.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pressel {

// What a command needs. A row needs a set of these; a window's state meets a set of them.
enum TActionNeed : std::uint32_t {
    anNothing = 0,
    // The designer.
    anDesign = 1u << 0,      // the design surface
    anPage = 1u << 1,        // a form with at least one page (save, print, page setup)
    anUndelete = 1u << 2,    // a deletion to bring back
    anSurfaceKeys = 1u << 3, // the design surface has its keys (the properties window does not)
    anUndo = 1u << 4,        // a step of the design to undo
    anRedo = 1u << 5,        // an undone step to do again
    // The batch printing window.
    anIdle = 1u << 8,         // no batch run going
    anRunning = 1u << 9,      // a batch run going
    anLengthSplit = 1u << 10, // the data is cut by length
    // The preview.
    anPageBefore = 1u << 16,   // a page before the one shown (and the page buttons in use)
    anPageAfter = 1u << 17,    // a page after the one shown (and the page buttons in use)
    anClearAllowed = 1u << 18, // the options of the showing allow each of these
    anOpenAllowed = 1u << 19,
    anExportAllowed = 1u << 20,
    anPrintAllowed = 1u << 21,
};
using TActionNeeds = std::uint32_t;

// Whether a row with these needs can run in a state that meets `met`: every need is met.
constexpr bool ActionEnabled(TActionNeeds needs, TActionNeeds met) {
    return (needs & ~met) == 0;
}

// One command. Written with named fields, e.g.
//   {.Name = "faSave", .Text = "保存", .Key = "Ctrl+S", .Needs = anPage,
//    .Run = [&d] { d.FileSave(); }}
struct TActionRow {
    const char *Name = "";  // the action's object name, unique in its window
    const char *Text = "";  // the menu text (UTF-8), "&" before the mnemonic
    const char *Key = "";   // key sequence text ("Ctrl+S", "F5"), "" for none
    const char *Icon = "";  // picture name (src/gui/common/Icons.h), "" for none
    bool Checkable = false; // a toggle or, with a group, one choice of several
    bool Checked = false;   // checked when the window opens
    const char *Group = ""; // exclusive group: one checked row of the group at a time
    TActionNeeds Needs = anNothing;
    std::function<void()> Run; // the command; empty: the window wires it itself
};

// The rows of one window, in the order they were registered.
class TActionTable {
public:
    void Add(TActionRow row) { rows_.push_back(std::move(row)); }
    void Add(std::vector<TActionRow> rows);
    const std::vector<TActionRow> &Rows() const { return rows_; }
    // The row of that name; nullptr when there is none.
    const TActionRow *Find(std::string_view name) const;
    // The names of the rows enabled, and of those disabled, in the state `met`.
    std::vector<std::string> Enabled(TActionNeeds met, bool enabled = true) const;
    // A name that two rows share, else "": the names are the actions' keys.
    std::string DuplicateName() const;

private:
    std::vector<TActionRow> rows_;
};

} // namespace pressel
