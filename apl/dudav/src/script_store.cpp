// Putting a function, or a namespace inside a script, fixed anew on its own
// back into the script it came from: the script's new lines, its outline,
// and the ranges that move with them.
#include "script_store.h"
#include <cstring>
#include "elemread.h"
#include "exec.h"
#include "file_links.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "oo_outline.h"
#include "root.h"
#include "source_ref.h"
#include "text.h"
#include "dfn.h"
#include "op.h"

namespace {

word* items(pocket* p) { return static_cast<word*>(pocket_data(p)); }

// The namespace's source record (lines first count outline), or nullptr.
pocket* source_record(pocket* ns) {
    word s = ns && is_namespace_pocket(ns) ? class_info_item(ns, CI_SOURCE) : 0;
    if (!is_pocket_word(s) || pocket_kind_of(as_pocket(s)) != KIND_NESTED_ARRAY ||
        pocket_element_count(as_pocket(s)) < 4)
        return nullptr;
    return as_pocket(s);
}

bool char_line(word w) {
    if (!is_pocket_word(w)) return false;
    pocket* p = as_pocket(w);
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && is_simple_char_array(p) && pocket_rank(p) <= 1;
}

// The line's first character that is not a blank is ∇.
bool del_line(word w) {
    if (!char_line(w)) return false;
    pocket* l = as_pocket(w);
    uint64_t n = pocket_element_count(l), i = 0;
    while (i < n && pocket_char(l, i) == U' ') i++;
    return i < n && pocket_char(l, i) == U'∇';
}

// ∇ and the text's first line without its leading blanks (the header), or
// (header false) ∇ alone.
pocket* del_of(word* text_slot, bool header) {
    uint64_t n = header ? pocket_element_count(as_pocket(items(as_pocket(*text_slot))[0])) : 0, b = 0;
    while (b < n && pocket_char(as_pocket(items(as_pocket(*text_slot))[0]), b) == U' ') b++;
    pocket* v = pocket_alloc(ET_WCHAR32, 1, 1 + n - b);
    auto* d = static_cast<char32_t*>(pocket_data(v));
    d[0] = U'∇';
    pocket* l = header ? as_pocket(items(as_pocket(*text_slot))[0]) : nullptr;
    for (uint64_t i = b; i < n; i++) d[1 + i - b] = char32_t(pocket_char(l, i));
    return v;
}

// A line number that follows an edit of lines first..end, which now end at
// first+end-first+delta.
int64_t moved(int64_t line, int64_t end, int64_t delta) { return line >= end ? line + delta : line; }

// The integer in a (first count) item of a namespace's source record.
int64_t record_int(pocket* r, int i) {
    word w = items(r)[i];
    return is_pocket_word(w) ? oo_first_int(w, 0) : 0;
}

void store_int(temps_node* record, int i, int64_t v) {
    pocket* s = int_scalar_from_i64(v);
    word* slot = &items(as_pocket(record->pocket))[i];
    word old = *slot;
    *slot = as_word(s);  // the new scalar's count moves in
    release_word(old);
}

// A namespace of the script takes the new lines; its own range follows them.
void move_namespace(pocket* ns, temps_node* old_lines, temps_node* new_lines, int64_t first, int64_t end,
                    int64_t delta) {
    pocket* r = source_record(ns);
    if (!r || items(r)[0] != old_lines->pocket) return;
    temps_node hr;
    temps_push(&hr, add_ref(r));
    store_counted(&items(as_pocket(hr.pocket))[0], new_lines->pocket);
    int64_t f = record_int(as_pocket(hr.pocket), 1), c = record_int(as_pocket(hr.pocket), 2);
    if (c > 0) {
        // a range of its own: after the edit it moves, around it it grows
        if (f >= end) store_int(&hr, 1, f + delta);
        else if (f <= first && f + c >= end) store_int(&hr, 2, c + delta);
    }
    temps_pop(&hr);
    release_word(hr.pocket);
}

// A function of the script keeps its source in the script's lines.
void move_function(pocket* fn, temps_node* old_lines, temps_node* new_lines, int64_t end, int64_t delta) {
    word v = source_slot_value(fn);
    if (!is_source_ref(v)) return;
    pocket* r = as_pocket(v);
    if (pword(r, SRC_REF_SOURCE) != old_lines->pocket) return;
    store_counted(&pword(r, SRC_REF_SOURCE), new_lines->pocket);
    pword(r, SRC_REF_FIRST) = uint64_t(moved(int64_t(pword(r, SRC_REF_FIRST)), end, delta));
}

// The namespace and those around it in the same script.
void move_namespaces(pocket* ns, temps_node* old_lines, temps_node* new_lines, int64_t first, int64_t end,
                     int64_t delta) {
    temps_node hs;
    temps_push(&hs, nullptr);
    for (; ns; ns = space_parent(as_pocket(hs.pocket))) {
        pocket* s = source_record(ns);
        if (!s || (items(s)[0] != old_lines->pocket && items(s)[0] != new_lines->pocket)) break;
        store_counted(&hs.pocket, as_word(ns));
        move_namespace(ns, old_lines, new_lines, first, end, delta);
    }
    temps_pop(&hs);
    release_word(hs.pocket);
}

}  // namespace

bool script_function_range(pocket* node, uint32_t* first, uint32_t* count) {
    word v = node ? sn_value(node) : 0;
    if (!is_pocket_word(v)) return false;
    // a dfn keeps no source of its own: the script's entry of its name
    // gives its lines (an operator's is held without operands)
    if (is_token_pocket(v) && !tp_word(v, TP_LEFT) && !tp_word(v, TP_RIGHT) && is_dfn_pocket(tp_word(v, TP_CODE)))
        v = tp_word(v, TP_CODE);
    if (is_dfn_record(as_pocket(v))) return outline_node_lines(node, OK_DFN, first, count) && *count > 0;
    if (!is_function_record(as_pocket(v)) || !source_slot_value(as_pocket(v))) return false;
    return outline_function_lines(as_pocket(v), first, count) && *count > 0;
}

void script_store_function(pocket* space, uint32_t first, uint32_t count, word* text_slot, word* node_slot,
                           word* old_slot) {
    pocket* r = source_record(space);
    if (!r || !is_pocket_word(items(r)[0]) || !is_pocket_word(items(r)[3])) return;
    pocket* lines = as_pocket(items(r)[0]);
    if (pocket_kind_of(lines) != KIND_NESTED_ARRAY) return;
    uint64_t total = pocket_element_count(lines), k = pocket_element_count(as_pocket(*text_slot));
    if (uint64_t(first) + count > total || k == 0) return;
    temps_node hspace, hold, hnew, hlist;
    temps_push(&hspace, add_ref(space));
    temps_push(&hold, add_ref(lines));
    temps_push(&hnew, nullptr);
    temps_push(&hlist, add_ref(as_pocket(items(r)[3])));
    // a function written between ∇ lines keeps them
    bool dels = count > 1 && del_line(items(lines)[first]) && del_line(items(lines)[first + count - 1]);
    uint64_t shown = k + (dels ? 1 : 0);
    uint64_t size = total - count + shown;
    pocket* v = pocket_alloc(ET_NESTED, 1, size);
    memset(pocket_data(v), 0, size * sizeof(word));
    hnew.pocket = as_word(v);
    for (uint64_t i = 0; i < size; i++) {
        pocket* line;
        uint64_t t = i - first;
        if (i < first) line = add_ref(as_pocket(items(as_pocket(hold.pocket))[i]));
        else if (i >= first + shown)
            line = add_ref(as_pocket(items(as_pocket(hold.pocket))[i - shown + count]));
        else if (dels && t == 0) line = del_of(text_slot, true);
        else if (dels && t == shown - 1) line = del_of(text_slot, false);
        else line = add_ref(as_pocket(items(as_pocket(*text_slot))[t]));
        items(as_pocket(hnew.pocket))[i] = as_word(line);
    }
    int64_t end = int64_t(first) + count, delta = int64_t(shown) - int64_t(count);
    // the outline's entries, and the namespaces and functions they name
    uint64_t entries = 0;
    for (word e = hlist.pocket; is_pocket_word(e); e = pword(as_pocket(e), OE_NEXT)) entries++;
    for (uint64_t n = 0; n < entries; n++) {
        word e = hlist.pocket;
        for (uint64_t i = 0; i < n && is_pocket_word(e); i++) e = pword(as_pocket(e), OE_NEXT);
        if (!is_pocket_word(e)) break;
        pocket* en = as_pocket(e);
        int64_t f = int64_t(pword(en, OE_FIRST)), l = int64_t(pword(en, OE_LAST));
        if (f >= end) pword(en, OE_FIRST) = uint64_t(f + delta);
        if (l >= end - 1) pword(en, OE_LAST) = uint64_t(l + delta);
        word name = pword(en, OE_NAME);
        if (int64_t(pword(en, OE_FIRST)) == first && name == *old_slot && is_pocket_word(*node_slot) &&
            *old_slot != *node_slot) {
            // renamed: the lines are the new name's; the old function keeps none
            word v = sn_value(as_pocket(name));
            if (is_pocket_word(v) && is_function_record(as_pocket(v))) drop_aux_attribute(as_pocket(v));
            store_counted(&pword(en, OE_NAME), *node_slot);
            name = *node_slot;
        }
        if (!is_pocket_word(name)) continue;
        // the namespaces that hold it, nested ones included, whatever it
        // names: a namespace holding only dfns and variables moves too
        move_namespaces(node_owner_space(as_pocket(name)), &hold, &hnew, first, end, delta);
        // the entry again: the move allocated
        e = hlist.pocket;
        for (uint64_t i = 0; i < n && is_pocket_word(e); i++) e = pword(as_pocket(e), OE_NEXT);
        word value = sn_value(as_pocket(pword(as_pocket(e), OE_NAME)));
        if (!is_pocket_word(value)) continue;
        pocket* inner = space_of_ref(value);
        if (inner && is_namespace_pocket(inner)) {
            move_namespaces(inner, &hold, &hnew, first, end, delta);
            continue;
        }
        if (!is_function_record(as_pocket(value))) continue;
        move_function(as_pocket(value), &hold, &hnew, end, delta);
    }
    move_namespaces(as_pocket(hspace.pocket), &hold, &hnew, first, end, delta);
    // the function fixed: its own lines, in the script's new lines
    word fn = is_pocket_word(*node_slot) ? sn_value(as_pocket(*node_slot)) : 0;
    if (is_pocket_word(fn) && is_function_record(as_pocket(fn))) {
        temps_node hfn;
        temps_push(&hfn, add_ref(as_pocket(fn)));
        source_ref_set(&hfn.pocket, &hnew.pocket, first, uint32_t(shown));
        temps_pop(&hfn);
        release_word(hfn.pocket);
    }
    linked_items_follow(hold.pocket, hnew.pocket);
    temps_pop(&hlist);
    release_word(hlist.pocket);
    temps_pop(&hnew);
    release_word(hnew.pocket);
    temps_pop(&hold);
    release_word(hold.pocket);
    temps_pop(&hspace);
    release_word(hspace.pocket);
}

namespace {

// A copy of the entry held in he, at lines first..last and deeper levels.
pocket* entry_copy(temps_node* he, int64_t first, int64_t last, uint64_t deeper) {
    temps_node hn;
    temps_push(&hn, nullptr);
    store_counted(&hn.pocket, pword(as_pocket(he->pocket), OE_NAME));
    pocket* e = outline_entry_new(&hn.pocket, uint32_t(first), uint32_t(last), unsigned(pword(as_pocket(he->pocket), OE_KIND)));
    temps_pop(&hn);
    release_word(hn.pocket);
    for (int w = OE_KIND; w < OE_WORDS; w++) pword(e, w) = pword(as_pocket(he->pocket), w);
    pword(e, OE_LEVEL) += deeper;
    return e;
}

// The script's outline with the block first..end-1 given way to the fixed
// namespace's own outline, whose lines start at first, a level `deeper`.
void splice_outline(temps_node* list, temps_node* old_outline, temps_node* own_outline, int64_t first, int64_t end,
                    int64_t delta, uint64_t deeper) {
    temps_node he;
    temps_push(&he, nullptr);
    for (store_counted(&he.pocket, old_outline->pocket); is_pocket_word(he.pocket);
         store_counted(&he.pocket, pword(as_pocket(he.pocket), OE_NEXT))) {
        int64_t f = int64_t(pword(as_pocket(he.pocket), OE_FIRST)), l = int64_t(pword(as_pocket(he.pocket), OE_LAST));
        if (f >= first && l < end) continue;  // the block's old members
        outline_insert_sorted(&list->pocket, entry_copy(&he, f >= end ? f + delta : f, l >= end ? l + delta : l, 0));
    }
    for (store_counted(&he.pocket, own_outline->pocket); is_pocket_word(he.pocket);
         store_counted(&he.pocket, pword(as_pocket(he.pocket), OE_NEXT))) {
        int64_t f = int64_t(pword(as_pocket(he.pocket), OE_FIRST)), l = int64_t(pword(as_pocket(he.pocket), OE_LAST));
        outline_insert_sorted(&list->pocket, entry_copy(&he, f + first, l + first, deeper));
    }
    temps_pop(&he);
}

struct splice {
    temps_node *old_lines, *own_lines, *new_lines, *list;
    int64_t first, end, delta, size;  // size: the fixed namespace's own lines
};

// A namespace of the script takes its new lines and outline: one of the
// outer script's moves as the lines after the block do, one of the fixed
// namespace's (the window's lines) to the block's place.
void rebase_space(pocket* ns, const splice& s) {
    pocket* r = source_record(ns);
    if (!r) return;
    bool outer = items(r)[0] == s.old_lines->pocket, own = items(r)[0] == s.own_lines->pocket;
    if (!outer && !own) return;
    int64_t f = record_int(r, 1), c = record_int(r, 2);
    temps_node hr;
    temps_push(&hr, add_ref(r));
    store_counted(&items(as_pocket(hr.pocket))[0], s.new_lines->pocket);
    store_counted(&items(as_pocket(hr.pocket))[3], s.list->pocket);
    if (own) {
        // the fixed namespace itself was its script's whole text
        store_int(&hr, 1, c > 0 ? f + s.first : s.first);
        store_int(&hr, 2, c > 0 ? c : s.size);
    } else if (c > 0 && f >= s.end) {
        store_int(&hr, 1, f + s.delta);
    } else if (c > 0 && f <= s.first && f + c >= s.end) {
        store_int(&hr, 2, c + s.delta);
    }
    temps_pop(&hr);
    release_word(hr.pocket);
}

void rebase_function(pocket* fn, const splice& s) {
    word v = source_slot_value(fn);
    if (!is_source_ref(v)) return;
    pocket* r = as_pocket(v);
    word from = pword(r, SRC_REF_SOURCE);
    if (from != s.old_lines->pocket && from != s.own_lines->pocket) return;
    int64_t f = int64_t(pword(r, SRC_REF_FIRST));
    pword(r, SRC_REF_FIRST) = uint64_t(from == s.own_lines->pocket ? f + s.first : moved(f, s.end, s.delta));
    store_counted(&pword(r, SRC_REF_SOURCE), s.new_lines->pocket);
}

}  // namespace

bool script_store_namespace(word* top_slot, word* old_slot, word* fixed_slot, uint32_t first, uint32_t count,
                            uint32_t level) {
    pocket* top = source_record(as_pocket(*top_slot));
    pocket* own = source_record(as_pocket(*fixed_slot));
    if (!top || !own || items(top)[0] != *old_slot || !is_pocket_word(items(own)[0])) return false;
    pocket* lines = as_pocket(items(top)[0]);
    pocket* text = as_pocket(items(own)[0]);
    if (pocket_kind_of(lines) != KIND_NESTED_ARRAY || pocket_kind_of(text) != KIND_NESTED_ARRAY) return false;
    uint64_t total = pocket_element_count(lines), k = pocket_element_count(text);
    if (uint64_t(first) + count > total || k == 0) return false;
    temps_node hold, hown, hnew, hlist, hold_outline, hown_outline, he;
    temps_push(&hold, add_ref(lines));
    temps_push(&hown, add_ref(text));
    temps_push(&hold_outline, nullptr);
    temps_push(&hown_outline, nullptr);
    store_counted(&hold_outline.pocket, items(top)[3]);
    store_counted(&hown_outline.pocket, items(own)[3]);
    temps_push(&hnew, nullptr);
    temps_push(&hlist, nullptr);
    temps_push(&he, nullptr);
    uint64_t size = total - count + k;
    pocket* v = pocket_alloc(ET_NESTED, 1, size);
    memset(pocket_data(v), 0, size * sizeof(word));
    hnew.pocket = as_word(v);
    for (uint64_t i = 0; i < size; i++) {
        pocket* line;
        if (i < first) line = add_ref(as_pocket(items(as_pocket(hold.pocket))[i]));
        else if (i < first + k) line = add_ref(as_pocket(items(as_pocket(hown.pocket))[i - first]));
        else line = add_ref(as_pocket(items(as_pocket(hold.pocket))[i - k + count]));
        items(as_pocket(hnew.pocket))[i] = as_word(line);
    }
    splice s{&hold, &hown, &hnew, &hlist, int64_t(first), int64_t(first) + count, int64_t(k) - int64_t(count), int64_t(k)};
    splice_outline(&hlist, &hold_outline, &hown_outline, s.first, s.end, s.delta, level);
    // every namespace and function the new outline names, the fixed
    // namespace's own among them
    for (store_counted(&he.pocket, hlist.pocket); is_pocket_word(he.pocket);
         store_counted(&he.pocket, pword(as_pocket(he.pocket), OE_NEXT))) {
        word name = pword(as_pocket(he.pocket), OE_NAME);
        if (!is_pocket_word(name)) continue;
        // a namespace's entry names its own node, which lies in it
        pocket* ns = node_owner_space(as_pocket(name));
        if (ns && is_namespace_pocket(ns)) rebase_space(ns, s);
        word value = sn_value(as_pocket(pword(as_pocket(he.pocket), OE_NAME)));
        if (is_pocket_word(value) && is_function_record(as_pocket(value))) rebase_function(as_pocket(value), s);
    }
    rebase_space(as_pocket(*top_slot), s);
    rebase_space(as_pocket(*fixed_slot), s);
    linked_items_follow(hold.pocket, hnew.pocket);
    temps_pop(&he);
    temps_pop(&hlist);
    release_word(hlist.pocket);
    temps_pop(&hnew);
    release_word(hnew.pocket);
    temps_pop(&hown_outline);
    release_word(hown_outline.pocket);
    temps_pop(&hold_outline);
    release_word(hold_outline.pocket);
    temps_pop(&hown);
    release_word(hown.pocket);
    temps_pop(&hold);
    release_word(hold.pocket);
    return true;
}

bool script_defines(pocket* ns, const char32_t* name, size_t n, uint64_t level) {
    pocket* r = source_record(ns);
    if (!r) return false;
    int64_t first = record_int(r, 1), count = record_int(r, 2);
    for (word e = items(r)[3]; is_pocket_word(e); e = pword(as_pocket(e), OE_NEXT)) {
        pocket* en = as_pocket(e);
        int64_t f = int64_t(pword(en, OE_FIRST)), l = int64_t(pword(en, OE_LAST));
        if (pword(en, OE_LEVEL) != level || (count > 0 && (f < first || l >= first + count))) continue;
        word w = pword(en, OE_NAME);
        pocket* node = is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_TREE_NODE ? as_pocket(w) : nullptr;
        if (!node) continue;
        bool wide = node->flags & SN_WIDE;
        const char16_t* s16 = sn_name(node);
        const uint8_t* s8 = reinterpret_cast<const uint8_t*>(s16);
        size_t k = 0;
        while (k < n && (wide ? s16[k] : s8[k]) && char32_t(wide ? s16[k] : s8[k]) == name[k]) k++;
        if (k == n && !(wide ? s16[k] : s8[k])) return true;
    }
    return false;
}
