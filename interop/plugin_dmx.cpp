// Routines of this module that the ⎕DMX code and the workspace loader call:
// the error number a ⎕DMX namespace shows, the text of a named value, the
// default property values, and the emptying of ⎕DMX namespaces after a load.
#include "plugin_dmx.h"
#include "host.h"
#include "ws_load.h"
#include "names.h"
#include "plugin_entries.h"
#include "plugin_services.h"
#include "si.h"

namespace {

// The placeholder of ⎕DMX's EN: it reads the record it was made on.
constexpr unsigned PH_LIVE_RECORD = 0x16;
constexpr word LIVE_RECORD_MARK = 2;

int32_t first_integer(word v) {
    if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v)) || pocket_element_count(as_pocket(v)) == 0) return 0;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || (element_type_table[pocket_type(p)].class_bits & ETC_CHAR)) return 0;
    temps_node h;
    temps_push(&h, add_ref(p));
    accessor a;
    acc_init_target(&a, &h.pocket, ET_FLOAT64);
    a.routine(&a);
    double x = a.value.f64;
    temps_pop(&h);
    release_slot(&h.pocket);
    return x >= -2147483648.0 && x <= 2147483647.0 ? int32_t(x) : 0;
}

}  // namespace

int32_t dmx_error_number(int32_t* os_code) {
    *os_code = 0;
    pocket* node = symbol_lookup(u"EN", 2, ET_WCHAR16, lookup_no_insert, 0);
    if (!node || sn_class(node) != NC_VARIABLE) return 0;
    word v = sn_value(node);
    if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER &&
        placeholder_subtype(as_pocket(v)) == PH_LIVE_RECORD && pword(as_pocket(v), 4) == LIVE_RECORD_MARK) {
        // the record the placeholder was made on, else the thread's own
        word r = pword(as_pocket(v), 5);
        if (!is_pocket_word(r)) r = *dmx_record_slot();
        if (!is_pocket_word(r)) return 0;
        *os_code = int32_t(pword(as_pocket(r), DMX_INDEX_OSCODE) >> 32);
        return int32_t(pword(as_pocket(r), DMX_OSKIND_EN) >> 32);
    }
    return first_integer(v);
}

pocket* format_named_value(const char16_t* name) {
    pocket* node = symbol_lookup(name, plugin_text_length(name), ET_WCHAR16, lookup_no_insert, 0);
    if (!node || !is_pocket_word(sn_value(node))) return add_ref(shared_empty_char());
    // ⍕ works on the registers: the caller's are kept across it
    push_registers_frame(1, 10);
    Rarg.pocket = as_word(add_ref(as_pocket(sn_value(node))));
    resolve_value_pocket(&Rarg.pocket, 0, 0);
    format_monadic_handler();
    temps_node out;
    temps_push(&out, nullptr);
    out.pocket = Rslt.pocket;
    Rslt.pocket = Rslt.cursor = Rslt.accessor = 0;
    pop_registers_frame(1, 10);
    temps_pop(&out);
    return as_pocket(out.pocket);
}

pocket* dmx_default_zero() { return add_ref(shared_zero()); }
pocket* dmx_default_empty_text() { return add_ref(shared_empty_char()); }
pocket* dmx_default_empty_numeric() { return add_ref(shared_empty_numeric()); }

pocket* dmx_namespace_reset(pocket* p) {
    if (!is_namespace_pocket(p) || !(ns_flags(p) & NSF_DMX)) return p;
    temps_node hold;
    temps_push(&hold, add_ref(p));
    pocket* root = new_tree_header();
    // the allocation may have moved the namespace: read it back
    pocket* ns = as_pocket(hold.pocket);
    word owner = pword(ns, NS_OWN_REF);
    if (is_pocket_word(owner)) pword(root, SN_OWNER) = as_word(add_ref(as_pocket(owner)));
    else root->flags &= ~uint64_t(SN_HAS_OWNER);
    word old = pword(ns, NS_TREE);
    pword(ns, NS_TREE) = as_word(root);
    release_slot(&old);
    temps_pop(&hold);
    ns = as_pocket(hold.pocket);
    release_slot(&hold.pocket);
    return ns;
}

void plugin_services_install() { loaded_dmx_space_hook = dmx_namespace_reset; }
