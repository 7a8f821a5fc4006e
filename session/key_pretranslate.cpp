// Keys of the session's own windows: a window that is no GUI object and
// does not keep the key itself gives it to the session's command table.
#include "key_pretranslate.h"

#include "../apl/dudav/src/keycodes.h"
#include "../apl/dudav/src/util.h"
#include "../gui/hwnd_data.h"
#include "../gui/win_wrappers.h"
#include "../gui/window_classes.h"
#include "../gui/wndproc.h"
#include "apl_edit.h"
#include "explorer_frame.h"
#include "key_queue.h"
#include "shortcuts.h"

namespace {

constexpr int VK_NUMLOCK = 0x90, VK_SCROLL = 0x91;

bool (*before)(const MSG*) = nullptr;

// the Explorer as the preview pane sorts its keys first
bool chained(const MSG* m) { return (before && before(m)) || explorer_preview_pretranslate(m) || key_pretranslate(m); }

bool modifier_or_lock(int vk) {
    return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL || vk == VK_NUMLOCK ||
           vk == VK_SCROLL;
}

}  // namespace

bool key_pretranslate(const MSG* m) {
    if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return false;
    HWND target = m->message == WM_KEYDOWN ? m->hwnd : GetFocus();
    if (!target) return false;
    // a GUI object's keys are its own, in the windows inside it too (a combo's edit field)
    for (HWND k = target; k; k = parent_if_child(k))
        if (hwnd_data_find(k, HWD_OBJECT)) return false;
    int vk = int(m->wParam & 0xFF);
    // paused, no key runs a command; Pause is the session pane's own
    if (session_pause_mode || (vk == VK_PAUSE && target == session_pane_window)) return false;
    if (modifier_or_lock(vk)) return false;
    if (SendMessageW(target, KEY_KEEP_QUERY, m->wParam, m->lParam)) return false;
    if (SendMessageW(target, KEY_KEEP_SELECT, m->wParam, m->lParam)) return false;
    int mods = get_shift_state();
    if (shortcut_code_for_key(uint32_t(vk), uint32_t(mods)) == INPUT_NO_CODE) return false;
    // the reader turns the key into its command as it does a typed one
    session_queue_vkey(vk, mods);
    return true;
}

void key_pretranslate_install() {
    gui_read_modifier_keys_hook = read_modifier_keys;
    if (message_pretranslate == chained) return;
    before = message_pretranslate;
    message_pretranslate = chained;
}
