// The key operator ⌸: groups the major cells of the key by tolerant equality,
// in first-occurrence order, and applies the operand once to each group.
#include <initializer_list>
#include "accessor.h"
#include "arrutil.h"
#include "elemread.h"
#include "enclose.h"
#include "error.h"
#include "evaluator.h"
#include "grade.h"
#include "key.h"
#include "magicdfn.h"
#include "index.h"
#include "interrupt_poll.h"
#include "op.h"
#include "root.h"
#include "search.h"
#include "si.h"
#include "structural.h"
#include "tokens.h"
#include "util.h"

namespace {

// Plain word of the frame: result wanted.
enum { KP_WANTED, KP_PLAIN };

bool is_array_word(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }

// Frame slot i, re-read after every allocation since the frame moves.
word& slot(unsigned i) { return of_ref(operator_frame_top(TK_KEY), i); }

// The frame goes; a native road's result stays in Rslt.
void native_done() {
    release_register(Larg);
    release_register(Rarg);
    operator_frame_pop();
}

// Hands the call to a text over the unique keys (⍺) and the value in slot v.
[[noreturn]] void run_text(const char* text, unsigned v) {
    release_register(Larg);
    release_register(Rarg);
    Larg.pocket = take_slot(&slot(KR_KEYS));
    Rarg.pocket = take_slot(&slot(v));
    Larg.accessor = Rarg.accessor = 0;
    release_slot(&PFUNCTION);
    PFUNCTION = take_slot(&slot(KR_DERIVED));
    operator_frame_pop();
    magic_run_dfn(0, text);
}

// Moves a primitive's result into slot i; the arguments go.
void result_to_slot(unsigned i) {
    release_register(Larg);
    release_register(Rarg);
    word r = take_slot(&Rslt.pocket);
    Rslt.accessor = 0;
    slot(i) = r;
}

void set_args(word l, word r) {
    Larg.pocket = counted_word(l);
    Larg.accessor = 0;
    Rarg.pocket = counted_word(r);
    Rarg.accessor = 0;
}

int64_t number_at(pocket* p, uint64_t i) {
    unsigned t = pocket_type(p);
    if (t == ET_FLOAT64) return int64_t(static_cast<const double*>(pocket_data(p))[i]);
    return element_int(pocket_data(p), t, i);
}

// Keys and group numbers come from one grouping: the keys are the unique
// major cells (each kept only when equal to no key already kept), and each
// item joins the first key it is tolerantly equal to.
// Vector keys of one or two bytes an item need no hashing: the item is the
// index of a table of group numbers, filled in first-occurrence order.
bool group_by_table() {
    pocket* k = as_pocket(slot(KR_KEYARG));
    unsigned t = pocket_type(k);
    if (pocket_kind_of(k) != KIND_SIMPLE_ARRAY || pocket_rank(k) != 1) return false;
    bool wide = t == ET_INT16 || t == ET_WCHAR16;
    if (!wide && t != ET_CHAR8 && t != ET_INT8 && t != ET_WCHAR8) return false;
    uint64_t n = k->w[0], size = wide ? 65536 : 256;
    if (n > 0x7FFFFFFF) return false;
    pocket* groups = pocket_alloc(ET_INT32, 1, n);
    slot(KR_GROUPS) = as_word(groups);
    pocket* table = pocket_alloc(ET_INT32, 1, size);
    slot(KR_ORDER) = as_word(table);  // borrowed until the keys are out
    k = as_pocket(slot(KR_KEYARG));
    groups = as_pocket(slot(KR_GROUPS));
    int32_t* map = static_cast<int32_t*>(pocket_data(table));
    for (uint64_t v = 0; v < size; v++) map[v] = -1;
    int32_t* g = static_cast<int32_t*>(pocket_data(groups));
    const uint8_t* d8 = static_cast<const uint8_t*>(pocket_data(k));
    const uint16_t* d16 = static_cast<const uint16_t*>(pocket_data(k));
    int32_t next = 0, io = index_origin();
    for (uint64_t i = 0; i < n; i++) {
        interrupt_poll_every(i, "key", __LINE__);
        int32_t& m = map[wide ? d16[i] : d8[i]];
        if (m < 0) m = next++;
        g[i] = m + io;
    }
    // the keys: each value at its group's place
    pocket* keys = pocket_alloc(t, 1, uint64_t(next));
    k = as_pocket(slot(KR_KEYARG));
    map = static_cast<int32_t*>(pocket_data(as_pocket(slot(KR_ORDER))));
    uint8_t* o8 = static_cast<uint8_t*>(pocket_data(keys));
    uint16_t* o16 = static_cast<uint16_t*>(pocket_data(keys));
    for (uint64_t v = 0; v < size; v++)
        if (map[v] >= 0) {
            if (wide) o16[map[v]] = uint16_t(v);
            else o8[map[v]] = uint8_t(v);
        }
    slot(KR_KEYS) = as_word(keys);
    release_slot(&slot(KR_ORDER));
    return true;
}

void group() {
    if (group_by_table()) return;
    // cells of a higher-rank key are compared whole, as enclosed items
    unsigned r = pocket_rank(as_pocket(slot(KR_KEYARG)));
    if (r > 1) {
        unsigned axes[15];
        for (unsigned k = 1; k < r; k++) axes[k - 1] = k;
        set_args(0, slot(KR_KEYARG));
        enclose_axis_cells(axes, r - 1);
        release_slot(&slot(KR_KEYARG));
        result_to_slot(KR_KEYARG);
    }
    set_args(0, slot(KR_KEYARG));
    prim_unique();
    result_to_slot(KR_KEYS);
    set_args(slot(KR_KEYS), slot(KR_KEYARG));
    prim_index_of();
    result_to_slot(KR_GROUPS);
}

void group_order(uint64_t n) {
    if (slot(KR_ORDER)) return;
    // the positions in group order (a stable counting sort) and the starts
    // of the groups in that order
    uint64_t g = pocket_shape(as_pocket(slot(KR_KEYS)))[0];
    pocket* order = pocket_alloc(ET_INT32, 1, n);
    slot(KR_ORDER) = as_word(order);
    pocket* mask = pocket_alloc(ET_BOOLEAN, 1, n);
    slot(KR_MASK) = as_word(mask);
    // held by the frame: a Ctrl-C in the passes below releases it with the rest
    pocket* start = pocket_alloc(ET_FLOAT64, 1, g + 1);
    release_slot(&slot(KR_WORK));
    slot(KR_WORK) = as_word(start);
    order = as_pocket(slot(KR_ORDER));
    mask = as_pocket(slot(KR_MASK));
    pocket* groups = as_pocket(slot(KR_GROUPS));
    int64_t o = index_origin();
    int64_t* s = static_cast<int64_t*>(pocket_data(start));
    for (uint64_t k = 0; k <= g; k++) s[k] = 0;
    for (uint64_t i = 0; i < n; i++) {
        interrupt_poll_every(i, "key", __LINE__);
        s[number_at(groups, i) - o + 1]++;
    }
    for (uint64_t k = 0; k < g; k++) s[k + 1] += s[k];
    uint8_t* m = static_cast<uint8_t*>(pocket_data(mask));
    for (uint64_t i = 0; i < (n + 7) / 8; i++) m[i] = 0;
    for (uint64_t k = 0; k < g; k++) m[s[k] >> 3] |= uint8_t(0x80 >> (s[k] & 7));
    int32_t* out = static_cast<int32_t*>(pocket_data(order));
    for (uint64_t i = 0; i < n; i++) {
        interrupt_poll_every(i, "key", __LINE__);
        out[s[number_at(groups, i) - o]++] = int32_t(i + o);
    }
    release_slot(&slot(KR_WORK));
}

void after_each() {
    pocket* f = operator_frame_top(TK_KEY);
    release_register(Rarg);
    Rarg.pocket = take_slot(&Rslt.pocket);
    Rslt.accessor = 0;
    result_expected = uint8_t(of_plain(f, KP_WANTED));
    mix_nested(PROTO_INSTANTIATE);
    release_register(Rarg);
    operator_frame_pop();
}

}  // namespace

word& key_slot(unsigned i) { return slot(i); }

void key_apply(int resuming) {
    if (resuming) return after_each();
    for (int r : {REG_LARG, REG_RARG})
        if (is_pocket_word(reg(r).pocket) && pocket_kind_of(as_pocket(reg(r).pocket)) == KIND_PLACEHOLDER)
            resolve_value_default(&reg(r).pocket);
    bool dyadic = is_pocket_word(Larg.pocket);
    if (!is_array_word(Rarg.pocket) || pocket_rank(as_pocket(Rarg.pocket)) == 0)
        signal_error(ERR_RANK, 0, 0, "key", 931);
    if (dyadic) {
        if (!is_array_word(Larg.pocket) || pocket_rank(as_pocket(Larg.pocket)) == 0)
            signal_error(ERR_RANK, 0, 0, "key", 934);
        if (pocket_shape(as_pocket(Larg.pocket))[0] != pocket_shape(as_pocket(Rarg.pocket))[0])
            signal_error(ERR_LENGTH, 0, 0, "key", 935);
    }
    if (operand_is_value(tp_word(PFUNCTION, TP_LEFT), 0)) signal_error(ERR_SYNTAX, 0, 0, "key", 951);
    // every road sees the keys in their narrowest type
    pocket* kp = as_pocket(dyadic ? Larg.pocket : Rarg.pocket);
    if (pocket_kind_of(kp) == KIND_SIMPLE_ARRAY) squeeze_array(kp);
    key_operand op = key_classify(tp_word(PFUNCTION, TP_LEFT), dyadic, pocket_rank(as_pocket(Rarg.pocket)));
    if (pocket_shape(kp)[0] == 0) op.road = KO_GENERAL;
    pocket* f = operator_frame_push(TK_KEY, KR_REFS, KP_PLAIN);
    of_ref(f, KR_DERIVED) = PFUNCTION;  // the references move in
    PFUNCTION = 0;
    of_ref(f, KR_DATA) = take_slot(&Rarg.pocket);
    word key = dyadic ? take_slot(&Larg.pocket) : counted_word(of_ref(f, KR_DATA));
    of_ref(f, KR_KEYARG) = key;
    Larg.accessor = Rarg.accessor = 0;
    uint64_t n = pocket_shape(as_pocket(key))[0];
    group();
    const char* text = nullptr;
    switch (op.road) {
    case KO_UNIQUE:
        // ↑ of the keys, as {⍺}¨ would give them
        release_register(Rarg);
        Rarg.pocket = take_slot(&slot(KR_KEYS));
        Rarg.accessor = 0;
        mix_nested(PROTO_INSTANTIATE);
        return native_done();
    case KO_DISTINCT:
        group_order(n);
        [[fallthrough]];
    case KO_COUNT: case KO_REDUCE:
        switch (key_native(op, dyadic, &text)) {
        case 1: return native_done();
        case 2: run_text(text, KR_OUT);
        default: break;
        }
        break;
    default: break;
    }
    group_order(n);
    // the groups: positions, or the major cells of ⍵ in group order, cut
    // along the first axis
    if (dyadic) {
        pocket* box = pocket_alloc(ET_NESTED, 0, 1);
        box->w[0] = take_slot(&slot(KR_ORDER));
        Larg.pocket = as_word(box);
        Larg.accessor = 0;
        Rarg.pocket = counted_word(slot(KR_DATA));
        Rarg.accessor = 0;
        squad_dyadic();
        result_to_slot(KR_ORDER);
    }
    axis_register = as_word(small_int_interned(index_origin()));
    set_args(slot(KR_MASK), slot(KR_ORDER));
    partitioned_enclose();
    release_slot(&slot(KR_DATA));
    result_to_slot(KR_DATA);
    if (op.road == KO_GROUPS) {
        // ↑ of the enclosed groups is the vector of the groups
        Rslt.pocket = take_slot(&slot(KR_DATA));
        Rslt.accessor = 0;
        return native_done();
    }
    if (op.road == KO_PAIRS && pocket_kind_of(as_pocket(slot(KR_KEYS))) == KIND_SIMPLE_ARRAY)
        run_text("{⍺,⍪⍵}", KR_DATA);
    pocket* each = token_pocket_new(TK_EACH);
    f = operator_frame_top(TK_KEY);
    tp_word(as_word(each), TP_LEFT) = counted_word(tp_word(of_ref(f, KR_DERIVED), TP_LEFT));
    of_plain(f, KP_WANTED) = result_expected;
    result_expected = 1;
    set_args(of_ref(f, KR_KEYS), of_ref(f, KR_DATA));
    PFUNCTION = as_word(each);
    apply_function(0);
    after_each();
}
