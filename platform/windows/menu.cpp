// Menu handles and their items, window menu bars, system menus and popup
// tracking answered by the script.
#include "menu.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>

#include "../handles/handles.h"
#include "controls.h"
#include "window_rec.h"

namespace {

// One entry of a menu. Code that sends messages takes a copy of it first, because a window
// procedure may insert or delete items and so move or free the stored ones.
struct menu_item {
    unsigned type = 0;    // MF_ kind bits: bitmap, owner-drawn, separator, breaks, help, popup, radio
    unsigned state = 0;   // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HILITE, MF_DEFAULT
    uintptr_t id = 0;
    HMENU sub = 0;
    std::u16string text;
    uintptr_t data = 0;
    HBITMAP bitmap = 0;   // the item's picture (MF_BITMAP) or its hbmpItem
};

struct menu_rec {
    bool popup = false;
    std::vector<menu_item> items;
};

// Callers pass kind, state and lookup bits in one flags word, and these two masks split it. They
// share no bit, so type | state gives the stored flags back unmixed. MF_BYPOSITION is in neither
// mask and is never stored.
constexpr unsigned TYPE_BITS = MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK |
                               MF_HELP | MF_POPUP | MFT_RADIOCHECK;
constexpr unsigned STATE_BITS = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

// Both maps hold handles, not records, and an entry may outlast its menu or window. Readers
// therefore test the handle again before they answer it.
std::unordered_map<HWND, HMENU> bars, system_menus;
// Commands waiting for tracked popups, taken from the front, one for each popup that is tracked.
std::deque<unsigned> script;
std::vector<menu_track_record> tracks;

// Null means the handle names no menu, and callers test for it. A record pointer is good only
// until the menu is destroyed, which any sent message may bring about, so look it up again after a
// send.
menu_rec* rec_of(HMENU m) { return static_cast<menu_rec*>(handle_record(m, HK_MENU)); }

HMENU make(bool popup) {
    auto* r = new menu_rec;
    r->popup = popup;
    HMENU h = handle_new(HK_MENU, r);
    if (!h) delete r;
    return h;
}

// The item named by position or by command (searched through submenus).
bool find(HMENU m, unsigned item, unsigned flags, menu_rec** owner, size_t* at, int depth = 0) {
    menu_rec* r = rec_of(m);
    // The depth limit ends the search when menus contain one another in a ring.
    if (!r || depth > 32) return false;
    // A position counts in m itself and never reaches into submenus. With three items, position 2
    // is the last and 3 fails.
    if (flags & MF_BYPOSITION) {
        if (item >= r->items.size()) return false;
        *owner = r, *at = item;
        return true;
    }
    // This level is searched before any submenu, so a command here wins over the same id deeper
    // down. Popup entries are skipped because their id is a submenu handle, which could equal a
    // command number. The owner handed back may thus be a submenu's record rather than that of m.
    for (size_t i = 0; i < r->items.size(); i++)
        if (!(r->items[i].type & MF_POPUP) && r->items[i].id == item) {
            *owner = r, *at = i;
            return true;
        }
    for (auto& it : r->items)
        if ((it.type & MF_POPUP) && find(it.sub, item, flags, owner, at, depth + 1)) return true;
    return false;
}

// Overwrites every field, so nothing of a former item remains unless the caller saves it. For
// example, flags 0x401 (MF_BYPOSITION | MF_GRAYED) leave type 0 and state 1.
void fill(menu_item* it, unsigned flags, uintptr_t id, const char16_t* text) {
    it->type = flags & TYPE_BITS;
    it->state = flags & STATE_BITS;
    it->text.clear();
    it->data = 0;
    it->bitmap = 0;
    if (flags & MF_POPUP) it->sub = HMENU(id), it->id = id;
    else it->sub = 0, it->id = id;
    // The flags decide what the text argument really is, and only in the last case is it read as a
    // string. Owner-draw is tested first, so it wins when MF_BITMAP is set too.
    if (flags & MF_OWNERDRAW) it->data = uintptr_t(text);
    else if (flags & MF_BITMAP) it->bitmap = HBITMAP(uintptr_t(text));
    else if (!(flags & MF_SEPARATOR) && text) it->text = text;
}

bool enabled(const menu_item& it) { return !(it.state & (MF_GRAYED | MF_DISABLED)); }

// The window's client area follows its menu bar.
void frame_changed(HWND w) {
    SetWindowPos(w, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The value for the high word of WM_MENUSELECT. A checked popup entry reached by mouse gives 0x10
// | 0x8 | 0x8000 = 0x8018.
unsigned select_flags(const menu_item& it, bool mouse, bool system) {
    return it.type | it.state | (mouse ? MF_MOUSESELECT : 0) | (system ? MF_SYSMENU : 0);
}

// A popup opening: WM_INITMENUPOPUP, then its owner-drawn items measured and drawn.
void popup_opens(HWND owner, HMENU popup, int position, bool system) {
    // Sent before the record is read, since programs commonly fill or update a popup in answer to
    // this message.
    SendMessageW(owner, WM_INITMENUPOPUP, WPARAM(popup), MAKELPARAM(position, system ? 1 : 0));
    menu_rec* r = rec_of(popup);
    if (!r) return;
    int top = 0;
    for (size_t i = 0; i < r->items.size() && rec_of(popup); i++) {
        menu_item it = r->items[i];
        if (!(it.type & MF_OWNERDRAW)) continue;
        // Width and height start at 0 and the owner fills them in through the pointer. A submenu
        // entry is identified by its handle, other entries by their command.
        MEASUREITEMSTRUCT mi{ODT_MENU, 0, unsigned(it.type & MF_POPUP ? uintptr_t(it.sub) : it.id), 0, 0, it.data};
        SendMessageW(owner, WM_MEASUREITEM, 0, LPARAM(&mi));
        HDC dc = GetDC(owner);
        unsigned st = (it.state & MF_GRAYED ? ODS_GRAYED | ODS_DISABLED : 0) | (it.state & MF_CHECKED ? ODS_CHECKED : 0);
        // Owner-drawn items are stacked by their measured heights. With heights 20 and 18 the
        // second rectangle runs from 20 to 38. Other items add nothing to top.
        DRAWITEMSTRUCT di{ODT_MENU, 0, mi.itemID, ODA_DRAWENTIRE, st, popup, dc,
                          RECT{0, top, int(mi.itemWidth), top + int(mi.itemHeight)}, it.data};
        SendMessageW(owner, WM_DRAWITEM, 0, LPARAM(&di));
        ReleaseDC(owner, dc);
        top += int(mi.itemHeight);
        r = rec_of(popup);
    }
}

// The path of popups from m down to the item with command id.
bool path_to(HMENU m, unsigned id, std::vector<std::pair<HMENU, size_t>>* path, int depth = 0) {
    // Each step is a menu and an index in it. For a command third in the first popup of a bar, the
    // path is {bar, 0}, {popup, 2}.
    menu_rec* r = rec_of(m);
    if (!r || depth > 32) return false;
    for (size_t i = 0; i < r->items.size(); i++) {
        const menu_item& it = r->items[i];
        // Pushed before the test and popped when the entry leads nowhere, so a failed search
        // leaves the path as it was on entry.
        path->push_back({m, i});
        if (!(it.type & MF_POPUP) && !(it.type & MF_SEPARATOR) && it.id == id) return true;
        if ((it.type & MF_POPUP) && path_to(it.sub, id, path, depth + 1)) return true;
        path->pop_back();
    }
    return false;
}

// A flags word of 0xFFFF with a null menu is how WM_MENUSELECT says that the menu has closed.
void menu_closes(HWND w) { SendMessageW(w, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0); }

// An item chosen by the user: its command posted when it is enabled.
void choose(HWND w, const menu_item& it, bool system) {
    // The command is posted, not sent, so it runs only after the messages of the closing menu,
    // when the owner next takes messages. A grayed or disabled item posts nothing.
    if (!enabled(it)) return;
    if (system) PostMessageW(w, WM_SYSCOMMAND, it.id, 0);
    else PostMessageW(w, WM_COMMAND, MAKEWPARAM(unsigned(it.id), 0), 0);
}

// The mnemonic of a text: the character after a single "&", 0 when none.
char16_t mnemonic(const std::u16string& t) {
    // A doubled "&" is a literal ampersand and both characters are skipped: "A&&B&C" answers C.
    // The bound i + 1 also keeps a trailing "&" or an empty text from reading past the end.
    for (size_t i = 0; i + 1 < t.size(); i++) {
        if (t[i] != u'&') continue;
        if (t[i + 1] != u'&') return t[i + 1];
        i++;
    }
    return 0;
}

// Folds only a to z; other letters must match exactly.
char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

}  // namespace

HMENU CreateMenu() { return make(false); }
HMENU CreatePopupMenu() { return make(true); }

int IsMenu(HMENU m) { return rec_of(m) != nullptr; }

int DestroyMenu(HMENU m) {
    menu_rec* r = rec_of(m);
    if (!r) return 0;
    // The handle goes first, so a submenu that leads back to this menu finds no record and the
    // recursion ends. The record itself is still read below and is deleted last.
    handle_free(m);
    for (auto& it : r->items)
        if (it.type & MF_POPUP) DestroyMenu(it.sub);
    for (auto i = bars.begin(); i != bars.end();)
        i = i->second == m ? bars.erase(i) : std::next(i);
    delete r;
    return 1;
}

int InsertMenuW(HMENU m, unsigned position, unsigned flags, uintptr_t id, const char16_t* text) {
    menu_rec* r = rec_of(m);
    // A submenu must be a live menu before anything is changed.
    if (!r || ((flags & MF_POPUP) && !rec_of(HMENU(id)))) return 0;
    size_t at = r->items.size();
    // Position -1 appends, which is how AppendMenuW uses this method. Otherwise the new item goes
    // in front of the one named, and a position past the end is cut back to the end.
    if (position != unsigned(-1)) {
        if (flags & MF_BYPOSITION) {
            at = std::min<size_t>(position, r->items.size());
        } else {
            // The command may be found in a submenu, and the new item then goes into that submenu,
            // not into m.
            menu_rec* o;
            if (!find(m, position, MF_BYCOMMAND, &o, &at)) return 0;
            r = o;
        }
    }
    menu_item it;
    fill(&it, flags, id, text);
    r->items.insert(r->items.begin() + ptrdiff_t(at), it);
    return 1;
}

int AppendMenuW(HMENU m, unsigned flags, uintptr_t id, const char16_t* text) {
    return InsertMenuW(m, unsigned(-1), flags | MF_BYPOSITION, id, text);
}

int ModifyMenuW(HMENU m, unsigned position, unsigned flags, uintptr_t id, const char16_t* text) {
    menu_rec* r;
    size_t at;
    if (!find(m, position, flags, &r, &at) || ((flags & MF_POPUP) && !rec_of(HMENU(id)))) return 0;
    menu_item& it = r->items[at];
    // a submenu replaced by something else goes with it, as the system does
    if ((it.type & MF_POPUP) && (!(flags & MF_POPUP) || HMENU(id) != it.sub)) DestroyMenu(it.sub);
    // fill clears the picture, so it is saved here and put back unless MF_BITMAP supplied a new
    // one. Changing an item's text thus keeps its hbmpItem.
    HBITMAP keep = it.bitmap;
    fill(&it, flags, id, text);
    if (!(flags & MF_BITMAP)) it.bitmap = keep;
    return 1;
}

int RemoveMenu(HMENU m, unsigned position, unsigned flags) {
    menu_rec* r;
    size_t at;
    if (!find(m, position, flags, &r, &at)) return 0;
    r->items.erase(r->items.begin() + ptrdiff_t(at));
    return 1;
}

int DeleteMenu(HMENU m, unsigned position, unsigned flags) {
    menu_rec* r;
    size_t at;
    if (!find(m, position, flags, &r, &at)) return 0;
    // Read before the erase, which ends the item. The submenu is destroyed only once its parent no
    // longer lists it.
    HMENU sub = r->items[at].type & MF_POPUP ? r->items[at].sub : 0;
    r->items.erase(r->items.begin() + ptrdiff_t(at));
    if (sub) DestroyMenu(sub);
    return 1;
}

int GetMenuItemCount(HMENU m) {
    menu_rec* r = rec_of(m);
    return r ? int(r->items.size()) : -1;
}

unsigned GetMenuItemID(HMENU m, int position) {
    menu_rec* r = rec_of(m);
    if (!r || position < 0 || size_t(position) >= r->items.size() || (r->items[size_t(position)].type & MF_POPUP))
        return unsigned(-1);
    return unsigned(r->items[size_t(position)].id);
}

HMENU GetSubMenu(HMENU m, int position) {
    menu_rec* r = rec_of(m);
    if (!r || position < 0 || size_t(position) >= r->items.size()) return 0;
    const menu_item& it = r->items[size_t(position)];
    return it.type & MF_POPUP ? it.sub : 0;
}

unsigned GetMenuState(HMENU m, unsigned item, unsigned flags) {
    menu_rec* r;
    size_t at;
    if (!find(m, item, flags, &r, &at)) return unsigned(-1);
    const menu_item& it = r->items[at];
    unsigned s = (it.type | it.state) & ~unsigned(MF_POPUP);
    // Type bits above the low byte are dropped to make room for the count. A grayed submenu of
    // three items gives 0x300 | 0x1 | 0x10 = 0x311.
    if (it.type & MF_POPUP) s = ((unsigned(GetMenuItemCount(it.sub)) & 0xFF) << 8) | (s & 0xFF) | MF_POPUP;
    return s;
}

int GetMenuStringW(HMENU m, unsigned item, char16_t* buffer, int size, unsigned flags) {
    menu_rec* r;
    size_t at;
    if (!find(m, item, flags, &r, &at)) return 0;
    const std::u16string& t = r->items[at].text;
    // Without a usable buffer the full length is answered, so a caller can size one. Otherwise one
    // place is kept for the terminator: "Open" with size 4 gives "Ope" and answers 3.
    if (!buffer || size <= 0) return int(t.size());
    int n = std::min(int(t.size()), size - 1);
    t.copy(buffer, size_t(n));
    buffer[n] = 0;
    return n;
}

unsigned CheckMenuItem(HMENU m, unsigned item, unsigned check) {
    menu_rec* r;
    size_t at;
    // One argument carries both the lookup mode and the new state: MF_BYPOSITION | MF_CHECKED
    // finds by position and sets the check.
    if (!find(m, item, check, &r, &at)) return unsigned(-1);
    menu_item& it = r->items[at];
    unsigned old = it.state & MF_CHECKED;
    it.state = (it.state & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

int EnableMenuItem(HMENU m, unsigned item, unsigned enable) {
    menu_rec* r;
    size_t at;
    if (!find(m, item, enable, &r, &at)) return -1;
    menu_item& it = r->items[at];
    int old = int(it.state & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so MF_ENABLED, which is 0, clears them.
    it.state = (it.state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

int CheckMenuRadioItem(HMENU m, unsigned first, unsigned last, unsigned check, unsigned flags) {
    menu_rec *r1, *r2, *rc;
    size_t a, b, c;
    // All three items must lie in the same menu, with the checked one between first and last;
    // otherwise nothing is changed.
    if (!find(m, first, flags, &r1, &a) || !find(m, last, flags, &r2, &b) || !find(m, check, flags, &rc, &c) ||
        r1 != r2 || r1 != rc || a > b || c < a || c > b)
        return 0;
    for (size_t i = a; i <= b; i++) {
        menu_item& it = r1->items[i];
        // Only the chosen item gains the radio mark. The others lose their check but keep whatever
        // type they had.
        if (i == c) it.state |= MF_CHECKED, it.type |= MFT_RADIOCHECK;
        else it.state &= ~MF_CHECKED;
    }
    return 1;
}

int GetMenuItemInfoW(HMENU m, unsigned item, int by_position, MENUITEMINFOW* info) {
    menu_rec* r;
    size_t at;
    if (!info || !find(m, item, by_position ? MF_BYPOSITION : MF_BYCOMMAND, &r, &at)) return 0;
    const menu_item& it = r->items[at];
    // MF_POPUP is kept out of fType; a submenu shows through hSubMenu instead.
    if (info->fMask & MIIM_FTYPE) info->fType = it.type & ~unsigned(MF_POPUP);
    if (info->fMask & MIIM_STATE) info->fState = it.state;
    if (info->fMask & MIIM_ID) info->wID = unsigned(it.type & MF_POPUP ? uintptr_t(it.sub) : it.id);
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it.type & MF_POPUP ? it.sub : 0;
    if (info->fMask & MIIM_DATA) info->dwItemData = it.data;
    if (info->fMask & MIIM_BITMAP) info->hbmpItem = it.bitmap;
    if (info->fMask & MIIM_STRING) {
        // On entry cch is the buffer's size with the terminator, on return the length without it.
        // A caller may ask with a null dwTypeData, get 4 for "Open", then ask again with cch 5.
        if (info->dwTypeData && info->cch) {
            unsigned n = std::min(unsigned(it.text.size()), info->cch - 1);
            it.text.copy(info->dwTypeData, n);
            info->dwTypeData[n] = 0;
            info->cch = n;
        } else {
            info->cch = unsigned(it.text.size());
        }
    }
    return 1;
}

int SetMenuItemInfoW(HMENU m, unsigned item, int by_position, const MENUITEMINFOW* info) {
    menu_rec* r;
    size_t at;
    if (!info || !find(m, item, by_position ? MF_BYPOSITION : MF_BYCOMMAND, &r, &at)) return 0;
    menu_item& it = r->items[at];
    // The popup bit is taken from the item, not from fType, so that it keeps agreeing with sub;
    // MIIM_SUBMENU is what changes the two together.
    if (info->fMask & MIIM_FTYPE) it.type = (it.type & MF_POPUP) | (info->fType & TYPE_BITS & ~unsigned(MF_POPUP));
    if (info->fMask & MIIM_STATE) it.state = info->fState & STATE_BITS;
    if ((info->fMask & MIIM_ID) && !(it.type & MF_POPUP)) it.id = info->wID;
    if (info->fMask & MIIM_SUBMENU) {
        if (info->hSubMenu && !rec_of(info->hSubMenu)) return 0;
        it.sub = info->hSubMenu;
        it.type = info->hSubMenu ? it.type | MF_POPUP : it.type & ~unsigned(MF_POPUP);
    }
    if (info->fMask & MIIM_DATA) it.data = info->dwItemData;
    if (info->fMask & MIIM_BITMAP) it.bitmap = info->hbmpItem;
    if ((info->fMask & MIIM_STRING) && info->dwTypeData) it.text = info->dwTypeData;
    return 1;
}

int SetMenu(HWND w, HMENU m) {
    window_rec* r = window_of(w);
    if (!r || (r->style & WS_CHILD) || (m && !rec_of(m))) return 0;
    if (m) bars[w] = m;
    else bars.erase(w);
    // The frame is worked out again only when a bar appears or goes. Replacing one bar by another
    // leaves the client area alone, and the former menu is not destroyed.
    if (r->has_menu != (m != 0)) {
        r->has_menu = m != 0;
        frame_changed(w);
    }
    return 1;
}

HMENU GetMenu(HWND w) {
    auto i = bars.find(w);
    return i != bars.end() && rec_of(i->second) && IsWindow(w) ? i->second : 0;
}

int DrawMenuBar(HWND w) { return GetMenu(w) ? 1 : 0; }

HMENU GetSystemMenu(HWND w, int revert) {
    if (!IsWindow(w)) return 0;
    auto i = system_menus.find(w);
    if (revert) {
        if (i != system_menus.end()) {
            DestroyMenu(i->second);
            system_menus.erase(i);
        }
        return 0;
    }
    // A copy that was destroyed through its handle no longer has a record, so a new one is built
    // and takes its place in the map.
    if (i != system_menus.end() && rec_of(i->second)) return i->second;
    HMENU m = CreatePopupMenu();
    AppendMenuW(m, MF_STRING, SC_RESTORE, u"&Restore");
    AppendMenuW(m, MF_STRING, SC_MOVE, u"&Move");
    AppendMenuW(m, MF_STRING, SC_SIZE, u"&Size");
    AppendMenuW(m, MF_STRING, SC_MINIMIZE, u"Mi&nimize");
    AppendMenuW(m, MF_STRING, SC_MAXIMIZE, u"Ma&ximize");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING | MF_DEFAULT, SC_CLOSE, u"&Close\tAlt+F4");
    system_menus[w] = m;
    return m;
}

int TrackPopupMenuEx(HMENU m, unsigned flags, int x, int y, HWND owner, const TPMPARAMS*) {
    menu_rec* r = rec_of(m);
    if (!r || !IsWindow(owner)) return 0;
    unsigned chosen = 0;
    // Taken only after the menu and owner were checked, so a refused call uses up no scripted
    // command. An empty script counts as 0, a dismissal.
    if (!script.empty()) {
        chosen = script.front();
        script.pop_front();
    }
    tracks.push_back({m, owner, x, y, flags, chosen});
    bool notify = !(flags & TPM_NONOTIFY);
    if (notify) {
        SendMessageW(owner, WM_ENTERMENULOOP, 1, 0);
        popup_opens(owner, m, 0, false);
    }
    // the choice must be an enabled command of this popup (or its submenus)
    std::vector<std::pair<HMENU, size_t>> path;
    // Searched after WM_INITMENUPOPUP, so commands the owner adds or enables in answer to it
    // count.
    bool found = chosen && path_to(m, chosen, &path);
    if (found) {
        menu_rec* o = rec_of(path.back().first);
        const menu_item it = o->items[path.back().second];
        if (notify) SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(chosen, select_flags(it, true, false)),
                                 LPARAM(path.back().first));
        // Judged on the copy made before WM_MENUSELECT. A disabled choice is still shown as
        // selected but then answers 0, like a dismissal.
        found = enabled(it);
    }
    if (notify) {
        menu_closes(owner);
        SendMessageW(owner, WM_EXITMENULOOP, 1, 0);
    }
    if (!found) return 0;
    if (flags & TPM_RETURNCMD) return int(chosen);
    PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return 1;
}

int TrackPopupMenu(HMENU m, unsigned flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(m, flags, x, y, owner, nullptr);
}

void menu_track_script(const std::vector<unsigned>& commands) {
    for (unsigned c : commands) script.push_back(c);
}

const std::vector<menu_track_record>& menu_track_transcript() { return tracks; }

bool platform_inject_menu_command(HWND w, unsigned id, bool system) {
    HMENU top = system ? GetSystemMenu(w, 0) : GetMenu(w);
    std::vector<std::pair<HMENU, size_t>> path;
    if (!top || !path_to(top, id, &path)) return false;
    SendMessageW(w, WM_INITMENU, WPARAM(top), 0);
    if (system) popup_opens(w, top, 0, true);
    for (size_t k = 0; k < path.size(); k++) {
        menu_rec* r = rec_of(path[k].first);
        if (!r || path[k].second >= r->items.size()) return false;   // a handler took the menu away
        const menu_item it = r->items[path[k].second];
        // WM_MENUSELECT names a submenu entry by its position and a command by its id.
        unsigned item_id = it.type & MF_POPUP ? unsigned(path[k].second) : unsigned(it.id);
        SendMessageW(w, WM_MENUSELECT, MAKEWPARAM(item_id, select_flags(it, true, system)), LPARAM(path[k].first));
        if (it.type & MF_POPUP) {
            // Opening the submenu comes after its entry is selected and before the next step,
            // whose record is looked up afresh. Only the last step of the path is a command, and
            // it falls through to the close and the choice.
            popup_opens(w, it.sub, int(path[k].second), false);
            continue;
        }
        menu_closes(w);
        choose(w, it, system);
    }
    return true;
}

LRESULT platform_inject_menu_char(HWND w, char16_t ch) { return menu_bar_key(w, ch); }

LRESULT menu_bar_key(HWND w, char16_t ch) {
    HMENU bar = GetMenu(w);
    menu_rec* r = rec_of(bar);
    if (!r) return 0;
    SendMessageW(w, WM_INITMENU, WPARAM(bar), 0);
    // The item count stands for "no match", as it is never a valid index.
    size_t hit = r->items.size();
    for (size_t i = 0; i < r->items.size() && hit == r->items.size(); i++)
        if (!(r->items[i].type & (MF_OWNERDRAW | MF_BITMAP)) && upper(mnemonic(r->items[i].text)) == upper(ch)) hit = i;
    LRESULT answer = LRESULT(MNC_EXECUTE) << 16;
    if (hit == r->items.size()) {
        answer = SendMessageW(w, WM_MENUCHAR, MAKEWPARAM(ch, 0), LPARAM(bar));
        // The answer holds the action in its high word and a position in its low word: 0x00020001
        // is MNC_EXECUTE on the second entry.
        unsigned code = unsigned(answer >> 16) & 0xFFFF, at = unsigned(answer) & 0xFFFF;
        // The WM_MENUCHAR handler may have changed or destroyed the bar, so the record is looked
        // up again before the position is tested against it.
        r = rec_of(bar);
        if ((code == MNC_EXECUTE || code == MNC_SELECT) && r && at < r->items.size()) hit = at;
        else {
            menu_closes(w);
            return answer;
        }
    }
    const menu_item it = r->items[hit];
    SendMessageW(w, WM_MENUSELECT, MAKEWPARAM(it.type & MF_POPUP ? unsigned(hit) : unsigned(it.id),
                                              select_flags(it, false, false)), LPARAM(bar));
    if (it.type & MF_POPUP) {
        // The popup is opened and closed at once; no item inside it is chosen here.
        popup_opens(w, it.sub, int(hit), false);
        menu_closes(w);
        return answer;
    }
    menu_closes(w);
    choose(w, it, false);
    return answer;
}

// Forgets the tables but destroys no menu. The next GetSystemMenu of a window builds a new copy.
void menus_reset() {
    script.clear();
    tracks.clear();
    bars.clear();
    system_menus.clear();
}
