// The class selector: its window class, the workspace tree host inside it,
// and the loop that runs until a key in the tree or a lost activation ends it.
#include "class_selector.h"
#include "explorer_tree.h"
#include "explorer_workspace.h"
#include "../gui/window_classes.h"
#include "../platform/comctl/comctl_notify.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/windows/window_extras.h"
#include "../platform/dialogs/form_view.h"

void (*class_selector_shown_hook)(HWND w) = nullptr;

namespace {

constexpr unsigned SELECTOR_CLOSE = WM_USER;
constexpr WPARAM WA_INACTIVE = 0;
WNDPROC host_proc = nullptr;   // the tree host's own procedure

// The host keeps the tree's key notifications to itself: a key in the tree
// tells the selector too, which then closes.
LRESULT host_subclass(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NOTIFY && int(reinterpret_cast<NMHDR*>(lp)->code) == TVN_KEYDOWN)
        PostMessageW(GetParent(w), SELECTOR_CLOSE, 0, 0);
    return CallWindowProcW(host_proc, w, msg, wp, lp);
}

LRESULT selector_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            HWND host = wstree_create(w, nullptr, CLASS_SELECTOR_TREE_ID);
            if (!host) return -1;
            if (!host_proc) host_proc = WNDPROC(GetWindowLongPtrW(host, GWLP_WNDPROC));
            SetWindowLongPtrW(host, GWLP_WNDPROC, intptr_t(host_subclass));
            wstree_add_provider(host, &workspace_provider, nullptr, nullptr);
            RECT c{0, 0, 0, 0};
            GetClientRect(w, &c);
            MoveWindow(host, 0, 0, c.right - c.left, c.bottom - c.top, 1);
            ShowWindow(host, SW_SHOW);
            SetFocus(host);
            return 0;
        }
        case WM_SIZE:
            MoveWindow(GetDlgItem(w, CLASS_SELECTOR_TREE_ID), 0, 0, int(lp & 0xFFFF), int((lp >> 16) & 0xFFFF), 1);
            return 0;
        case WM_ACTIVATE:
            if ((wp & 0xFFFF) == WA_INACTIVE) PostMessageW(w, SELECTOR_CLOSE, 0, 0);
            return 0;
        case SELECTOR_CLOSE: DestroyWindow(w); return 0;
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

// The virtual key of a key the terminal read: a typed letter is its key.
WPARAM key_of(const form_key& k) {
    if (k.vk) return WPARAM(k.vk);
    char16_t c = k.ch;
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    return WPARAM(c);
}

}  // namespace

const char16_t* class_selector_class() {
    const char16_t* name = u"TavrelClassSelector";
    WNDCLASSW info;
    if (!GetClassInfoW(program_instance(), name, &info)) {
        WNDCLASSW wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS;
        wc.lpfnWndProc = selector_proc;
        wc.hInstance = program_instance();
        wc.lpszClassName = name;
        register_listed_class(&wc);
    }
    return name;
}

void class_selector_show(HWND owner) {
    const char16_t* name = class_selector_class();
    POINT at{0, 0};
    GetCursorPos(&at);
    HWND w = CreateWindowExW(WS_EX_NOPARENTNOTIFY, name, u"Classes", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, at.x,
                             at.y, CLASS_SELECTOR_SIDE, CLASS_SELECTOR_SIDE, owner, 0, program_instance(), nullptr);
    if (!w) return;
    ShowWindow(w, SW_SHOW);
    if (class_selector_shown_hook) class_selector_shown_hook(w);
    while (IsWindow(w)) {
        MSG m;
        if (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
            continue;
        }
        // a terminal shows one window at a time: the selector as a form
        // view, whose key goes to the tree
        form_key k{0, 0, false};
        wstree_data* d = wstree_of(GetDlgItem(w, CLASS_SELECTOR_TREE_ID));
        if (!d || !form_view_read_key(w, &k)) {
            DestroyWindow(w);
            break;
        }
        SendMessageW(d->tree, WM_KEYDOWN, key_of(k), 0);
    }
}
