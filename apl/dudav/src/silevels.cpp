// ⎕LC of the first levels (an I-beam) and the code-consistency test of the
// state indicator's saved lines.
#include "silevels.h"
#include "display.h"
#include "error.h"
#include "fnbody.h"
#include "fncall.h"
#include "exec.h"
#include "heap.h"
#include "root.h"
#include "si.h"
#include "tokens.h"

namespace {

// Checks tokenised code against a name list, and validates a level count before collect_si_entries
// uses it. si_code_stale passes the running line and the lines saved in context frames to
// code_matches_names, which sends function bodies to body_fits and character vectors to
// stream_fits. Both rely on line_fits to walk the tokens backwards and on entry_fits to test a
// single entry. These checks report a misfit by their return value, whereas a bad level count
// signals DOMAIN ERROR.
const char SRC[] = "siwalk";

// The level count: a whole number in a simple numeric singleton.
int64_t level_count_argument() {
    word w = Rarg.pocket;
    if (!is_pocket_word(w)) signal_error(ERR_DOMAIN, 0, 0, SRC, 68);
    pocket* a = as_pocket(w);
    // Rank is free as long as the shape product is 1, so a one-element vector or matrix passes
    // like a scalar.
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY || shape_product_checked(pocket_rank(a), a->w) != 1)
        signal_error(ERR_DOMAIN, 0, 0, SRC, 68);
    unsigned type = pocket_type(a);
    int64_t n;
    if (type == ET_FLOAT64) {
        double x = *static_cast<const double*>(pocket_data(a));
        if (!(x == x) || x != double(int64_t(x)) || x > 9e18 || x < -9e18) signal_error(ERR_DOMAIN, 0, 0, SRC, 68);
        n = int64_t(x);
    } else if (type == ET_BOOLEAN || type == ET_INT8 || type == ET_INT16 || type == ET_INT32 || type == ET_INT64) {
        n = element_as_integer(a, type, 0);
    } else {
        signal_error(ERR_DOMAIN, 0, 0, SRC, 68);
    }
    if (n < 0) signal_error(ERR_DOMAIN, 0, 0, SRC, 68);
    return n;
}

// Whether entry index of the name list is of the sort the token names.
bool entry_fits(pocket* names, uint64_t index, bool name) {
    // A missing list holds no entries, so code fails here only once a token refers to one.
    if (!names || index >= name_list_count(names)) return false;
    word e = pocket_item(names, index);
    if (!is_pocket_word(e)) return false;
    // A tree node counts as a name; a pocket of another kind counts as a constant.
    return (pocket_kind_of(as_pocket(e)) == KIND_TREE_NODE) == name;
}

// Walks the tokens of one line back from its last token byte at q to its
// line-start byte at first; w bytes stand before each inner line start.
bool line_fits(const uint8_t* s, int64_t first, int64_t q, unsigned w, pocket* names) {
    // Tokens are read from the end because the byte at q tells the sort of token, with its
    // operands stored before it.
    while (q > first) {
        uint8_t b = s[q];
        // Short form: the byte itself carries the index, so TK_FIRST_NAME + 3 means entry 3.
        if (b >= TK_FIRST_NAME) {
            if (!entry_fits(names, b - TK_FIRST_NAME, true)) return false;
        } else if (b == TK_LONG) {
            // The long form reaches back to q - 4; this test keeps the operand reads inside the
            // line.
            if (q - 4 < first) return false;
            uint8_t kind = s[q - 3];
            // High byte first: bytes 1 and 4 give 1 × 256 + 4 = entry 260.
            uint64_t index = uint64_t(s[q - 2]) << 8 | s[q - 1];
            if (kind == TK_FIRST_NAME && !entry_fits(names, index, true)) return false;
            if ((kind == TK_CONSTANT || kind == TK_PRIMCONST) && !entry_fits(names, index, false)) return false;
        } else if (b == TK_CONSTANT || b == TK_PRIMCONST) {
            if (!entry_fits(names, s[q - 1], false)) return false;
        } else if (b == TK_COMMENT || b == TK_ERR_UNI || b == TK_SCRIPT_ARG) {
            if (q - 2 < first) return false;
            if (!entry_fits(names, uint64_t(s[q - 2]) << 8 | s[q - 1], false)) return false;
        }
        int64_t back = token_step_back(s, q, w);
        // Each step must move strictly back, which guarantees that the loop ends, and must not
        // pass the line start.
        if (back >= q || back < first) return false;   // not a token stream
        q = back;
    }
    // A well-formed line lands exactly on its start byte, which must be TK_EOL.
    return q == first && s[q] == TK_EOL;
}

bool body_fits(pocket* body, pocket* names) {
    const uint8_t* s = body_bytes(body);
    uint64_t size = pocket_block_words(body) * sizeof(word);
    unsigned lines = body_line_count(body);
    unsigned w = body_indent_bytes(body);
    for (unsigned i = 0; i < lines; i++) {
        // A negative index means the line has no label entry to check.
        int64_t index = label_index_of_code(body_label_code(body, i));
        if (index >= 0 && !entry_fits(names, uint64_t(index), true)) return false;
        uint64_t first = body_line_start(body, i), last = body_line_last(body, i);
        // Line bounds are checked against the block size before line_fits reads any byte through
        // them.
        if (first < body_tokens_start(body) || last < first || last >= size) return false;
        if (!line_fits(s, int64_t(first), int64_t(last), w, names)) return false;
    }
    return true;
}

bool stream_fits(pocket* line, pocket* names) {
    uint64_t n = pocket_shape(line)[0];
    // At least one token byte must follow the header, so n - 1 below is a valid starting position.
    if (n <= LINE_HEADER_BYTES) return false;
    return line_fits(static_cast<const uint8_t*>(pocket_data(line)), LINE_HEADER_BYTES, int64_t(n - 1), 0, names);
}

}  // namespace

void lc_of_levels() {
    int64_t n = level_count_argument();
    // Zero levels give an empty integer vector without calling collect_si_entries.
    if (n == 0) {
        release_register(Rslt);
        Rslt.pocket = as_word(pocket_alloc(ET_INT32, 1, 0));
        return;
    }
    collect_si_entries(n);
}

bool code_matches_names(word code, word names) {
    if (!is_pocket_word(code)) return true;
    pocket* c = as_pocket(code);
    // Without a name table the list is null: code that refers to no entry can still fit.
    pocket* list = is_pocket_word(names) ? as_pocket(names) : nullptr;
    if (list && pocket_kind_of(list) != KIND_POCKET_LIST) return false;
    if (pocket_kind_of(c) == KIND_CODE_BODY) return body_fits(c, list);
    if (pocket_kind_of(c) != KIND_SIMPLE_ARRAY || pocket_rank(c) != 1) return false;
    unsigned type = pocket_type(c);
    if (type == ET_WCHAR8 || type == ET_CHAR8) return stream_fits(c, list);
    // compiled code refers to no name-list entry by token
    return type == ET_INT32 || type == ET_INT64;
}

bool si_code_stale() {
    if (!code_matches_names(code_register.pocket, name_table_register)) return true;
    // Each context frame is compared with its own saved name table, not the current one.
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (frame_class_of(f) != FC_CONTEXT) continue;
        unsigned kind = frame_kind(f);
        if (kind == 2) return true;
        if ((kind == CK_IMMEDIATE || kind == CK_EXECUTE) && !code_matches_names(pword(f, CF_CODE), pword(f, CF_NAME_TABLE)))
            return true;
    }
    return false;
}
