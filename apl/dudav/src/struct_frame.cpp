// What the structural primitives share: the prototype of an array and the
// fill made from it, enclosure, the normal form of nested results, the shared
// constants they hand out, and the rank limit of their results.
#include <cstring>
#include "accessor.h"
#include "error.h"
#include "names.h"
#include "structural.h"
#include "traverse.h"

static const char* const SOURCE = "mixed";
constexpr unsigned MAX_RANK = 15;
constexpr int MSG_RANK_LIMIT = 46;

// ---- shared constants ----
pocket* shared_constant(int entry) {
    switch (entry) {
    case SC_ZERO: return shared_zero();
    case SC_ONE: return shared_one();
    case SC_ZILDE: return shared_empty_numeric();
    case SC_EMPTY_CHAR: return shared_empty_char();
    default: break;
    }
    pocket* list = as_pocket(root_slot(RS_CONST_LIST));
    pocket* node = as_pocket(list->w[entry]);
    return as_pocket(pword(node, 5));
}

void check_result_rank(uint64_t rank, int line) {
    if (rank > MAX_RANK) signal_error(ERR_LIMIT, MSG_RANK_LIMIT, 0, SOURCE, line);
}

void selassi_hook_begin() {
    // The selection walk gives primitives values; a reference that reaches
    // one directly comes from a form the walk does not take.
    word v = Rarg.pocket;
    if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_ASSIGN_REF)
        signal_error(ERR_NONCE, 0, 0, SOURCE, __LINE__);
}

static bool is_simple_scalar(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_rank(p) == 0;
}

static void move_register(reg_slot& to, reg_slot& from) {
    release_register(to);
    to.pocket = from.pocket;
    from.pocket = 0;
    from.cursor = 0;
    from.accessor = 0;
}

// ---- enclosure ----
static void enclose_value() {
    word v = Rarg.pocket;
    if (is_simple_scalar(v) || is_space_value(v)) {
        move_register(Rslt, Rarg);
        return;
    }
    release_register(Rslt);
    if (v == g_root[RW_EMPTY_NUM] || v == root_slot(RS_EMPTY_CHAR)) {
        int entry = v == g_root[RW_EMPTY_NUM] ? SC_ENCLOSED_ZILDE : SC_ENCLOSED_EMPTY_CHAR;
        Rslt.pocket = as_word(add_ref(shared_constant(entry)));
        release_register(Rarg);
        return;
    }
    pocket* box = pocket_alloc(ET_NESTED, 0, 1);
    // the reference moves into the box (Rarg read after the allocation)
    box->w[0] = Rarg.pocket;
    Rarg.pocket = 0;
    Rarg.accessor = 0;
    Rslt.pocket = as_word(box);
}

void enclose_array() { enclose_value(); }

// ---- prototypes ----
// Set by the visit when it met (or would have made) a class marker.
static int prototype_marker_seen;

// Filled by the classes: an instance's class marker, and the instance that
// takes the markers' places when a primitive hands out fill items.
void (*oo_class_marker_hook)(word* slot) = nullptr;
void (*oo_instantiate_markers_hook)() = nullptr;

// A namespace that is no instance (nor class) in a prototype: a fill that
// needs one is not served.
[[noreturn]] static void class_marker_unavailable() { signal_error(ERR_NONCE, 0, 0, SOURCE, 2248); }

// A namespace value in a prototype: ⎕NULL, a class and an interface are
// their own; any other (an instance, a plain namespace) becomes a marker of
// its class, which is made into an instance only when handed out (a plain
// namespace's marker is refused then). Returns 1 when a marker was made.
static int space_prototype_marked(word* slot) {
    pocket* ns = space_of_ref(*slot);
    if (!ns || !is_namespace_pocket(ns)) return 0;
    if (ns_flags(ns) & (NSF_NULL | NSF_CLASS | NSF_INTERFACE)) return 0;
    // the classes' code is not linked in: no marker can be served
    if (!oo_class_marker_hook) class_marker_unavailable();
    oo_class_marker_hook(slot);
    return 1;
}

// The release may run finalisers that allocate: the new pocket waits where
// the compactor sees it.
static void replace_slot(word* slot, pocket* p) {
    temps_node hold;
    temps_push(&hold, p);
    release_slot(slot);
    *slot = hold.pocket;
    temps_pop(&hold);
}

// A new array shaped like the simple array in the slot: Boolean zeros, or
// wchar8 blanks for characters.
static pocket* blank_like(word* slot) {
    pocket* p = as_pocket(*slot);
    unsigned rank = pocket_rank(p);
    bool chars = element_type_table[pocket_type(p)].class_bits & ETC_CHAR;
    uint64_t shape[MAX_RANK];
    for (unsigned k = 0; k < rank; k++) shape[k] = p->w[k];
    uint64_t n = shape_product_checked(rank, shape);
    pocket* q = chars ? pocket_alloc(ET_WCHAR8, rank, n) : pocket_alloc(ET_BOOLEAN, rank, n);
    for (unsigned k = 0; k < rank; k++) q->w[k] = shape[k];
    if (chars)
        memset(pocket_data(q), ' ', n);
    else
        memset(pocket_data(q), 0, (n + 7) / 8);
    return q;
}

uint64_t prototype_visit(word* slot, uint64_t depth, uint64_t mask, word context) {
    for (;;) {
        word v = *slot;
        if (!is_pocket_word(v)) return 0;
        pocket* p = as_pocket(v);
        switch (pocket_kind_of(p)) {
        case KIND_SIMPLE_ARRAY:
            replace_slot(slot, blank_like(slot));
            return mask;
        case KIND_NESTED_ARRAY:
            array_unshare(slot);  // its items are about to be replaced
            return mask;
        case KIND_TOKEN_POCKET:
        case KIND_EIGHT_REF:
            return mask;
        case KIND_INTERP_RECORD: {
            uint64_t tag = p->flags & 0xFFFF;
            if (tag == 0x5145) return mask;  // a direct-function record
            if (is_space_value(v)) {
                if (!space_prototype_marked(slot)) return 0;
                prototype_marker_seen = 1;
                return 0;
            }
            signal_error(ERR_NONCE, 0, 0, SOURCE, 2200);
        }
        case KIND_PLACEHOLDER: {
            unsigned sub = placeholder_subtype(p);
            if (sub == 16) {  // a class marker stays
                prototype_marker_seen = 1;
                return 0;
            }
            if (sub == 14) signal_error(ERR_NONCE, 0, 0, SOURCE, 2200);
            resolve_value_default(slot);
            if (*slot == v) signal_error(ERR_NONCE, 0, 0, SOURCE, 2200);
            continue;  // the value it stood for is visited in its place
        }
        default:
            signal_error(ERR_NONCE, 0, 0, SOURCE, 2200);
        }
    }
}

int array_prototype() {
    word v = Rarg.pocket;
    pocket* p = as_pocket(v);
    release_register(Rslt);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        // the first item, or the stored prototype of an empty array
        word first = static_cast<word*>(pocket_data(p))[0];
        if (is_pocket_word(first)) add_ref(as_pocket(first));
        Rslt.pocket = first;
        prototype_marker_seen = 0;
        traverse_apply(prototype_visit, nullptr, &Rslt.pocket, TRAV_MASK_NESTED, 0);
        return prototype_marker_seen;
    }
    if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY) {
        bool chars = element_type_table[pocket_type(p)].class_bits & ETC_CHAR;
        Rslt.pocket = as_word(add_ref(chars ? shared_constant(SC_BLANK) : shared_zero()));
        return 0;
    }
    if (is_space_value(v) && oo_class_marker_hook) {
        Rslt.pocket = as_word(add_ref(p));
        if (space_prototype_marked(&Rslt.pocket)) return 1;
        release_register(Rslt);
    }
    move_register(Rslt, Rarg);  // a class, an object, a function: its own prototype
    return 0;
}

int fill_element() {
    int flag = array_prototype();
    move_register(Rarg, Rslt);
    enclose_value();
    if (is_space_value(Rslt.pocket)) {
        // a namespace (⎕NULL, a class) fills as an item of a nested array
        pocket* box = pocket_alloc(ET_NESTED, 0, 1);
        box->w[0] = Rslt.pocket;
        Rslt.pocket = as_word(box);
    }
    return flag;
}

void prototype_finish(int flag, int mode) {
    // the first item of an empty array of instances is its class's marker
    if (!flag && mode == PROTO_INSTANTIATE && is_pocket_word(Rslt.pocket) &&
        pocket_kind_of(as_pocket(Rslt.pocket)) == KIND_PLACEHOLDER && placeholder_subtype(as_pocket(Rslt.pocket)) == 16)
        flag = 1;
    if (!flag) return;
    if (mode == PROTO_REFUSE) signal_error(ERR_NONCE, 0, 0, SOURCE, 2248);
    if (mode == PROTO_KEEP) return;
    release_register(Larg);
    release_register(Rarg);
    release_register(reg(5));
    if (!oo_instantiate_markers_hook) class_marker_unavailable();
    oo_instantiate_markers_hook();
}

// Whether a marker stands among the items of the value, at any depth: an
// empty array's stored prototype is not an item and is not looked into.
static bool items_hold_marker(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) == KIND_PLACEHOLDER) return placeholder_subtype(p) == 16;
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY) return false;
    uint64_t n = pocket_element_count(p);
    const word* items = static_cast<const word*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++)
        if (items_hold_marker(items[i])) return true;
    return false;
}

int prototype_holds_marker(word v) { return items_hold_marker(v) ? 1 : 0; }

void prototype_instances() {
    if (oo_instantiate_markers_hook) oo_instantiate_markers_hook();
}

// ---- normal form ----
constexpr uint32_t bit(unsigned t) { return 1u << t; }
constexpr uint32_t NUMERIC_TYPES = bit(ET_BOOLEAN) | bit(ET_INT8) | bit(ET_INT16) | bit(ET_INT32) |
                                   bit(ET_FLOAT64) | bit(ET_CMPX) | bit(ET_DECF_DPD);
constexpr uint32_t CHAR_TYPES = bit(ET_CHAR8) | bit(ET_WCHAR8) | bit(ET_WCHAR16) | bit(ET_WCHAR32);

// The type that holds every type of the set, or nested when none does.
static unsigned common_simple_type(uint32_t types) {
    if (types & ~(NUMERIC_TYPES | CHAR_TYPES)) return ET_NESTED;
    if ((types & NUMERIC_TYPES) && (types & CHAR_TYPES)) return ET_NESTED;
    if (types & bit(ET_CMPX)) return ET_CMPX;
    static const unsigned order[] = {ET_DECF_DPD, ET_FLOAT64, ET_INT32, ET_INT16, ET_INT8, ET_BOOLEAN,
                                     ET_WCHAR32, ET_WCHAR16, ET_WCHAR8, ET_CHAR8};
    for (unsigned t : order)
        if (types & bit(t)) return t;
    return ET_NESTED;
}

void nested_content_kind(word* slot) {
    word v = *slot;
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY) return;
    pocket* p = as_pocket(v);
    unsigned rank = pocket_rank(p);
    word* items = static_cast<word*>(pocket_data(p));
    if (rank == 0) {
        word item = items[0];
        if (is_simple_scalar(item) || is_space_value(item)) {
            add_ref(as_pocket(item));
            replace_slot(slot, as_pocket(item));
        }
        return;
    }
    uint64_t shape[MAX_RANK];
    for (unsigned k = 0; k < rank; k++) shape[k] = p->w[k];
    uint64_t n = shape_product_checked(rank, shape);
    uint64_t stored = n ? n : 1;
    uint32_t types = 0;
    for (uint64_t i = 0; i < stored; i++) {
        word item = items[i];
        if (!is_simple_scalar(item)) return;
        // the shared 0 and 1 count as Boolean wherever a type is decided
        types |= (item == g_root[RW_ZERO] || item == g_root[RW_ONE]) ? bit(ET_BOOLEAN)
                                                                       : bit(pocket_type(as_pocket(item)));
    }
    unsigned type = common_simple_type(types);
    if (type == ET_NESTED) return;
    if (n == 1 && type == ET_BOOLEAN) type = ET_INT8;
    pocket* q = pocket_alloc(type, rank, n);
    for (unsigned k = 0; k < rank; k++) q->w[k] = shape[k];
    // Nothing below allocates: plain records over the data suffice.
    items = static_cast<word*>(pocket_data(as_pocket(*slot)));
    accessor out{};
    out.source_type = out.target_type = type;
    out.cursor = out.data = static_cast<uint8_t*>(pocket_data(q));
    out.bit_mask = 0x80;
    for (uint64_t i = 0; i < n; i++) {
        pocket* item = as_pocket(items[i]);
        accessor in{};
        in.source_type = in.target_type = pocket_type(item);
        in.cursor = in.data = static_cast<uint8_t*>(pocket_data(item));
        in.bit_mask = 0x80;
        in.count = 1;
        copy_table[in.source_type][type](&out, &in, 1);
    }
    replace_slot(slot, q);
}
