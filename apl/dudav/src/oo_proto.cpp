// Instances as prototypes: the prototype of an instance is a marker of its
// class, made into a new instance only when a primitive hands it out.
#include "error.h"
#include "heap.h"
#include "oo.h"
#include "structural.h"
#include "traverse.h"

void quad_new();

namespace {

constexpr unsigned PH_CLASS_MARKER = 16;

bool is_marker(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER &&
           placeholder_subtype(as_pocket(v)) == PH_CLASS_MARKER;
}

bool is_full_nested(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY &&
           pocket_element_count(as_pocket(v)) != 0;
}

// The first marker among the items of the value, in ravel order and depth
// first (an empty array's stored prototype is no item); 0 when none.
// Nothing here allocates.
word first_marker(word v) {
    if (is_marker(v)) return v;
    if (!is_full_nested(v)) return 0;
    pocket* p = as_pocket(v);
    uint64_t n = pocket_element_count(p);
    const word* items = static_cast<const word*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++)
        if (word m = first_marker(items[i])) return m;
    return 0;
}

bool holds(word v, word marker) {
    if (v == marker) return true;
    if (!is_full_nested(v)) return false;
    pocket* p = as_pocket(v);
    uint64_t n = pocket_element_count(p);
    const word* items = static_cast<const word*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++)
        if (holds(items[i], marker)) return true;
    return false;
}

// The marker being served and its instance: held where the compactor
// updates them (unsharing allocates).
temps_node* served_marker = nullptr;
temps_node* replacing_instance = nullptr;

uint64_t replace_marker(word* slot, uint64_t, uint64_t mask, word) {
    word v = *slot;
    if (v == served_marker->pocket) {
        add_ref(as_pocket(replacing_instance->pocket));
        *slot = replacing_instance->pocket;
        release_word(v);  // the served marker itself stays held
        return 0;
    }
    if (is_full_nested(v) && holds(v, served_marker->pocket)) {
        array_unshare(slot);
        return mask;
    }
    return 0;
}

}  // namespace

// The marker standing for an instance's class in a prototype; a plain
// namespace's marker names no class.
void oo_class_marker(word* slot) {
    pocket* m = alloc_ref_pocket(5, PH_CLASS_MARKER);
    pocket* ns = space_of_ref(*slot);
    word cls = ns ? class_info_item(ns, CI_CLASS) : 0;
    if (is_pocket_word(cls)) pword(m, 3) = as_word(add_ref(as_pocket(cls)));
    word old = *slot;
    *slot = as_word(m);
    release_word(old);
}

// The first marker in the slot (the one the instance was made for) gives
// way to the instance wherever it stands; other markers stay.
void oo_markers_replaced(word* slot, temps_node* instance) {
    word m = first_marker(*slot);
    if (!m) return;
    temps_node hm;
    temps_push(&hm, add_ref(as_pocket(m)));
    served_marker = &hm;
    replacing_instance = instance;
    if (*slot == hm.pocket) replace_marker(slot, 0, TRAV_MASK_NESTED, 0);
    else traverse_apply(replace_marker, nullptr, slot, TRAV_MASK_NESTED, 0);
    served_marker = replacing_instance = nullptr;
    temps_pop(&hm);
    release_word(hm.pocket);
}

// The first marker in Rslt becomes a new instance of its class, by its
// niladic constructor; the construction's end serves the next marker. Returns
// when none is left, or goes through the machine when a constructor runs.
void oo_instantiate_markers() {
    word m = first_marker(Rslt.pocket);
    if (!m) return;
    word cls = pword(as_pocket(m), 3);
    // a plain namespace has no class to make its prototype from
    if (!is_pocket_word(cls)) signal_error(ERR_NONCE, 0, 0, "oo_prototype", 40);
    // ⎕NEW of the class, with the result waiting in Larg
    release_register(Rarg);
    Rarg.pocket = as_word(add_ref(as_pocket(cls)));
    release_register(Larg);
    Larg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    quad_new();
}

static int install_prototypes() {
    oo_class_marker_hook = oo_class_marker;
    oo_instantiate_markers_hook = oo_instantiate_markers;
    return 0;
}
static int prototypes_installed = install_prototypes();
