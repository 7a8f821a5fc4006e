// The drop of Explorer names on a GUI window by message: the block read in
// place, the object under its point found, and DropObjects raised.
#include "drop_query.h"
#include "gfx_objects.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "wndproc.h"
#include "heap.h"
#include "root.h"

int (*gui_drop_objects_post)(int n, int event, word extra) = gui_post_event;

namespace {

constexpr size_t HEADER_BYTES = 40, POINT_X_AT = 12, POINT_Y_AT = 16;
constexpr uint32_t KEY_SHIFT = 4, KEY_COPY = 8;

uint32_t u32_at(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The names when the block holds them whole: an empty name inside it ends them.
const char16_t* whole_names(const uint8_t* b, size_t size) {
    size_t from = size_t(u32_at(b)) * 2;
    if (size < HEADER_BYTES + 2 || from < HEADER_BYTES || from >= size) return nullptr;
    auto* s = reinterpret_cast<const char16_t*>(b + from);
    size_t units = (size - from) / 2;
    for (size_t i = 0; i < units; i++)
        if (!s[i] && (i == 0 || !s[i - 1])) return s;
    return nullptr;
}

}  // namespace

pocket* gui_names_matrix(const char16_t* names) {
    uint64_t rows = 0, cols = 0;
    for (const char16_t* s = names; *s;) {
        uint64_t n = 0;
        while (s[n]) n++;
        rows++;
        if (n > cols) cols = n;
        s += n + 1;
    }
    pocket* m = pocket_alloc_matrix(ET_WCHAR16, rows, cols);
    auto* out = static_cast<char16_t*>(pocket_data(m));
    uint64_t r = 0;
    for (const char16_t* s = names; *s; r++) {
        uint64_t n = 0;
        for (; s[n]; n++) out[r * cols + n] = s[n];
        for (uint64_t k = n; k < cols; k++) out[r * cols + k] = u' ';
        s += n + 1;
    }
    return m;
}

void drop_objects_items(temps_node* extra, const char16_t* names, POINT p, int64_t shift) {
    temps_push(extra, pocket_alloc(ET_NESTED, 1, 3));
    for (int i = 0; i < 3; i++) gui_items(extra->pocket)[i] = as_word(add_ref(shared_zero()));
    for (int i = 0; i < 3; i++) {
        pocket* v;
        if (i == 0) {
            v = gui_names_matrix(names);
        } else if (i == 1) {
            v = pocket_alloc(ET_FLOAT64, 1, 2);
            v->w[0] = 2;
            static_cast<double*>(pocket_data(v))[0] = p.y;
            static_cast<double*>(pocket_data(v))[1] = p.x;
        } else {
            v = int_scalar_from_i64(shift);
        }
        // made before the cell is found: making it may move the vector
        word* cell = &gui_items(extra->pocket)[i];
        release_slot(cell);
        *cell = as_word(v);
    }
}

intptr_t object_drop_query(int object, HWND w, HGLOBAL block) {
    auto* b = static_cast<const uint8_t*>(GlobalLock(block));
    if (!b) return 0;
    const char16_t* names = whole_names(b, GlobalSize(block));
    if (!names || !gui_record(object)) {
        GlobalUnlock(block);
        return 0;
    }
    POINT p{int32_t(u32_at(b + POINT_X_AT)), int32_t(u32_at(b + POINT_Y_AT))};
    if (w && w != gui_root_window()) ScreenToClient(w, &p);   // the root window stands for the screen
    uint32_t keys = u32_at(b + 4);
    int target = object;
    word entry;
    if (int g = gfx_child_at(object, p.x, p.y); g && gui_handler(g, WE_DROPOBJECTS, &entry)) target = g;
    temps_node extra;
    drop_objects_items(&extra, names, p, (keys & KEY_SHIFT ? 1 : 0) | (keys & KEY_COPY ? 2 : 0));
    GlobalUnlock(block);
    int answer = gui_drop_objects_post(target, WE_DROPOBJECTS, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    return answer;
}
