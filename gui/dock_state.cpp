// The dock-state list of an object: entries (key, layout, placement), newest
// first, kept as one value among the object's kept values. An entry's layout
// and placement are byte vectors, or a zero scalar when absent.
#include <cstring>
#include "dock_state.h"
#include "gui_model.h"
#include "hwnd_data.h"
#include "editobj.h"
#include "names.h"
#include "../platform/windows/window_extras.h"

// Keeps window layouts and placements per docking key inside the object they belong to, and moves
// them between that store, the windows and the docking engine. Reads go through list_of, which
// checks the whole list, and entry_of, which searches it; entries are written by store_entry,
// which builds a new entry and a new list instead of changing the old ones. A key equal to the
// object's number becomes DOCK_OWN_KEY before the search, so both spellings reach one entry. The
// engine's callbacks start null, so each is tested before it is called.
dock_engine_table dock_engine{};

namespace {

constexpr int DOCK_STATE_ID = 1001;   // a kept value no property name reaches
// The order is part of the stored form: entries are saved with the object, so moving an item would
// make existing ones read wrongly. D_ITEMS is the count, 3.
enum { D_KEY, D_LAYOUT, D_PLACEMENT, D_ITEMS };

// Checks the shape before other code indexes into the entry: a nested vector of exactly three
// items whose first reads as an integer. Layout and placement are left to bytes_of, which tests
// them when they are read.
bool is_entry(word e) {
    if (!is_pocket_word(e) || pocket_kind_of(as_pocket(e)) != KIND_NESTED_ARRAY) return false;
    pocket* p = as_pocket(e);
    if (pocket_rank(p) != 1 || pocket_element_count(p) != D_ITEMS || pocket_type(p) != ET_NESTED) return false;
    bool ok = false;
    gui_int_of(gui_items(e)[D_KEY], &ok);
    return ok;
}

// The list, or 0 when the slot holds none (anything else there counts as empty).
word list_of(int n) {
    if (!gui_head(n)) return 0;
    word l = gui_other_value(n, DOCK_STATE_ID);
    if (!is_pocket_word(l) || pocket_kind_of(as_pocket(l)) != KIND_NESTED_ARRAY ||
        pocket_type(as_pocket(l)) != ET_NESTED || pocket_rank(as_pocket(l)) != 1)
        return 0;
    // One bad entry makes the whole list count as empty, so callers can index items and read keys
    // without testing again. The next store_entry then puts a list of one entry in its place.
    for (uint64_t i = 0; i < pocket_element_count(as_pocket(l)); i++)
        if (!is_entry(gui_items(l)[i])) return 0;
    return l;
}

// For object 12, key 12 becomes -1, while 0 and -5 pass unchanged.
int32_t key_for(int n, int32_t key) { return key == n ? DOCK_OWN_KEY : key; }

int32_t key_of(word e) {
    bool ok;
    // ok is ignored because list_of has already refused entries whose key is no integer.
    return int32_t(gui_int_of(gui_items(e)[D_KEY], &ok));
}

// The entry of the key, 0 when none.
word entry_of(int n, int32_t key) {
    word l = list_of(n);
    uint64_t m = l ? pocket_element_count(as_pocket(l)) : 0;
    for (uint64_t i = 0; i < m; i++)
        if (key_of(gui_items(l)[i]) == key) return gui_items(l)[i];
    return 0;
}

// A byte vector's bytes and length; null when the item is no byte vector.
const uint8_t* bytes_of(word v, uint64_t* length) {
    *length = 0;
    // An absent item, a zero scalar, fails this test and so comes back as null.
    if (!is_pocket_word(v) || pocket_type(as_pocket(v)) != ET_CHAR8 || pocket_rank(as_pocket(v)) != 1) return nullptr;
    *length = pocket_element_count(as_pocket(v));
    return static_cast<const uint8_t*>(pocket_data(as_pocket(v)));
}

pocket* byte_vector(const void* bytes, uint64_t n) {
    pocket* p = pocket_alloc(ET_CHAR8, 1, n);
    if (n) memcpy(pocket_data(p), bytes, n);
    return p;
}

// Item values of a new entry: counted pockets, or null to keep the old
// item (none for a new entry).
void store_entry(int n, int32_t key, pocket* layout, pocket* placement) {
    // The layout and placement arrive counted and are released at the end; the nodes register them
    // while the allocations below run. Nodes are popped in the reverse order of pushing.
    temps_node lay, place, key_value, fresh, list;
    temps_push(&lay, layout);
    temps_push(&place, placement);
    temps_push(&key_value, int_scalar_from_i64(key));
    temps_push(&fresh, pocket_alloc(ET_NESTED, 1, D_ITEMS));
    // Looked up after the entry's own allocations, so no word of the old list is held across them.
    word old = entry_of(n, key);
    // The key scalar's count moves into the entry, so key_value is popped later without a release.
    gui_items(fresh.pocket)[D_KEY] = key_value.pocket;
    for (int i : {D_LAYOUT, D_PLACEMENT}) {
        word given = i == D_LAYOUT ? lay.pocket : place.pocket;
        // A given item wins, then the old entry's, then the zero scalar. Storing a placement
        // therefore keeps the layout already there, and the reverse.
        word v = given ? given : old ? gui_items(old)[i] : as_word(shared_zero());
        gui_items(fresh.pocket)[i] = as_word(add_ref(as_pocket(v)));
    }
    // a new key goes to the head, a known one keeps its place
    word l = list_of(n);
    uint64_t m = l ? pocket_element_count(as_pocket(l)) : 0;
    bool known = old != 0;
    // With keys 5 and -1 stored, storing -1 makes a list of two with the second replaced; storing
    // 7 makes three: 7, 5, -1.
    temps_push(&list, pocket_alloc(ET_NESTED, 1, known ? m : m + 1));
    // Read again after the allocation instead of using the word from before it.
    l = list_of(n);
    uint64_t k = 0;
    if (!known) gui_items(list.pocket)[k++] = as_word(add_ref(as_pocket(fresh.pocket)));
    for (uint64_t i = 0; i < m; i++) {
        word e = gui_items(l)[i];
        gui_items(list.pocket)[k++] = as_word(add_ref(as_pocket(key_of(e) == key ? fresh.pocket : e)));
    }
    temps_pop(&list);
    temps_pop(&fresh);
    temps_pop(&key_value);
    temps_pop(&place);
    temps_pop(&lay);
    // The list's count passes to the object's store. The releases that follow give up this
    // function's own counts, since the list and the entry took theirs with add_ref.
    gui_other_store(n, DOCK_STATE_ID, as_pocket(list.pocket));
    release_slot(&fresh.pocket);
    if (lay.pocket) release_slot(&lay.pocket);
    if (place.pocket) release_slot(&place.pocket);
}

bool placement_of(word e, dock_placement_record* out) {
    uint64_t len;
    const uint8_t* b = e ? bytes_of(gui_items(e)[D_PLACEMENT], &len) : nullptr;
    // The length must be exactly the record's 24 bytes; otherwise out is left untouched.
    if (!b || len != sizeof *out) return false;
    memcpy(out, b, sizeof *out);
    return true;
}

struct placement_job {
    int n;
    int32_t key;
    dock_placement_record* out;
};

void placement_step(void* c) {
    auto* j = static_cast<placement_job*>(c);
    // A good record is used as it is. Otherwise zeros are both handed back and stored, which
    // replaces a placement of the wrong length and leaves the layout alone.
    if (placement_of(entry_of(j->n, j->key), j->out)) return;
    *j->out = dock_placement_record{};
    store_entry(j->n, j->key, nullptr, byte_vector(j->out, sizeof *j->out));
}

struct layout_job {
    int n;
    HWND window;
    int32_t key;
};

void layout_save_step(void* c) {
    auto* j = static_cast<layout_job*>(c);
    // The first call asks for the length. Zero, which also stands for an absent callback, stores
    // the zero scalar over the earlier layout; the placement stays.
    uint64_t length = dock_engine.layout_capture ? dock_engine.layout_capture(j->window, nullptr, 0) : 0;
    if (!length) {
        store_entry(j->n, j->key, add_ref(shared_zero()), nullptr);
        return;
    }
    temps_node block;
    temps_push(&block, pocket_alloc(ET_CHAR8, 1, length));
    uint64_t got = dock_engine.layout_capture(j->window, static_cast<uint8_t*>(pocket_data(as_pocket(block.pocket))),
                                              length);
    temps_pop(&block);
    // If the second call gives another length, the block is dropped and the layout is stored as
    // absent.
    if (got != length) {
        release_slot(&block.pocket);
        block.pocket = as_word(add_ref(shared_zero()));
    }
    store_entry(j->n, j->key, as_pocket(block.pocket), nullptr);
}

}  // namespace

bool dock_state_exists(int object, int32_t key) { return entry_of(object, key_for(object, key)) != 0; }

void dock_state_get(int object, int32_t key) {
    key = key_for(object, key);
    // An entry made here has two absent items, so dock_state_exists finds it while a peek at its
    // placement still fails.
    if (gui_head(object) && !entry_of(object, key)) store_entry(object, key, nullptr, nullptr);
}

bool dock_placement(int object, int32_t key, dock_placement_record* out) {
    if (!gui_head(object)) return false;
    placement_job j{object, key_for(object, key), out};
    return edit_run_trapped(placement_step, &j) == 0;
}

bool dock_placement_peek(int object, int32_t key, dock_placement_record* out) {
    return placement_of(entry_of(object, key_for(object, key)), out);
}

void dock_placement_store(int object, int32_t key, const dock_placement_record& p) {
    if (gui_head(object)) store_entry(object, key_for(object, key), nullptr, byte_vector(&p, sizeof p));
}

void dock_layout_store(int object, int32_t key, const uint8_t* block, uint64_t length) {
    if (!gui_head(object)) return;
    // A null or empty block must become the zero scalar to clear the layout: a null pocket would
    // tell store_entry to keep the old one.
    store_entry(object, key_for(object, key), block && length ? byte_vector(block, length) : add_ref(shared_zero()),
                nullptr);
}

uint8_t* dock_layout_copy(int object, int32_t key, uint64_t* length) {
    word e = entry_of(object, key_for(object, key));
    uint64_t n = 0;
    const uint8_t* b = e ? bytes_of(gui_items(e)[D_LAYOUT], &n) : nullptr;
    *length = 0;
    if (!b || !n) return nullptr;
    uint8_t* copy = new uint8_t[n];
    memcpy(copy, b, n);
    *length = n;
    return copy;
}

int dock_set_flags(int object, int32_t flags, int32_t key) {
    if (!object) return 1;
    dock_placement_record p;
    if (!dock_placement(object, key, &p)) return 1;
    // Bit 28 survives from the stored record and the rest comes from the caller: 0x30000000 stored
    // and 8 given make 0x10000008, so the saved rectangle stays valid but the show state does not.
    p.flags = flags | (p.flags & DOCK_RECT_VALID);
    dock_placement_store(object, key, p);
    return 1;
}

int32_t dock_get_flags(int object, int32_t key) {
    dock_placement_record p;
    return object && dock_placement_peek(object, key, &p) ? p.flags : -1;
}

int dock_layout_save(int object, HWND window, int32_t key) {
    if (object < 1 || object >= gui_object_limit() || !gui_head(object)) return 1;
    layout_job j{object, window, key_for(object, key)};
    edit_run_trapped(layout_save_step, &j);
    return 1;
}

int dock_layout_apply(int object, HWND window, int32_t key) {
    if (!object || !dock_engine.layout_restore) return 1;
    uint64_t n = 0;
    // The engine works from a copy, so the block stays put even if the call changes the stored
    // entry.
    uint8_t* block = dock_layout_copy(object, key, &n);
    if (block) dock_engine.layout_restore(window, block, n);
    delete[] block;
    return 1;
}

void dock_object_state_clear(int object) {
    if (object < 1 || object >= gui_object_limit() || !gui_head(object) || !gui_other_value(object, DOCK_STATE_ID))
        return;
    // A zero scalar is no nested array, so list_of reads it as an empty list.
    gui_other_store(object, DOCK_STATE_ID, add_ref(shared_zero()));
}

int dock_object_default_rect(int object, int32_t key, RECT* rect, uint32_t* show_style) {
    *rect = RECT{100, 100, 800, 500};
    dock_placement_record p;
    if (!dock_placement_peek(object, key, &p)) return 0;
    if (p.flags & DOCK_RECT_VALID) *rect = RECT{p.left, p.top, p.right, p.bottom};
    // Without the valid bit show_style is not written, so the caller must set it beforehand. The
    // result is 1 for any placement, even one whose rectangle is still the default.
    if ((p.flags & DOCK_SHOW_VALID) && show_style)
        *show_style = ((p.state & 1) ? WS_MAXIMIZE : 0) | ((p.state & 2) ? WS_MINIMIZE : 0);
    return 1;
}

int dock_save_placement(int object, HWND window, int32_t key) {
    if (!object || !window) return 1;
    uint32_t style = uint32_t(GetWindowLongPtrW(window, GWL_STYLE));
    // A child inside a parent is docked, so its last floating rectangle is kept.
    if ((style & WS_CHILD) && GetParent(window)) return 1;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (!GetWindowPlacement(window, &wp)) return 1;
    dock_placement_record p;
    if (!dock_placement(object, key, &p)) return 1;
    // This is the restored rectangle, so a maximised window still saves the size it returns to;
    // that it was maximised goes into state from the style.
    p.left = wp.rcNormalPosition.left;
    p.top = wp.rcNormalPosition.top;
    p.right = wp.rcNormalPosition.right;
    p.bottom = wp.rcNormalPosition.bottom;
    p.flags |= DOCK_RECT_VALID | DOCK_SHOW_VALID;
    p.state = ((style & WS_MAXIMIZE) ? 1 : 0) | ((style & WS_MINIMIZE) ? 2 : 0);
    dock_placement_store(object, key, p);
    return 1;
}

void dock_layout_renumber(int object, int old_number) {
    int parent = gui_parent_of(object);
    if (object <= 1 || parent <= 1 || !dock_engine.layout_rename) return;
    uint64_t n = 0;
    uint8_t* block = dock_layout_copy(parent, DOCK_OWN_KEY, &n);
    if (!block) return;
    dock_engine.layout_rename(HWND(gui_window_handle(parent)), block, n, old_number, object);
    delete[] block;
}

void dock_restore_docker_flags(int object) {
    word l = list_of(object);
    uint64_t m = l ? pocket_element_count(as_pocket(l)) : 0;
    for (uint64_t i = 0; i < m && dock_engine.docker_flags; i++) {
        dock_placement_record p;
        word e = gui_items(list_of(object))[i];
        int32_t key = key_of(e);
        // Keys from 0 up and entries without a full placement are passed over. The mask 0x608
        // leaves out bits 28 and 29, which mean something to this store alone.
        if (key >= 0 || !placement_of(e, &p)) continue;
        dock_engine.docker_flags(key, uint32_t(p.flags), DOCK_ENGINE_FLAGS);
    }
}

void dock_save_form_layouts(int object) {
    for (int k = 2; k < gui_object_limit(); k++) {
        if (gui_parent_of(k) != object || gui_class_of(k) != GC_FORM) continue;
        // Each save is trapped by itself, so an error in one form does not stop the others.
        if (HWND w = HWND(gui_window_handle(k))) dock_layout_save(k, w, DOCK_HOST_LAYOUT_KEY);
    }
}
