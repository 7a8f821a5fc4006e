// Indexed assignment A[I]←V: the bracket of a target turns into a reference
// holding the name and the selected ravel positions; the store writes the
// values there, in place when the name alone holds the array, else into a
// copy of the promoted element type. Every check runs before the first store.
#include "xvar.h"
#include "elemread.h"
#include "sv_services.h"
#include "databind.h"
#include "isolate.h"
#include <cstring>
#include "accessor.h"
#include "arrutil.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "host.h"
#include "index.h"
#include "indexassign.h"
#include "names.h"
#include "si.h"
#include "oo.h"
#include "op.h"
#include "structural.h"
#include "sysvars.h"
#include "util.h"

static const char* const SOURCE = "iass";
constexpr unsigned MAX_RANK = 15;
constexpr int MSG_QUAD_RL = 67;

// scalars and vectors, the usual shapes here, need no product
static uint64_t count_of(pocket* p) {
    unsigned r = pocket_rank(p);
    return r == 0 ? 1 : r == 1 ? p->w[0] : shape_product_checked(r, p->w);
}
static bool is_array_word(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }

static void clear_register(reg_slot& r) { r.pocket = r.cursor = r.accessor = 0; }

void iass_reference_done(pocket* ref, word vw) {
    // the positions go first: a simple array is freed at once, without the
    // walk over the reference's contents
    release_slot(&pword(ref, REF_POSITIONS));
    release_register(Larg);
    release_register(Rslt);
    Rslt.pocket = vw;
    clear_register(Rarg);
}

word target_current_value(pocket* node) {
    if (sn_class(node) == NC_SYSTEM) {
        int id = int(sn_sysvar_id(node));
        if (id == SV_RL) signal_error(ERR_SYNTAX, MSG_QUAD_RL, 0, SOURCE, 300);
        word v = sysvar_value_by_id(id);
        if (!is_pocket_word(v)) signal_error(ERR_VALUE, 0, 0, SOURCE, 301);
        return v;
    }
    unsigned c = sn_class(node);
    if (c != NC_VARIABLE && c != NC_UNDEFINED) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 432);
    word v = sn_value(node);
    // a name of an isolate: its value comes from there, and goes back there
    if (c == NC_UNDEFINED && isolate_name(node)) [[unlikely]]
        return isolate_target_value(node);
    if (!is_pocket_word(v)) signal_error(ERR_VALUE, 0, 0, SOURCE, 302);
    // an external variable: the value read from its file, held by its
    // placeholder; the changed array is stored through the name
    if (pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER && placeholder_subtype(as_pocket(v)) == 0) return xvar_held_value(node);
    // a shared variable: the value it holds, changed and assigned through it
    if (pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER && placeholder_subtype(as_pocket(v)) == PH_SV_SHARE &&
        sv_services.cached_value)
        return sv_services.cached_value(node);
    // a bound variable: the value its entry holds, assigned back through it
    if (is_binding_entry(v)) return pword(as_pocket(v), BE_VALUE);
    return v;
}

// ---- the bracket of a target ----
static pocket* new_reference() {
    word* b = getspace(REF_WORDS);
    b[1] = 1;
    b[2] = (b[2] & ~word(0xFFF)) | KIND_ASSIGN_REF;
    for (unsigned i = 3; i < REF_WORDS; i++) b[i] = 0;
    return as_pocket(word(b));
}

pocket* iass_reference_new() { return new_reference(); }

// The one position of A[i]←v, straight from the heap: the general
// allocator's size and alignment work is wasted on a four-word scalar.
static pocket* int64_scalar(int64_t v) {
    word* b = getspace(4);
    pocket* p = as_pocket(word(b));
    p->ref_count = 1;
    p->flags = pocket_flags_template[ET_INT64][0];
    b[3] = word(v);
    return p;
}

static bool top_is_index_frame() {
    pocket* f = si_top();
    return f && frame_class_of(f) == FC_INDEX_ITEM;
}

// A vector target with one simple integer index: the positions are the
// index values themselves, so a single-element store costs no more than
// the index. 0 when the index is of another kind.
static pocket* vector_positions(uint64_t n, int64_t org) {
    word iw = Rarg.pocket;
    if (!is_array_word(iw) || pocket_kind_of(as_pocket(iw)) != KIND_SIMPLE_ARRAY) return nullptr;
    unsigned t = pocket_type(as_pocket(iw));
    if (t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_INT64 && t != ET_BOOLEAN) return nullptr;
    pocket* I = as_pocket(iw);
    unsigned r = pocket_rank(I);
    uint64_t k = count_of(I);
    pocket* P = pocket_alloc_shaped(ET_INT64, r, I->w);
    I = as_pocket(Rarg.pocket);
    int64_t* out = static_cast<int64_t*>(pocket_data(P));
    for (uint64_t i = 0; i < k; i++) {
        int64_t v = int64_t(index_element_value(I, i)) - org;
        if (v < 0 || uint64_t(v) >= n) {
            word w = as_word(P);
            release_slot(&w);
            signal_error(ERR_INDEX, 0, 0, SOURCE, 867);
        }
        out[i] = v + 1;
    }
    return P;
}

// A vector target with one scalar integer index, the common A[i]←v: the
// reference is made at once, the name moving into it. false when the index
// is of another kind.
static bool scalar_position(int64_t org) {
    pocket* T = as_pocket(target_current_value(as_pocket(Larg.pocket)));
    word iw = Rarg.pocket;
    if (!pocket_is_array(T) || pocket_rank(T) != 1 || !is_array_word(iw)) return false;
    pocket* I = as_pocket(iw);
    if (pocket_kind_of(I) != KIND_SIMPLE_ARRAY || pocket_rank(I) != 0) return false;
    unsigned t = pocket_type(I);
    if (t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_INT64 && t != ET_BOOLEAN) return false;
    int64_t v = int64_t(index_element_value(I, 0)) - org;
    if (v < 0 || uint64_t(v) >= T->w[0]) signal_error(ERR_INDEX, 0, 0, SOURCE, 867);
    // the reference waits in Rslt, where the compactor sees it, while the
    // positions are allocated
    pocket* ref = new_reference();
    pword(ref, REF_NAME) = Larg.pocket;  // the counted name moves in
    clear_register(Larg);
    release_register(Rslt);
    Rslt.pocket = as_word(ref);
    pword(as_pocket(Rslt.pocket), REF_POSITIONS) = as_word(int64_scalar(v + 1));
    release_register(Rarg);
    return true;
}

// ns.⎕AVU[i]←: a system variable reached through another namespace, its
// positions taken from that namespace's value; the reference keeps the
// namespace's token so that the store runs there too.
static constexpr word CODE_BOUND_SPACE = 69;

// The brackets count in the ⎕IO of the statement, not of the namespace:
// -1 when that is the current one.
static int64_t statement_origin = -1;

static bool bound_system_variable(word w) {
    if (!is_pocket_word(w) || !is_token_pocket(w) || pword(as_pocket(w), 4) != CODE_BOUND_SPACE) return false;
    word node = pword(as_pocket(w), 3);
    return is_pocket_word(node) && pocket_kind_of(as_pocket(node)) == KIND_TREE_NODE;
}

void indexed_target_select() {
    if (bound_system_variable(Larg.pocket)) {
        temps_node token;
        temps_push(&token, as_pocket(Larg.pocket));  // the register's reference moves in
        clear_register(Larg);
        int64_t caller = index_origin();
        push_space_frame();
        set_current_space(pword(as_pocket(token.pocket), 5));
        Larg.pocket = as_word(add_ref(as_pocket(pword(as_pocket(token.pocket), 3))));
        statement_origin = caller;
        indexed_target_select();
        pop_space_frame();
        statement_origin = -1;
        temps_pop(&token);
        if (pocket_kind_of(as_pocket(Rslt.pocket)) != KIND_ASSIGN_REF) {
            // a member of an outside object: the store runs through the token
            as_pocket(Rslt.pocket)->ref_count--;  // name nodes belong to their namespace
            Rslt.pocket = token.pocket;
            return;
        }
        pocket* ref = as_pocket(Rslt.pocket);
        as_pocket(pword(ref, REF_NAME))->ref_count--;  // name nodes belong to their namespace
        pword(ref, REF_NAME) = token.pocket;
        return;
    }
    // a literal or a function's result in front of the bracket is a value,
    // not a name: there is nothing to store back into
    word lw = Larg.pocket;
    if (!is_pocket_word(lw) || pocket_kind_of(as_pocket(lw)) != KIND_TREE_NODE)
        signal_error(ERR_SYNTAX, 0, 0, SOURCE, 395);
    if ((is_property_node(as_pocket(lw)) || sn_class(as_pocket(lw)) == NC_NAMESPACE ||
         sn_class(as_pocket(lw)) == NC_SPACE_LIKE) && oo_property_bracket_target())
        [[unlikely]] return;
    int64_t org = statement_origin >= 0 ? statement_origin : index_origin();
    statement_origin = -1;
    if (oo_gui_bracket_target(int(org))) [[unlikely]] return;
    if (!top_is_index_frame() && scalar_position(org)) return;
    // the name moves aside while the positions are made
    temps_node name;
    temps_push(&name, as_pocket(Larg.pocket));
    clear_register(Larg);
    pocket* node = as_pocket(name.pocket);
    word tv = target_current_value(node);
    pocket* T = as_pocket(tv);
    if (!pocket_is_array(T)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 310);
    pocket* P = nullptr;
    if (pocket_rank(T) == 1 && !top_is_index_frame()) P = vector_positions(T->w[0], org);
    if (!P) {
        // any other form: the positions array of the target's shape is
        // indexed exactly as the target would be
        unsigned r = pocket_rank(T);
        uint64_t shape[MAX_RANK];
        memcpy(shape, T->w, r * sizeof(uint64_t));
        uint64_t n = shape_product_checked(r, shape);
        pocket* all = pocket_alloc_shaped(ET_INT64, r, shape);
        int64_t* d = static_cast<int64_t*>(pocket_data(all));
        for (uint64_t i = 0; i < n; i++) d[i] = int64_t(i + 1);
        Larg.pocket = as_word(all);
        selection_origin = int32_t(org);
        word iw = Rarg.pocket;
        if (is_pocket_word(iw) && pocket_kind_of(as_pocket(iw)) == KIND_NESTED_ARRAY) {
            if (top_is_index_frame()) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 398);
            word first = static_cast<word*>(pocket_data(as_pocket(iw)))[0];
            // reach indexing selects inside items: not a set of ravel positions
            if (is_pocket_word(first) && pocket_kind_of(as_pocket(first)) == KIND_NESTED_ARRAY)
                signal_error(ERR_NONCE, 0, 0, SOURCE, 320);
            choose_or_reach();
        } else {
            index_select();
        }
        release_register(Larg);
        release_register(Rarg);
        P = as_pocket(Rslt.pocket);
        clear_register(Rslt);
    } else {
        release_register(Rarg);
    }
    temps_node pos;
    temps_push(&pos, P);
    pocket* ref = new_reference();
    pword(ref, REF_NAME) = name.pocket;  // the counted name moves in
    pword(ref, REF_POSITIONS) = pos.pocket;
    temps_pop(&pos);
    temps_pop(&name);
    release_register(Rslt);
    Rslt.pocket = as_word(ref);
}

// ---- element types ----
// The element type the stored array must have, by the target's type (row)
// and the value's (column); nested where the two cannot share a type.
static const uint8_t promotion[14][14] = {
    //  c8 bo i8 i16 i32 f64 nst w8 w16 w32 cx rat dec i64
    {9, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},         // char8
    {6, 1, 2, 3, 4, 5, 6, 6, 6, 6, 10, 11, 12, 13},     // boolean
    {6, 2, 2, 3, 4, 5, 6, 6, 6, 6, 10, 11, 12, 13},     // int8
    {6, 3, 3, 3, 4, 5, 6, 6, 6, 6, 10, 11, 12, 13},     // int16
    {6, 4, 4, 4, 4, 5, 6, 6, 6, 6, 10, 11, 12, 13},     // int32
    {6, 5, 5, 5, 5, 5, 6, 6, 6, 6, 10, 5, 12, 5},       // float64
    {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},         // nested
    {6, 6, 6, 6, 6, 6, 6, 7, 8, 9, 6, 6, 6, 6},         // wchar8
    {6, 6, 6, 6, 6, 6, 6, 8, 8, 9, 6, 6, 6, 6},         // wchar16
    {6, 6, 6, 6, 6, 6, 6, 9, 9, 9, 6, 6, 6, 6},         // wchar32
    {6, 10, 10, 10, 10, 10, 6, 6, 6, 6, 10, 10, 10, 10},  // cmpx
    {6, 11, 11, 11, 11, 5, 6, 6, 6, 6, 10, 11, 12, 11},   // rats
    {6, 12, 12, 12, 12, 12, 6, 6, 6, 6, 10, 12, 12, 12},  // decf_dpd
    {6, 13, 13, 13, 13, 5, 6, 6, 6, 6, 10, 11, 12, 13},   // int64
};

static unsigned type_of_value(word v) {
    // the shared scalars 0 and 1 count as Boolean
    if (v == g_root[RW_ZERO] || v == g_root[RW_ONE]) return ET_BOOLEAN;
    return pocket_type(as_pocket(v));
}

static accessor convert_reader;

pocket* iass_converted_copy(temps_node* src, unsigned t) {
    pocket* s = as_pocket(src->pocket);
    if (t == ET_NESTED) {
        temps_node n;
        temps_push(&n, add_ref(s));
        array_to_pointer_type(&n.pocket);
        temps_pop(&n);
        return as_pocket(n.pocket);
    }
    accessor* w = &result_accessor;
    w->source_type = w->target_type = t;
    w->rank = pocket_rank(s);
    memcpy(w->shape, s->w, w->rank * sizeof(uint64_t));
    w->count = count_of(s);
    temps_node out;
    temps_push(&out, nullptr);
    acc_build_result(w, &out.pocket);
    if (w->count) {
        acc_init(&convert_reader, &src->pocket, 0);
        acc_set_target(&convert_reader, &src->pocket, t, 0);
        acc_move_fn move = acc_transfer_routine(w, &convert_reader);
        move(w, acc_transfer_source(&convert_reader), w->count);
    }
    src->accessor = 0;
    temps_pop(&out);
    return as_pocket(out.pocket);
}

// ---- the shape check ----
// Extents of 1 are skipped on both sides, from the last axis back; what is
// left must agree.
int assign_shape_mismatch(pocket* P, pocket* V) {
    unsigned pr = pocket_rank(P), vr = pocket_rank(V);
    int i = int(pr) - 1, j = int(vr) - 1;
    for (;;) {
        while (i >= 0 && P->w[i] == 1) i--;
        while (j >= 0 && V->w[j] == 1) j--;
        if (i < 0 && j < 0) return 0;
        if (i < 0 || j < 0) return 1018;
        if (P->w[i] != V->w[j]) return 1015;
        i--, j--;
    }
}

void assign_shape_check(pocket* P, pocket* V) {
    if (int line = assign_shape_mismatch(P, V)) signal_error(ERR_LENGTH, 0, 0, SOURCE, line);
}

// ---- the scatter ----
static void scatter(pocket* X, pocket* V, pocket* P) {
    const int64_t* pos = static_cast<const int64_t*>(pocket_data(P));
    uint64_t k = count_of(P);
    bool single = count_of(V) == 1;
    unsigned t = pocket_type(X);
    uint8_t* dst = static_cast<uint8_t*>(pocket_data(X));
    const uint8_t* src = static_cast<const uint8_t*>(pocket_data(V));
    if (t == ET_NESTED) {
        word* d = reinterpret_cast<word*>(dst);
        const word* s = reinterpret_cast<const word*>(src);
        for (uint64_t i = 0; i < k; i++) {
            if (!pos[i]) continue;
            word item = s[single ? 0 : i];
            add_ref(as_pocket(item));
            word old = d[pos[i] - 1];
            d[pos[i] - 1] = item;
            release_slot(&old);
            d = reinterpret_cast<word*>(pocket_data(X));  // a release never moves the heap, but be plain about it
        }
        return;
    }
    if (t == ET_BOOLEAN) {
        for (uint64_t i = 0; i < k; i++) {
            if (!pos[i]) continue;
            uint64_t j = single ? 0 : i, p = uint64_t(pos[i] - 1);
            int bit = (src[j >> 3] >> (7 - (j & 7))) & 1;
            uint8_t m = uint8_t(0x80 >> (p & 7));
            dst[p >> 3] = bit ? (dst[p >> 3] | m) : (dst[p >> 3] & ~m);
        }
        return;
    }
    unsigned b = element_type_table[t].bytes;
    switch (b) {
    case 8: {
        uint64_t* d = reinterpret_cast<uint64_t*>(dst);
        const uint64_t* s = reinterpret_cast<const uint64_t*>(src);
        for (uint64_t i = 0; i < k; i++)
            if (pos[i]) d[pos[i] - 1] = s[single ? 0 : i];
        return;
    }
    case 4: {
        uint32_t* d = reinterpret_cast<uint32_t*>(dst);
        const uint32_t* s = reinterpret_cast<const uint32_t*>(src);
        for (uint64_t i = 0; i < k; i++)
            if (pos[i]) d[pos[i] - 1] = s[single ? 0 : i];
        return;
    }
    default:
        for (uint64_t i = 0; i < k; i++)
            if (pos[i]) memcpy(dst + (pos[i] - 1) * b, src + (single ? 0 : i) * b, b);
    }
}

// The target held in *target with the values in *value written at the
// ravel positions in *positions (0 skips), in a new array of the promoted
// element type; the value may be converted in its slot.
pocket* iass_store_copy(temps_node* target, temps_node* positions, temps_node* value) {
    pocket* V = as_pocket(value->pocket);
    if (count_of(V) != 1) assign_shape_check(as_pocket(positions->pocket), V);
    unsigned rt = promotion[pocket_type(as_pocket(target->pocket))][type_of_value(value->pocket)];
    if (pocket_type(as_pocket(value->pocket)) != rt) {
        pocket* c = iass_converted_copy(value, rt);
        word old = value->pocket;
        value->pocket = as_word(c);
        release_slot(&old);
    }
    temps_node work;
    temps_push(&work, iass_converted_copy(target, rt));
    if (as_pocket(work.pocket)->ref_count > 1) array_unshare(&work.pocket);
    scatter(as_pocket(work.pocket), as_pocket(value->pocket), as_pocket(positions->pocket));
    if (rt == ET_NESTED) nested_content_kind(&work.pocket);
    temps_pop(&work);
    return as_pocket(work.pocket);
}

// ---- the store sequence ----
// A[i]←v with one position and one value the target's own element type
// holds, the target held by its name alone: the element is written where it
// lies, with none of the general sequence's copies and conversions. false
// (nothing changed) when the general sequence must run.
static bool store_single() {
    pocket* ref = as_pocket(Larg.pocket);
    word posw = pword(ref, REF_POSITIONS), vw = Rarg.pocket, nw = pword(ref, REF_NAME);
    if (!is_pocket_word(posw) || !is_array_word(vw) || !is_pocket_word(nw)) return false;
    pocket* P = as_pocket(posw);
    pocket* V = as_pocket(vw);
    if (pocket_kind_of(P) != KIND_SIMPLE_ARRAY || pocket_type(P) != ET_INT64 || pocket_rank(P) > 1 ||
        (pocket_rank(P) == 1 && P->w[0] != 1))
        return false;
    if (pocket_kind_of(V) != KIND_SIMPLE_ARRAY || pocket_rank(V) > 1 || (pocket_rank(V) == 1 && V->w[0] != 1))
        return false;
    pocket* node = as_pocket(nw);
    if (sn_class(node) != NC_VARIABLE || !is_array_word(sn_value(node))) return false;
    pocket* T = as_pocket(sn_value(node));
    if (pocket_kind_of(T) != KIND_SIMPLE_ARRAY || T->ref_count != 1 || (T->flags & FLAG_MAPPED)) return false;
    int64_t p = *static_cast<const int64_t*>(pocket_data(P));
    uint64_t n = pocket_rank(T) == 1 ? T->w[0] : count_of(T);
    if (p < 1 || uint64_t(p) > n) return false;  // the general sequence skips 0 and reports the rest
    uint64_t q = uint64_t(p - 1);
    unsigned tt = pocket_type(T), vt = type_of_value(vw);
    uint8_t* dst = static_cast<uint8_t*>(pocket_data(T));
    const uint8_t* src = static_cast<const uint8_t*>(pocket_data(V));
    bool shared_bit = vw == g_root[RW_ZERO] || vw == g_root[RW_ONE];  // int8 data, Boolean type
    if (tt == ET_BOOLEAN) {
        if (vt != ET_BOOLEAN) return false;
        bool bit = shared_bit ? vw == g_root[RW_ONE] : (src[0] & 0x80);
        uint8_t m = uint8_t(0x80 >> (q & 7));
        dst[q >> 3] = bit ? (dst[q >> 3] | m) : (dst[q >> 3] & ~m);
    } else if (tt == vt) {
        switch (unsigned b = element_type_table[tt].bytes) {
        case 8: reinterpret_cast<uint64_t*>(dst)[q] = *reinterpret_cast<const uint64_t*>(src); break;
        case 4: reinterpret_cast<uint32_t*>(dst)[q] = *reinterpret_cast<const uint32_t*>(src); break;
        case 2: reinterpret_cast<uint16_t*>(dst)[q] = *reinterpret_cast<const uint16_t*>(src); break;
        case 1: dst[q] = src[0]; break;
        default: memcpy(dst + q * b, src, b);
        }
    } else if (vt < tt && vt >= ET_BOOLEAN && tt <= ET_FLOAT64) {
        // an integer widened to the target's numeric type
        int64_t x = shared_bit ? vw == g_root[RW_ONE] : element_int(src, vt, 0);
        switch (tt) {
        case ET_INT8: reinterpret_cast<int8_t*>(dst)[q] = int8_t(x); break;
        case ET_INT16: reinterpret_cast<int16_t*>(dst)[q] = int16_t(x); break;
        case ET_INT32: reinterpret_cast<int32_t*>(dst)[q] = int32_t(x); break;
        default: reinterpret_cast<double*>(dst)[q] = double(x); break;
        }
    } else {
        return false;
    }
    T->flags &= ~FLAG_SQUEEZED;
    // name nodes belong to their namespace: the reference's count is dropped, not released
    pword(ref, REF_NAME) = 0;
    node->ref_count--;
    iass_reference_done(ref, vw);
    return true;
}

void store_through_reference() {
    if (store_single()) return;
    // the reference gives up its name (into Larg) and positions (held here)
    temps_node orig, pos, val, work;
    temps_push(&orig, as_pocket(Rarg.pocket));  // the assignment's value
    clear_register(Rarg);
    temps_push(&pos, nullptr);
    temps_push(&val, nullptr);
    temps_push(&work, nullptr);
    pocket* ref = as_pocket(Larg.pocket);
    pos.pocket = pword(ref, REF_POSITIONS);
    pword(ref, REF_POSITIONS) = 0;
    word name = pword(ref, REF_NAME);
    pword(ref, REF_NAME) = 0;
    release_register(Larg);
    Larg.pocket = name;
    pocket* node = as_pocket(name);

    // V: an array, or a namespace standing as a nested scalar
    word vw = orig.pocket;
    if (!is_array_word(vw)) {
        if (!is_space_value(vw)) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 786);
        pocket* box = pocket_alloc(ET_NESTED, 0, 1);
        box->w[0] = as_word(add_ref(as_pocket(orig.pocket)));
        val.pocket = as_word(box);
    } else {
        val.pocket = as_word(add_ref(as_pocket(vw)));
    }

    // every check before the first store
    word tv = target_current_value(as_pocket(Larg.pocket));
    if (!is_array_word(tv)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 310);
    pocket* T = as_pocket(tv);
    pocket* P = as_pocket(pos.pocket);
    pocket* V = as_pocket(val.pocket);
    uint64_t n = count_of(T), k = count_of(P);
    const int64_t* pp = static_cast<const int64_t*>(pocket_data(P));
    for (uint64_t i = 0; i < k; i++)
        if (pp[i] < 0 || uint64_t(pp[i]) > n) signal_error(ERR_INDEX, 0, 0, SOURCE, 867);
    uint64_t vc = count_of(V);
    if (vc != 1) assign_shape_check(P, V);

    if (k != 0) {
        unsigned tt = pocket_type(T), vt = type_of_value(val.pocket);
        if (vt > tt && vt != ET_NESTED && pocket_kind_of(V) == KIND_SIMPLE_ARRAY &&
            val.pocket != g_root[RW_ZERO] && val.pocket != g_root[RW_ONE] && V->ref_count == 1) {
            squeeze_array(V);
            vt = pocket_type(V);
        }
        unsigned rt = promotion[tt][vt];
        // the values in the result's element type
        if (pocket_type(V) != rt) {
            pocket* c = iass_converted_copy(&val, rt);
            word old = val.pocket;
            val.pocket = as_word(c);
            release_slot(&old);
        }
        node = as_pocket(Larg.pocket);
        bool variable = sn_class(node) == NC_VARIABLE;
        T = as_pocket(sn_value(node));
        bool in_place = variable && pocket_kind_of(T) != KIND_PLACEHOLDER && rt == pocket_type(T) && T->ref_count == 1 && !(T->flags & FLAG_MAPPED);
        if (in_place) {
            T->flags &= ~FLAG_SQUEEZED;
            scatter(T, as_pocket(val.pocket), as_pocket(pos.pocket));
            if (rt == ET_NESTED) {
                // normal form in a slot the compactor sees: the name's node may move
                temps_node h;
                temps_push(&h, add_ref(T));
                nested_content_kind(&h.pocket);
                temps_pop(&h);
                word old = sn_value(as_pocket(Larg.pocket));
                sn_value(as_pocket(Larg.pocket)) = h.pocket;
                release_slot(&old);
            }
        } else {
            temps_node cur;
            temps_push(&cur, add_ref(as_pocket(target_current_value(node))));
            work.pocket = as_word(iass_converted_copy(&cur, rt));
            temps_pop(&cur);
            release_slot(&cur.pocket);
            // a nested target comes back shared, not copied: the stored value
            // must stay as it was until the store accepts the new one
            if (as_pocket(work.pocket)->ref_count > 1) array_unshare(&work.pocket);
            scatter(as_pocket(work.pocket), as_pocket(val.pocket), as_pocket(pos.pocket));
            if (rt == ET_NESTED) nested_content_kind(&work.pocket);
            // the name takes the new array through the ordinary store,
            // which also drops the reference's count of the name
            Rarg.pocket = work.pocket;
            work.pocket = 0;
            if (is_binding_entry(sn_value(as_pocket(Larg.pocket)))) [[unlikely]]
                binding_positions_keep(as_pocket(pos.pocket), as_pocket(Larg.pocket));
            if (assign_name(0)) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 416);
            release_register(Rarg);
        }
    }
    temps_pop(&work);
    temps_pop(&val);
    temps_pop(&pos);
    temps_pop(&orig);
    release_slot(&pos.pocket);
    release_slot(&val.pocket);
    release_slot(&work.pocket);
    // name nodes belong to their namespace: the count is dropped, not released
    if (is_pocket_word(Larg.pocket)) as_pocket(Larg.pocket)->ref_count--;
    clear_register(Larg);
    release_register(Rslt);
    Rslt.pocket = orig.pocket;
}
