// The APL edit subclass: it keeps the session's keyboard-state word current
// as lock and modifier keys come up, leaves dead keys to the composition,
// pastes the clipboard's Unicode text, and hands key-downs to a callback.
#include "apl_edit.h"

#include <cstdlib>
#include <string>

#include "key_queue.h"
#include "session_fonts.h"
#include "../gui/hwnd_data.h"
#include "../platform/clipboard/clipboard.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/windows/controls.h"

namespace {

constexpr int VK_NUMLOCK_ = 144, VK_SCROLL_ = 145;

// Allocated with malloc for one edit and released through free_callback; user is only carried
// along and never freed here.
struct key_callback {
    void* user;
    apl_edit_key_fn fn;
};

void free_callback(uintptr_t v) { free(reinterpret_cast<void*>(v)); }

}  // namespace

// Bits 0-2 the modifiers held, 3-5 the lock keys on.
void read_modifier_keys() {
    // A negative GetKeyState means the key is down now, while its low bit is the toggle state.
    // Shift held with Caps Lock on gives 1 | 8 = 9.
    uint32_t bits = (GetKeyState(VK_SHIFT) < 0 ? 1u : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2u : 0) |
                    (GetKeyState(VK_MENU) < 0 ? 4u : 0) | (GetKeyState(VK_CAPITAL) & 1 ? 8u : 0) |
                    (GetKeyState(VK_NUMLOCK_) & 1 ? 16u : 0) | (GetKeyState(VK_SCROLL_) & 1 ? 32u : 0);
    // Only the low six bits are replaced, since the rest of the word holds other state.
    key_state_word = (key_state_word & ~0x3Fu) | bits;
}

namespace {

LRESULT apl_edit_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    // Fetched before the switch because WM_DESTROY removes the subclass, and the message must
    // still reach the replaced procedure afterwards.
    auto previous = reinterpret_cast<WNDPROC>(hwnd_data_find(w, HWD_APL_EDIT_PROC));
    switch (msg) {
        case WM_DESTROY:
            hwnd_slot_remove(w, HWD_APL_EDIT_KEYS);
            window_unsubclass(w, HWD_APL_EDIT_PROC);
            break;
        case WM_KEYDOWN:
            if (auto* k = reinterpret_cast<key_callback*>(hwnd_data_find(w, HWD_APL_EDIT_KEYS))) {
                MSG m{w, msg, wp, lp, GetMessageTime(), {0, 0}};
                // The callback only observes: the key-down goes on to the edit whatever it does.
                // The message it gets has a real time but a pointer position of 0, 0.
                k->fn(k->user, &m);
            }
            break;
        case WM_KEYUP:
            if ((wp >= VK_SHIFT && wp <= VK_MENU) || wp == WPARAM(VK_CAPITAL) || wp == VK_NUMLOCK_ || wp == VK_SCROLL_)
                read_modifier_keys();
            break;
        case WM_DEADCHAR:
            // the composed character follows as WM_CHAR
            if (!hwnd_data_find(w, HWD_APL_EDIT_NO_DEAD)) return 0;
            break;
        // The replaced procedure never sees WM_PASTE, so the control's own paste does not run as
        // well.
        case WM_PASTE: return paste_unicode_text(w);
        default: break;
    }
    return CallWindowProcW(previous, w, msg, wp, lp);
}

}  // namespace

void subclass_edit_control(HWND edit) {
    // A filled procedure slot marks the edit as done. Subclassing it twice could record
    // apl_edit_proc as its own predecessor, and every message would then recurse.
    if (!IsWindow(edit) || hwnd_slot_lookup(edit, HWD_APL_EDIT_PROC, 0)) return;
    window_subclass(edit, HWD_APL_EDIT_PROC, apl_edit_proc);
    SendMessageW(edit, WM_SETFONT, WPARAM(session_font_set[0]), 1);
}

void subclass_edit_with_keys(HWND edit, void* user, apl_edit_key_fn fn) {
    subclass_edit_control(edit);
    if (!IsWindow(edit) || !fn) return;
    auto* k = static_cast<key_callback*>(malloc(sizeof(key_callback)));
    // Without memory the edit stays subclassed and merely reports no keys.
    if (!k) return;
    *k = key_callback{user, fn};
    hwnd_slot_set(edit, HWD_APL_EDIT_KEYS, reinterpret_cast<uintptr_t>(k), free_callback);
}

void subclass_dialog_edit_1001(HWND dialog) {
    if (HWND edit = GetDlgItem(dialog, 1001)) subclass_edit_control(edit);
}

int paste_unicode_text(HWND edit) {
    if (!OpenClipboard(edit)) return 1;
    if (HGLOBAL h = GetClipboardData(CF_UNICODETEXT)) {
        // the block need not end in a 0: its size bounds the text
        const auto* t = static_cast<const char16_t*>(GlobalLock(h));
        // GlobalSize counts bytes, so a 10-byte block holds at most 5 units. A failed lock leaves
        // n at 0 and the text empty.
        size_t most = GlobalSize(h) / sizeof(char16_t), n = 0;
        while (t && n < most && t[n]) n++;
        // Copied so that the block can be unlocked before the edit is sent the text, which the
        // copy also ends with a 0.
        std::u16string text(t ? t : u"", n);
        GlobalUnlock(h);
        SendMessageW(edit, EM_REPLACESEL, 1, LPARAM(text.c_str()));
    }
    CloseClipboard();
    return 1;
}

void subclass_label_editor(HWND control, LPARAM notification) {
    if (!IsWindow(control)) return;
    // Any notification but the list's is taken for a tree's. If the control answers 0 for its
    // editor, subclass_edit_control does nothing.
    unsigned ask = int(notification) == LVN_BEGINLABELEDITW ? LVM_GETEDITCONTROL : TVM_GETEDITCONTROL;
    subclass_edit_control(HWND(SendMessageW(control, ask, 0, 0)));
}
