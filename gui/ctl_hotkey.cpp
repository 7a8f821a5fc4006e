// HotKeyControl objects: HotKey (key and modifiers), Rules and
// DefaultModifier in the system hot-key control.
#include "ctl_more.h"
#include "error.h"
#include "gui_model.h"
#include "../platform/comctl/hotkey_model.h"

namespace {

// Moves key settings between the object's stored values and the system control. hotkey_stage
// checks a given value, and apply sends stored ones to the window, for hotkey_made when it is new
// and for hotkey_synced when one property changes. hotkey_get reads HotKey from the live control,
// not from the stored value.
constexpr int ID_HOTKEY = 388, ID_RULES = 389, ID_DEFAULTMODIFIER = 390;

bool ints_of(int n, int id, double* x, uint64_t cap, uint64_t* k) {
    word v = gui_other_value(n, id);
    return v && more_numbers(v, x, cap, k);
}

void apply(int n, HWND w, int id) {
    double x[2] = {0, 0};
    uint64_t k = 0;
    // The key goes in the low byte and the modifiers in the next: 65 and 2 are sent as 2 * 256 +
    // 65 = 577.
    if (id == ID_HOTKEY && ints_of(n, ID_HOTKEY, x, 2, &k) && k)
        SendMessageW(w, HKM_SETHOTKEY, WPARAM(int64_t(k > 1 ? x[1] : 0) * 256 + int64_t(x[0])), 0);
    // One message sets both values, so a change to either sends both again, and one that is not
    // stored goes as 0. That is why hotkey_made asks for ID_RULES alone.
    if (id == ID_RULES || id == ID_DEFAULTMODIFIER) {
        double r[1] = {0}, m[1] = {0};
        uint64_t kr = 0, km = 0;
        ints_of(n, ID_RULES, r, 1, &kr);
        ints_of(n, ID_DEFAULTMODIFIER, m, 1, &km);
        SendMessageW(w, HKM_SETRULES, WPARAM(int64_t(r[0])), LPARAM(int64_t(m[0])));
    }
}

}  // namespace

void hotkey_stage(int id, word v) {
    if (id != ID_HOTKEY && id != ID_RULES && id != ID_DEFAULTMODIFIER) return;
    double x[3];
    uint64_t k;
    if (!more_numbers(v, x, 3, &k)) more_refuse(ERR_DOMAIN, __LINE__);
    // Rules and DefaultModifier given empty are 0
    if (k > (id == ID_HOTKEY ? 2u : 1u) || (k < 1 && id == ID_HOTKEY)) more_refuse(ERR_LENGTH, __LINE__);
    // Whole numbers from 0 to 255 only: a key of 256 would spill into the modifiers' byte.
    for (uint64_t i = 0; i < k; i++)
        if (x[i] < 0 || x[i] > 255 || x[i] != double(int64_t(x[i]))) more_refuse(ERR_DOMAIN, __LINE__);
    // a key and its modifiers
    if (id == ID_HOTKEY && k != 2) more_refuse(ERR_LENGTH, __LINE__);
}

void hotkey_made(int n, HWND w) {
    apply(n, w, ID_HOTKEY);
    apply(n, w, ID_RULES);
}

void hotkey_synced(int n, int id) {
    if (HWND w = HWND(gui_window_handle(n))) apply(n, w, id);
}

pocket* hotkey_get(int n, int id) {
    if (id == ID_RULES || id == ID_DEFAULTMODIFIER) {
        word v = gui_other_value(n, id);
        return v && gui_empty_array(v) ? int_scalar_from_i64(0) : nullptr;
    }
    HWND w = HWND(gui_window_handle(n));
    if (!w || id != ID_HOTKEY) return nullptr;
    // Undoes the packing in apply: 577 gives 65, then 2.
    auto code = uint32_t(SendMessageW(w, HKM_GETHOTKEY, 0, 0));
    pocket* p = pocket_alloc_unsqueezable(ET_INT32, 1, 2);
    static_cast<int32_t*>(pocket_data(p))[0] = int32_t(code & 0xFF);
    static_cast<int32_t*>(pocket_data(p))[1] = int32_t((code >> 8) & 0xFF);
    return p;
}
