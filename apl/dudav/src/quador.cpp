// ⎕OR: the object representation of a function, operator or namespace, the
// definition itself as a value that assignment, arrays, files and workspaces
// carry and ⎕FX binds again.
#include "error.h"
#include "text.h"
#include "evaluator.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "nspath.h"
#include "op.h"
#include "tokens.h"

pocket* namespace_copy_of(const word* source);

namespace {

constexpr const char* SRC = "quador";

// A system function as an operand cannot be represented: its meaning belongs
// to the interpreter, not to the value.
void refuse_system_operands(word f, int depth) {
    if (depth > 4096) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    if (!is_token_pocket(f)) return;
    for (int i = TP_LEFT; i <= TP_RIGHT; i++) {
        word w = tp_word(f, i);
        if (w >= TK_FIRST_SYSFN && w <= TK_LAST_SYSFN) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        if (is_token_pocket(w)) refuse_system_operands(w, depth + 1);
    }
}

// The namespace in the name node's value, as an unattached copy.
void namespace_representation(pocket* node) {
    word v = sn_value(node);
    pocket* ns = is_pocket_word(v) ? space_of_ref(v) : nullptr;
    if (!ns || !is_namespace_pocket(ns)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    temps_node hv;
    temps_push(&hv, add_ref(as_pocket(v)));
    graph_prepare_for_export(&hv.pocket);
    temps_pop(&hv);
    release_register(Rarg);
    release_register(Rslt);
    Rslt.pocket = hv.pocket;
}

}  // namespace

void (*gui_state_capture_hook)(pocket* source, pocket* copy) = nullptr;

void graph_prepare_for_export(word* slot) {
    pocket* ns = is_pocket_word(*slot) ? space_of_ref(*slot) : nullptr;
    if (!ns || !is_namespace_pocket(ns)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (ns_flags(ns) & (NSF_LINK_KEEPERS | NSF_ROOT | NSF_SESSION | NSF_NULL))
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    // without the GUI layer an object's state cannot be taken along
    if (is_pocket_word(pword(ns, NS_GUI)) && !gui_state_capture_hook) signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
    // the copy is made by walking the namespace: one holding the caller would
    // have to copy the running code's own space
    if (is_space_ancestor(current_space(), ns)) signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
    temps_node hc;
    temps_push(&hc, namespace_copy_of(slot));
    ns_flags(as_pocket(hc.pocket)) |= NSF_UNATTACHED;
    // the source is found again: the copy may have moved it
    pocket* source = space_of_ref(*slot);
    if (is_pocket_word(pword(source, NS_GUI))) gui_state_capture_hook(source, as_pocket(hc.pocket));
    temps_pop(&hc);
    release_slot(slot);
    *slot = hc.pocket;
}

void quad_or() {
    pocket* a = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!a) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (is_simple_char_array(a)) {
        // the root namespace has no name node to look up; it cannot leave anyway
        if (array_element_count(a) == 1 && char_array_item_code(a, 0) == U'#')
            signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
        // the lookup creates no name: an unknown one leaves nothing behind;
        // a dotted name reaches into the namespaces it names
        pocket* found = lookup_name_item(Rarg.pocket, 0);
        if (!found) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
        pocket* node = add_ref(follow_links(found));
        release_register(Rarg);
        Rarg.pocket = as_word(node);
        unsigned cls = sn_class(node);
        if (cls == NC_UNDEFINED) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
        if (cls == NC_NAMESPACE) {
            namespace_representation(node);
            return;
        }
        if (cls != NC_FUNCTION && cls != NC_OPERATOR) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        word v = sn_value(node);
        if (!is_pocket_word(v)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        add_ref(as_pocket(v));
        release_register(Rarg);
        Rarg.pocket = v;
        a = as_pocket(v);
    }
    bool taken = is_function_record(a) || is_dfn_record(a) || pocket_kind_of(a) == KIND_TOKEN_POCKET;
    if (!taken) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    refuse_system_operands(Rarg.pocket, 0);
    release_register(Rslt);
    Rslt.pocket = Rarg.pocket;
    Rarg.pocket = 0;
}
