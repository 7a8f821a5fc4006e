// Scalar functions, match and grade on .NET objects: nothing is computed here;
// the operation goes to the bridge, which applies the objects' own operators.
#include "refarith.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include "arith.h"
#include "arrutil.h"
#include "error.h"
#include "root.h"
#include "tokens.h"

// Zero-initialised, so until the hooks are filled object_of finds no object: the dyadic entry
// returns 0 and the monadic one signals DOMAIN ERROR.
net_bridge_hooks net_bridge = {};

namespace {

constexpr unsigned CODE_MAX = 6, CODE_MIN = 7, CODE_RESIDUE = 10, CODE_EQUAL = 21;
constexpr int32_t MSG_NO_NET_FUNCTION = 98, MSG_OUT_OF_MEMORY = 3;

// The value is tested before the hook sees it, so the hook is only ever given pocket words; a null
// result covers both a plain value and an absent hook.
void* object_of(word value) {
    if (!is_pocket_word(value) || !net_bridge.object_of_space) return nullptr;
    return net_bridge.object_of_space(value);
}

void* bridge_for(void* const* objects, uint64_t count) {
    return net_bridge.domain_for ? net_bridge.domain_for(objects, count) : nullptr;
}

// Whole slots are exchanged and no reference count changes, so a second call restores the
// registers exactly.
void swap_arguments() {
    reg_slot t = Larg;
    Larg = Rarg;
    Rarg = t;
}

// The argument pair (a, b) as a new two-item vector on the temporaries stack.
void push_pair(temps_node* node, word* a, word* b) {
    // a and b are slots, not values: they are read only after this allocation, which may move what
    // they refer to. The vector then takes its own count on each pocket item, so releasing it
    // leaves the arguments' counts intact.
    temps_push(node, pocket_alloc(ET_NESTED, 1, 2));
    word* items = static_cast<word*>(pocket_data(as_pocket(node->pocket)));
    items[0] = *a;
    items[1] = *b;
    if (is_pocket_word(*a)) add_ref(as_pocket(*a));
    if (is_pocket_word(*b)) add_ref(as_pocket(*b));
}

}  // namespace

bool net_object_value(word value) { return object_of(value) != nullptr; }

int net_dyadic_scalar(unsigned code) {
    // a|b is b modulo a: the bridge wants the dividend first.
    if (code == CODE_RESIDUE) swap_arguments();
    void* x = object_of(Larg.pocket);
    void* y = object_of(Rarg.pocket);
    if (!x && !y) {
        if (code == CODE_RESIDUE) swap_arguments();   // leave the caller's registers as they came
        return 0;
    }
    // Taken before both pushes, so one release to this mark drops the pair and the bridge's result
    // together.
    temps_node* mark = g_temps_head;
    temps_node pair, result;
    push_pair(&pair, &Larg.pocket, &Rarg.pocket);
    temps_push(&result, nullptr);
    uint32_t status = 0;
    if (void* bridge = bridge_for(nullptr, 0))
        status = net_bridge.dyadic_operator(bridge, &pair.pocket, x, y, &result.pocket, code);
    signal_error_if_nonzero(status);
    // Also reached when there is no bridge: status is then still 0 and the result slot still null.
    if (!is_pocket_word(result.pocket)) signal_error(ERR_DOMAIN, MSG_NO_NET_FUNCTION, 0, "refarith", 34);
    word answer = result.pocket;
    // For ⌈ and ⌊ the bridge answers a comparison: which argument is the result.
    if (code == CODE_MAX || code == CODE_MIN) answer = first_int(result.pocket) ? Larg.pocket : Rarg.pocket;
    release_register(Rslt);
    // Rslt's own count must be taken before the release below, which would otherwise drop the last
    // reference to a fresh result.
    Rslt.pocket = as_word(add_ref(as_pocket(answer)));
    temps_release_to_mark(mark);
    return 1;
}

void net_monadic_scalar(unsigned code) {
    void* x = object_of(Rarg.pocket);
    if (!x) signal_error(ERR_DOMAIN, 0, 0, "refarith", 86);
    // The slot holds a count of its own, so the bridge can replace its value while Rarg keeps its
    // reference.
    temps_node slot;
    temps_push(&slot, add_ref(as_pocket(Rarg.pocket)));
    uint32_t status = 0;
    void* objects[1] = {x};
    if (void* bridge = bridge_for(objects, 1)) status = net_bridge.monadic_operator(bridge, &slot.pocket, x, code);
    signal_error_if_nonzero(status);
    temps_pop(&slot);   // its reference passes to Rslt
    release_register(Rslt);
    Rslt.pocket = slot.pocket;
    Rslt.accessor = 0;
}

int net_objects_equal(word* a, word* b) {
    void* x = object_of(*a);
    void* y = object_of(*b);
    if (!x && !y) return 0;
    temps_node* mark = g_temps_head;
    temps_node pair, result;
    push_pair(&pair, a, b);
    temps_push(&result, nullptr);
    uint32_t status = 0;
    if (void* bridge = bridge_for(nullptr, 0))
        status = net_bridge.dyadic_operator(bridge, &pair.pocket, x, y, &result.pocket, CODE_EQUAL);
    signal_error_if_nonzero(status);
    // no answer from the bridge: not equal
    int equal = first_int(result.pocket) != 0;
    // The comparison was read into a plain int first, because this releases the result it came
    // from.
    temps_release_to_mark(mark);
    return equal;
}

void net_grade(int direction) {
    pocket* r = as_pocket(Rarg.pocket);
    if (pocket_is_array(r) && pocket_rank(r) != 1) signal_error(ERR_RANK, 0, 0, "refarith", 104);
    // A scalar is graded as one item; for an empty vector n is 0 and handles stays null.
    uint64_t n = pocket_is_array(r) ? r->w[0] : 1;
    void** handles = n ? static_cast<void**>(malloc(n * sizeof(void*))) : nullptr;
    if (n && !handles) signal_error(ERR_LIMIT, MSG_OUT_OF_MEMORY, errno, "refarith", 110);
    for (uint64_t i = 0; i < n; i++) {
        // An array that is not nested yields 0 here, which is no object, so it ends in DOMAIN
        // ERROR.
        word item = pocket_is_array(r) && pocket_kind_of(r) == KIND_NESTED_ARRAY
                        ? static_cast<word*>(pocket_data(r))[i]
                        : (pocket_is_array(r) ? 0 : Rarg.pocket);
        handles[i] = object_of(item);
        if (!handles[i]) {
            // The malloc block is not on the temporaries stack, so it is freed by hand before each
            // error is signalled.
            free(handles);
            signal_error(ERR_DOMAIN, 0, 0, "refarith", 118);
        }
    }
    if (net_bridge.load_library) net_bridge.load_library();
    uint32_t status = 0;
    if (void* bridge = bridge_for(nullptr, 0)) status = net_bridge.order(bridge, handles, n, uint8_t(direction));
    if (status) {
        free(handles);
        signal_error(status, 0, 0, "refarith", 139);
    }
    // Rslt must already have room for n pointer-sized words; its data is overwritten in the order
    // the bridge left them.
    if (n) memcpy(pocket_data(as_pocket(Rslt.pocket)), handles, n * sizeof(void*));
    free(handles);
}

// The drivers' entries.
int refarith_dyadic(unsigned code) { return net_dyadic_scalar(code); }
void refarith_monadic(unsigned code) { net_monadic_scalar(code); }
