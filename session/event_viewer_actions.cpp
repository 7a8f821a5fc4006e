// What the Event Viewer does with its selected rows: the objects they name,
// flashed on their forms, and the callbacks of their actions opened in editors.
#include <ctime>
#include <string>
#include <vector>
#include "event_viewer.h"
#include "editor.h"
#include "elemread.h"
#include "../gui/event_viewer_feed.h"
#include "../gui/gui_model.h"
#include "../gui/wndproc.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/gdi/gdi_shapes.h"

int spy_flash_pause_ms = 100;   // tuned: between the inversions of a flash

namespace {

constexpr int CELL = 600;
constexpr int FLASHES = 10;   // even: the screen ends as it began

std::u16string cell_text(HWND list, int row, int column) {
    char16_t t[CELL] = {};
    LVITEMW it{};
    it.iSubItem = column;
    it.pszText = t;
    it.cchTextMax = CELL;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&it));
    return t;
}

bool path_is(int object, const std::u16string& name) {
    word v = gui_value(object, REC_PATH);
    if (!is_pocket_word(v) || !gui_is_text(v)) return false;
    pocket* p = as_pocket(v);
    uint64_t n = pocket_element_count(p);
    if (n != name.size()) return false;
    for (uint64_t i = 0; i < n; i++)
        if (element_char(pocket_data(p), pocket_type(p), i) != name[i]) return false;
    return true;
}

struct held_search {
    int32_t sequence;
    int object;
};

void find_held(int object, int, word, int32_t sequence, int, void* context) {
    auto* s = static_cast<held_search*>(context);
    if (!s->object && sequence == s->sequence) s->object = object;
}

// The nearest form above the object (the object itself when it is one).
int form_of(int object) {
    for (int guard = 0; object > 1 && guard < 1 << 16; guard++, object = gui_parent_of(object))
        if (gui_class_of(object) == GC_FORM) return object;
    return 0;
}

// Three nested frames around r inverted: done twice, nothing is left.
void invert_frames(HDC dc, RECT r) {
    for (int k = 0; k < 3; k++) {
        int w = r.right - r.left, h = r.bottom - r.top;
        if (w <= 0 || h <= 0) return;
        PatBlt(dc, r.left, r.top, w, 1, DSTINVERT);
        if (h > 1) PatBlt(dc, r.left, r.bottom - 1, w, 1, DSTINVERT);
        if (h > 2) {
            PatBlt(dc, r.left, r.top + 1, 1, h - 2, DSTINVERT);
            if (w > 1) PatBlt(dc, r.right - 1, r.top + 1, 1, h - 2, DSTINVERT);
        }
        r.left++, r.top++, r.right--, r.bottom--;
    }
}

// Where the object stands on its form's client area; false when it is not on the screen.
bool frame_of(int object, HWND* form_window, RECT* r) {
    HWND w = gui_wndproc_window(object);
    int form = form_of(object);
    HWND f = form ? gui_wndproc_window(form) : 0;
    if (!w || !f || !IsWindowVisible(w)) return false;
    if (w == f) {
        GetClientRect(f, r);
    } else {
        GetWindowRect(w, r);
        POINT corners[2] = {{r->left, r->top}, {r->right, r->bottom}};
        ScreenToClient(f, &corners[0]);
        ScreenToClient(f, &corners[1]);
        *r = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
    *form_window = f;
    return true;
}

bool name_start(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'∆' || c == u'⍙' ||
           c == u'#' || c == u'⎕' || (c >= 0xC0 && c <= 0x2FF && c != 0xD7 && c != 0xF7);
}

bool name_char(char16_t c) { return name_start(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'¯'; }

void pause_ms(int ms) {
    if (ms <= 0) return;
    timespec t{ms / 1000, long(ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

}  // namespace

int spy_held_object(int32_t sequence) {
    held_search s{sequence, 0};
    if (sequence > 0) gui_queue_walk(find_held, &s);
    return s.object;
}

int spy_row_object(HWND list, int row) {
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = row;
    if (!SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&it))) return 0;
    if (int held = spy_held_object(int32_t(it.lParam))) return held;
    std::u16string name = cell_text(list, row, 0);
    if (name.empty()) return 0;
    for (int k = 1, n = gui_object_limit(); k < n; k++)
        if (gui_head(k) && path_is(k, name)) return k;
    return 0;
}

bool spy_object_shown(int object) {
    HWND f;
    RECT r;
    return object && frame_of(object, &f, &r);
}

void spy_flash_objects(const int* objects, int n, int times) {
    for (int t = 0; t < times; t++) {
        if (t) pause_ms(spy_flash_pause_ms);
        for (int i = 0; i < n; i++) {
            HWND f;
            RECT r;
            if (!frame_of(objects[i], &f, &r)) continue;
            HDC dc = GetDC(f);
            if (!dc) continue;
            invert_frames(dc, r);
            ReleaseDC(f, dc);
        }
    }
}

void spy_flash_rows(HWND list) {
    std::vector<int> objects;
    for (int r = -1; (r = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(r), LPARAM(LVNI_SELECTED)))) >= 0;) {
        int object = spy_row_object(list, r);
        bool seen = false;
        for (int o : objects) seen = seen || o == object;
        if (object && !seen) objects.push_back(object);
    }
    if (!objects.empty()) spy_flash_objects(objects.data(), int(objects.size()), FLASHES);
}

// 880 and a double click: the names of the selected rows' callbacks, each
// in an editor. An action that does not begin with a name names none.
int spy_edit_actions(HWND list) {
    std::vector<std::u32string> names;
    for (int r = -1; (r = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(r), LPARAM(LVNI_SELECTED)))) >= 0;) {
        std::u16string action = cell_text(list, r, 5);
        // numbers, expressions and the bracketed numeric actions name nothing
        if (action.empty() || !name_start(action[0])) continue;
        // a callback in a new thread reads "name &": the name alone
        std::u32string name;
        for (char16_t c : action) {
            if (!name_char(c)) break;
            name += char32_t(c);
        }
        bool seen = false;
        for (const std::u32string& n : names) seen = seen || n == name;
        if (!name.empty() && !seen) names.push_back(name);
    }
    int opened = 0;
    for (const std::u32string& n : names)
        if (editor_open(n.c_str(), n.size(), 0, 0, false, 0) > 0) opened++;
    return opened;
}
