// Stranding: adjacent values become one vector. The join looks further left
// in the token stream and takes in every token that is certainly a plain
// value, so a strand of n items costs one allocation.
#include <cstring>
#include <initializer_list>
#include "aplmon.h"
#include "accessor.h"
#include "decquad.h"
#include "dfn.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "names.h"

namespace {

constexpr uint32_t NESTED_BIT = 1u << ET_NESTED;
constexpr uint32_t CHAR_BITS = 1u << ET_CHAR8 | 1u << ET_WCHAR8 | 1u << ET_WCHAR16 | 1u << ET_WCHAR32;
constexpr uint32_t NUMERIC_BITS = 1u << ET_BOOLEAN | 1u << ET_INT8 | 1u << ET_INT16 | 1u << ET_INT32 |
                                  1u << ET_FLOAT64 | 1u << ET_CMPX | 1u << ET_DECF_DPD | 1u << ET_INT64;

inline uint8_t* token_base() { return parse_token_base(); }

uint64_t element_count(pocket* p) {
    uint64_t n = 1;
    for (unsigned i = 0, r = pocket_rank(p); i < r; i++) n *= pocket_shape(p)[i];
    return n;
}

bool is_simple_scalar(pocket* p) { return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_rank(p) == 0; }

// The type bit of a simple scalar; the shared 0 and 1 count as Boolean.
uint32_t scalar_bit(pocket* p) {
    if (p == shared_zero() || p == shared_one()) return 1u << ET_BOOLEAN;
    return 1u << pocket_type(p);
}

// Count and type bits of one contribution by the item rule.
void account(pocket* p, bool item, uint32_t& mask, uint64_t& total) {
    if (item) {
        total += 1;
        mask |= is_simple_scalar(p) ? scalar_bit(p) : NESTED_BIT;
        return;
    }
    total += element_count(p);
    if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY) mask |= pocket_rank(p) == 0 ? scalar_bit(p) : 1u << pocket_type(p);
    else mask |= NESTED_BIT;
}

unsigned result_type(uint32_t mask) {
    if (mask & NESTED_BIT) return ET_NESTED;
    if (mask & ~(NUMERIC_BITS | CHAR_BITS)) return ET_NESTED;
    if (!(mask & NUMERIC_BITS)) {
        for (unsigned t : {ET_WCHAR32, ET_WCHAR16, ET_WCHAR8})
            if (mask & 1u << t) return t;
        return ET_CHAR8;
    }
    if (mask & CHAR_BITS) return ET_NESTED;
    for (unsigned t : {ET_CMPX, ET_DECF_DPD, ET_FLOAT64, ET_INT64, ET_INT32, ET_INT16, ET_INT8})
        if (mask & 1u << t) return t;
    return ET_BOOLEAN;
}

// The value a look-ahead token stands for, or 0 when the token does not
// qualify. Sets the token's size in bytes and its item flag.
word lookahead_value(const uint8_t* q, unsigned* size, bool* item) {
    unsigned t = *q;
    word table = name_table_register;
    if (!is_pocket_word(table)) return 0;
    pocket* names = as_pocket(table);
    if (t == TK_CONSTANT || t == TK_PRIMCONST) {
        // a constant is no assignment target: the walk meets it itself
        if (assign_target_pending) return 0;
        *size = 2;
        *item = t == TK_PRIMCONST;
        return pocket_item(names, q[-1]);
    }
    if (t < TK_FIRST_NAME) return 0;
    *size = 1;
    *item = true;
    word w = pocket_item(names, (t - TK_FIRST_NAME));
    if (!is_pocket_word(w)) return 0;
    pocket* node = as_pocket(w);
    if (pocket_kind_of(node) != KIND_TREE_NODE || node_owner_space(node) != current_space()) return 0;
    unsigned c = sn_class(node);
    word v = sn_value(node);
    if (assign_target_pending) return (c == NC_VARIABLE || c == NC_UNDEFINED) ? w : 0;
    if (c != NC_VARIABLE || !is_pocket_word(v) || pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER) return 0;
    return v;
}

// ---- one element between types ----
struct element {
    int64_t i;
    double d;
    acc_complex c;
    decQuad q;
    uint32_t ch;
};

void read_element(pocket* p, uint64_t k, unsigned& kind, element& e) {
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(p));
    switch (pocket_type(p)) {
        case ET_BOOLEAN: kind = 0; e.i = (d[k >> 3] >> (7 - (k & 7))) & 1; break;
        case ET_INT8: kind = 0; e.i = reinterpret_cast<const int8_t*>(d)[k]; break;
        case ET_INT16: kind = 0; e.i = reinterpret_cast<const int16_t*>(d)[k]; break;
        case ET_INT32: kind = 0; e.i = reinterpret_cast<const int32_t*>(d)[k]; break;
        case ET_INT64: kind = 0; e.i = reinterpret_cast<const int64_t*>(d)[k]; break;
        case ET_FLOAT64: kind = 1; e.d = reinterpret_cast<const double*>(d)[k]; break;
        case ET_CMPX: kind = 2; e.c = reinterpret_cast<const acc_complex*>(d)[k]; break;
        case ET_DECF_DPD: kind = 3; memcpy(&e.q, d + 16 * k, 16); break;
        case ET_CHAR8:
        case ET_WCHAR8: kind = 4; e.ch = d[k]; break;
        case ET_WCHAR16: kind = 4; e.ch = reinterpret_cast<const uint16_t*>(d)[k]; break;
        case ET_WCHAR32: kind = 4; e.ch = reinterpret_cast<const uint32_t*>(d)[k]; break;
        default: system_error(11);
    }
}

void write_element(pocket* r, uint64_t j, unsigned kind, const element& e) {
    uint8_t* d = static_cast<uint8_t*>(pocket_data(r));
    switch (pocket_type(r)) {
        case ET_BOOLEAN: {
            uint8_t m = uint8_t(0x80 >> (j & 7));
            if (e.i) d[j >> 3] |= m;
            else d[j >> 3] &= uint8_t(~m);
            break;
        }
        case ET_INT8: reinterpret_cast<int8_t*>(d)[j] = int8_t(e.i); break;
        case ET_INT16: reinterpret_cast<int16_t*>(d)[j] = int16_t(e.i); break;
        case ET_INT32: reinterpret_cast<int32_t*>(d)[j] = int32_t(e.i); break;
        case ET_INT64: reinterpret_cast<int64_t*>(d)[j] = e.i; break;
        case ET_FLOAT64: reinterpret_cast<double*>(d)[j] = kind == 0 ? double(e.i) : e.d; break;
        case ET_CMPX:
            reinterpret_cast<acc_complex*>(d)[j] =
                kind == 2 ? e.c : acc_complex{kind == 0 ? double(e.i) : kind == 1 ? e.d : dq_to_double(e.q), 0.0};
            break;
        case ET_DECF_DPD: {
            decQuad q = kind == 3 ? e.q : kind == 0 ? dq_from_int64(e.i) : dq_from_double(e.d);
            memcpy(d + 16 * j, &q, 16);
            break;
        }
        case ET_CHAR8:
        case ET_WCHAR8: d[j] = uint8_t(e.ch); break;
        case ET_WCHAR16: reinterpret_cast<uint16_t*>(d)[j] = uint16_t(e.ch); break;
        case ET_WCHAR32: reinterpret_cast<uint32_t*>(d)[j] = e.ch; break;
        default: system_error(11);
    }
}

// Where a contribution lives, so it can be found again after an allocation.
struct source {
    int where;        // 0 Rslt, 1 Larg, 2 a token at an offset from the token vector's data
    uint64_t offset;
};
pocket* locate(const source& s) {
    if (s.where == 0) return as_pocket(Rslt.pocket);
    if (s.where == 1) return as_pocket(Larg.pocket);
    unsigned size;
    bool item;
    return as_pocket(lookahead_value(token_base() + s.offset, &size, &item));
}

// Fills the positions just below j with one contribution and lowers j.
void fill(temps_node& result, uint64_t& j, const source& s, bool item) {
    pocket* r = as_pocket(result.pocket);
    pocket* p = locate(s);
    if (pocket_type(r) == ET_NESTED) {
        word* items = static_cast<word*>(pocket_data(r));
        if (item) {
            items[--j] = as_word(add_ref(p));
        } else if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
            uint64_t n = element_count(p);
            const word* from = static_cast<const word*>(pocket_data(p));
            for (uint64_t i = n; i-- > 0;) {
                word w = from[i];
                if (is_pocket_word(w)) add_ref(as_pocket(w));
                items[--j] = w;
            }
        } else {
            // simple elements become scalars of their own type, one by one;
            // each allocation may move both arrays
            uint64_t n = element_count(p);
            for (uint64_t i = n; i-- > 0;) {
                unsigned type = pocket_type(locate(s));
                pocket* box = pocket_alloc(type, 0, 1);
                p = locate(s);
                unsigned kind;
                element e;
                read_element(p, i, kind, e);
                write_element(box, 0, kind, e);
                r = as_pocket(result.pocket);
                static_cast<word*>(pocket_data(r))[--j] = as_word(box);
            }
        }
    } else {
        uint64_t n = item ? 1 : element_count(p);
        for (uint64_t i = n; i-- > 0;) {
            unsigned kind;
            element e;
            read_element(p, i, kind, e);
            write_element(r, --j, kind, e);
        }
    }
}

// Names the look-ahead takes into an assignment target are made local to the
// dfn that assigns them, as their own name tokens would have been: every
// name of `p q r←⍵` is the dfn's. Localising may move the heap, so the walk
// keeps an offset, not a pointer.
void localise_lookahead_targets(uint64_t offset) {
    while (token_base() + offset > parse_line_first_token()) {
        unsigned size;
        bool item;
        word v = lookahead_value(token_base() + offset, &size, &item);
        if (!v) break;
        dfn_localise_target(as_pocket(v));
        offset -= size;
    }
}

}  // namespace

void strand_join(int left_is_item, int right_is_item, int lookahead) {
    if (!is_pocket_word(Rslt.pocket) || !is_pocket_word(Larg.pocket))
        signal_error(ERR_VALUE, 0, 0, "parse", __LINE__);
    if (strand_context && pocket_kind_of(as_pocket(Rslt.pocket)) == KIND_ASSIGN_REF)
        signal_error(ERR_SYNTAX, 0, 0, "parse", __LINE__);
    uint32_t ticket = aplmon_active ? aplmon_enter_primitive(Rslt.pocket, 0, AM_STRANDING, 0, Larg.pocket) : 0;
    uint32_t mask = 0;
    uint64_t total = 0;
    account(as_pocket(Rslt.pocket), left_is_item, mask, total);
    account(as_pocket(Larg.pocket), right_is_item, mask, total);
    if (lookahead && assign_target_pending)
        localise_lookahead_targets(uint64_t(reinterpret_cast<uint8_t*>(code_register.cursor) - token_base()));
    // Look-ahead: only reads tokens and symbol entries, never evaluates.
    uint8_t* base = token_base();
    // a function body's tokens follow its line table, not a line's header
    uint8_t* first = parse_line_first_token();
    uint8_t* q = reinterpret_cast<uint8_t*>(code_register.cursor);
    if (lookahead) {
        for (;;) {
            if (q <= first) break;
            unsigned size;
            bool item;
            word v = lookahead_value(q, &size, &item);
            if (!v) break;
            account(as_pocket(v), item, mask, total);
            q -= size;
        }
    }
    uint64_t stop = uint64_t(q - base);
    uint64_t start = uint64_t(reinterpret_cast<uint8_t*>(code_register.cursor) - base);

    unsigned type = result_type(mask);
    pocket* r = pocket_alloc(type, 1, total);
    if (type == ET_NESTED) memset(pocket_data(r), 0, total * sizeof(word));
    temps_node result;
    temps_push(&result, r);
    uint64_t j = total;
    // from the right: the old value, the new one, then the look-ahead tokens
    fill(result, j, source{1, 0}, right_is_item);
    fill(result, j, source{0, 0}, left_is_item);
    for (uint64_t off = start; off > stop;) {
        unsigned size;
        bool item;
        lookahead_value(token_base() + off, &size, &item);
        fill(result, j, source{2, off}, item);
        off -= size;
    }
    if (j != 0) system_error(11);
    code_register.cursor = reinterpret_cast<word>(token_base() + stop);
    release_register(Larg);
    release_register(Rslt);
    temps_pop(&result);
    Rslt.pocket = result.pocket;
    value_is_item = 0;
    if (ticket) aplmon_leave(ticket);
}
