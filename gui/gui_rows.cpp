// The row list: each row holds a counted reference to the record of an
// OCXClass or Class object, and its number stands for that class where ⎕WC
// and ⎕WN take a class code.
#include "gui_model.h"
#include "gui_defer.h"
#include "gui_class_hooks.h"
#include "heap.h"
#include "names.h"

namespace {

constexpr uint64_t FIRST_ROWS = 15;   // rows of a new list
constexpr uint64_t ROW_GROWTH = 10;   // rows added when none is free
constexpr uint64_t MAX_ROWS = 255;    // a row number fits a byte

word row_list() {
    word t = root_slot(RS_GUI_OBJECTS);
    if (!is_pocket_word(t)) return 0;
    word r = gui_items(t)[T_ROWS];
    return is_pocket_word(r) && pocket_kind_of(as_pocket(r)) == KIND_NESTED_ARRAY ? r : 0;
}

void store_row_list(pocket* counted) {
    word* cell = &gui_items(root_slot(RS_GUI_OBJECTS))[T_ROWS];
    word old = *cell;
    *cell = as_word(counted);
    release_word(old);
}

// A list of n empty rows, the rows of the old list (if any) moved to its front.
void make_row_list(uint64_t n) {
    pocket* list = pocket_alloc(ET_NESTED, 1, n);
    word old = row_list();
    uint64_t had = old ? pocket_element_count(as_pocket(old)) : 0;
    for (uint64_t i = 0; i < n; i++) {
        if (i < had) {
            gui_items(as_word(list))[i] = gui_items(old)[i];
            gui_items(old)[i] = as_word(add_ref(shared_zero()));
        } else {
            gui_items(as_word(list))[i] = as_word(add_ref(shared_zero()));
        }
    }
    store_row_list(list);
}

bool row_empty(word v) { return !is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY; }

// The first row holding the record p, 0 when none.
int row_of(word list, pocket* p) {
    uint64_t n = pocket_element_count(as_pocket(list));
    for (uint64_t i = 0; i < n; i++)
        if (gui_items(list)[i] == as_word(p)) return int(i + 1);
    return 0;
}

}  // namespace

int gui_row_assign(int number) {
    gui_table_check();
    if (!row_list()) make_row_list(FIRST_ROWS);
    for (;;) {
        // read afresh each time: making the list longer moves it
        pocket* p = gui_record(number);
        if (!p) return 0;
        word list = row_list();
        if (int r = row_of(list, p)) return r;
        uint64_t n = pocket_element_count(as_pocket(list));
        for (uint64_t i = 0; i < n; i++) {
            word* cell = &gui_items(list)[i];
            if (!row_empty(*cell)) continue;
            word old = *cell;
            *cell = as_word(add_ref(p));
            release_word(old);
            return int(i + 1);
        }
        if (n >= MAX_ROWS) return 0;
        make_row_list(n + ROW_GROWTH > MAX_ROWS ? MAX_ROWS : n + ROW_GROWTH);
    }
}

int gui_class_object_row(word value, int* control_class) {
    *control_class = 0;
    int n = gui_object_of_value(value);
    int32_t* h = n ? gui_head(n) : nullptr;
    if (!h || (h[H_CLASS] != GC_OCXCLASS && h[H_CLASS] != GC_CLASS)) return 0;
    *control_class = h[H_CLASS] == GC_CLASS ? GC_VBXCONTROL : GC_OCXCONTROL;
    word list = row_list();
    return list ? row_of(list, gui_record(n)) : 0;
}

void gui_row_release(int row) {
    word list = row_list();
    if (!list || row < 1 || uint64_t(row) > pocket_element_count(as_pocket(list))) return;
    word* cell = &gui_items(list)[row - 1];
    word old = *cell;
    *cell = as_word(add_ref(shared_zero()));
    release_word(old);
}

int gui_row_count() {
    word list = row_list();
    return list ? int(pocket_element_count(as_pocket(list))) : 0;
}

// An object going gives up its row: the row's count would keep its record.
void gui_rows_forget(int number) {
    word list = row_list();
    pocket* p = list ? gui_record(number) : nullptr;
    if (int r = p ? row_of(list, p) : 0) gui_row_release(r);
}

int gui_wc_class_object = 0;
int (*gui_made_from_class_object_hook)(int n) = nullptr;

int gui_class_object_row_of(int n, int* control_class) {
    *control_class = 0;
    int32_t* h = n ? gui_head(n) : nullptr;
    if (!h || (h[H_CLASS] != GC_OCXCLASS && h[H_CLASS] != GC_CLASS)) return 0;
    *control_class = h[H_CLASS] == GC_CLASS ? GC_VBXCONTROL : GC_OCXCONTROL;
    word list = row_list();
    return list ? row_of(list, gui_record(n)) : 0;
}
bool (*gui_member_setting_hook)(int cls, word name, word value) = nullptr;
void (*gui_hosted_sync_hook)(int n, int prop) = nullptr;
void (*gui_ambient_font_hook)(int n) = nullptr;
void (*gui_exported_activate_hook)(int n, bool focus) = nullptr;
