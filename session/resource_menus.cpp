// Menus made here as the resource library would hold them: the menu bars of
// the Explorer, the editor area, Find Objects and the Debugger, and the pop-ups. The command numbers are what the tools' code
// answers; the layout and texts are ours.
#include "resource_menus.h"
#include <cstring>

namespace {

// Builds Win32 menus from flat tables of command numbers and captions. popup turns a table into
// one pop-up through the recursive build; the bar functions and wrapped hang such pop-ups under a
// new bar. named_menu_load picks the menu by number or name and makes a fresh one on each call,
// which the caller then owns. show_popup_menu and popup_menu_choose load a menu, track its first
// submenu and destroy the whole menu afterwards.
struct item {
    unsigned id;               // 0 a separator; SUBMENU the start of a submenu, END its end
    const char16_t* caption;
};
// Both markers lie at the very top of the unsigned range, far from the command numbers in the
// tables. The caption on a SUBMENU row names the submenu; the one on an END row is not read, so it
// can be null.
constexpr unsigned SUBMENU = 0xFFFFFFFEu, END = 0xFFFFFFFFu;

// One menu level from the table, from *at to its END (or the table's end).
HMENU build(const item* items, size_t n, size_t* at) {
    HMENU m = CreatePopupMenu();
    while (*at < n) {
        // The index moves on before the row is examined, so an END row is used up by the level it
        // closes and the parent carries on with the row after it.
        const item& i = items[(*at)++];
        if (i.id == END) break;
        if (i.id == SUBMENU) {
            // The nested call shares the index. In EDIT_ITEMS the SUBMENU is row 4: the inner call
            // takes rows 5 to 9, stops at the END in row 10 and leaves the index at 11, the
            // table's end, so the outer loop finishes too.
            HMENU sub = build(items, n, at);
            AppendMenuW(m, MF_POPUP, uintptr_t(sub), i.caption);
        } else {
            // Number 0 becomes a separator, so no command can be numbered 0; popup_menu_choose
            // relies on this when it answers 0 for no choice.
            AppendMenuW(m, i.id ? MF_STRING : MF_SEPARATOR, i.id, i.caption);
        }
    }
    return m;
}

// The outermost level needs no END row, because the table's length stops it.
HMENU popup(const item* items, size_t n) {
    size_t at = 0;
    return build(items, n, &at);
}

// The text after a tab is only drawn, right-aligned, as a reminder of the key; it does not make
// the key work.
const item FILE_ITEMS[] = {
    {36, u"Prin&t..."}, {37, u"Print set&up..."}, {0, u""},   {12, u"&Delete"},
    {18, u"&Rename\tF2"}, {21, u"&Properties\tAlt Enter"}, {0, u""}, {15, u"&Close"},
};
const item EDIT_ITEMS[] = {
    {11, u"&Edit\tEnter"},        {14, u"&Copy\tCtrl C"},  {13, u"&Move"},   {0, u""},
    {SUBMENU, u"&Select"},        {38, u"Select Functions"}, {39, u"Select Variables"},
    {40, u"Select &None"},        {31, u"Select &All\tCtrl A"}, {32, u"&Invert Selection"}, {END, nullptr},
};
const item OPTIONS_ITEMS[] = {
    {27, u"&Toolbar"}, {71, u"Toolbar &Captions"}, {28, u"Status &Bars"}, {0, u""},
    {29, u"&Expand All"}, {10, u"&Refresh Now\tF5"}, {30, u"&Auto Refresh"},
};
const item VIEW_ITEMS[] = {
    {SUBMENU, u"Columns"}, {800, u"(none)"}, {END, nullptr}, {0, u""},
    {501, u"Lar&ge Icons"}, {502, u"S&mall Icons"}, {503, u"&List Icons"}, {504, u"&Details"}, {0, u""},
    {SUBMENU, u"S&cope"}, {513, u"&Local"}, {512, u"&Global"}, {END, nullptr}, {0, u""},
    {SUBMENU, u"Arrange &Icons"}, {505, u"by &Name"}, {509, u"by &Type"}, {507, u"by Si&ze"}, {508, u"by &Date"},
    {END, nullptr}, {9, u"Lin&e up Icons"}, {19, u"&Auto Arrange"},
};
const item TOOLS_ITEMS[] = {
    {20, u"&Find...\tF3"}, {26, u"&Go to...\tCtrl G"}, {25, u"&Go to Session Space"}, {33, u"&Set Session space"},
};

// The object list's context menu.
const item VIEW_POPUP[] = {
    {11, u"&Edit"},   {21, u"&Properties"}, {0, u""},     {14, u"&Copy"},  {13, u"&Move"},
    {12, u"&Delete"}, {18, u"&Rename"},     {23, u"&New Namespace"},       {0, u""},
    {501, u"Lar&ge Icons"}, {502, u"S&mall Icons"}, {503, u"&List"}, {504, u"&Details"}, {0, u""},
    {10, u"&Refresh"},
};
// The Object Properties Events list's context menu: the chosen row's callback.
const item PROPS_POPUP[] = {{21, u"&Properties"}};
// The export page's member editor: its rows.
const item OLE_POPUP[] = {
    {400, u"&Insert Row"}, {401, u"&Delete Row"}, {407, u"Delete &All Parameters"}, {0, u""},
    {406, u"Move &Up"}, {405, u"Move Do&wn"}, {0, u""}, {402, u"All &Optional"}, {403, u"&None Optional"},
};
// What a right-button drag of objects does.
const item DRAG_POPUP[] = {{13, u"&Move Here"}, {14, u"&Copy Here"}, {0, u""}, {34, u"Cancel"}};
// New members of a class script: the member kinds plus 256.
const item OO_POPUP[] = {
    {256 + 61, u"Insert &Method"},   {256 + 56, u"Insert &Property"}, {256 + 60, u"Insert &Field"},
    {256 + 255, u"Insert C&onstructor"}, {256 + 254, u"Insert O&perator"}, {256 + 50, u"Insert &Class"},
};

// The editor area's bar (1201, 1211 without a session to go back to): the
// Window menu goes in at position 3, after View.
const item EDITOR_FILE[] = {{16387, u"&Fix"}, {16393, u"&Edit"}, {16394, u"E&xit (and Fix)"},
                            {16395, u"Exit and &discard changes"}, {0, u""},
                            {16696, u"&Open Source File..."}, {16698, u"&Save Source File..."}};
// Unlike EDITOR_FILE this has no Edit (16393), and it ends with a further command, 16392.
const item EDIT_ONLY_FILE[] = {{16387, u"&Fix"}, {16394, u"E&xit (and Fix)"}, {16395, u"Exit and &discard changes"},
                               {0, u""}, {16696, u"&Open Source File..."}, {16698, u"&Save Source File..."},
                               {0, u""}, {16392, u"E&xit"}};
const item EDITOR_EDIT[] = {{16404, u"&Undo"}, {16405, u"&Redo"}, {0, u""},     {16406, u"Cu&t"},
                            {16408, u"&Copy"}, {16407, u"&Paste"}, {16412, u"&Delete"}, {0, u""},
                            {16413, u"Refor&mat"},  {0, u""},       {16651, u"&Go to Line..."}};
// a menu of its own: the menus' states are chosen by the items they hold
const item EDITOR_REFACTOR[] = {{16674, u"Add text as &Field"}, {16675, u"Add text as &Property"},
                                {16676, u"Add text as &Method"}, {16677, u"&Class Selector..."}};
// Trace, Stop and Monitor carry the same numbers here as in TSM_MENU and DEBUGGER_COLUMNS, and
// 16688 is also in OUTLINE_POPUP, so renumbering one table means changing the others.
const item EDITOR_VIEW[] = {
    {16436, u"&Line Numbers"}, {16673, u"&Function Line Numbers"}, {0, u""},
    {16684, u"&Outlining"}, {16685, u"Expand &All Outlines"}, {16686, u"&Collapse All Outlines"},
    {16688, u"&Expand all Outlines below here"},
    {16690, u"Tree &View"}, {16695, u"Com&piler Errors"},
    {SUBMENU, u"S&yntax"}, {16699, u"&Nothing"}, {16700, u"&APL"}, {16701, u"&JSON"}, {16702, u"&XML"}, {END, nullptr},
    {0, u""}, {16635, u"&Trace"}, {16636, u"&Stop"}, {16637, u"&Monitor"},
};
const item EDITOR_HELP[] = {{17385, u"&About Tavrel APL"}};
const item WINDOW_ITEMS[] = {{16445, u"C&lose All Windows"}, {16584, u"&Cascade"}, {16585, u"Tile &Vertically"},
                             {16588, u"Tile &Horizontally"}, {16586, u"&Arrange Icons"}};

// The marks column's pop-up: its first submenu holds the column's settings.
const item TSM_MENU[] = {
    {SUBMENU, u"&Settings"},
    {SUBMENU, u"&View"}, {16635, u"&Trace"}, {16636, u"&Stop"}, {16637, u"&Monitor"}, {END, nullptr},
    {SUBMENU, u"&Monitor"}, {16642, u"&Results"}, {16643, u"R&eset"}, {16645, u"&Clear"}, {16644, u"&All Lines"},
    {END, nullptr},
    {END, nullptr},
};

// The outline column's pop-up: the block at the row, the blocks below it.
const item OUTLINE_POPUP[] = {{16687, u"&Toggle Outline"}, {16688, u"&Expand all Outlines below here"},
                               {16689, u"C&ollapse all Outlines below here"}};

// The Debugger's bar: its tool windows and the tracer columns the session keeps.
const item DEBUGGER_WINDOWS[] = {{16495, u"&SI Stack"}, {16496, u"&Threads"}};
const item DEBUGGER_COLUMNS[] = {{16635, u"&Trace"}, {16636, u"&Stop"}, {16637, u"&Monitor"}};
// The thread commands, applied to the Threads list's chosen thread.
const item DEBUGGER_THREADS[] = {
    {256, u"&Paused"},      {257, u"&Switch to"},   {261, u"&Interrupt"},     {266, u"&Uninterruptible"},
    {0, u""},               {258, u"P&ause All"},   {259, u"&Resume All"},    {265, u"Res&tart All"},
    {260, u"Re&fresh"},     {0, u""},               {262, u"&Automatic Refresh"},
    {263, u"Pause on &Error"},
};

// The flag changes only the File menu. File, Edit and View take positions 0 to 2, which is what
// puts position 3 between View and Refactor; a menu added before them would shift it.
HMENU editor_menu(bool edit_only) {
    HMENU bar = CreateMenu();
    // MF_POPUP makes the pop-up part of the bar, so destroying the bar destroys it as well and no
    // separate handle has to be kept.
    if (edit_only) AppendMenuW(bar, MF_POPUP, uintptr_t(popup(EDIT_ONLY_FILE, std::size(EDIT_ONLY_FILE))), u"&File");
    else AppendMenuW(bar, MF_POPUP, uintptr_t(popup(EDITOR_FILE, std::size(EDITOR_FILE))), u"&File");
    AppendMenuW(bar, MF_POPUP, uintptr_t(popup(EDITOR_EDIT, std::size(EDITOR_EDIT))), u"&Edit");
    AppendMenuW(bar, MF_POPUP, uintptr_t(popup(EDITOR_VIEW, std::size(EDITOR_VIEW))), u"&View");
    AppendMenuW(bar, MF_POPUP, uintptr_t(popup(EDITOR_REFACTOR, std::size(EDITOR_REFACTOR))), u"&Refactor");
    AppendMenuW(bar, MF_POPUP, uintptr_t(popup(EDITOR_HELP, std::size(EDITOR_HELP))), u"&Help");
    return bar;
}

HMENU debugger_menu() {
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, uintptr_t(popup(DEBUGGER_WINDOWS, std::size(DEBUGGER_WINDOWS))), u"&Windows");
    AppendMenuW(bar, MF_POPUP, uintptr_t(popup(DEBUGGER_COLUMNS, std::size(DEBUGGER_COLUMNS))), u"&Columns");
    AppendMenuW(bar, MF_POPUP, uintptr_t(popup(DEBUGGER_THREADS, std::size(DEBUGGER_THREADS))), u"T&hreads");
    return bar;
}

// Find Objects' bar (1205) and its list's context menu (1210).
const item FIND_FILE[] = {{36, u"&Print..."}, {37, u"Print Set&up..."}, {0, u""}, {1, u"&Close"}};
const item FIND_EDIT[] = {
    {11, u"&Edit"}, {14, u"&Copy"}, {13, u"&Move"}, {12, u"&Delete"}, {0, u""}, {21, u"&Properties"}, {0, u""},
    {31, u"Select &All"}, {32, u"&Invert Selection"},
};
const item FIND_VIEW[] = {
    {501, u"Lar&ge Icons"}, {502, u"S&mall Icons"}, {503, u"&List"}, {504, u"&Details"}, {0, u""},
    {SUBMENU, u"&Columns"}, {800, u"(none)"}, {END, nullptr}, {0, u""},
    {SUBMENU, u"S&cope"}, {513, u"&Local"}, {512, u"&Global"}, {END, nullptr}, {0, u""},
    {SUBMENU, u"Arrange &Icons"}, {505, u"by &Name"}, {506, u"by &Type"}, {507, u"by Si&ze"}, {508, u"by &Date"},
    {END, nullptr},
};
const item FIND_POPUP[] = {
    {11, u"&Edit"}, {21, u"&Properties"}, {0, u""}, {14, u"&Copy"}, {13, u"&Move"}, {12, u"&Delete"}, {0, u""},
    {31, u"Select &All"}, {32, u"&Invert Selection"},
};

HMENU find_objects_menu() {
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, uintptr_t(popup(FIND_FILE, std::size(FIND_FILE))), u"&File");
    AppendMenuW(bar, MF_POPUP, uintptr_t(popup(FIND_EDIT, std::size(FIND_EDIT))), u"&Edit");
    AppendMenuW(bar, MF_POPUP, uintptr_t(popup(FIND_VIEW, std::size(FIND_VIEW))), u"&View");
    return bar;
}

// The Event Viewer's list: its rows and what they show.
const item SPY_POPUP[] = {
    {1536, u"&Flash Object"}, {880, u"&Edit Action"}, {0, u""}, {872, u"&Copy"}, {873, u"Select &All"},
    {1537, u"Select Same O&bject"}, {1538, u"Select Same E&vent"}, {1539, u"Select Same Object a&nd Event"},
    {0, u""}, {1540, u"&Hide These Events"}, {1541, u"&Discard Queued Event"}, {0, u""},
    {12, u"&Options..."}, {11, u"C&lear"},
};

// Takes the table's length from the array type, so it works only on the arrays themselves, not on
// a pointer to their rows. The extra bar is there because the tracking functions show the first
// submenu of what they load, not the menu itself.
template <size_t N>
HMENU wrapped(const item (&items)[N]) {
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, uintptr_t(popup(items, N)), u"");
    return bar;
}

// Compares exactly, case included. The loop stops at the first difference or at the end of the
// shorter string, and the last test accepts only if both ended: "WSView" against "WSViewPopup"
// compares the terminator with P and fails.
bool same(const char16_t* a, const char16_t* b) {
    for (; *a && *b; a++, b++)
        if (*a != *b) return false;
    return *a == *b;
}

}  // namespace

HMENU explorer_menu_load() {
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, uintptr_t(popup(FILE_ITEMS, std::size(FILE_ITEMS))), u"&File");
    AppendMenuW(bar, MF_POPUP, uintptr_t(popup(EDIT_ITEMS, std::size(EDIT_ITEMS))), u"&Edit");
    AppendMenuW(bar, MF_POPUP, uintptr_t(popup(OPTIONS_ITEMS, std::size(OPTIONS_ITEMS))), u"&Options");
    AppendMenuW(bar, MF_POPUP, uintptr_t(popup(VIEW_ITEMS, std::size(VIEW_ITEMS))), u"&View");
    AppendMenuW(bar, MF_POPUP, uintptr_t(popup(TOOLS_ITEMS, std::size(TOOLS_ITEMS))), u"&Tools");
    return bar;
}

HMENU named_menu_load(const char16_t* name) {
    if (!name) return 0;
    // A value below 0x10000 is a number in place of a pointer, such as 1203 (0x4B3) for the
    // Explorer. It must be dealt with here, since the comparisons below would read it as an
    // address.
    if (uintptr_t(name) < 0x10000) {
        switch (uintptr_t(name)) {
            case EXPLORER_MENU_ID: return explorer_menu_load();
            case EDITOR_MENU_ID: return editor_menu(false);
            case EDIT_ONLY_MENU_ID: return editor_menu(true);
            case FIND_OBJECTS_MENU_ID: return find_objects_menu();
            // The one number in this switch that stands for a pop-up, so it is wrapped where the
            // others return complete bars.
            case FIND_OBJECTS_POPUP_ID: return wrapped(FIND_POPUP);
            default: return 0;
        }
    }
    if (same(name, u"WindowMenu")) return wrapped(WINDOW_ITEMS);
    if (same(name, u"DebuggerMenu")) return debugger_menu();
    if (same(name, u"WSViewPopup")) return wrapped(VIEW_POPUP);
    if (same(name, u"WSlistDrag")) return wrapped(DRAG_POPUP);
    if (same(name, u"OOViewPopup")) return wrapped(OO_POPUP);
    // This table uses 11 and 12 for Clear and Options, while VIEW_POPUP uses them for Edit and
    // Delete, so a command number has meaning only together with the menu it came from.
    if (same(name, u"SpyPopup")) return wrapped(SPY_POPUP);
    if (same(name, u"PropsPopup")) return wrapped(PROPS_POPUP);
    if (same(name, u"OlePopup")) return wrapped(OLE_POPUP);
    if (same(name, u"OutlinePopup")) return wrapped(OUTLINE_POPUP);
    if (same(name, u"TSMMenu")) {
        // the table's one top item, a submenu, is the bar's
        HMENU top = popup(TSM_MENU, std::size(TSM_MENU));
        // wrapped would make the table's outer level the first submenu, and tracking it would show
        // a lone Settings item. Hanging Settings directly on the bar makes its View and Monitor
        // submenus the first thing shown.
        HMENU bar = CreateMenu();
        HMENU settings = GetSubMenu(top, 0);
        // RemoveMenu detaches the submenu without destroying it, and its handle was fetched
        // beforehand. DestroyMenu works recursively, so without this step it would take Settings
        // along and leave the bar with a dead handle.
        RemoveMenu(top, 0, MF_BYPOSITION);
        DestroyMenu(top);
        AppendMenuW(bar, MF_POPUP, uintptr_t(settings), u"&Settings");
        return bar;
    }
    // An unknown name ends here; show_popup_menu turns this into -1 and popup_menu_choose into 0.
    return 0;
}

int show_popup_menu(HWND window, const char16_t* name, int x, int y) {
    HMENU m = named_menu_load(name);
    if (!m) return -1;
    // TPM_RIGHTBUTTON lets either mouse button pick an item. The result tells whether tracking
    // worked, not which command was chosen.
    int r = TrackPopupMenu(GetSubMenu(m, 0), TPM_RIGHTBUTTON, x, y, 0, window, nullptr);
    DestroyMenu(m);
    return r;
}

unsigned popup_menu_choose(HWND window, const char16_t* name, int x, int y) {
    HMENU m = named_menu_load(name);
    if (!m) return 0;
    // TPM_RETURNCMD makes the result the chosen command's number, and the window gets no
    // WM_COMMAND for it, so the caller has to act on the answer.
    int r = TrackPopupMenu(GetSubMenu(m, 0), TPM_RETURNCMD, x, y, 0, window, nullptr);
    DestroyMenu(m);
    // A dismissed menu, a failure and an unknown name all give 0, so a caller cannot tell them
    // apart.
    return r > 0 ? unsigned(r) : 0;
}
