// Window classes, creation and destruction, the parent and owner tree,
// window words and texts. Creation sends WM_NCCREATE, WM_NCCALCSIZE,
// WM_CREATE, WM_SIZE and WM_MOVE; destruction sends WM_DESTROY to the window
// and then its descendants, and WM_NCDESTROY from the deepest up.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "window_rec.h"

// Each is 0 when no window holds the role. DestroyWindow moves all three off a dying window or its
// descendants before the records go, so none is left naming a freed handle.
HWND focus_window = 0, active_window = 0, capture_window = 0;
// Null until something sets it. DestroyWindow calls it once the hooks have agreed and before the
// owned windows go, while the handle and its record are still whole.
void (*clipboard_owner_destroying)(HWND) = nullptr;

namespace {

// Read by every thread that makes windows (the interrupt thread makes its
// own), so the list is locked; a record never moves while it is registered.
// The list, like the records taken off it, is never destroyed: the interrupt
// thread's windows may still use a record while the static destructors run.
std::mutex classes_lock;
// The list holds pointers to the records, so growing it moves the pointers and leaves a class_rec*
// held by a window valid.
std::vector<std::unique_ptr<class_rec>>& classes = *new std::vector<std::unique_ptr<class_rec>>;
// Records taken off the list: another thread's windows may still hold one
// (the interrupt thread's, while the main thread unregisters at exit), so
// they are kept for the life of the process.
std::vector<std::unique_ptr<class_rec>>& retired_classes = *new std::vector<std::unique_ptr<class_rec>>;
// Counted up under classes_lock. Atoms lie below 0x10000, which is how find_listed tells one from
// a pointer to a name.
uint16_t next_class_atom = 0xC000;
HWND desktop = 0;

// Windows made with CW_USEDEFAULT get this place and size.
constexpr int DEFAULT_X = 0, DEFAULT_Y = 0, DEFAULT_W = 640, DEFAULT_H = 480;

// Folds ASCII letters alone: u'q' (0x71) becomes u'Q' (0x51), while accented letters compare
// exactly.
char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// The lengths are compared first, so the loop stays inside both strings: "Button" equals "BUTTON"
// but not "Button2". The second name must end in a null.
bool same_name(const std::u16string& a, const char16_t* b) {
    size_t n = 0;
    while (b[n]) n++;
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; i++)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// with classes_lock held
class_rec* find_listed(const char16_t* name) {
    if (!name) return nullptr;
    // Such a value is compared as a number and not read as a pointer. The first class registered
    // has 0xC000, so 0xC002 finds the third.
    if (uintptr_t(name) < 0x10000) {  // an atom in place of a name
        for (auto& c : classes)
            if (c->atom == uint16_t(uintptr_t(name))) return c.get();
        return nullptr;
    }
    for (auto& c : classes)
        if (same_name(c->name, name)) return c.get();
    return nullptr;
}

// The pointer may be used after the lock is let go, because unregistering moves a record to
// retired_classes and does not free it.
class_rec* find_registered(const char16_t* name) {
    std::lock_guard<std::mutex> hold(classes_lock);
    return find_listed(name);
}

// A predefined class is registered the first time it is named.
class_rec* find_class(const char16_t* name) {
    // The lock is free between the two look-ups. RegisterClassW takes it, and a std::mutex cannot
    // be taken twice by one thread.
    class_rec* c = find_registered(name);
    if (!c && system_class_register(name)) c = find_registered(name);
    return c;
}

// The caller holds window_lists_lock. r->parent keeps its value; a parent that is already gone is
// no error.
void unlink_locked(window_rec* r) {
    window_rec* p = window_of(r->parent);
    if (p) p->children.erase(std::remove(p->children.begin(), p->children.end(), r->handle), p->children.end());
}

// For a window that lives on, as in SetParent: it leaves the list but keeps its handle.
void unlink(window_rec* r) {
    std::lock_guard<std::mutex> hold(window_lists_lock());
    unlink_locked(r);
}

// Off its parent's list and its handle freed in one hold of the lock, so a
// record another thread finds under the lock lives until it lets go; the
// caller deletes the record afterwards.
void retire(window_rec* r, HWND h) {
    std::lock_guard<std::mutex> hold(window_lists_lock());
    unlink_locked(r);
    handle_free(h);
}

// Parents come before their children: A with children B and C, and D under B, gives A, B, D, C.
// Read backwards, every child comes before its parent. The handles may die later, so callers look
// them up again.
void collect_pre_order(HWND w, std::vector<HWND>& out) {
    out.push_back(w);
    if (window_rec* r = window_of(w))
        for (HWND c : children_of(r)) collect_pre_order(c, out);
}

}  // namespace

// A record pointer is good only until something runs a window procedure, which may destroy the
// window. Callers therefore ask here again after sending a message and take null to mean the
// window is gone.
window_rec* window_of(HWND w) {
    if (!w) return nullptr;
    return static_cast<window_rec*>(handle_record(w, HK_WINDOW));
}

// Guards the child lists and the freeing of window handles. It is not recursive: code that holds
// it must not call children_of, GetWindow or DestroyWindow, nor send a message that could reach
// them.
std::mutex& window_lists_lock() {
    static std::mutex lock;
    return lock;
}

// Returns a copy, so the caller can loop over it while window procedures add and remove children.
std::vector<HWND> children_of(const window_rec* r) {
    std::lock_guard<std::mutex> hold(window_lists_lock());
    return r->children;
}

// Another thread's record is freed only after its handle, which is freed
// under the lock: the records are read under it.
std::vector<HWND> top_levels_where(const std::function<bool(const window_rec&)>& test) {
    std::vector<HWND> out;
    // Asked for before the lock is taken, so the desktop is not being made while the lists are
    // held.
    window_rec* desk = desktop_rec();
    std::lock_guard<std::mutex> hold(window_lists_lock());
    // The test runs with the lock held and must not take it again. Handles are returned, topmost
    // first, so the caller can destroy windows as it goes.
    for (HWND t : desk->children)
        if (const window_rec* r = window_of(t); r && test(*r)) out.push_back(t);
    return out;
}

window_rec* desktop_rec() {
    // made once, whichever thread asks first
    static std::once_flag made;
    // Threads that arrive during the making wait for it to end, so desktop is set before any of
    // them reads it here.
    std::call_once(made, [] {
        // The desktop is given no class, the case that GetClassNameW and GetClassLongPtrW test
        // for.
        auto* r = new window_rec;
        r->rect = r->client = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        r->visible = true;
        r->style = WS_POPUP | WS_VISIBLE;
        r->handle = handle_new(HK_WINDOW, r);
        desktop = r->handle;
    });
    return window_of(desktop);
}

HWND GetDesktopWindow() { return desktop_rec()->handle; }

// The parent decides, not the style: a window that SetParent moved to the desktop counts even if
// it has WS_CHILD.
bool window_is_top_level(const window_rec* r) { return r && r->parent == desktop && r->handle != desktop; }

uint16_t RegisterClassW(const WNDCLASSW* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpszClassName[0] || !wc->lpfnWndProc) return 0;
    std::lock_guard<std::mutex> hold(classes_lock);
    // The lock is already held, so this uses find_listed; find_registered would lock again. A name
    // that differs only in ASCII case is a duplicate and gives 0.
    if (find_listed(wc->lpszClassName)) return 0;
    auto c = std::make_unique<class_rec>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    // The caller's string may go away after this call. GetClassInfoW fills in the pointer from the
    // record's own copy.
    c->wc.lpszClassName = nullptr;  // the name is kept in the record
    c->wc.lpszMenuName = nullptr;
    c->extra.assign(size_t(std::max(0, wc->cbClsExtra)), 0);
    c->atom = next_class_atom++;
    // Read before the move below, which leaves c null.
    uint16_t atom = c->atom;
    classes.push_back(std::move(c));
    return atom;
}

int UnregisterClassW(const char16_t* name, uintptr_t) {
    class_rec* c = find_class(name);
    if (!c) return 0;
    // Only the calling thread's windows keep a class registered. Windows of other threads go on
    // using the retired record.
    for (HWND w : window_list(GetCurrentThreadId()))
        if (window_of(w) && window_of(w)->cls == c) return 0;  // still in use
    std::lock_guard<std::mutex> hold(classes_lock);
    // The lock was free since find_class, so another thread may have taken the class off
    // meanwhile; then the search fails and 0 is returned.
    auto gone = std::find_if(classes.begin(), classes.end(), [&](auto& p) { return p.get() == c; });
    if (gone == classes.end()) return 0;
    // Moved out before the erase, so erasing the emptied slot frees nothing.
    retired_classes.push_back(std::move(*gone));
    classes.erase(gone);
    return 1;
}

int GetClassInfoW(uintptr_t, const char16_t* name, WNDCLASSW* out) {
    class_rec* c = find_class(name);
    if (!c || !out) return 0;
    *out = c->wc;
    // Points into the record, which outlives the registration, so the string stays readable after
    // UnregisterClassW.
    out->lpszClassName = c->name.c_str();
    return 1;
}

int GetClassNameW(HWND w, char16_t* buffer, int size) {
    if (size <= 0) return 0;
    // Stays -1 when the reader below is not run or the window has no class, which tells failure
    // from a name cut to nothing.
    int n = -1;
    window_read(w, [&](const window_rec& r) {
        if (!r.cls) return;
        // One place is kept for the null: "Button" with size 4 copies "But" and returns 3.
        n = std::min(int(r.cls->name.size()), size - 1);
        memcpy(buffer, r.cls->name.data(), size_t(n) * 2);
    });
    if (n < 0) return 0;
    buffer[n] = 0;
    return n;
}

// The class and parent are checked first, then the record gets its handle, the hooks are asked,
// the window is linked in and the messages go out. Each message can destroy the window, so the
// handle is looked up after it and r is left alone once that fails.
HWND CreateWindowExW(uint32_t ex_style, const char16_t* class_name, const char16_t* title, uint32_t style, int x,
                     int y, int w, int h, HWND parent, uintptr_t menu, uintptr_t instance, void* param) {
    class_rec* cls = find_class(class_name);
    if (!cls) return 0;
    window_rec* desk = desktop_rec();
    window_rec* pr = window_of(parent);
    // A child needs a live parent other than the desktop. Any other window may have no parent, but
    // a nonzero handle that names nothing is refused below.
    if ((style & WS_CHILD) && (!pr || parent == desk->handle)) return 0;
    if (parent && !pr) return 0;
    bool child = style & WS_CHILD;
    if (!child) {
        // The default in x decides for y as well: CW_USEDEFAULT with y 50 gives 0, 0 and the 50 is
        // dropped. Width decides for height in the same way.
        if (x == CW_USEDEFAULT) x = DEFAULT_X, y = DEFAULT_Y;
        if (w == CW_USEDEFAULT) w = DEFAULT_W, h = DEFAULT_H;
    } else {
        if (x == CW_USEDEFAULT) x = y = 0;
        if (w == CW_USEDEFAULT) w = h = 0;
    }

    auto* r = new window_rec;
    r->cls = cls;
    r->proc = cls->wc.lpfnWndProc;
    r->thread = GetCurrentThreadId();
    // These three states are held back and applied through ShowWindow at the end, so the window is
    // not shown before its WM_CREATE.
    r->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    r->ex_style = ex_style;
    r->instance = instance;
    r->parent = child ? parent : desk->handle;
    // The owner is raised to a top-level window: naming a button as parent makes the button's
    // top-level window the owner. Naming the desktop gives no owner, since GetAncestor returns 0
    // for it.
    r->owner = child ? 0 : (pr ? GetAncestor(parent, GA_ROOT) : 0);
    // The menu argument carries a child's id; for other windows it says whether there is a menu.
    r->id = child ? intptr_t(menu) : 0;
    r->has_menu = !child && menu;
    // Negative sizes count as zero: x 10 with w -5 gives left 10 and right 10.
    r->rect = {x, y, x + std::max(0, w), y + std::max(0, h)};
    r->client = r->rect;
    r->extra.assign(size_t(std::max(0, cls->wc.cbWndExtra)), 0);
    HWND hw = handle_new(HK_WINDOW, r);
    window_enable_changed();
    if (!hw) {
        delete r;
        return 0;
    }
    r->handle = hw;

    // The structure lists height before width and y before x. It carries the sizes after defaults,
    // and the caller's full style, including the bits held back from r->style.
    CREATESTRUCTW cs{param, instance, menu, parent, r->rect.bottom - r->rect.top, r->rect.right - r->rect.left,
                     y, x, style, title, class_name, ex_style};
    CBT_CREATEWNDW cbt{&cs, HWND_TOP};
    // Undoes a window that is not yet on any list. The handle goes under the lock and the record
    // after it, as with retire.
    auto forget = [&]() {
        {
            std::lock_guard<std::mutex> hold(window_lists_lock());
            handle_free(hw);
        }
        delete r;
    };
    // A nonzero answer refuses the window. It is not linked in yet, so there are no lists to undo
    // and no messages are sent.
    if (hooks_call(WH_CBT, HCBT_CREATEWND, hw, LPARAM(&cbt))) {
        forget();
        return 0;
    }
    // Children keep their creation order (the first made is the top one, as
    // dialog controls need for their tab order); top-level windows go on top.
    window_rec* p = window_of(r->parent);
    {
        std::lock_guard<std::mutex> hold(window_lists_lock());
        if (child) p->children.push_back(hw);
        else p->children.insert(p->children.begin(), hw);
    }
    window_list_add(r->thread, hw);
    window_surface_fit(r);

    // Zero abandons the window with WM_NCDESTROY and no WM_DESTROY. The handle is checked before
    // the clean-up because the procedure may have destroyed the window itself, and r would then be
    // deleted twice.
    if (!window_call(hw, WM_NCCREATE, 0, LPARAM(&cs))) {
        window_call(hw, WM_NCDESTROY, 0, 0);
        if (window_of(hw)) {
            window_list_remove(r->thread, hw);
            retire(r, hw);
            delete r;
        }
        return 0;
    }
    // The procedure shrinks this local copy from the window's rectangle to its client area.
    // Working on a copy means nothing is written into r if the window dies during the call.
    RECT calc = r->rect;
    window_call(hw, WM_NCCALCSIZE, 0, LPARAM(&calc));
    if (window_of(hw)) r->client = calc;
    // By now the window is fully linked, so -1 takes it down through DestroyWindow, with the usual
    // destruction messages.
    if (window_call(hw, WM_CREATE, 0, LPARAM(&cs)) == -1) {
        DestroyWindow(hw);
        return 0;
    }
    if (!window_of(hw)) return 0;
    if (child && !(ex_style & WS_EX_NOPARENTNOTIFY))
        window_call(parent, WM_PARENTNOTIFY, WM_CREATE | (WPARAM(uint16_t(r->id)) << 16), LPARAM(hw));
    if (!window_of(hw)) return 0;
    // The size is packed with the width in the low word: 640 by 480 gives 0x01E00280. The uint16_t
    // casts matter for the position below, where a left of -1 must become 0xFFFF and not spill
    // into the top word.
    int cw = r->client.right - r->client.left, ch = r->client.bottom - r->client.top;
    window_call(hw, WM_SIZE, 0, LPARAM(uint16_t(cw)) | LPARAM(uint16_t(ch)) << 16);
    if (!window_of(hw)) return 0;
    window_call(hw, WM_MOVE, 0, LPARAM(uint16_t(r->client.left)) | LPARAM(uint16_t(r->client.top)) << 16);
    if (!window_of(hw)) return 0;
    // Maximized wins over minimized, and either one over plain visible.
    if (style & WS_MAXIMIZE) ShowWindow(hw, SW_SHOWMAXIMIZED);
    else if (style & WS_MINIMIZE) ShowWindow(hw, SW_SHOWMINIMIZED);
    else if (style & WS_VISIBLE) ShowWindow(hw, SW_SHOW);
    return window_of(hw) ? hw : 0;
}

int DestroyWindow(HWND w) {
    window_rec* r = window_of(w);
    // Only the thread that made a window may destroy it. The destroying flag turns away a second
    // call made from the window's own WM_DESTROY.
    if (!r || w == desktop || r->destroying || r->thread != GetCurrentThreadId()) return 0;
    if (hooks_call(WH_CBT, HCBT_DESTROYWND, w, 0)) return 0;
    if (clipboard_owner_destroying) clipboard_owner_destroying(w);
    // Owned windows go first.
    if (window_is_top_level(r)) {
        // The list is complete and the lock free before the first window goes. Each call deals
        // with that window's own owned windows in turn.
        for (HWND t : top_levels_where([w](const window_rec& o) { return o.owner == w; })) DestroyWindow(t);
        // The flag is not set yet, so a procedure run above may have destroyed this window
        // already; that counts as success.
        if (!window_of(w)) return 1;
    }
    if (r->visible) SetWindowPos(w, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // the parent hears of its child going, as it heard of its making
    if ((r->style & WS_CHILD) && r->parent && !(r->ex_style & WS_EX_NOPARENTNOTIFY)) {
        window_call(r->parent, WM_PARENTNOTIFY, WM_DESTROY | (WPARAM(uint16_t(r->id)) << 16), LPARAM(w));
        if (!(r = window_of(w))) return 1;
    }
    std::vector<HWND> all;
    // Gathered after the calls above, so children they made or destroyed are counted rightly.
    collect_pre_order(w, all);
    auto inside = [&](HWND h) { return h && std::find(all.begin(), all.end(), h) != all.end(); };
    if (inside(focus_window)) SetFocus(0);
    if (inside(capture_window)) ReleaseCapture();
    if (inside(active_window)) {
        // Kept in a local because the procedures called here may change active_window.
        HWND old = active_window;
        window_call(old, WM_NCACTIVATE, 0, 0);
        window_call(old, WM_ACTIVATE, 0, 0);
        window_call(old, WM_ACTIVATEAPP, 0, 0);
        active_window = 0;
    }
    // The whole tree is marked before the first WM_DESTROY, so a procedure that destroys its own
    // children gets 0 from that call and each one is taken down once, below.
    for (HWND h : all)
        if (window_rec* x = window_of(h)) x->destroying = true;
    for (HWND h : all)
        if (window_of(h)) window_call(h, WM_DESTROY, 0, 0);
    // With A, B, D, C collected, this goes C, D, B, A: no parent's record is deleted while a
    // collected child still has one.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        window_rec* x = window_of(*it);
        if (!x) continue;
        window_call(*it, WM_NCDESTROY, 0, 0);
        // The procedure has just run, so the old pointer cannot be trusted until the handle is
        // found again.
        x = window_of(*it);
        if (!x) continue;
        messages_forget_window(*it);
        window_list_remove(x->thread, *it);
        retire(x, *it);
        delete x;
    }
    return 1;
}

int IsWindow(HWND w) { return window_of(w) && w != desktop; }

// An owner is reported only for WS_POPUP windows; an overlapped window with an owner gives 0.
HWND GetParent(HWND w) {
    window_rec* r = window_of(w);
    if (!r || w == desktop) return 0;
    if (r->style & WS_CHILD) return r->parent;
    return (r->style & WS_POPUP) ? r->owner : 0;
}

HWND SetParent(HWND w, HWND parent) {
    window_rec* r = window_of(w);
    window_rec* p = parent ? window_of(parent) : desktop_rec();
    if (!r || !p || w == desktop) return 0;
    // Climbs from the new parent. Putting A under its grandchild C visits C, B, A, finds A and
    // refuses, since the loop it would make has no end for GetAncestor.
    for (HWND a = parent; a; a = window_of(a) ? window_of(a)->parent : 0)
        if (a == w) return 0;  // never under itself
    HWND old = r->parent;
    unlink(r);
    {
        std::lock_guard<std::mutex> hold(window_lists_lock());
        r->parent = p->handle;
        // The same order as at creation: on top among top-level windows, last among children. The
        // style bits are left as they were.
        if (p->handle == desktop) p->children.insert(p->children.begin(), w);
        else p->children.push_back(w);
    }
    window_surface_fit(r);
    return old;
}

// Another thread's windows are walked this way (EnumWindows, the docking
// drag's search): every record is looked up and read under the lock.
HWND GetWindow(HWND w, unsigned cmd) {
    std::lock_guard<std::mutex> hold(window_lists_lock());
    const window_rec* r = window_of(w);
    if (!r) return 0;
    // Answered before the sibling search, since an owner is a link in the record and not a place
    // in a list.
    if (cmd == GW_OWNER) return r->owner;
    if (cmd == GW_CHILD) return r->children.empty() ? 0 : r->children.front();
    const window_rec* p = window_of(r->parent);
    if (!p) return 0;
    auto& s = p->children;
    auto it = std::find(s.begin(), s.end(), w);
    // A window on no list, as while SetParent moves it, has no siblings.
    if (it == s.end()) return 0;
    switch (cmd) {
        case GW_HWNDFIRST: return s.front();
        case GW_HWNDLAST: return s.back();
        // The front of the list is the top, so next means lower. Among A, B, C the next of B is C,
        // and the previous of A is 0.
        case GW_HWNDNEXT: return it + 1 == s.end() ? 0 : *(it + 1);
        case GW_HWNDPREV: return it == s.begin() ? 0 : *(it - 1);
        default: return 0;
    }
}

HWND GetAncestor(HWND w, unsigned flags) {
    window_rec* r = window_of(w);
    if (!r || w == desktop) return 0;
    if (flags == GA_PARENT) return r->parent;
    while (r->parent != desktop && window_of(r->parent)) r = window_of(r->parent);
    // Owner links made at creation already name top-level windows, so this follows owners without
    // climbing parents between them.
    if (flags == GA_ROOTOWNER)
        while (r->owner && window_of(r->owner)) r = window_of(r->owner);
    return r->handle;
}

int IsChild(HWND parent, HWND w) {
    std::lock_guard<std::mutex> hold(window_lists_lock());
    const window_rec* r = window_of(w);
    // Stops at the first window without WS_CHILD, so an owned popup is not a child of its owner,
    // and a window is not its own child.
    while (r && (r->style & WS_CHILD)) {
        if (r->parent == parent) return 1;
        r = window_of(r->parent);
    }
    return 0;
}

int EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM data) {
    std::vector<HWND> all;
    collect_pre_order(parent ? parent : desktop_rec()->handle, all);
    // Entry 0 is the parent itself and is skipped. Windows destroyed by an earlier callback are
    // passed over, and those made meanwhile are not visited.
    for (size_t i = 1; i < all.size(); i++)
        if (window_of(all[i]) && !proc(all[i], data)) return 0;
    return 1;
}

intptr_t GetWindowLongPtrW(HWND w, int index) {
    window_rec* r = window_of(w);
    if (!r) return 0;
    if (index >= 0) {
        // The whole value must fit. With 8 extra bytes and 8-byte pointers, index 0 is read but
        // index 1 would end at 9 and gives 0.
        if (size_t(index) + sizeof(intptr_t) > r->extra.size()) return 0;
        intptr_t v;
        memcpy(&v, r->extra.data() + index, sizeof v);
        return v;
    }
    switch (index) {
        case GWLP_WNDPROC: return intptr_t(r->proc);
        case GWLP_HINSTANCE: return intptr_t(r->instance);
        case GWLP_HWNDPARENT: return intptr_t((r->style & WS_CHILD) ? r->parent : r->owner);
        case GWLP_ID: return r->id;
        // r->style is stored without WS_VISIBLE for created windows, so the bit is put back from
        // the visible flag.
        case GWL_STYLE: return intptr_t(r->style | (r->visible ? WS_VISIBLE : 0));
        case GWL_EXSTYLE: return intptr_t(r->ex_style);
        case GWLP_USERDATA: return r->userdata;
        default: return 0;
    }
}

int32_t GetWindowLongW(HWND w, int index) {
    window_rec* r = window_of(w);
    if (!r || index < 0) return int32_t(GetWindowLongPtrW(w, index));
    // Four bytes are enough here: with 8 extra bytes index 4 works, while the pointer-wide call
    // refuses it. Negative indexes share one table of fields and are cut to 32 bits.
    if (size_t(index) + sizeof(int32_t) > r->extra.size()) return 0;
    int32_t v;
    memcpy(&v, r->extra.data() + index, sizeof v);
    return v;
}

int32_t SetWindowLongW(HWND w, int index, int32_t value) {
    window_rec* r = window_of(w);
    if (!r || index < 0) return int32_t(SetWindowLongPtrW(w, index, value));
    if (size_t(index) + sizeof(int32_t) > r->extra.size()) return 0;
    int32_t old;
    memcpy(&old, r->extra.data() + index, sizeof old);
    memcpy(r->extra.data() + index, &value, sizeof value);
    return old;
}

intptr_t SetWindowLongPtrW(HWND w, int index, intptr_t value) {
    window_rec* r = window_of(w);
    if (!r) return 0;
    // Read through the getter, so the old style comes back with its WS_VISIBLE bit.
    intptr_t old = GetWindowLongPtrW(w, index);
    if (index >= 0) {
        if (size_t(index) + sizeof(intptr_t) > r->extra.size()) return 0;
        memcpy(r->extra.data() + index, &value, sizeof value);
        return old;
    }
    switch (index) {
        case GWLP_WNDPROC: r->proc = reinterpret_cast<WNDPROC>(value); break;
        case GWLP_HINSTANCE: r->instance = uintptr_t(value); break;
        case GWLP_HWNDPARENT:
            // A child really moves in the tree, lists included; for other windows only the owner
            // link changes.
            if (r->style & WS_CHILD) SetParent(w, HWND(value));
            else r->owner = HWND(value);
            break;
        case GWLP_ID: r->id = value; break;
        case GWL_STYLE:
            // The exclusive or leaves the bits that differ, so this runs only when WS_DISABLED
            // flips.
            if ((r->style ^ uint32_t(value)) & WS_DISABLED) window_enable_changed();
            r->style = uint32_t(value) & ~WS_VISIBLE;  // visibility changes through ShowWindow
            break;
        case GWL_EXSTYLE: r->ex_style = uint32_t(value); break;
        case GWLP_USERDATA: r->userdata = value; break;
        default: return 0;
    }
    return old;
}

intptr_t GetClassLongPtrW(HWND w, int index) {
    window_rec* r = window_of(w);
    if (!r || !r->cls) return 0;
    if (index >= 0) {
        // These bytes belong to the class record and are shared by its windows, unlike the extra
        // bytes of GetWindowLongPtrW.
        if (size_t(index) + sizeof(intptr_t) > r->cls->extra.size()) return 0;
        intptr_t v;
        memcpy(&v, r->cls->extra.data() + index, sizeof v);
        return v;
    }
    switch (index) {
        case GCLP_HBRBACKGROUND: return intptr_t(r->cls->wc.hbrBackground);
        case GCL_STYLE: return intptr_t(r->cls->wc.style);
        // The procedure given at registration, which stays the same when GWLP_WNDPROC replaces one
        // window's own.
        case GCLP_WNDPROC: return intptr_t(r->cls->wc.lpfnWndProc);
        default: return 0;
    }
}

// The window procedure keeps the text, so setting and reading it are messages; null is sent as an
// empty string.
int SetWindowTextW(HWND w, const char16_t* text) {
    return window_of(w) ? int(SendMessageW(w, WM_SETTEXT, 0, LPARAM(text ? text : u""))) : 0;
}

int GetWindowTextW(HWND w, char16_t* buffer, int size) {
    if (!window_of(w) || size <= 0) return 0;
    return int(SendMessageW(w, WM_GETTEXT, WPARAM(size), LPARAM(buffer)));
}

int GetWindowTextLengthW(HWND w) { return window_of(w) ? int(SendMessageW(w, WM_GETTEXTLENGTH, 0, 0)) : 0; }

void platform_windows_reset() {
    uint64_t self = GetCurrentThreadId();
    // Other threads' windows are left out because DestroyWindow refuses them. An owned window that
    // went with its owner is in this list too, and its dead handle gives 0.
    for (HWND t : top_levels_where([self](const window_rec& r) { return r.thread == self; })) DestroyWindow(t);
    {
        std::lock_guard<std::mutex> hold(classes_lock);
        // Retired and not freed, since windows of other threads may still point at these records.
        // The windows above go first, while their classes are still listed.
        for (auto& c : classes) retired_classes.push_back(std::move(c));
        classes.clear();
    }
    focus_window = active_window = capture_window = 0;
    messages_reset();
    cursor_and_caret_reset();
}
