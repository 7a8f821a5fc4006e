// The object table: one record per GUI object in root slot 0 of the
// workspace, so objects travel with the heap; the link between an object and
// the namespace that carries its name; and small value helpers.
#include "bar_objects.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#include "gui_model.h"
#include "gui_shared_answers.h"
#include "gui_class_hooks.h"
#include "gui_defer.h"
#include "elemread.h"
#include "error.h"
#include "heap.h"
#include "names.h"
#include "nspath.h"
#include "single.h"
#include "text.h"
#include "thread.h"

namespace {

// Table items: as gui_model.h lists them.
constexpr int T_ITEMS = 6;
constexpr uint64_t FIRST_SLOTS = 16;   // tuned: objects before the vector first grows
constexpr int MAX_OBJECTS = 1 << 20;
constexpr uint64_t MIN_KEPT_SLOTS = 10;  // the object vector never trims below this

pocket* zero_item() { return add_ref(shared_zero()); }

bool is_free_slot(word v) { return !is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY; }

constexpr int64_t FAMILY_MIXED = -2;
int64_t family_top_place(int k);
bool takes_tab_place(int cls);

}  // namespace


uint64_t gui_table_stamp = 0;
gui_record_memo gui_last_records[GUI_RECORD_MEMOS] = {};

const gui_record_memo& gui_record_remember(int n) {
    pocket* r = gui_record_walk(n);
    gui_record_memo& m = gui_last_records[n & (GUI_RECORD_MEMOS - 1)];
    m = {n, gui_table_now(), r,
         r ? static_cast<int32_t*>(pocket_data(as_pocket(gui_items(as_word(r))[REC_HEAD]))) : nullptr};
    return m;
}

void gui_table_check() {
    word t = root_slot(RS_GUI_OBJECTS);
    if (is_pocket_word(t) && pocket_kind_of(as_pocket(t)) == KIND_NESTED_ARRAY &&
        pocket_element_count(as_pocket(t)) == T_ITEMS)
        return;
    gui_reset_events();
    temps_node tab;
    temps_push(&tab, pocket_alloc(ET_NESTED, 1, T_ITEMS));
    for (int i = 0; i < T_ITEMS; i++) gui_items(tab.pocket)[i] = as_word(zero_item());
    pocket* objs = pocket_alloc(ET_NESTED, 1, FIRST_SLOTS);
    for (uint64_t i = 0; i < FIRST_SLOTS; i++) gui_items(as_word(objs))[i] = as_word(zero_item());
    release_slot(&gui_items(tab.pocket)[T_OBJECTS]);
    gui_items(tab.pocket)[T_OBJECTS] = as_word(objs);
    temps_pop(&tab);
    release_slot(&root_slot(RS_GUI_OBJECTS));
    root_slot(RS_GUI_OBJECTS) = tab.pocket;
    gui_table_changed();
    // the root object: number 1, class Root, no parent, no namespace link
    int n = gui_new_record(GC_ROOT, 0, shared_empty_char() ? add_ref(shared_empty_char()) : nullptr);
    (void)n;
    gui_shared_answers_keep();
}

// Called by the allocator while it looks for room and by the compactor, so
// it works in place and allocates nothing: the object vector loses its
// trailing free entries. 1 when it gave words back.
int trim_gui_tables() {
    static int depth = 0;
    if (depth) return 0;
    word t = root_slot(RS_GUI_OBJECTS);
    if (!is_pocket_word(t) || pocket_kind_of(as_pocket(t)) != KIND_NESTED_ARRAY ||
        pocket_element_count(as_pocket(t)) != T_ITEMS)
        return 0;
    word o = gui_items(t)[T_OBJECTS];
    if (!is_pocket_word(o) || pocket_kind_of(as_pocket(o)) != KIND_NESTED_ARRAY || pocket_rank(as_pocket(o)) != 1)
        return 0;
    depth++;
    uint64_t cap = pocket_element_count(as_pocket(o)), keep = cap;
    while (keep > MIN_KEPT_SLOTS && is_free_slot(gui_items(o)[keep - 1])) keep--;
    int freed = 0;
    if (keep < cap) {
        // the free entries hold the shared zero: releasing them frees nothing
        for (uint64_t i = keep; i < cap; i++) release_slot(&gui_items(o)[i]);
        uint64_t before = pocket_block_words(as_pocket(o));
        pocket_shrink_to(as_pocket(o), keep);
        gui_table_changed();
        freed = pocket_block_words(as_pocket(o)) < before;
    }
    depth--;
    return freed;
}

int gui_object_limit() {
    // no object was made yet: the table is not there
    if (!is_pocket_word(root_slot(RS_GUI_OBJECTS))) return 0;
    word o = gui_items(root_slot(RS_GUI_OBJECTS))[T_OBJECTS];
    return int(pocket_element_count(as_pocket(o))) + 1;
}

static int32_t last_serial = 0;

int gui_serial_next() { return ++last_serial; }

// A loaded workspace brings its objects: numbers handed out later stay above
// their serials, and the threads that made them are gone, so thread 0 has them.
void gui_serials_after_load() {
    if (!is_pocket_word(root_slot(RS_GUI_OBJECTS)) ||
        pocket_kind_of(as_pocket(root_slot(RS_GUI_OBJECTS))) != KIND_NESTED_ARRAY)
        return;
    for (int k = 1; k < gui_object_limit(); k++) {
        int32_t* h = gui_head(k);
        if (h && h[H_SERIAL] > last_serial) last_serial = h[H_SERIAL];
        if (h) h[H_THREAD] = 0;
    }
}

int gui_new_record(int cls, int parent, pocket* path_counted) {
    temps_node path;
    temps_push(&path, path_counted);
    // the APL thread whose ⎕DQ gets the object's events; with one thread it
    // is 0, and the thread code is not asked (its first answer makes records)
    int32_t thread = thread_count() > 1 ? int32_t(current_thread_number()) : 0;
    temps_node rec;
    temps_push(&rec, pocket_alloc(ET_NESTED, 1, REC_PROPS + PX_COUNT));
    for (int i = 0; i < REC_PROPS + PX_COUNT; i++) gui_items(rec.pocket)[i] = as_word(zero_item());
    pocket* head = pocket_alloc_unsqueezable(ET_INT32, 1, H_WORDS);
    memset(pocket_data(head), 0, H_WORDS * sizeof(int32_t));
    release_slot(&gui_items(rec.pocket)[REC_HEAD]);
    gui_items(rec.pocket)[REC_HEAD] = as_word(head);
    if (path.pocket) {
        release_slot(&gui_items(rec.pocket)[REC_PATH]);
        gui_items(rec.pocket)[REC_PATH] = path.pocket;
        path.pocket = 0;
    }
    pocket* h = pocket_alloc(ET_NESTED, 1, 0);
    release_slot(&gui_items(rec.pocket)[REC_HANDLERS]);
    gui_items(rec.pocket)[REC_HANDLERS] = as_word(h);
    // the lowest free number
    word o = gui_items(root_slot(RS_GUI_OBJECTS))[T_OBJECTS];
    uint64_t cap = pocket_element_count(as_pocket(o)), k = 0;
    while (k < cap && !is_free_slot(gui_items(o)[k])) k++;
    if (k == cap) {
        if (cap >= uint64_t(MAX_OBJECTS)) signal_error(ERR_LIMIT, 0, 0, "qwind1", __LINE__);
        pocket* bigger = pocket_alloc(ET_NESTED, 1, cap * 2);
        o = gui_items(root_slot(RS_GUI_OBJECTS))[T_OBJECTS];
        for (uint64_t i = 0; i < cap; i++) gui_items(as_word(bigger))[i] = gui_items(o)[i], gui_items(o)[i] = 0;
        for (uint64_t i = cap; i < cap * 2; i++) gui_items(as_word(bigger))[i] = as_word(zero_item());
        word* cell = &gui_items(root_slot(RS_GUI_OBJECTS))[T_OBJECTS];
        release_slot(cell);
        *cell = as_word(bigger);
        o = *cell;
        gui_table_changed();
    }
    int32_t* hd = static_cast<int32_t*>(pocket_data(as_pocket(gui_items(rec.pocket)[REC_HEAD])));
    hd[H_NUMBER] = int32_t(k + 1);
    hd[H_CLASS] = cls;
    hd[H_PARENT] = parent;
    hd[H_SERIAL] = gui_serial_next();
    hd[H_THREAD] = thread;
    hd[H_FLAGS] = OF_INDICES_FROM_ZERO;
    word* cell = &gui_items(o)[k];
    release_slot(cell);
    *cell = rec.pocket;
    gui_table_changed();
    temps_pop(&rec);
    temps_pop(&path);
    release_slot(&path.pocket);
    // among siblings a TabIndex placed, a new child comes last: past the highest
    // place it takes the next, and everyone else keeps theirs
    if (parent > 0 && takes_tab_place(cls)) {
        int64_t top = family_top_place(int(k + 1));
        if (top == FAMILY_MIXED) {
            gui_child_place(int(k + 1), INT64_MAX);
        } else if (top >= 0) {
            gui_store(int(k + 1), REC_PROPS + PX_TABINDEX, int_scalar_from_i64(top + 1));
            gui_set_given(int(k + 1), PX_TABINDEX, true);
        }
    }
    return int(k + 1);
}

void gui_drop_record(int n) {
    if (!gui_record(n) || n == 1) return;
    // children first: their numbers can only be found while the parent lives
    for (int k = 2; k < gui_object_limit(); k++) {
        int32_t* h = gui_head(k);
        if (h && h[H_PARENT] == n) gui_drop_record(k);
    }
    gui_object_destroyed(n);
    if (const gui_class_hook* c = gui_class_hook_of(gui_head(n)[H_CLASS]); c && c->destroyed) c->destroyed(n);
    gui_window_drop(n);
    gui_rows_forget(n);
    word o = gui_items(root_slot(RS_GUI_OBJECTS))[T_OBJECTS];
    word* cell = &gui_items(o)[n - 1];
    word old = *cell;
    *cell = as_word(zero_item());
    gui_table_changed();
    release_word(old);
}

void gui_store(int n, int item, pocket* counted) {
    pocket* r = gui_record(n);
    if (!r) {
        word w = as_word(counted);
        release_word(w);
        return;
    }
    word* cell = &gui_items(as_word(r))[item];
    word old = *cell;
    *cell = as_word(counted);
    // a new path or handler list too: the Event Viewer keeps an object's name
    // and actions while the stamp stands
    if (item == REC_HEAD || item == REC_PATH || item == REC_HANDLERS) gui_table_changed();
    release_word(old);
}

word gui_value(int n, int item) {
    pocket* r = gui_record(n);
    return r ? gui_items(as_word(r))[item] : 0;
}

bool gui_given(int n, int prop) {
    int32_t* h = gui_head(n);
    if (!h) return false;
    return (prop < 32 ? uint32_t(h[H_GIVEN_LO]) >> prop : uint32_t(h[H_GIVEN_HI]) >> (prop - 32)) & 1;
}

void gui_set_given(int n, int prop, bool on) {
    int32_t* h = gui_head(n);
    if (!h) return;
    int32_t& w = prop < 32 ? h[H_GIVEN_LO] : h[H_GIVEN_HI];
    uint32_t bit = 1u << (prop & 31);
    w = on ? int32_t(uint32_t(w) | bit) : int32_t(uint32_t(w) & ~bit);
}

// The namespace carries (number, serial): a number handed out again later
// never makes an old namespace another object's.
int gui_object_of_space(pocket* ns) {
    if (!ns || !is_namespace_pocket(ns)) return 0;
    if (ns == root_namespace()) return 1;
    word g = pword(ns, NS_GUI);
    if (is_pocket_word(g) && pocket_kind_of(as_pocket(g)) == KIND_SIMPLE_ARRAY &&
        pocket_type(as_pocket(g)) == ET_INT32 && pocket_element_count(as_pocket(g)) == 2) {
        int32_t* v = static_cast<int32_t*>(pocket_data(as_pocket(g)));
        int32_t* h = gui_head(v[0]);
        if (h && h[H_SERIAL] == v[1]) return v[0];
    }
    // the session's namespace is the Session object when there is one, else the root
    return ns == session_namespace() ? 1 : 0;
}

void gui_link_space(pocket* ns, int n) {
    temps_node hold;
    temps_push(&hold, add_ref(ns));
    pocket* link = pocket_alloc_unsqueezable(ET_INT32, 1, 2);
    int32_t* v = static_cast<int32_t*>(pocket_data(link));
    v[0] = n;
    v[1] = gui_head(n)[H_SERIAL];
    ns = as_pocket(hold.pocket);
    word old = pword(ns, NS_GUI);
    pword(ns, NS_GUI) = as_word(link);
    release_word(old);
    temps_pop(&hold);
    release_slot(&hold.pocket);
}

pocket* gui_space_of_object(int n) {
    if (n == 1) return root_namespace();
    word p = gui_value(n, REC_PATH);
    if (is_pocket_word(p) && !gui_is_text(p)) {
        // an object without a name (an instance's) keeps its namespace's
        // own reference, which goes dead with the namespace
        pocket* ns = space_of_ref(p);
        return ns && is_namespace_pocket(ns) && gui_object_of_space(ns) == n ? ns : nullptr;
    }
    if (!is_pocket_word(p) || !pocket_element_count(as_pocket(p))) return nullptr;
    char32_t text[PATH_TEXT_MAX];
    uint64_t len = gui_text(p, text, PATH_TEXT_MAX);
    // a path through an unnamed namespace ("[Namespace]") cannot be walked
    for (uint64_t i = 0; i < len; i++)
        if (text[i] == U'[') return nullptr;
    push_space_frame();
    set_current_space(root_slot(RS_ROOT_SPACE));
    pocket* found = nullptr;
    // "#." leads every path kept
    if (len > 2 && walk_path_text(text + 2, len - 2, 1, 0, nullptr, nullptr) >= 0) found = current_space();
    pop_space_frame();
    return gui_object_of_space(found) == n ? found : nullptr;
}

// ---- text and number helpers ----
bool gui_is_text(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY &&
           is_simple_char_array(as_pocket(v));
}

uint64_t gui_text(word v, char32_t* buf, uint64_t cap) {
    if (!is_pocket_word(v)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    // the names of messages and callbacks, read at every event: a Unicode
    // vector is copied straight
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_rank(p) == 1 && pocket_shape(p)[0] < cap) {
        uint64_t n = pocket_shape(p)[0];
        const void* d = pocket_data(p);
        switch (pocket_type(p)) {
            case ET_WCHAR8:
                for (uint64_t i = 0; i < n; i++) buf[i] = static_cast<const uint8_t*>(d)[i];
                buf[n] = 0;
                return n;
            case ET_WCHAR16:
                for (uint64_t i = 0; i < n; i++) buf[i] = static_cast<const char16_t*>(d)[i];
                buf[n] = 0;
                return n;
            case ET_WCHAR32:
                memcpy(buf, d, n * sizeof(char32_t));
                buf[n] = 0;
                return n;
            default:
                break;
        }
    }
    if (gui_is_text(v) && pocket_element_count(as_pocket(v)) >= cap) signal_error(ERR_LIMIT, 0, 0, "qwind1", __LINE__);
    return path_text_of(as_pocket(v), buf, cap);
}

pocket* gui_text_value(const char16_t* s) { return wide_string_array(s); }

bool gui_text_view_is(const gui_text_view& v, const char32_t* t, uint64_t n) {
    if (v.n != n) return false;
    switch (v.type) {
        case ET_WCHAR8:
            for (uint64_t i = 0; i < n; i++)
                if (static_cast<const uint8_t*>(v.data)[i] != t[i]) return false;
            return true;
        case ET_WCHAR16:
            for (uint64_t i = 0; i < n; i++)
                if (static_cast<const char16_t*>(v.data)[i] != t[i]) return false;
            return true;
        default: return memcmp(v.data, t, n * sizeof(char32_t)) == 0;
    }
}

bool gui_text_equals(word v, const char* ascii) {
    if (!gui_is_text(v) || pocket_rank(as_pocket(v)) > 1) return false;
    char32_t buf[64];
    uint64_t n = pocket_element_count(as_pocket(v));
    if (n != strlen(ascii) || n >= 64) return false;
    path_text_of(as_pocket(v), buf, 64);
    for (uint64_t i = 0; i < n; i++)
        if (buf[i] != char32_t(ascii[i])) return false;
    return true;
}

uint64_t gui_count(word v) { return is_pocket_word(v) ? pocket_element_count(as_pocket(v)) : 0; }

bool gui_empty_array(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)) && !pocket_element_count(as_pocket(v)); }

bool gui_is_lone_item(word v) {
    if (!is_pocket_word(v)) return false;
    unsigned k = pocket_kind_of(as_pocket(v));
    return k != KIND_SIMPLE_ARRAY && k != KIND_NESTED_ARRAY;
}

// Reads in place: nothing is allocated, so the caller's words stay valid.
bool gui_real_at(word v, uint64_t i, double* out) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || i >= pocket_element_count(p)) return false;
    double x = element_double(pocket_data(p), pocket_type(p), i, __builtin_nan(""));
    // fractions made under ⎕FR←1287 are decimals
    if (pocket_type(p) == ET_DECF_DPD) x = decimal_to_double(static_cast<const decQuad*>(pocket_data(p))[i]);
    // an item of a complex array is the real number it equals when it has no imaginary part
    if (pocket_type(p) == ET_CMPX) {
        const double* z = static_cast<const double*>(pocket_data(p)) + 2 * i;
        x = z[1] == 0 ? z[0] : __builtin_nan("");
    }
    if (x != x) return false;
    *out = x;
    return true;
}

double gui_num_at(word v, uint64_t i) {
    double x;
    if (!gui_real_at(v, i, &x)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    return x;
}

bool gui_whole_at(word v, uint64_t i, double lo, double hi, int64_t* out) {
    double x;
    if (!gui_real_at(v, i, &x) || !gui_whole_in(x, lo, hi)) return false;
    *out = int64_t(x);
    return true;
}

// One whole number, from a scalar or one-item array.
int64_t gui_int_of(word v, bool* ok) {
    *ok = false;
    if (!is_pocket_word(v)) return 0;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY && pocket_element_count(p) == 1 && pocket_rank(p) == 0)
        return gui_int_of(gui_items(v)[0], ok);
    double x;
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_element_count(p) != 1 ||
        !(element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC) || !gui_real_at(v, 0, &x))
        return 0;
    if (!gui_whole(x)) return 0;
    *ok = true;
    return int64_t(x);
}

namespace {

// The place a child takes by the order it was made in, among its owner's
// children that take the focus.
int made_position(int k) {
    int32_t* h = gui_head(k);
    int parent = h ? h[H_PARENT] : 0, serial = h ? h[H_SERIAL] : 0, p = 0;
    for (int j = 2; j < gui_object_limit(); j++) {
        int32_t* o = gui_head(j);
        if (o && o[H_PARENT] == parent && o[H_CLASS] != GC_TIMER && o[H_SERIAL] < serial) p++;
    }
    return p;
}

}  // namespace

// A TabIndex given puts the child before those that stand there by the order
// made; ties go by age.
int64_t gui_child_order_key(int k) {
    int32_t* h = gui_head(k);
    if (!h) return 0;
    int64_t place;
    if (int band = coolband_order_place(k); band >= 0) {
        place = 2 * int64_t(band) + 1;   // bands stand in their bar's order
    } else if (gui_given(k, PX_TABINDEX)) {
        bool ok;
        place = 2 * gui_int_of(gui_value(k, REC_PROPS + PX_TABINDEX), &ok);
    } else {
        place = 2 * int64_t(made_position(k)) + 1;
    }
    return (place << 32) | uint32_t(h[H_SERIAL]);
}

namespace {

std::vector<int> family;   // kept between calls: an error may leave this file's frames

// Menus, graphical objects, bands and the like have no TabIndex and stand at
// no place among the controls, only among each other; Timers nowhere.
bool takes_tab_place(int cls) { return gui_class_has_property(cls, PX_TABINDEX); }

bool tab_sibling(int j, int k, int parent) {
    int32_t* o = gui_head(j);
    return o && j != k && o[H_PARENT] == parent && o[H_CLASS] != GC_TIMER &&
           takes_tab_place(o[H_CLASS]) == takes_tab_place(gui_class_of(k));
}

// A sibling whose namespace went earlier on the line is not yet taken down:
// it stands nowhere, as ⎕WN leaves it out. A record never given a namespace
// (one the program makes for itself) stands.
bool standing(int j) {
    word p = gui_value(j, REC_PATH);
    bool named = is_pocket_word(p) && (pocket_kind_of(as_pocket(p)) != KIND_SIMPLE_ARRAY ||
                                       (gui_is_text(p) && pocket_element_count(as_pocket(p))));
    return !named || gui_space_of_object(j);
}

// The highest place a TabIndex gave k's siblings: -1 when none has one,
// FAMILY_MIXED when some have and others stand by the order made.
int64_t family_top_place(int k) {
    int parent = gui_head(k)[H_PARENT];
    int64_t top = -1;
    bool unplaced = false;
    for (int j = 2; j < gui_object_limit(); j++) {
        if (!tab_sibling(j, k, parent)) continue;
        if (!gui_given(j, PX_TABINDEX)) {
            unplaced = true;
            continue;
        }
        bool ok;
        int64_t at = gui_int_of(gui_value(j, REC_PROPS + PX_TABINDEX), &ok);
        top = std::max(top, ok ? at : 0);
    }
    return top >= 0 && unplaced ? FAMILY_MIXED : top;
}

}  // namespace

void gui_child_place(int k, int64_t at) {
    int32_t* h = gui_head(k);
    if (!h || !takes_tab_place(h[H_CLASS])) return;
    int parent = h[H_PARENT];
    family.clear();
    for (int j = 2; j < gui_object_limit(); j++)
        if (tab_sibling(j, k, parent)) family.push_back(j);
    std::stable_sort(family.begin(), family.end(), [](int a, int b) { return gui_child_order_key(a) < gui_child_order_key(b); });
    // at counts the siblings standing; past them all it is the end
    size_t place = at < 0 ? 0 : family.size();
    if (at >= 0 && uint64_t(at) < family.size()) {
        place = 0;
        for (int64_t seen = 0; place < family.size() && seen < at; place++) seen += standing(family[place]);
    }
    family.insert(family.begin() + long(place), k);
    for (size_t i = 0; i < family.size(); i++) {
        gui_store(family[i], REC_PROPS + PX_TABINDEX, int_scalar_from_i64(int64_t(i)));
        gui_set_given(family[i], PX_TABINDEX, true);
    }
}

int gui_child_position(int k) {
    int32_t* h = gui_head(k);
    if (!h) return 0;
    int parent = h[H_PARENT];
    int64_t key = gui_child_order_key(k);
    int p = 0;
    for (int j = 2; j < gui_object_limit(); j++)
        if (gui_child_order_key(j) < key && tab_sibling(j, k, parent) && standing(j)) p++;
    return p;
}
