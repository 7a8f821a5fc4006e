// The recent-workspace list: reading and writing it in the settings store,
// the move-to-front insert, the menu texts and the choice of an entry.
#include "recent_ws.h"
#include "utf8form.h"
#include <cstdio>
#include <cstring>
#include "../platform/settings/ini_store.h"
#include "../platform/settings/registry_store.h"
#include "command_checks.h"
#include "sysvars.h"

// Keeps one list of paths in memory, filled from the settings once and written back after each
// addition. Adding loads the list first, moves or inserts the path at the front and saves. The
// menu functions append the entries to a menu under consecutive command numbers and remember that
// menu, so that the entries can be taken out again. Choosing turns a command number back into an
// index and posts a copy of the path to the session window, so the list must not change order
// while its entries are in a menu.
HWND (*recent_ws_session_window)() = nullptr;
bool recent_ws_ctrl_down = false;
bool recent_ws_quoted_paths = false;

namespace {

constexpr int PATH_UNITS = 256, CHOSEN_UNITS = 261;
std::vector<recent_entry> entries;
int capacity = 0;
bool loaded = false;
HMENU shown_in = 0;   // the menu holding the entries, while it is open

// Submenus report the identifier -1 and are passed over before the object lookup.
bool holds_load_command(HMENU m) {
    int n = GetMenuItemCount(m);
    for (int i = 0; i < n; i++) {
        unsigned id = GetMenuItemID(m, i);
        if (id == unsigned(-1)) continue;
        // a MenuItem object's identifier is its number
        if (id == RECENT_WS_LOAD || object_command(int(id)) == int32_t(RECENT_WS_LOAD)) return true;
    }
    return false;
}

// ASCII letters alone are folded, so É and é count as different.
char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Answers equal or not, never an order, so it cannot serve for sorting.
int compare_folded(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return 1;
    for (size_t i = 0; i < a.size(); i++)
        if (fold(a[i]) != fold(b[i])) return 1;
    return 0;
}

std::u16string setting_name(int i) {
    char digits[16];
    snprintf(digits, sizeof digits, "%d", i);
    std::u16string n = u"files\\last_ws";
    for (const char* d = digits; *d; d++) n += char16_t(*d);
    return n;
}

std::u16string number_text(int v) {
    char digits[16];
    snprintf(digits, sizeof digits, "%d", v);
    return std::u16string(digits, digits + strlen(digits));
}

}  // namespace

// A path already listed moves to the front with its old spelling and the new flags. Otherwise the
// last entry makes room when the list is full: with three slots, A B C becomes D A B after
// inserting D, and C A B after inserting c under a case-blind compare.
void ring_insert_front(std::vector<recent_entry>* slots, int cap,
                       recent_entry entry, int (*compare)(const std::u16string&, const std::u16string&)) {
    if (!slots || cap <= 0) return;
    for (size_t i = 0; i < slots->size(); i++) {
        if (compare((*slots)[i].path, entry.path) != 0) continue;
        recent_entry kept = (*slots)[i];
        kept.flags = entry.flags;
        slots->erase(slots->begin() + long(i));
        slots->insert(slots->begin(), kept);
        return;
    }
    if (int(slots->size()) >= cap) slots->pop_back();
    slots->insert(slots->begin(), entry);
}

void recent_ws_load() {
    if (loaded) return;
    loaded = true;
    char16_t text[PATH_UNITS];
    const char16_t* size = settings_read(u"files\\file_stack_size", text, 32);
    capacity = RECENT_WS_DEFAULT;
    if (size && *size) {
        long v = 0;
        bool digits = true;
        // Digits stop being added once the value passes the limit, so a long number cannot
        // overflow: 2570 stops at 257 and gives the default, as 12a does. A plain 0 is accepted
        // and makes a list that holds nothing.
        for (const char16_t* c = size; *c; c++) {
            if (*c < u'0' || *c > u'9') digits = false;
            else if (v <= RECENT_WS_LIMIT) v = v * 10 + (*c - u'0');
        }
        capacity = digits && v <= RECENT_WS_LIMIT ? int(v) : RECENT_WS_DEFAULT;
    }
    entries.clear();
    for (int i = 0; i < capacity; i++) {
        const char16_t* p = settings_read(setting_name(i).c_str(), text, PATH_UNITS);
        // The first missing or empty slot ends the list; later ones are not looked at.
        if (!p || !*p) break;
        entries.push_back(recent_entry{p, 0});
    }
}

void recent_ws_save() {
    if (!settings_are_real()) return;   // run-time mode keeps the list it started with
    for (size_t i = 0; i < entries.size(); i++) settings_write_string(setting_name(int(i)).c_str(), entries[i].path.c_str());
}

void recent_ws_add(const char16_t* path) {
    if (!path || !*path) return;
    // Without this the capacity would still be 0 and the insert would do nothing.
    recent_ws_load();
    ring_insert_front(&entries, capacity, recent_entry{path, 0}, compare_folded);
    recent_ws_save();
}

void recent_ws_add_current() {
    // a program that never read the list at start-up keeps none
    if (!loaded) return;
    pocket* id = wsid_value();
    if (!id) return;
    std::u16string path;
    const char32_t* c = static_cast<const char32_t*>(pocket_data(id));
    for (uint64_t i = 0; i < pocket_element_count(id); i++) {
        char32_t ch = c[i];
        utf16_append(path, ch);
    }
    recent_ws_add(path.c_str());
}

void recent_ws_free() {
    // Must come before the list is cleared, because the removal returns at once when there are no
    // entries.
    recent_ws_menu_remove();
    entries.clear();
    capacity = 0;
    loaded = false;
}

const std::vector<recent_entry>& recent_ws_entries() { return entries; }
int recent_ws_capacity() { return capacity; }

std::u16string recent_ws_item_text(const char16_t* path, int index) {
    std::u16string p = path ? path : u"";
    // The first nine entries get the keys 1 to 9 and the tenth gets 0, shown as 10. A negative
    // index puts the file name without its last extension in front: C:\ws\demo.ws reads "demo in
    // C:\ws\demo.ws".
    if (index >= 0 && index <= 8) return u"&" + number_text(index + 1) + u" " + p;
    if (index == 9) return u"1&0 " + p;
    if (index >= 10) return p;
    if (recent_ws_quoted_paths) return u"\"" + p + u"\"";
    size_t slash = p.rfind(u'\\');
    if (slash == std::u16string::npos || slash + 1 == p.size()) return p;
    std::u16string file = p.substr(slash + 1);
    size_t dot = file.rfind(u'.');
    if (dot != std::u16string::npos) file.resize(dot);
    return file + u" in " + p;
}

void recent_ws_menu_add(HMENU menu) {
    if (entries.empty() || !menu || !holds_load_command(menu)) return;
    recent_ws_menu_remove();
    shown_in = menu;
    // Entry numbers run from 0x7000 to at most 0x70FF, as the list holds 256 at most, so the
    // separator's 0x7100 cannot clash.
    AppendMenuW(menu, MF_SEPARATOR, RECENT_WS_SEPARATOR_ID, u"");
    for (size_t i = 0; i < entries.size(); i++) {
        std::u16string text = recent_ws_item_text(entries[i].path.c_str(), int(i)).substr(0, PATH_UNITS - 1);
        AppendMenuW(menu, MF_STRING, RECENT_WS_FIRST_ID + i, text.c_str());
    }
}

HMENU recent_ws_menu() { return shown_in; }

void recent_ws_menu_remove() {
    if (!shown_in || entries.empty()) return;
    HMENU m = shown_in;
    shown_in = 0;
    int n = GetMenuItemCount(m);
    int first = -1;
    for (int i = n - 1; i >= 0 && first < 0; i--)
        if (GetMenuItemID(m, i) == RECENT_WS_FIRST_ID) first = i;
    if (first < 0) return;
    // the separator before the first entry, then everything after it
    int at = first > 0 ? first - 1 : first;
    // The position stays the same because later items move up after each removal; the loop ends
    // when none is left there. Anything appended after the entries goes too.
    while (RemoveMenu(m, unsigned(at), MF_BYPOSITION)) {
    }
}

bool recent_ws_choose(unsigned command) {
    if (command < RECENT_WS_FIRST_ID || command - RECENT_WS_FIRST_ID >= entries.size()) return false;
    const std::u16string& p = entries[command - RECENT_WS_FIRST_ID].path;
    HWND session = recent_ws_session_window ? recent_ws_session_window() : 0;
    recent_ws_ctrl_down = GetKeyState(VK_CONTROL) & 0x8000;
    if (!session) return true;
    // the path as code points; the session frees it
    char32_t* copy = new char32_t[CHOSEN_UNITS + 1];
    // Surrogate pairs are joined and a lone half is copied as it is. The copy stops at 261 code
    // points, which leaves the last cell for the terminating zero.
    int n = 0;
    for (size_t i = 0; i < p.size() && n < CHOSEN_UNITS; i++) {
        char32_t c = p[i];
        if (utf16_high(c) && i + 1 < p.size() && utf16_low(p[i + 1]))
            c = utf16_join(c, p[++i]);
        copy[n++] = c;
    }
    copy[n] = 0;
    bool shift = GetKeyState(VK_SHIFT) & 0x8000;
    PostMessageW(session, RECENT_WS_MESSAGE, shift ? RECENT_WS_XLOAD : RECENT_WS_LOAD, LPARAM(copy));
    return true;
}
