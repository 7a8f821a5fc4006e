// Objects brought in by )COPY and ⎕CY: the source workspace's records stay
// in its own table, so a copied namespace that was an object gets a record
// of this workspace made from its old one, and so does every object below.
#include <cstdio>
#include <cstring>
#include "status.h"
#include "gui_model.h"
#include "gui_defer.h"
#include "heap.h"
#include "image_index.h"
#include "kept_indices.h"
#include "names.h"
#include "nspath.h"

namespace {

constexpr int MAX_DEPTH = 256;   // object levels followed below a copied one
constexpr int NAME_FIELD = 48;   // width of the name in a rebuild report line

// The record of object n of a table that is not the active one (not
// counted), 0 when there is none of the expected shape.
word foreign_record(word table, int n) {
    if (!is_pocket_word(table) || pocket_kind_of(as_pocket(table)) != KIND_NESTED_ARRAY ||
        pocket_element_count(as_pocket(table)) <= uint64_t(T_OBJECTS))
        return 0;
    word o = gui_items(table)[T_OBJECTS];
    if (!is_pocket_word(o) || pocket_kind_of(as_pocket(o)) != KIND_NESTED_ARRAY || n < 1 ||
        uint64_t(n) > pocket_element_count(as_pocket(o)))
        return 0;
    word r = gui_items(o)[n - 1];
    if (!is_pocket_word(r) || pocket_kind_of(as_pocket(r)) != KIND_NESTED_ARRAY ||
        pocket_element_count(as_pocket(r)) != uint64_t(REC_PROPS + PX_COUNT))
        return 0;
    word h = gui_items(r)[REC_HEAD];
    if (!is_pocket_word(h) || pocket_kind_of(as_pocket(h)) != KIND_SIMPLE_ARRAY ||
        pocket_type(as_pocket(h)) != ET_INT32 || pocket_element_count(as_pocket(h)) != uint64_t(H_WORDS))
        return 0;
    return r;
}

int32_t* foreign_head(word r) { return static_cast<int32_t*>(pocket_data(as_pocket(gui_items(r)[REC_HEAD]))); }

// Set while ⎕NS copies an object of this workspace: the source table is the
// active one and its links carry the records' own serials.
bool same_table = false;

// The object a namespace of the source workspace was, 0 when none.
int foreign_object(pocket* ns, word table) {
    if (same_table) return gui_object_of_space(ns) > 1 ? gui_object_of_space(ns) : 0;
    word g = pword(ns, NS_GUI);
    if (!is_pocket_word(g) || pocket_kind_of(as_pocket(g)) != KIND_SIMPLE_ARRAY ||
        pocket_type(as_pocket(g)) != ET_INT32 || pocket_element_count(as_pocket(g)) != 2)
        return 0;
    int32_t* v = static_cast<int32_t*>(pocket_data(as_pocket(g)));
    word r = foreign_record(table, v[0]);
    return r && v[0] > 1 && v[1] < 0 && foreign_head(r)[H_SERIAL] == -int64_t(v[1]) ? v[0] : 0;
}

// The table an object representation carries, and in *top the object it
// was made from; 0 when the namespace carries none.
word snapshot_table(pocket* ns, int* top) {
    word g = pword(ns, NS_GUI);
    if (!is_pocket_word(g) || pocket_kind_of(as_pocket(g)) != KIND_NESTED_ARRAY ||
        pocket_element_count(as_pocket(g)) != 2)
        return 0;
    word link = gui_items(g)[0];
    if (!is_pocket_word(link) || pocket_kind_of(as_pocket(link)) != KIND_SIMPLE_ARRAY ||
        pocket_type(as_pocket(link)) != ET_INT32 || pocket_element_count(as_pocket(link)) != 2)
        return 0;
    int32_t* v = static_cast<int32_t*>(pocket_data(as_pocket(link)));
    word table = gui_items(g)[1];
    word r = foreign_record(table, v[0]);
    if (!r || v[0] < 2 || foreign_head(r)[H_SERIAL] != v[1]) return 0;
    *top = v[0];
    return table;
}

// Object k is `top` or lies below it.
bool object_below(int k, int top) {
    for (int m = k, guard = 0; m > 1 && guard < MAX_DEPTH; guard++) {
        if (m == top) return true;
        int32_t* h = gui_head(m);
        if (!h) return false;
        m = h[H_PARENT];
    }
    return false;
}

int enclosing(pocket* ns) {
    for (int guard = 0; ns && guard < 4 * MAX_SPACE_ANCESTORS; ns = space_parent(ns), guard++) {
        int o = gui_object_of_space(ns);
        if (o) return o;
    }
    return 1;
}

// One line on standard error for an object the copy could not make (no
// Status window here).
void report_failure(pocket* ns, int cls) {
    static char32_t text[PATH_TEXT_MAX];
    pocket* path = space_path_vector(ns);
    word w = as_word(path);
    uint64_t n = path_text_of(path, text, PATH_TEXT_MAX);
    release_word(w);
    char line[NAME_FIELD + 160];
    int k = 0;
    bool cut = n > uint64_t(NAME_FIELD);
    for (uint64_t i = 0; i < n && k < (cut ? NAME_FIELD - 3 : NAME_FIELD); i++)
        line[k++] = text[i] < 128 ? char(text[i]) : '?';
    if (cut) line[k++] = '.', line[k++] = '.', line[k++] = '.';
    while (k < NAME_FIELD) line[k++] = ' ';
    line[k] = 0;
    char type[64];
    int t = 0;
    for (const char16_t* s = gui_class_name(cls); s && *s && t < 63; s++) type[t++] = char(*s);
    type[t] = 0;
    status_printf2("%s (%s). Could not rebuild object", line, type);
}

// The text of a record's path (static buffer).
uint64_t record_path(word r, char32_t* buf) {
    word p = gui_items(r)[REC_PATH];
    if (!gui_is_text(p)) return 0;
    return gui_text(p, buf, PATH_TEXT_MAX);
}

// The namespace reached from the one `from` holds along a relative dotted
// path (counted), nullptr when a step fails.
pocket* space_along(temps_node* from, const char32_t* text, uint64_t n) {
    push_space_frame();
    set_current_space(from->pocket);
    temps_node found;
    temps_push(&found, nullptr);
    if (walk_path_text(text, n, 1, 0, nullptr, nullptr) >= 0 && is_namespace_pocket(current_space()))
        found.pocket = as_word(add_ref(current_space()));
    pop_space_frame();
    temps_pop(&found);
    return found.pocket ? as_pocket(found.pocket) : nullptr;
}

// Set while ⎕NS or ⎕WC remakes an object from the records its object
// representation carries: the namespaces there carry no links of their own.
bool from_snapshot = false;

// Makes the copy `copy` of the source namespace `source` the object the
// source was (`known`, when the caller knows it), under `parent`; then its
// child objects, in their old order.
void copy_object(word source, word copy, temps_node* table, int parent, int depth, int known) {
    temps_node hs, hc;
    temps_push(&hs, add_ref(as_pocket(source)));
    temps_push(&hc, add_ref(as_pocket(copy)));
    int old = known ? known : foreign_object(as_pocket(hs.pocket), table->pocket);
    if (old) {
        int cls = foreign_head(foreign_record(table->pocket, old))[H_CLASS];
        int32_t* ph = gui_head(parent);
        // a copy made in place keeps the source's owner where its own cannot own it
        if (same_table && depth == 0 && ph && !gui_may_own(ph[H_CLASS], cls)) {
            parent = foreign_head(foreign_record(table->pocket, old))[H_PARENT];
            ph = gui_head(parent);
        }
        if (cls <= GC_ROOT || cls >= GUI_CLASS_COUNT || !ph || !gui_may_own(ph[H_CLASS], cls) ||
            !gui_class_built(cls)) {
            report_failure(as_pocket(hc.pocket), cls);
            old = 0;
        }
    }
    if (old) {
        int n = gui_new_record(foreign_head(foreign_record(table->pocket, old))[H_CLASS], parent,
                               space_path_vector(as_pocket(hc.pocket)));
        for (int i = REC_HANDLERS; i < REC_PROPS + PX_COUNT; i++) {
            word v = gui_items(foreign_record(table->pocket, old))[i];
            if (is_pocket_word(v)) gui_store(n, i, add_ref(as_pocket(v)));
        }
        int32_t* from = foreign_head(foreign_record(table->pocket, old));
        int32_t* to = gui_head(n);
        to[H_GIVEN_LO] = from[H_GIVEN_LO];
        to[H_GIVEN_HI] = from[H_GIVEN_HI];
        to[H_FLAGS] = from[H_FLAGS];
        gui_other_copy(table->pocket, old, from[H_SERIAL], n);
        gui_kept_indices_upgrade(n, gui_index_origin());   // a source saved before keeps them as given
        gui_link_space(as_pocket(hc.pocket), n);
        if (gui_space_of_object(n) != as_pocket(hc.pocket)) {
            // an unnamed copy: the object keeps its namespace's own reference
            word own = pword(as_pocket(hc.pocket), NS_OWN_REF);
            if (is_pocket_word(own)) gui_store(n, REC_PATH, add_ref(as_pocket(own)));
        }
        gui_timer_resume(n);
        gui_window_make(n);
        // the children: their namespaces lie below at the same relative paths
        word o = gui_items(table->pocket)[T_OBJECTS];
        uint64_t count = pocket_element_count(as_pocket(o));
        for (uint64_t k = 1; k <= count && depth < MAX_DEPTH; k++) {
            word r = foreign_record(table->pocket, int(k));
            if (!r || foreign_head(r)[H_PARENT] != old || int(k) == old) continue;
            static char32_t mine[PATH_TEXT_MAX], theirs[PATH_TEXT_MAX];
            uint64_t a = record_path(foreign_record(table->pocket, old), mine);
            uint64_t b = record_path(r, theirs);
            bool below = a > 0 && b > a + 1 && theirs[a] == U'.';
            for (uint64_t i = 0; below && i < a; i++) below = mine[i] == theirs[i];
            if (!below) continue;
            pocket* s = space_along(&hs, theirs + a + 1, b - a - 1);
            if (!s) continue;
            temps_node hcs, hcc;
            temps_push(&hcs, s);
            temps_push(&hcc, space_along(&hc, theirs + a + 1, b - a - 1));
            if (hcc.pocket && hcc.pocket != hcs.pocket && !gui_object_of_space(as_pocket(hcc.pocket)))
                copy_object(hcs.pocket, hcc.pocket, table, n, depth + 1, from_snapshot ? int(k) : 0);
            temps_pop(&hcc);
            temps_pop(&hcs);
            release_slot(&hcc.pocket);
            release_slot(&hcs.pocket);
        }
    }
    temps_pop(&hc);
    temps_pop(&hs);
    release_slot(&hc.pocket);
    release_slot(&hs.pocket);
}

}  // namespace

// The link of a namespace read from another workspace: its serial is turned
// negative, which no record of this table carries.
void gui_foreign_space(pocket* ns) {
    word g = pword(ns, NS_GUI);
    if (!is_pocket_word(g) || pocket_kind_of(as_pocket(g)) != KIND_SIMPLE_ARRAY ||
        pocket_type(as_pocket(g)) != ET_INT32 || pocket_element_count(as_pocket(g)) != 2)
        return;
    int32_t* v = static_cast<int32_t*>(pocket_data(as_pocket(g)));
    if (v[1] > 0) v[1] = -v[1];
}

namespace {

// The copy takes the object the source is in the table (and its children);
// local: the table is the active one.
void copy_from_table(pocket* source, pocket* copy, word source_table, bool local, int known = 0) {
    temps_node table, hs, hc;
    temps_push(&table, add_ref(as_pocket(source_table)));
    temps_push(&hs, add_ref(source));
    temps_push(&hc, add_ref(copy));
    if (!local) {
        // an object the copy replaces goes first, so its number is free again
        run_deferred_gui_actions();
        gui_table_check();
    }
    int parent = enclosing(space_parent(as_pocket(hc.pocket)));
    same_table = local;
    copy_object(hs.pocket, hc.pocket, &table, parent, 0, known);
    same_table = false;
    temps_pop(&hc);
    temps_pop(&hs);
    temps_pop(&table);
    release_slot(&hc.pocket);
    release_slot(&hs.pocket);
    release_slot(&table.pocket);
}

}  // namespace

void gui_copied_space(pocket* source, pocket* copy, word source_table) {
    from_snapshot = false;
    if (!foreign_object(source, source_table)) return;
    copy_from_table(source, copy, source_table, false);
}

void gui_space_cloned(pocket* source, pocket* copy) {
    from_snapshot = false;
    int top = 0;
    word table = snapshot_table(source, &top);
    if (table) {
        from_snapshot = true;
        copy_from_table(source, copy, table, false, top);
        from_snapshot = false;
        return;
    }
    if (gui_object_of_space(source) < 2) return;
    copy_from_table(source, copy, root_slot(RS_GUI_OBJECTS), true);
}

// ⎕OR of an object: the copy carries (link, table), the table of the active
// one's shape holding only the records of the object and of those below it
// and the values kept as given, so that the representation outlives them.
void gui_state_capture(pocket* source, pocket* copy) {
    int top = gui_object_of_space(source);
    if (top < 2) return;
    temps_node hc, tab;
    temps_push(&hc, add_ref(copy));
    temps_push(&tab, pocket_alloc(ET_NESTED, 1, T_OTHER + 1));
    for (int i = 0; i <= T_OTHER; i++) gui_items(tab.pocket)[i] = as_word(add_ref(shared_zero()));
    uint64_t count = pocket_element_count(as_pocket(gui_items(root_slot(RS_GUI_OBJECTS))[T_OBJECTS]));
    pocket* objs = pocket_alloc(ET_NESTED, 1, count);
    for (uint64_t k = 0; k < count; k++) gui_items(as_word(objs))[k] = as_word(add_ref(shared_zero()));
    release_slot(&gui_items(tab.pocket)[T_OBJECTS]);
    gui_items(tab.pocket)[T_OBJECTS] = as_word(objs);
    for (uint64_t k = 1; k <= count; k++) {
        if (!object_below(int(k), top)) continue;
        temps_node rec;
        temps_push(&rec, pocket_alloc(ET_NESTED, 1, REC_PROPS + PX_COUNT));
        for (int i = 0; i < REC_PROPS + PX_COUNT; i++) gui_items(rec.pocket)[i] = as_word(add_ref(shared_zero()));
        // the head changes in place with the object: the record keeps its own
        pocket* head = pocket_alloc_unsqueezable(ET_INT32, 1, H_WORDS);
        memcpy(pocket_data(head), gui_head(int(k)), H_WORDS * sizeof(int32_t));
        release_slot(&gui_items(rec.pocket)[REC_HEAD]);
        gui_items(rec.pocket)[REC_HEAD] = as_word(head);
        for (int i = REC_PATH; i < REC_PROPS + PX_COUNT; i++) {
            word v = gui_value(int(k), i);
            if (!is_pocket_word(v)) continue;
            release_slot(&gui_items(rec.pocket)[i]);
            gui_items(rec.pocket)[i] = as_word(add_ref(as_pocket(v)));
        }
        temps_pop(&rec);
        word* cell = &gui_items(gui_items(tab.pocket)[T_OBJECTS])[k - 1];
        release_slot(cell);
        *cell = rec.pocket;
    }
    // the list of kept values is replaced whole at each change, never altered
    word other = gui_items(root_slot(RS_GUI_OBJECTS))[T_OTHER];
    if (is_pocket_word(other)) {
        release_slot(&gui_items(tab.pocket)[T_OTHER]);
        gui_items(tab.pocket)[T_OTHER] = as_word(add_ref(as_pocket(other)));
    }
    temps_node rep;
    temps_push(&rep, pocket_alloc(ET_NESTED, 1, 2));
    gui_items(rep.pocket)[0] = as_word(add_ref(shared_zero()));
    gui_items(rep.pocket)[1] = as_word(add_ref(shared_zero()));
    pocket* link = pocket_alloc_unsqueezable(ET_INT32, 1, 2);
    static_cast<int32_t*>(pocket_data(link))[0] = top;
    static_cast<int32_t*>(pocket_data(link))[1] = gui_head(top)[H_SERIAL];
    release_slot(&gui_items(rep.pocket)[0]);
    gui_items(rep.pocket)[0] = as_word(link);
    temps_pop(&rep);
    temps_pop(&tab);
    release_slot(&gui_items(rep.pocket)[1]);
    gui_items(rep.pocket)[1] = tab.pocket;
    temps_pop(&hc);
    word* g = &pword(as_pocket(hc.pocket), NS_GUI);
    word old = *g;
    *g = rep.pocket;
    release_word(old);
    release_slot(&hc.pocket);
}
