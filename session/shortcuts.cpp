// Keyboard shortcuts: the command table, the user's keys and lookups through
// copies sorted by key, rebuilt after any change of a user key.
#include "shortcuts.h"
#include <algorithm>
#include "../apl/dudav/src/keycodes.h"
#include "../platform/settings/ini_store.h"
#include "../platform/settings/registry_store.h"
#include "key_decoder.h"
#include "config_lookup.h"

// Turns a key with its modifiers into a command code, and maps characters to the keys that type
// them and back. Commands are looked up through two index arrays, one sorted by default key and
// one by user key, which the first lookup after a change of a user key sorts again. A user key
// goes before a default key. Saved keys count only once shortcut_load_user_keys has run; it loads
// the character keys too, which live apart in a growing array searched from the front. The option
// here is read at lookup time, so switching it needs no new sort.
int shortcut_use_xcv = 1;

namespace {
// One bit for each modifier, so that they combine with |: C|S is 3 and C|S|A is 7. The saved keys
// use the same bits in their second byte, so changing a value here would change the meaning of
// what users have stored.
constexpr uint32_t S = 1, C = 2, A = 4;
}  // namespace

// In the order of the shortcut list; the function keys F49 to F60 have no row.
shortcut_row keyboard_shortcut_table[SHORTCUT_ROWS] = {
    {u"", 32767, u"", 0, 0, 0},
    {u"WI", -1, u"Weak Interrupt", 0, 0, 0},
    {u"SI", -2, u"Strong Interrupt", 0, 0, 0},
    {u"QT", -3, u"Quit (and lose changes)", 0, 0, 0x1},
    {u"ER", -4, u"Enter", VK_RETURN, 0, 0},
    {u"TB", -5, u"Tab between windows", VK_TAB, C, 0x1},
    {u"BT", -6, u"Back Tab between windows", VK_TAB, C|S, 0x1},
    {u"EP", -7, u"Exit (and save changes)", 0, 0, 0x1},
    {u"UC", -8, u"Up Character", VK_UP, 0, 0x10},
    {u"DC", -9, u"Down Character", VK_DOWN, 0, 0x10},
    {u"RC", -10, u"Right Character", VK_RIGHT, 0, 0x10},
    {u"LC", -11, u"Left Character", VK_LEFT, 0, 0x10},
    {u"US", -12, u"Up Screen", VK_PRIOR, 0, 0x10},
    {u"DS", -13, u"Down Screen", VK_NEXT, 0, 0x10},
    {u"RS", -14, u"Right Screen", 0, 0, 0x1},
    {u"LS", -15, u"Left Screen", 0, 0, 0x1},
    {u"UL", -16, u"Up Limit", VK_HOME, C, 0x10},
    {u"DL", -17, u"Down Limit", VK_END, C, 0x10},
    {u"RL", -18, u"Right Limit", VK_END, 0, 0x10},
    {u"LL", -19, u"Left Limit", VK_HOME, 0, 0x10},
    {u"HO", -20, u"Home Cursor", 0, 0, 0},
    {u"CT", -21, u"Cut", VK_DELETE, S, 0x1},
    {u"CP", -32, u"Copy", VK_INSERT, C, 0x1},
    {u"CT", -21, u"Cut", 'X', C, 0x14},
    {u"CP", -32, u"Copy", 'C', C, 0x14},
    {u"PT", -22, u"Paste", 'V', C, 0x4},
    {u"PT", -22, u"Paste", VK_INSERT, S, 0x1},
    {u"IN", -23, u"Insert Mode Toggle", VK_INSERT, 0, 0},
    {u"II", -24, u"Insert Item", 0, 0, 0},
    {u"DI", -25, u"Delete Item", VK_DELETE, 0, 0},
    {u"DP", -26, u"Destructive Space", 0, 0, 0},
    {u"DB", -27, u"Destructive Backspace", VK_BACK, 0, 0},
    {u"DB", -27, u"Destructive Backspace", VK_BACK, S, 0},
    {u"RD", -28, u"Reformat", 0, 0, 0x1},
    {u"TG", -29, u"Tag", 0, 0, 0},
    {u"DK", -30, u"Delete Block", VK_DELETE, C, 0x1},
    {u"OP", -31, u"Open", 0, 0, 0},
    {u"MV", -33, u"Move Block", 0, 0, 0},
    {u"FD", -34, u"Forward or Redo", 0, 0, 0x1},
    {u"BK", -35, u"Backward or Undo", 0, 0, 0x1},
    {u"ZM", -36, u"ZooM", 0, 0, 0},
    {u"SC", -37, u"Search", 0, 0, 0x1},
    {u"RP", -38, u"Replace", 0, 0, 0x1},
    {u"NX", -39, u"Next", 0, 0, 0x1},
    {u"PV", -40, u"Previous", 0, 0, 0x1},
    {u"RT", -41, u"Repeat", 0, 0, 0},
    {u"RA", -42, u"Repeat all", 0, 0, 0},
    {u"ED", -43, u"Edit", 0, 0, 0x1},
    {u"TC", -44, u"Trace", 0, 0, 0x1},
    {u"NB", -45, u"Non Destructive Backspace", 0, 0, 0},
    {u"NS", -46, u"Non Destructive Space", 0, 0, 0},
    {u"ST", -47, u"Start of Line", 0, 0, 0},
    {u"EN", -48, u"End of line", 0, 0, 0},
    {u"IF", -49, u"Insert off", 0, 0, 0},
    {u"HK", -50, u"Hot Key", 0, 0, 0},
    {u"FX", -51, u"Fix the current function", 0, 0, 0x1},
    {u"LN", -52, u"Toggle Line numbers", 0, 0, 0x1},
    {u"MC", -53, u"Mode Change", 0, 0, 0},
    {u"MR", -54, u"Move / Resize", 0, 0, 0},
    {u"JP", -55, u"JumP", 0, 0, 0},
    {u"D1", -56, u"", 0, 0, 0},
    {u"D2", -57, u"", 0, 0, 0},
    {u"D3", -58, u"", 0, 0, 0},
    {u"D4", -59, u"", 0, 0, 0},
    {u"D5", -60, u"", 0, 0, 0},
    {u"U1", -61, u"", 0, 0, 0},
    {u"U2", -62, u"", 0, 0, 0},
    {u"U3", -63, u"", 0, 0, 0},
    {u"U4", -64, u"", 0, 0, 0},
    {u"U5", -65, u"", 0, 0, 0},
    {u"Lc", -66, u"Left cursor with selection", VK_LEFT, S, 0x10},
    {u"Rc", -67, u"Right cursor with selection", VK_RIGHT, S, 0x10},
    {u"LW", -68, u"Left word", VK_LEFT, C, 0x10},
    {u"RW", -69, u"Right word", VK_RIGHT, C, 0x10},
    {u"Lw", -70, u"Left word width selection", VK_LEFT, C|S, 0x10},
    {u"Rw", -71, u"Right word with selection", VK_RIGHT, C|S, 0x10},
    {u"Uc", -72, u"Up cursor with selection", VK_UP, S, 0x10},
    {u"Dc", -73, u"Down cursor with selection", VK_DOWN, S, 0x10},
    {u"Ll", -74, u"Select to start of line", VK_HOME, S, 0x10},
    {u"Rl", -75, u"Select to end of line", VK_END, S, 0x10},
    {u"Ul", -76, u"Select to top", VK_HOME, C|S, 0x10},
    {u"Dl", -77, u"Select to bottom", VK_END, C|S, 0x10},
    {u"Us", -78, u"Select up a page", VK_PRIOR, S, 0x10},
    {u"Ds", -79, u"Select down a page", VK_NEXT, S, 0x10},
    {u"DD", -80, u"Drag and drop selection", 0, 0, 0},
    {u"DH", -81, u"Delete Highlighted selection", 0, 0, 0},
    {u"BH", -82, u"Run to exit (in tracer)", 0, 0, 0x1},
    {u"BP", -83, u"Toggle breakpoint", 0, 0, 0x1},
    {u"AB", -84, u"Prompt user to abort changes?", 0, 0, 0},
    {u"HT", -85, u"", VK_TAB, 0, 0},
    {u"TH", -86, u"", 0, 0, 0},
    {u"RM", -87, u"Resume execution (in tracer)", 0, 0, 0x1},
    {u"CB", -88, u"Clear all trace/stop/monitor in workspace", 0, 0, 0},
    {u"PR", -89, u"Show object properties", 0, 0, 0},
    {u"", -90, u"", 0, 0, 0},
    {u"", -91, u"", 0, 0, 0},
    {u"TL", -92, u"Toggle localisation", 0, 0, 0x1},
    {u"UA", -93, u"Undo all changes", 0, 0, 0x1},
    {u"AO", -94, u"Add comments", 0, 0, 0x1},
    {u"DO", -95, u"Del comments", 0, 0, 0x1},
    {u"GL", -96, u"Go to Line", 0, 0, 0x1},
    {u"CH", -97, u"Change editor Hint", 0, 0, 0},
    {u"PU", -99, u"Paste unicode", 0, 0, 0},
    {u"PA", -100, u"Paste ansi", 0, 0, 0},
    {u"SA", -112, u"Select all", 0, 0, 0x1},
    {u"RZ", -110, u"Snap window size", 0, 0, 0x1},
    {u"AC", -111, u"Align Comments", 0, 0, 0x1},
    {u"MA", -109, u"Resume all threads (in tracer)", 0, 0, 0x1},
    {u"OF", -113, u"Open file in editor", 0, 0, 0x1},
    {u"Sf", -114, u"Save file in editor", 0, 0, 0x1},
    {u"SF", -115, u"Save file \"As\" in editor", 0, 0, 0x1},
    {u"", -256, u"F0", 0, 0, 0},
    {u"", -257, u"F1", VK_F1 + 0, 0, 0},
    {u"", -258, u"F2", VK_F1 + 1, 0, 0},
    {u"", -259, u"F3", VK_F1 + 2, 0, 0},
    {u"", -260, u"F4", VK_F1 + 3, 0, 0},
    {u"", -261, u"F5", VK_F1 + 4, 0, 0},
    {u"", -262, u"F6", VK_F1 + 5, 0, 0},
    {u"", -263, u"F7", VK_F1 + 6, 0, 0},
    {u"", -264, u"F8", VK_F1 + 7, 0, 0},
    {u"", -265, u"F9", VK_F1 + 8, 0, 0},
    {u"", -266, u"F10", VK_F1 + 9, 0, 0},
    {u"", -267, u"F11", VK_F1 + 10, 0, 0},
    {u"", -268, u"F12", VK_F1 + 11, 0, 0},
    {u"", -269, u"F13", VK_F1 + 0, S, 0x3},
    {u"", -270, u"F14", VK_F1 + 1, S, 0x3},
    {u"", -271, u"F15", VK_F1 + 2, S, 0x3},
    {u"", -272, u"F16", VK_F1 + 3, S, 0x3},
    {u"", -273, u"F17", VK_F1 + 4, S, 0x3},
    {u"", -274, u"F18", VK_F1 + 5, S, 0x3},
    {u"", -275, u"F19", VK_F1 + 6, S, 0x3},
    {u"", -276, u"F20", VK_F1 + 7, S, 0x3},
    {u"", -277, u"F21", VK_F1 + 8, S, 0x3},
    {u"", -278, u"F22", VK_F1 + 9, S, 0x3},
    {u"", -279, u"F23", VK_F1 + 10, S, 0x3},
    {u"", -280, u"F24", VK_F1 + 11, S, 0x3},
    {u"", -281, u"F25", VK_F1 + 0, C, 0x3},
    {u"", -282, u"F26", VK_F1 + 1, C, 0x3},
    {u"", -283, u"F27", VK_F1 + 2, C, 0x3},
    {u"", -284, u"F28", VK_F1 + 3, C, 0x3},
    {u"", -285, u"F29", VK_F1 + 4, C, 0x3},
    {u"", -286, u"F30", VK_F1 + 5, C, 0x3},
    {u"", -287, u"F31", VK_F1 + 6, C, 0x3},
    {u"", -288, u"F32", VK_F1 + 7, C, 0x3},
    {u"", -289, u"F33", VK_F1 + 8, C, 0x3},
    {u"", -290, u"F34", VK_F1 + 9, C, 0x3},
    {u"", -291, u"F35", VK_F1 + 10, C, 0x3},
    {u"", -292, u"F36", VK_F1 + 11, C, 0x3},
    {u"", -293, u"F37", VK_F1 + 0, C|S, 0x3},
    {u"", -294, u"F38", VK_F1 + 1, C|S, 0x3},
    {u"", -295, u"F39", VK_F1 + 2, C|S, 0x3},
    {u"", -296, u"F40", VK_F1 + 3, C|S, 0x3},
    {u"", -297, u"F41", VK_F1 + 4, C|S, 0x3},
    {u"", -298, u"F42", VK_F1 + 5, C|S, 0x3},
    {u"", -299, u"F43", VK_F1 + 6, C|S, 0x3},
    {u"", -300, u"F44", VK_F1 + 7, C|S, 0x3},
    {u"", -301, u"F45", VK_F1 + 8, C|S, 0x3},
    {u"", -302, u"F46", VK_F1 + 9, C|S, 0x3},
    {u"", -303, u"F47", VK_F1 + 10, C|S, 0x3},
    {u"", -304, u"F48", VK_F1 + 11, C|S, 0x3},
    {u"", -317, u"F61", VK_F1 + 0, S|A, 0x3},
    {u"", -318, u"F62", VK_F1 + 1, S|A, 0x3},
    {u"", -319, u"F63", VK_F1 + 2, S|A, 0x3},
    {u"", -320, u"F64", VK_F1 + 3, S|A, 0x3},
    {u"", -321, u"F65", VK_F1 + 4, S|A, 0x3},
    {u"", -322, u"F66", VK_F1 + 5, S|A, 0x3},
    {u"", -323, u"F67", VK_F1 + 6, S|A, 0x3},
    {u"", -324, u"F68", VK_F1 + 7, S|A, 0x3},
    {u"", -325, u"F69", VK_F1 + 8, S|A, 0x3},
    {u"", -326, u"F70", VK_F1 + 9, S|A, 0x3},
    {u"", -327, u"F71", VK_F1 + 10, S|A, 0x3},
    {u"", -328, u"F72", VK_F1 + 11, S|A, 0x3},
    {u"", -329, u"F73", VK_F1 + 0, C|A, 0x3},
    {u"", -330, u"F74", VK_F1 + 1, C|A, 0x3},
    {u"", -331, u"F75", VK_F1 + 2, C|A, 0x3},
    {u"", -332, u"F76", VK_F1 + 3, C|A, 0x3},
    {u"", -333, u"F77", VK_F1 + 4, C|A, 0x3},
    {u"", -334, u"F78", VK_F1 + 5, C|A, 0x3},
    {u"", -335, u"F79", VK_F1 + 6, C|A, 0x3},
    {u"", -336, u"F80", VK_F1 + 7, C|A, 0x3},
    {u"", -337, u"F81", VK_F1 + 8, C|A, 0x3},
    {u"", -338, u"F82", VK_F1 + 9, C|A, 0x3},
    {u"", -339, u"F83", VK_F1 + 10, C|A, 0x3},
    {u"", -340, u"F84", VK_F1 + 11, C|A, 0x3},
    {u"", -341, u"F85", VK_F1 + 0, C|S|A, 0x3},
    {u"", -342, u"F86", VK_F1 + 1, C|S|A, 0x3},
    {u"", -343, u"F87", VK_F1 + 2, C|S|A, 0x3},
    {u"", -344, u"F88", VK_F1 + 3, C|S|A, 0x3},
    {u"", -345, u"F89", VK_F1 + 4, C|S|A, 0x3},
    {u"", -346, u"F90", VK_F1 + 5, C|S|A, 0x3},
    {u"", -347, u"F91", VK_F1 + 6, C|S|A, 0x3},
    {u"", -348, u"F92", VK_F1 + 7, C|S|A, 0x3},
    {u"", -349, u"F93", VK_F1 + 8, C|S|A, 0x3},
    {u"", -350, u"F94", VK_F1 + 9, C|S|A, 0x3},
    {u"", -351, u"F95", VK_F1 + 10, C|S|A, 0x3},
    {u"", -352, u"F96", VK_F1 + 11, C|S|A, 0x3},
    {u"", -512, u"", 0, 0, 0},
    {u"", -1024, u"", 0, 0, 0},
    {u"", -2048, u"", 0, 0, 0},
    {u"", -2049, u"", 0, 0, 0},
    {u"", -87021, u"Attempt to read from closed file desciptor", 0, 0, 0},
    {u"", -87022, u"Return next key with no processing", 0, 0, 0},
    {u"", -87023, u"Flag for no key", 0, 0, 0},
    {u"", -87024, u"Flag for illegal", 0, 0, 0},
    {u"", -87025, u"Indicates no char for gui keydown", 0, 0, 0},
    {u"", -87026, u"Don't translate the next character", 0, 0, 0},
    {u"", -87027, u"Following character is sent to specific window", 0, 0, 0},
    {u"TO", -101, u"Toggle outline", 0, 0, 0x1},
    {u"MO", -102, u"Goto matching outline", 0, 0, 0x1},
    {u"S1", -103, u"Fix script and exit editor", 0, 0, 0x1},
    {u"S2", -104, u"Fix script but remain in editor", 0, 0, 0x1},
    {u"OS", -105, u"(IME only) Begin overstrike sequence", 0, 0, 0},
    {u"IG", -106, u"(IME only) Ignore next combination", 0, 0, 0},
    {u"SR", -107, u"Screen redraw", 0, 0, 0},
    {u"IS", -108, u"Initialize session", 0, 0, 0},
    {nullptr, 0, u"", 0, 0, 0},
};

namespace {

// False until the first lookup and again after shortcut_set_user_key. The default order never
// changes, but it shares this flag and is sorted along with the other.
bool sorted = false;
// Row numbers of the command table, not copies of its rows: a position in one of these must go
// through the array to reach its row.
uint16_t by_default[SHORTCUT_ROWS], by_user[SHORTCUT_ROWS];

// Key in the upper half and modifiers in the lower, so that one comparison orders by key first and
// then by modifiers. 'X' (0x58) with C gives 0x00580002. The mask keeps stray high modifier bits
// out of the key.
uint32_t packed(uint32_t key, uint32_t mods) { return key << 16 | (mods & 0xFFFF); }
// Sorting and searching both take their value from here, or from user_of for the user's keys; the
// binary search works only while the two agree.
uint32_t default_of(int i) {
    return packed(keyboard_shortcut_table[i].default_key, keyboard_shortcut_table[i].default_mods);
}
// Reads the row as it is now, so a user key changed without clearing the sorted flag would leave
// by_user out of order for the search.
uint32_t user_of(int i) { return packed(keyboard_shortcut_table[i].user_key, keyboard_shortcut_table[i].user_mods); }

// Each key lookup calls this first, so a lookup may itself rewrite both index arrays; when nothing
// has changed it costs one test.
void sort_tables() {
    if (sorted) return;
    // Both orders start as table order. The stable sorts below keep that order among equal keys,
    // so of two commands given the same user key the one earlier in the table is found.
    for (size_t i = 0; i < SHORTCUT_ROWS; i++) by_default[i] = by_user[i] = uint16_t(i);
    std::stable_sort(by_default, by_default + SHORTCUT_ROWS, [](uint16_t a, uint16_t b) { return default_of(a) < default_of(b); });
    std::stable_sort(by_user, by_user + SHORTCUT_ROWS, [](uint16_t a, uint16_t b) { return user_of(a) < user_of(b); });
    sorted = true;
}

// The first row of the sorted copy whose key equals k, or -1.
template <class F>
int find(const uint16_t* order, uint32_t k, F key_of) {
    // Binary search for the first row not below k. It may stop at the end or at a larger key,
    // hence both tests in the next line before the position counts as a hit.
    const uint16_t* at = std::lower_bound(order, order + SHORTCUT_ROWS, k, [&](uint16_t r, uint32_t v) { return key_of(r) < v; });
    return at != order + SHORTCUT_ROWS && key_of(*at) == k ? int(at - order) : -1;
}

// The XCV option plays no part here: a key the user has assigned counts even when the default row
// for that key is switched off.
const shortcut_row* find_user_key(uint32_t key, uint32_t mods) {
    // Key 0 stands for "no key assigned". Without this test a lookup of key 0 with no modifiers
    // would hit the first of the many rows that have none.
    if (!key) return nullptr;
    sort_tables();
    int i = find(by_user, packed(key, mods), user_of);
    return i < 0 ? nullptr : &keyboard_shortcut_table[by_user[i]];
}

}  // namespace

// Gives a pointer into the live table, or null when no row has the key or the rows that have it
// are switched off. With the option off, Ctrl+X finds its Cut row, passes over it and ends at the
// next row, whose key differs.
const shortcut_row* shortcut_find_default_key(uint32_t key, uint32_t mods) {
    if (!key) return nullptr;
    sort_tables();
    uint32_t k = packed(key, mods);
    // A position in by_default, not a table row. The loop can walk on from it because equal keys
    // are neighbours; -1 skips the loop altogether.
    int i = find(by_default, k, default_of);
    // rows of one key lie together: the XCV rows count only while the option is on
    for (; i >= 0 && size_t(i) < SHORTCUT_ROWS && default_of(by_default[i]) == k; i++) {
        const shortcut_row& r = keyboard_shortcut_table[by_default[i]];
        if (!(r.flags & SHORTCUT_XCV) || shortcut_use_xcv) return &r;
    }
    return nullptr;
}

namespace {

// Keys every common terminal (and terminal multiplexer) passes on, for the
// commands whose own default keys a terminal cannot send or that have none.
// They count after the user's keys and the table's default keys.
struct terminal_key {
    // Modifiers are compared whole, so an entry for Ctrl does not answer to Ctrl+Shift.
    uint32_t key, mods;
    int32_t code;
};
// The codes are those of rows in the command table, and none of these keys is a default key there.
// Giving a row one of them as its default would hide the entry here.
constexpr terminal_key terminal_keys[] = {
    {VK_ESCAPE, 0, -7},  // EP: save changes and leave
    {'Q', C, -3},        // QT: leave, losing the changes
    {'T', C, -44},       // TC: trace
    {'N', C, -5},        // TB: the next window
    {'P', C, -6},        // BT: the previous window
    {VK_UP, C, -35},     // BK: the previous input line, undo, the traced line back
    {VK_DOWN, C, -34},   // FD: the next input line, redo, the traced line on
};

}  // namespace

// The full lookup for any command: user key, default key, terminal key, in that order. Ctrl+Up
// with no user key has no default row either, so the terminal list gives -35. INPUT_NO_CODE tells
// the caller that the key is no command.
int32_t shortcut_code_for_key(uint32_t key, uint32_t mods) {
    const shortcut_row* r = find_user_key(key, mods);
    if (!r) r = shortcut_find_default_key(key, mods);
    if (r) return r->code;
    for (const terminal_key& t : terminal_keys)
        if (t.key == key && t.mods == mods) return t.code;
    return INPUT_NO_CODE;
}

// Answers only for navigation commands and gives 0 for the rest, leaving the terminal keys out.
// The user's key still goes first, so a navigation key reassigned to another kind of command gives
// 0 here rather than its default code.
int32_t lookup_shortcut(uint32_t key, uint32_t mods) {
    const shortcut_row* r = find_user_key(key, mods);
    if (!r) r = shortcut_find_default_key(key, mods);
    // The flag is tested on the row already chosen; there is no second try with the default row
    // when a user row fails the test.
    return r && (r->flags & SHORTCUT_NAVIGATION) ? r->code : 0;
}

// Adds a key to a command without taking its default key away. A code can stand in several rows,
// as Cut does, and each of them open to user keys gets the new key. Passing key 0 takes the user
// key off again, since lookups refuse key 0.
void shortcut_set_user_key(int32_t code, uint32_t key, uint32_t mods) {
    for (shortcut_row& r : keyboard_shortcut_table)
        if (r.name && r.code == code && (r.flags & SHORTCUT_USER)) {
            // Key and modifiers are kept to one byte each, the size they have in the settings.
            r.user_key = key & 0xFF;
            r.user_mods = mods & 0xFF;
        }
    // Without this the next lookup would search by_user in the order of the old keys and could
    // miss both old and new ones.
    sorted = false;
}

void shortcut_load_user_chars();

// Looks for a saved key for each named row that users may change, first as binary data and then as
// text. Changing rows during the loop does no harm, because it walks the table itself and not the
// sorted copies.
void shortcut_load_user_keys() {
    shortcut_load_user_chars();
    for (const shortcut_row& r : keyboard_shortcut_table) {
        // An empty name cannot form a settings path of its own, so the function key rows are
        // passed over here whatever their flags.
        if (!r.name || !(r.flags & SHORTCUT_USER) || !r.name[0]) continue;
        char16_t path[64] = u"KeyboardShortcuts\\keys\\";
        size_t n = 0;
        while (path[n]) n++;
        // The prefix takes 23 characters, so a two-letter name ends at 25; the bound keeps one
        // place for the closing zero.
        for (const char16_t* p = r.name; *p && n + 1 < 64; p++) path[n++] = *p;
        path[n] = 0;
        uint8_t v[4];
        // Only a value of exactly four bytes is taken. The first is the key and the second the
        // modifiers; the other two are not used.
        if (settings_read_binary(path, v, 4) == 4) {
            shortcut_set_user_key(r.code, v[0], v[1]);
            continue;
        }
        // the initialisation file keeps the 4 bytes as their little-endian
        // number, decimal or 0x-hexadecimal
        char16_t text[32];
        settings_read(path, text, 32);
        uint32_t x = 0;
        // Both spellings give the same key: 0x0258 and 600 each mean key 0x58, 'X', with modifiers
        // 2, Ctrl.
        bool hex = text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
        size_t i = hex ? 2 : 0;
        bool any = false;
        for (; text[i]; i++) {
            char16_t c = text[i];
            int d = c >= u'0' && c <= u'9' ? c - u'0' : hex && c >= u'a' && c <= u'f' ? c - u'a' + 10
                  : hex && c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
            if (d < 0) break;
            x = x * (hex ? 16 : 10) + uint32_t(d);
            any = true;
        }
        // The text counts only when it has at least one digit and was read to its end, so an empty
        // text, a bare 0x or a number with something after it leaves the row as it was.
        if (any && !text[i]) shortcut_set_user_key(r.code, x & 0xFF, (x >> 8) & 0xFF);
    }
}

// Case matters: "LC" moves the caret while "Lc" also selects. Where rows share a name the first is
// given, so "CT" yields the Shift+Delete row and not Ctrl+X. Null when there is no such name.
const shortcut_row* shortcut_row_by_name(const char16_t* name) {
    for (const shortcut_row& r : keyboard_shortcut_table) {
        // The row with a null name ends the list, and reading its name would fail.
        if (!r.name) break;
        size_t i = 0;
        while (r.name[i] && r.name[i] == name[i]) i++;
        // Both names must end at the same place, so "U" does not match "UC". The test of i keeps
        // an empty name from matching the rows that have none.
        if (!r.name[i] && !name[i] && i) return &r;
    }
    return nullptr;
}

// ---- the user's character keys ----
// Keys that type a character where the keyboard cannot type APL; on the
// terminal that is always so (the key scan knows only ASCII keys).
namespace {
// One character and the key with modifiers that types it. The array holding these is grown with
// realloc, so the type must stay plain data.
struct char_key {
    uint32_t ch, key, mods;
};
char_key* user_chars = nullptr;
// Entries in use and entries there is room for. Loading again sets only the first back to 0 and
// reuses the memory.
size_t user_char_count = 0, user_char_capacity = 0;

bool add_char_key(uint32_t ch, uint32_t key, uint32_t mods);

// Reads a whole text as a decimal or 0x number of at most 32 bits; false for no digits, a foreign
// character or a larger number. The output may have been written even then, so callers must look
// at the result first.
bool parse_number(const char16_t* t, uint32_t* out) {
    bool hex = t[0] == u'0' && (t[1] == u'x' || t[1] == u'X');
    size_t i = hex ? 2 : 0;
    uint64_t x = 0;
    bool any = false;
    for (; t[i]; i++) {
        char16_t c = t[i];
        int d = c >= u'0' && c <= u'9' ? c - u'0' : hex && c >= u'a' && c <= u'f' ? c - u'a' + 10
              : hex && c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
        // The sum has 64 bits and is checked before each further digit, so it cannot wrap round:
        // it passes the 32-bit limit by one digit at most, and either this test or the last line
        // catches that.
        if (d < 0 || x > 0xFFFFFFFFu) return false;
        x = x * (hex ? 16 : 10) + uint64_t(d);
        any = true;
    }
    *out = uint32_t(x);
    return any && x <= 0xFFFFFFFFu;
}

void add_user_char(const char16_t* name, const char16_t* value, void*) {
    uint32_t ch, data;
    if (!parse_number(name, &ch) || !parse_number(value, &data) || ch > 0xFFFF) return;
    add_char_key(ch, data & 0xFF, (data >> 8) & 0xFF);
}
}  // namespace

// While this is 0 shortcut_char_for_key finds nothing, but the entries stay loaded and
// shortcut_key_for_char still answers.
int apl_keyboard_missing = 1;

namespace {

// The usual APL layout on Alt: each key's glyph with Alt, and with Alt+Shift.
// The key is the US layout's character of the key without Shift.
struct alt_glyphs {
    char key;
    char32_t plain, shifted;  // 0: none
};
constexpr alt_glyphs alt_layout[] = {
    {'`', U'⋄', U'⌺'}, {'1', U'¨', U'⌶'}, {'2', U'¯', U'⍫'}, {'3', U'<', U'⍒'}, {'4', U'≤', U'⍋'},
    {'5', U'=', U'⌽'}, {'6', U'≥', U'⍉'}, {'7', U'>', U'⊖'}, {'8', U'≠', U'⍟'}, {'9', U'∨', U'⍱'},
    {'0', U'∧', U'⍲'}, {'-', U'×', U'!'}, {'=', U'÷', U'⌹'},
    {'q', U'?', 0},    {'w', U'⍵', U'⍹'}, {'e', U'∊', U'⍷'}, {'r', U'⍴', 0},    {'t', U'~', U'⍨'},
    {'y', U'↑', 0},    {'u', U'↓', 0},    {'i', U'⍳', U'⍸'}, {'o', U'○', U'⍥'}, {'p', U'*', U'⍣'},
    {'[', U'←', U'⍞'}, {']', U'→', U'⍬'}, {'\\', U'⊢', U'⊣'},
    {'a', U'⍺', U'⍶'}, {'s', U'⌈', 0},    {'d', U'⌊', 0},    {'f', U'_', 0},    {'g', U'∇', 0},
    {'h', U'∆', U'⍙'}, {'j', U'∘', U'⍤'}, {'k', U'\'', U'⌸'}, {'l', U'⎕', U'⌷'}, {';', U'⍎', U'≡'},
    {'\'', U'⍕', U'≢'},
    {'z', U'⊂', U'⊆'}, {'x', U'⊃', 0},    {'c', U'∩', 0},    {'v', U'∪', 0},    {'b', U'⊥', 0},
    {'n', U'⊤', 0},    {'m', U'|', 0},    {',', U'⍝', U'⍪'}, {'.', U'⍀', 0},    {'/', U'⌿', U'⍠'},
};

// Adds at the end and leaves duplicates alone; the searches take the first match, so an earlier
// entry wins. False means that memory ran out and the entry was not added.
bool add_char_key(uint32_t ch, uint32_t key, uint32_t mods) {
    if (user_char_count == user_char_capacity) {
        // Room doubles from 32. The Alt layout has 79 glyphs, so loading it whole goes through 64
        // to 128.
        size_t c = user_char_capacity ? user_char_capacity * 2 : 32;
        void* p = realloc(user_chars, c * sizeof(char_key));
        // A failed realloc leaves the old block valid, and the pointer, count and room are still
        // unchanged here, so the entries so far remain usable.
        if (!p) return false;
        user_chars = static_cast<char_key*>(p);
        user_char_capacity = c;
    }
    user_chars[user_char_count++] = {ch, key, mods};
    return true;
}

// Makes one or two entries from each key of the layout: '3' gives < with modifiers 4 (Alt) and ⍒
// with 5 (Alt+Shift), while 'q' gives only its Alt glyph.
void load_alt_layout() {
    for (const alt_glyphs& g : alt_layout) {
        int vk;
        bool shifted;
        // The layout names keys by character, but lookups compare key codes, so each is translated
        // first; a character without a key code is left out. The cast through uint8_t keeps a
        // signed char from turning into a huge number.
        if (!ascii_key(uint32_t(uint8_t(g.key)), &vk, &shifted)) continue;
        if (g.plain) add_char_key(uint32_t(g.plain), uint32_t(vk), A);
        if (g.shifted) add_char_key(uint32_t(g.shifted), uint32_t(vk), A | S);
    }
}

}  // namespace

// Starts from an empty list each time, so loading again does not double the entries. A single
// valid character key of the user's is enough to keep the whole Alt layout out.
void shortcut_load_user_chars() {
    user_char_count = 0;
    settings_enum_section(u"KeyboardShortcuts\\chars", add_user_char, nullptr);
    // the user's own character keys replace the layout; "AltCharKeys" 0 turns
    // it off where the desktop's keyboard layout types the glyphs
    if (!user_char_count && config_int_default(u"AltCharKeys", 1) != 0) load_alt_layout();
}

uint32_t shortcut_key_for_char(uint32_t ch) {
    for (size_t i = 0; i < user_char_count; i++)
        if (user_chars[i].ch == ch) return user_chars[i].mods << 8 | user_chars[i].key;
    return 0xFFFF;
}

// The way back from key to character, with the modifiers matching exactly. 0 means that the key
// types nothing from this list.
uint32_t shortcut_char_for_key(uint32_t key, uint32_t mods) {
    if (!apl_keyboard_missing) return 0;
    for (size_t i = 0; i < user_char_count; i++)
        if (user_chars[i].key == key && user_chars[i].mods == mods) return user_chars[i].ch;
    return 0;
}
