// The implementation records of a class's item 9 and the cast record of a
// cast view's item 5: making, walking and reading them.
#include "oo_entries.h"
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "op.h"
#include "exec.h"
#include "fnbody.h"
#include "dfn.h"
#include "si.h"
#include "tokens.h"

namespace {

uint64_t name_length(pocket* node) {
    uint64_t n = 0;
    if (node->flags & SN_WIDE) {
        while (sn_name(node)[n]) n++;
    } else {
        while (reinterpret_cast<const uint8_t*>(sn_name(node))[n]) n++;
    }
    return n;
}

uint32_t name_char(pocket* node, uint64_t i) {
    return (node->flags & SN_WIDE) ? uint32_t(sn_name(node)[i])
                                   : uint32_t(reinterpret_cast<const uint8_t*>(sn_name(node))[i]);
}

// The name node of a function's definition, or nullptr (its header's
// name, as the definition keeps it).
pocket* definition_node(word fn) {
    if (!is_pocket_word(fn)) return nullptr;
    pocket* f = as_pocket(fn);
    pocket* node = nullptr;
    if (is_function_record(f)) {
        int64_t index = label_index_of_code(body_label_code(record_body(f), 0));
        pocket* names = record_name_list(f);
        if (index >= 0 && uint64_t(index) < name_list_count(names)) {
            word e = pocket_item(names, uint64_t(index));
            if (is_pocket_word(e) && pocket_kind_of(as_pocket(e)) == KIND_TREE_NODE) node = as_pocket(e);
        }
    } else if (is_dfn_record(f) && dfn_record_name_node_hook) {
        node = dfn_record_name_node_hook(f);
    }
    return node;
}

}  // namespace

bool oo_same_node_name(pocket* a, pocket* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    uint64_t n = name_length(a);
    if (name_length(b) != n) return false;
    for (uint64_t i = 0; i < n; i++)
        if (name_char(a, i) != name_char(b, i)) return false;
    return true;
}

bool oo_is_impl_record(word w) {
    return is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_INTERP_RECORD &&
           (as_pocket(w)->flags & 0xFFFF) == OO_IMPL_TAG;
}

pocket* oo_impl_first(pocket* cls) {
    if (!cls || (ns_flags(cls) & NSF_INSTANCE)) return nullptr;
    word w = class_info_item(cls, CI_IMPLEMENTATIONS);
    return oo_is_impl_record(w) ? as_pocket(w) : nullptr;
}

pocket* oo_impl_next(pocket* rec) {
    word w = pword(rec, IM_NEXT);
    return oo_is_impl_record(w) ? as_pocket(w) : nullptr;
}

pocket* oo_impl_target(pocket* rec) {
    word w = pword(rec, IM_TARGET);
    return is_pocket_word(w) ? as_pocket(w) : nullptr;
}

bool oo_impl_member_is(pocket* rec, pocket* like) {
    word m = pword(rec, IM_MEMBER);
    return is_pocket_word(m) && pocket_kind_of(as_pocket(m)) == KIND_TREE_NODE && oo_same_node_name(as_pocket(m), like);
}

bool oo_impl_function_is(pocket* rec, pocket* like) {
    pocket* d = definition_node(pword(rec, IM_FUNCTION));
    return d && oo_same_node_name(d, like);
}

pocket* oo_impl_function_node(pocket* cls, pocket* rec) {
    pocket* d = definition_node(pword(rec, IM_FUNCTION));
    word header = cls ? pword(cls, NS_TREE) : 0;
    if (!d || !is_pocket_word(header)) return nullptr;
    pocket* m = symbol_lookup_in_tree(as_pocket(header), sn_name(d), name_length(d),
                                      (d->flags & SN_WIDE) ? ET_WCHAR16 : ET_WCHAR8, true);
    return m && (sn_class(m) == NC_FUNCTION || sn_class(m) == NC_OPERATOR) ? m : nullptr;
}

pocket* oo_impl_property_name(pocket* rec) {
    word w = pword(rec, IM_FUNCTION);
    if (!is_pocket_word(w) || pocket_kind_of(as_pocket(w)) != KIND_SIMPLE_ARRAY) return nullptr;
    unsigned t = pocket_type(as_pocket(w));
    bool text = t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32;
    return text ? as_pocket(w) : nullptr;
}

void oo_impl_add(word* cls_hold, word target, word member, word function) {
    temps_node ht, hm, hf;
    temps_push(&ht, is_pocket_word(target) ? add_ref(as_pocket(target)) : nullptr);
    temps_push(&hm, is_pocket_word(member) ? add_ref(as_pocket(member)) : nullptr);
    temps_push(&hf, is_pocket_word(function) ? add_ref(as_pocket(function)) : nullptr);
    pocket* r = new_slots_frame(OO_IMPL_KIND, 3, 3);
    // the temporaries' counts move in
    pword(r, IM_TARGET) = ht.pocket;
    pword(r, IM_MEMBER) = hm.pocket;
    pword(r, IM_FUNCTION) = hf.pocket;
    temps_pop(&hf);
    temps_pop(&hm);
    temps_pop(&ht);
    temps_node hr;
    temps_push(&hr, r);
    store_counted(&pword(as_pocket(hr.pocket), IM_NEXT), class_info_item(as_pocket(*cls_hold), CI_IMPLEMENTATIONS));
    class_info_store(cls_hold, CI_IMPLEMENTATIONS, hr.pocket);
    temps_pop(&hr);
    release_word(hr.pocket);
}

void oo_impl_drop_function(word* cls_hold, pocket* like) {
    temps_node hl;
    temps_push(&hl, add_ref(like));
    // unlinked in place: no allocation, so the chain stays put
    pocket* ci = class_info_of(as_pocket(*cls_hold));
    word* slot = ci && pocket_element_count(ci) > uint64_t(CI_IMPLEMENTATIONS)
                     ? &static_cast<word*>(pocket_data(ci))[CI_IMPLEMENTATIONS]
                     : nullptr;
    while (slot && oo_is_impl_record(*slot)) {
        pocket* r = as_pocket(*slot);
        if (!oo_impl_function_is(r, as_pocket(hl.pocket))) {
            slot = &pword(r, IM_NEXT);
            continue;
        }
        word next = pword(r, IM_NEXT);
        pword(r, IM_NEXT) = 0;
        *slot = next;   // the record's count of the next moves to the slot
        release_word(as_word(r));
    }
    temps_pop(&hl);
    release_word(hl.pocket);
}

bool oo_is_cast_record(word w) {
    return is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_TOKEN_POCKET &&
           pword(as_pocket(w), TP_CODE) == OO_CAST_CODE;
}

pocket* oo_cast_record_new(word as, word instance) {
    temps_node ha, hi;
    temps_push(&ha, add_ref(as_pocket(as)));
    temps_push(&hi, add_ref(as_pocket(instance)));
    pocket* r = token_pocket_new(OO_CAST_CODE);
    pword(r, TP_LEFT) = ha.pocket;   // the counts move in
    pword(r, TP_RIGHT) = hi.pocket;
    temps_pop(&hi);
    temps_pop(&ha);
    return r;
}

pocket* oo_cast_class(pocket* view) {
    word r = view && (ns_flags(view) & NSF_CAST_VIEW) ? class_info_item(view, CI_CAST) : 0;
    return oo_is_cast_record(r) ? as_pocket(pword(as_pocket(r), TP_LEFT)) : nullptr;
}

pocket* oo_cast_instance(pocket* view) {
    word r = view && (ns_flags(view) & NSF_CAST_VIEW) ? class_info_item(view, CI_CAST) : 0;
    return oo_is_cast_record(r) ? as_pocket(pword(as_pocket(r), TP_RIGHT)) : nullptr;
}
