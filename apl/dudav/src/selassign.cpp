// Selective assignment (f A)←V: the walk that accepts a selection expression,
// the positions array the target name yields inside it, and the reference the
// group becomes. The store itself is indexed assignment's.
#include <cstring>
#include "error.h"
#include "exec.h"
#include "evaluator.h"
#include "heap.h"
#include "index.h"
#include "indexassign.h"
#include "names.h"
#include "root.h"
#include "selassign.h"
#include "si.h"
#include "structural.h"
#include "tokens.h"

static const char* const SOURCE = "selassi";
constexpr unsigned MAX_RANK = 15;

word selassi_target_offset = 0;

namespace {

enum walk_result { REFUSE = 0, ACCEPT = 1 };

struct walk_state {
    const uint8_t* first;  // the line's first token byte (its end)
    const uint8_t* base;
    word target;           // cursor offset + 1 of the target's token
};

[[noreturn]] void not_served() { signal_error(ERR_NONCE, 0, 0, SOURCE, 0); }

// The byte below the token whose last byte is at q (tokens are read leftward).
const uint8_t* token_below(const walk_state& w, const uint8_t* q) {
    unsigned t = *q;
    if (t >= TK_FIRST_NAME) return q - 1;
    switch (t) {
    case TK_LONG:
        if (q - 4 < w.first) not_served();
        if (q[-3] == TK_FIRST_NAME) return q - 4;
        if (q[-3] == TK_CONSTANT || q[-3] == TK_PRIMCONST || q[-3] == TK_WHITE) return q - 5;
        not_served();
    case TK_SYSFN: case TK_SYSVAR: case TK_SYSNILADIC: case TK_CONSTANT: case TK_PRIMCONST:
    case TK_METATOKEN: case TK_WHITE:
        return q - 2;
    case TK_IDIOM: case TK_COMMENT: case TK_SCRIPT_ARG: return q - 3;
    default: break;
    }
    if (t <= 24 || (t >= 30 && t <= 60) || (t >= 64 && t <= 68) || (t >= 71 && t <= 75) ||
        (t >= 82 && t <= 85) || t == TK_KEY || (t >= TK_LEFT_PAREN && t <= TK_SEMICOLON) || t == TK_NOP ||
        t == TK_ZILDE)
        return q - 1;
    not_served();
}

const uint8_t* skip_white(const walk_state& w, const uint8_t* q) {
    while (q >= w.first && (*q == TK_WHITE || *q == TK_NOP || *q == TK_IDIOM)) q = token_below(w, q);
    return q;
}

// From a closing ) or ] at q to its opening ( or [; returns the opener.
const uint8_t* skip_group(const walk_state& w, const uint8_t* q) {
    int depth = 0;
    for (;;) {
        if (q < w.first) not_served();
        unsigned t = *q;
        if (t == TK_EOL || t == TK_DIAMOND || t == TK_COLON) not_served();
        if (t == TK_RIGHT_PAREN || t == TK_RIGHT_BRACKET) depth++;
        else if (t == TK_LEFT_PAREN || t == TK_AXIS) {
            if (--depth == 0) return q;
        }
        q = token_below(w, q);
    }
}

// The functions a selection may apply to the positions at the group's level.
bool is_selection_function(unsigned t) {
    switch (t) {
    case TK_RHO: case TK_COMMA: case TK_COMMA_BAR: case TK_UP_ARROW: case TK_DOWN_ARROW:
    case TK_TRANSPOSE: case TK_CIRCLE_STILE: case TK_CIRCLE_BAR: case TK_EPSILON: case TK_RIGHT_SHOE:
    case TK_SQUAD: case TK_SLASH: case TK_SLASH_BAR: case TK_SLOPE: case TK_SLOPE_BAR:
        return true;
    default: return false;
    }
}

// A function applied to the selection, once its valence is known.
void check_application(unsigned t, bool dyadic) {
    switch (t) {
    case TK_RIGHT_SHOE: not_served();  // pick and first descend by path
    case TK_RHO: case TK_UP_ARROW: case TK_DOWN_ARROW:
        // shape, mix and split cannot select
        if (!dyadic) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 1);
        return;
    case TK_COMMA: case TK_COMMA_BAR: case TK_EPSILON:
        // catenation, lamination and membership mix in other values
        if (dyadic) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 2);
        return;
    case TK_SLASH: case TK_SLASH_BAR: case TK_SLOPE: case TK_SLOPE_BAR:
        if (!dyadic) not_served();  // a reduction or scan
        return;
    default: return;
    }
}

pocket* name_at(unsigned index) {
    pocket* t = as_pocket(name_table_register);
    if (!is_pocket_word(name_table_register) || 3 + index >= pocket_block_words(t)) system_error(11);
    word v = pword(t, 3 + index);
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_TREE_NODE) system_error(11);
    return relookup_symbol(as_pocket(v));
}

// A name token at q (its last byte): its node and the cursor below it.
bool name_token_at(const walk_state& w, const uint8_t* q, pocket** node, const uint8_t** below) {
    if (*q >= TK_FIRST_NAME) {
        *node = name_at(*q - TK_FIRST_NAME);
        *below = q - 1;
        return true;
    }
    if (*q == TK_LONG && q - 4 >= w.first && q[-3] == TK_FIRST_NAME) {
        *node = name_at(unsigned(q[-2]) << 8 | q[-1]);
        *below = q - 4;
        return true;
    }
    return false;
}

bool is_value_token(unsigned t) {
    return t == TK_CONSTANT || t == TK_PRIMCONST || t == TK_ZILDE || t == TK_NONE || t == 1;
}

// The group whose ) stands just above q; on success q ends at its (.
walk_result walk_group(walk_state& w, const uint8_t*& q) {
    // right of the target: brackets index it, or an inner group holds it
    for (;;) {
        q = skip_white(w, q);
        if (q < w.first) not_served();
        unsigned t = *q;
        pocket* node;
        const uint8_t* below;
        if (t == TK_RIGHT_BRACKET) {
            q = token_below(w, skip_group(w, q));
            continue;
        }
        if (t == TK_RIGHT_PAREN) {
            q--;
            if (walk_group(w, q) == REFUSE) return REFUSE;
            q--;
            break;
        }
        if (name_token_at(w, q, &node, &below)) {
            unsigned c = sn_class(node);
            if (c == NC_NAMESPACE || c == 8 || c == 10) not_served();  // members, spaces, classes
            if (c != NC_VARIABLE && c != NC_UNDEFINED) return REFUSE;
            w.target = word(below - w.base) + 1;
            q = below;
            break;
        }
        if (t == TK_SYSVAR || t == TK_QUAD || t == TK_QUOTE_QUAD) not_served();
        return REFUSE;
    }
    // left of the target: structural functions and their left arguments
    unsigned pending = 0;  // a function read whose valence is not known yet
    for (;;) {
        q = skip_white(w, q);
        if (q < w.first) not_served();
        unsigned t = *q;
        pocket* node;
        const uint8_t* below;
        if (t == TK_LEFT_PAREN) {
            if (pending) check_application(pending, false);
            return ACCEPT;
        }
        if (is_selection_function(t)) {
            if (pending) check_application(pending, false);
            pending = t;
            q--;
            continue;
        }
        if (t == TK_RIGHT_BRACKET) {
            const uint8_t* open = skip_group(w, q);
            const uint8_t* left = skip_white(w, token_below(w, open));
            if (left >= w.first && is_selection_function(*left)) {
                // an axis: it goes with its function
                q = left;
                continue;
            }
            // an index of a left argument
            if (pending) check_application(pending, true);
            pending = 0;
            q = token_below(w, open);
            continue;
        }
        bool value = false;
        if (t == TK_RIGHT_PAREN) {
            q = token_below(w, skip_group(w, q));
            value = true;
        } else if (name_token_at(w, q, &node, &below)) {
            unsigned c = sn_class(node);
            if (c != NC_VARIABLE && c != NC_UNDEFINED) not_served();
            q = below;
            value = true;
        } else if (is_value_token(t) || (t == TK_LONG && q - 4 >= w.first &&
                                           (q[-3] == TK_CONSTANT || q[-3] == TK_PRIMCONST))) {
            q = token_below(w, q);
            value = true;
        }
        if (value) {
            if (pending) check_application(pending, true);
            pending = 0;
            continue;
        }
        if (t == TK_EOL || t == TK_DIAMOND || t == TK_COLON) not_served();
        // anything else at this level computes on the values: not a selection
        if (t <= TK_NOT_EQUAL || t == TK_MATCH || t == TK_NOT_MATCH || t == TK_IOTA || t == TK_LEFT_SHOE ||
            t == TK_DOWN_GRADE || t == TK_UP_GRADE || t == TK_QUERY || t == TK_LEFT_TACK || t == TK_RIGHT_TACK)
            return REFUSE;
        not_served();
    }
}

// The innermost selective group open on the state indicator.
pocket* open_group_frame() {
    for (pocket* f = si_top(); f && !is_level_frame(f); f = frame_link(f))
        if (frame_tag(f) == frame_tag_of(FC_EVAL, 1) && (pword(f, EF_UNSET) & SELASSI_GROUP_CELL))
            return f;
    return nullptr;
}

}  // namespace

int selassi_begin(const uint8_t* rp, const uint8_t* first, const uint8_t* base) {
    walk_state w{first, base, 0};
    const uint8_t* q = rp;
    if (walk_group(w, q) == REFUSE) return 0;
    selassi_target_offset = w.target;
    return 1;
}

word selassi_target_positions(pocket* node) {
    pocket* f = open_group_frame();
    if (!f || pword(f, EF_SPARE)) return 0;
    selassi_target_offset = 0;
    pocket* T = as_pocket(target_current_value(node));
    if (!pocket_is_array(T)) not_served();  // namespaces and the like
    f = open_group_frame();
    unsigned r = pocket_rank(T);
    uint64_t shape[MAX_RANK];
    memcpy(shape, T->w, r * sizeof(uint64_t));
    uint64_t n = shape_product_checked(r, shape);
    // the frame keeps the name (counted) until the group closes
    add_ref(node);
    pword(f, EF_SPARE) = as_word(node);
    pocket* P = pocket_alloc_shaped(ET_INT64, r, shape);
    int64_t* d = static_cast<int64_t*>(pocket_data(P));
    for (uint64_t i = 0; i < n; i++) d[i] = int64_t(i + 1);
    return as_word(P);
}

void selassi_close_group() {
    pocket* f = si_top();
    if (!f || frame_tag(f) != frame_tag_of(FC_EVAL, 1) || !(pword(f, EF_UNSET) & SELASSI_GROUP_CELL)) return;
    if (!is_pocket_word(Rslt.pocket)) return;  // a call still to come
    if (!pword(f, EF_SPARE)) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 3);
    word rw = Rslt.pocket;
    if (!pocket_is_array(as_pocket(rw)) || pocket_kind_of(as_pocket(rw)) != KIND_SIMPLE_ARRAY)
        signal_error(ERR_SYNTAX, 0, 0, SOURCE, 4);
    pocket* R = as_pocket(rw);
    if (pocket_type(R) != ET_INT64) {
        // a primitive may narrow the positions; the store reads them as int64
        unsigned t = pocket_type(R);
        if (t != ET_BOOLEAN && t != ET_INT8 && t != ET_INT16 && t != ET_INT32)
            signal_error(ERR_SYNTAX, 0, 0, SOURCE, 5);
        unsigned r = pocket_rank(R);
        uint64_t shape[MAX_RANK];
        memcpy(shape, R->w, r * sizeof(uint64_t));
        uint64_t n = shape_product_checked(r, shape);
        pocket* P = pocket_alloc_shaped(ET_INT64, r, shape);
        R = as_pocket(Rslt.pocket);
        int64_t* d = static_cast<int64_t*>(pocket_data(P));
        for (uint64_t i = 0; i < n; i++) d[i] = int64_t(index_element_value(R, i));
        release_register(Rslt);
        Rslt.pocket = as_word(P);
    }
    word* b = getspace(REF_WORDS);
    b[1] = 1;
    b[2] = (b[2] & ~word(0xFFF)) | KIND_ASSIGN_REF;
    for (unsigned i = 3; i < REF_WORDS; i++) b[i] = 0;
    pocket* ref = as_pocket(word(b));
    f = si_top();
    pword(ref, REF_NAME) = pword(f, EF_SPARE);  // the counted name moves in
    pword(f, EF_SPARE) = 0;
    pword(f, EF_UNSET) &= ~SELASSI_GROUP_CELL;
    pword(ref, REF_POSITIONS) = Rslt.pocket;
    Rslt.pocket = as_word(ref);
    Rslt.accessor = 0;
}
