// Keeping the class services' own functions out of sight: their levels are
// skipped by the state-indicator walks, and an error on one of their lines
// is moved to the user's line that called them. Images saved while triggers
// ran through such a function get the trigger function itself.
#include "oo_generated.h"
#include "oo_internal_names.h"
#include "heap.h"
#include "oo.h"
#include "dfn.h"
#include "evaluator.h"
#include "fnbody.h"
#include "names.h"
#include "si.h"
#include "text.h"
#include "tokens.h"

namespace {

bool is_call_frame(pocket* f) {
    if (frame_class_of(f) != FC_CONTEXT) return false;
    unsigned k = frame_kind(f);
    return k == CK_PENDENT || k == CK_SUSPENDED;
}

bool generated_call(pocket* f) {
    word fn = pword(f, CF_FUNCTION);
    return is_pocket_word(fn) && is_function_record(as_pocket(fn)) && is_generated_function(as_pocket(fn));
}

// ---- images saved before the mark: the service names the fix used ----
const char16_t* const CALLERS[] = {u"NILADIC", u"BASE", u"PDEF", u"FIXRUN"};

bool same(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

// Whether the record's header names it as the fix named its services.
bool fixed_under_service_name(pocket* record) {
    pocket* body = record_body(record);
    pocket* names = record_name_list(record);
    if (!body || !names || pocket_kind_of(body) != KIND_CODE_BODY) return false;
    int64_t index = label_index_of_code(body_label_code(body, 0));
    if (index < 0 || uint64_t(index) >= name_list_count(names)) return false;
    word e = pocket_item(names, uint64_t(index));
    if (!is_pocket_word(e) || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) return false;
    pocket* node = as_pocket(e);
    if (!(node->flags & SN_WIDE)) return false;
    const char16_t* t = sn_name(node);
    if (t[0] != u'⍙') return false;
    for (const char16_t* c : CALLERS)
        if (same(t + 1, c)) return true;
    return is_property_road_name(t);
}

void mark_if_service(word w) {
    if (!is_pocket_word(w) || !is_function_record(as_pocket(w))) return;
    if (!(as_pocket(w)->flags & FR_GENERATED) && fixed_under_service_name(as_pocket(w))) mark_generated_function(w);
}

word* items(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }

bool is_nested_entry(word e) { return is_pocket_word(e) && pocket_type(as_pocket(e)) == ET_NESTED; }

// A property entry (name getter setter flags ...) of a field's trigger.
bool is_trigger_entry(word e) {
    return is_nested_entry(e) && pocket_element_count(as_pocket(e)) > 3 && (oo_first_int(items(e)[3]) & MF_TRIGGER);
}

// Every item of each entry of a list of entries; a trigger's entry holds
// the user's own function.
void mark_entries(word list) {
    if (!is_pocket_word(list) || pocket_type(as_pocket(list)) != ET_NESTED) return;
    pocket* l = as_pocket(list);
    for (uint64_t i = 0; i < pocket_element_count(l); i++) {
        word e = static_cast<word*>(pocket_data(l))[i];
        if (!is_nested_entry(e) || is_trigger_entry(e)) continue;
        for (uint64_t k = 0; k < pocket_element_count(as_pocket(e)); k++)
            mark_if_service(static_cast<word*>(pocket_data(as_pocket(e)))[k]);
    }
}

// ---- images saved while triggers ran through a caller the fix wrote ----
// The caller took the object on its left (no trigger function takes a left
// argument) and called the trigger on its line 6: ⍙I.name or ⍙I.name ⍙A.
constexpr unsigned OLD_CALLER_LINE = 6;

bool is_old_trigger_caller(word fn) {
    return is_pocket_word(fn) && is_function_record(as_pocket(fn)) &&
           (record_header_flags(as_pocket(fn)) & HF_LEFT) && record_body(as_pocket(fn)) &&
           body_line_count(record_body(as_pocket(fn))) > OLD_CALLER_LINE;
}

// The function the old caller calls, looked up in the space that held the
// trigger's definition (counted), or nullptr.
pocket* called_trigger(word caller, temps_node* space) {
    temps_node hl;
    temps_push(&hl, body_line_text(as_pocket(caller), OLD_CALLER_LINE));
    pocket* line = as_pocket(hl.pocket);
    uint64_t n = pocket_element_count(line), i = 0;
    while (i < n && char_array_item_code(line, i) == U' ') i++;
    const char32_t prefix[] = U"⍙I.";
    for (unsigned k = 0; k < 3; k++, i++)
        if (i >= n || char_array_item_code(line, i) != uint32_t(prefix[k])) i = n + 1;
    char16_t name[256];
    uint64_t len = 0;
    while (i < n && len < 255 && char_array_item_code(line, i) != U' ')
        name[len++] = char16_t(char_array_item_code(line, i++));
    temps_pop(&hl);
    release_word(hl.pocket);
    if (!len) return nullptr;
    push_space_frame();
    set_current_space(space->pocket);
    pocket* node = symbol_lookup(name, len, ET_WCHAR16, lookup_no_insert, 0);
    word fn = node && sn_class(node) == NC_FUNCTION ? sn_value(node) : 0;
    pocket* r = is_pocket_word(fn) && is_function_record(as_pocket(fn)) ? add_ref(as_pocket(fn)) : nullptr;
    pop_space_frame();
    return r;
}

// Each trigger entry of the space still holding an old caller takes the
// function it calls (none found: the field is assigned without a trigger).
void trigger_entries_upgrade(temps_node* space) {
    word list = class_info_item(as_pocket(space->pocket), CI_PROPERTIES);
    uint64_t n = is_pocket_word(list) && pocket_type(as_pocket(list)) == ET_NESTED ? pocket_element_count(as_pocket(list)) : 0;
    for (uint64_t i = 0; i < n; i++) {
        // read again each time: the last step may have moved the heap
        word e = items(class_info_item(as_pocket(space->pocket), CI_PROPERTIES))[i];
        if (!is_trigger_entry(e) || !is_old_trigger_caller(items(e)[2])) continue;
        temps_node he, hf;
        temps_push(&he, add_ref(as_pocket(e)));
        // a frame or a pending call of the image may still hold the caller
        mark_generated_function(items(e)[2]);
        temps_push(&hf, called_trigger(items(e)[2], space));
        store_counted(&items(he.pocket)[2], hf.pocket);
        temps_pop(&hf);
        release_word(hf.pocket);
        temps_pop(&he);
        release_word(he.pocket);
    }
}

bool is_class_record(pocket* p) {
    return pocket_kind_of(p) == KIND_INTERP_RECORD && is_namespace_pocket(p) &&
           !(ns_flags(p) & (NSF_INSTANCE | NSF_CAST_VIEW)) && class_info_of(p);
}

}  // namespace

void mark_generated_function(word fn) {
    if (!is_pocket_word(fn) || !is_function_record(as_pocket(fn))) return;
    pocket* r = as_pocket(fn);
    r->flags |= FR_GENERATED;
    pocket* body = record_body(r);
    if (body && pocket_kind_of(body) == KIND_CODE_BODY) body->flags |= BODY_GENERATED;
}

bool is_generated_function(pocket* record) { return record->flags & FR_GENERATED; }

bool frame_is_generated_level(pocket* f) {
    if (is_call_frame(f)) return generated_call(f);
    // a dfn lives in the body of the function whose text holds it
    if (!is_dfn_frame(f)) return false;
    word code = pword(f, DW_CODE);
    return is_pocket_word(code) && pocket_kind_of(as_pocket(code)) == KIND_CODE_BODY &&
           (as_pocket(code)->flags & BODY_GENERATED);
}

void generated_levels_leave() {
    // the deepest generated level of the run of them on top
    pocket* last = nullptr;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        unsigned cls = frame_class_of(f);
        if (cls == FC_BASE) break;
        if (cls == FC_CONTEXT && !is_call_frame(f)) break;
        if (!is_call_frame(f) && !is_dfn_frame(f)) continue;
        if (!frame_is_generated_level(f)) break;
        if (frame_kind(f) == CK_SUSPENDED || (is_dfn_frame(f) && (dfn_flags(f) & DFN_SUSPENDED))) break;
        last = f;
    }
    word offset = function_token_offset;
    if (last) {
        // the caller's pending function when the call was made rides in the
        // call frame's saved state, from bit 32
        if (is_call_frame(last)) offset = pword(last, CF_UNSET) >> 32;
        pocket* g = frame_link(last);
        while (g && frame_class_of(g) == FC_LOCALS) g = frame_link(g);
        if (g) si_cut_back(g);
    }
    // an error of ⎕NEW's construction (a constructor's caller, a :Base text,
    // no constructor that fits) stands under the ⎕NEW; its frame holds the
    // token the walk had read, so the place is taken again without it
    pocket* top = si_top();
    if (top && frame_class_of(top) == FC_MISC && frame_kind(top) == (OO_CONSTRUCT_KIND & 0xFF) && offset &&
        code_register.cursor && is_pocket_word(code_register.pocket) &&
        offset < 8 * pocket_block_words(as_pocket(code_register.pocket))) {
        walk_cursor_restore();
        walk_cursor_moved = 0;
        function_token_offset = offset;
        cursor_to_function();
    }
}

void generated_functions_mark_loaded() {
    // the walk gathers first: the list holds the classes while the trigger
    // entries are brought up to date (which allocates)
    temps_node hl;
    if (!heap_gather_pockets(is_class_record, &hl)) return;
    for (uint64_t i = 0; i < pocket_element_count(as_pocket(hl.pocket)); i++) {
        temps_node hc;
        temps_push(&hc, add_ref(as_pocket(items(hl.pocket)[i])));
        trigger_entries_upgrade(&hc);
        temps_pop(&hc);
        release_word(hc.pocket);
        pocket* c = as_pocket(items(hl.pocket)[i]);
        mark_entries(class_info_item(c, CI_CONSTRUCTORS));
        mark_entries(class_info_item(c, CI_PROPERTIES));
        mark_if_service(class_info_item(c, CI_DESTRUCTOR));
    }
    temps_pop(&hl);
    release_word(hl.pocket);
}

