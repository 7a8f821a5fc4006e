// Function body assembly: joins the tokenised lines of a definition into one
// code body with its line table, chains and links the control-structure
// keywords of all lines, and builds the function record around it.
#include <cstring>
#include <ctime>
#include "constants.h"
#include "error.h"
#include "exec.h"
#include "fnbody.h"
#include "heap.h"
#include "idiom.h"
#include "names.h"
#include "op.h"
#include "syscmd.h"
#include "text.h"
#include "tokens.h"

bool body_duplicate_label = false;
uint64_t body_fault_line = 0;
uint64_t header_name_count = ~uint64_t(0);
pocket* (*localisation_template_hook)(pocket* record) = nullptr;
void (*function_fixed_hook)(word* record_slot) = nullptr;
pocket* (*dfn_record_from_body_hook)(pocket* body, pocket* name_list, uint64_t first_keyword,
                                     unsigned sub_kind) = nullptr;

namespace {

uint16_t header_u16(pocket* line, unsigned at) {
    const uint8_t* h = static_cast<const uint8_t*>(pocket_data(line));
    return uint16_t(h[at] | h[at + 1] << 8);
}

pocket* line_item(word lines, uint64_t i) {
    return as_pocket(static_cast<word*>(pocket_data(as_pocket(lines)))[i]);
}

uint64_t line_token_bytes(pocket* line) { return pocket_shape(line)[0] - LINE_HEADER_BYTES; }

uint16_t get16(const uint8_t* b, uint64_t p) { return uint16_t(b[p] << 8 | b[p + 1]); }
void put16(uint8_t* b, uint64_t p, uint64_t v) {
    b[p] = uint8_t(v >> 8);
    b[p + 1] = uint8_t(v);
}

// Copies the header line with each brace keyword of {A} and {R}← written as
// one byte (108 for {, 109 for }); returns the bytes written.
uint64_t copy_header_with_braces(uint8_t* out, const uint8_t* d, uint64_t length) {
    // token boundaries, gathered backwards, then copied forwards; a header
    // has at most two tokens for each of its 4095 names, and a few more
    constexpr unsigned MAX_TOKENS = 16384;
    static uint64_t starts[MAX_TOKENS], ends[MAX_TOKENS];
    unsigned n = 0;
    int64_t q = int64_t(length) - 1;
    while (q >= int64_t(LINE_HEADER_BYTES) && n < MAX_TOKENS) {
        int64_t prev = token_step_back(d, q, 0);
        if (prev < int64_t(LINE_HEADER_BYTES) - 1) prev = int64_t(LINE_HEADER_BYTES) - 1;
        starts[n++] = uint64_t(prev + 1);
        q = prev;
    }
    uint64_t w = 0;
    uint64_t end = length;
    for (unsigned i = 0; i < n; i++) {
        ends[i] = end;
        end = starts[i];
    }
    for (unsigned i = n; i-- > 0;) {
        uint64_t a = starts[i], z = ends[i];
        if (d[z - 1] == TK_KEYWORD && z - a == 5 && (d[z - 2] == KW_DFN_OPEN_BRACE || d[z - 2] == KW_DFN_CLOSE)) {
            out[w++] = d[z - 2] == KW_DFN_OPEN_BRACE ? TK_LEFT_BRACE : TK_RIGHT_BRACE;
        } else {
            memcpy(out + w, d + a, z - a);
            w += z - a;
        }
    }
    return w;
}

bool line_ends_open_dfn(const uint8_t* b, uint64_t last) {
    uint64_t q = last;
    if (b[q] == TK_DIAMOND) q = uint64_t(token_step_back(b, int64_t(q), 0));
    return b[q] == TK_KEYWORD && b[q - 1] == KW_DFN_LINE_OPEN;
}

// The line of the first token after the keyword token ending at byte `close`
// that is neither a blank nor a comment, or -1: name←{…}{…} or a line after
// the dfn's closing brace is no definition.
int64_t line_after_close(pocket* body, uint64_t close) {
    int64_t found = -1;
    const uint8_t* b = body_bytes(body);
    unsigned w = body_indent_bytes(body);
    for (unsigned i = body_line_count(body); i-- > 0;) {
        int64_t start = int64_t(body_line_start(body, i));
        for (int64_t q = int64_t(body_line_last(body, i)); q > start; q = token_step_back(b, q, w)) {
            if (uint64_t(q) == close) return found;
            uint8_t c = b[q];
            bool blank = c == TK_WHITE || c == TK_COMMENT || c == TK_LAMP_MORVANE ||
                         (c == TK_LONG && (b[q - 3] == TK_WHITE || b[q - 3] == TK_LAMP_MORVANE));
            if (!blank) found = i;
        }
    }
    return 0;
}

}  // namespace

bool is_named_idiom_value(word w) {
    if (!is_token_pocket(w) || tp_word(w, TP_CODE) != 0) return false;
    word code = tp_word(w, TP_LEFT), name = tp_word(w, TP_RIGHT);
    return code >= TK_IDIOM_BASE && code < TK_FUNCTION_POCKET && is_pocket_word(name) &&
           pocket_kind_of(as_pocket(name)) == KIND_TREE_NODE;
}

namespace {

// name←{⍵} on a line of its own, kept as an idiom of a direct function:
// its function value, named; nullptr for any other line.
pocket* named_idiom_value(const header_descriptor& hd, uint64_t lines) {
    if (lines != 1 || !(hd.flags & HF_DFN_LINE) || hd.name_token < TK_FIRST_NAME) return nullptr;
    if (idiom_name_class(hd.idiom) != IDIOM_DIRECT) return nullptr;
    uint64_t index = hd.name_token - TK_FIRST_NAME;
    pocket* names = as_pocket(name_table_register);
    if (index >= name_list_count(names)) return nullptr;
    word e = pocket_item(names, index);
    if (!is_pocket_word(e) || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) return nullptr;
    pocket* p = token_pocket_new(0);
    // the name list is a register: the compactor kept it current
    e = pocket_item(as_pocket(name_table_register), index);
    pword(p, TP_LEFT) = hd.idiom;
    pword(p, TP_RIGHT) = as_word(add_ref(as_pocket(e)));
    return p;
}

}  // namespace

pocket* function_body_assemble(word* lines, bool indent, bool idiom_value) {
    body_duplicate_label = false;
    body_fault_line = 0;
    pocket* lv = as_pocket(*lines);
    uint64_t n = array_element_count(lv);
    if (n < 1 || n > BODY_MAX_LINES) return nullptr;
    header_descriptor hd;
    analyse_function_header(&hd, line_item(*lines, 0), header_name_count);
    if (!(hd.flags & HF_VALID) || (hd.flags & HF_REPEATED)) return nullptr;
    if (hd.flags & HF_TRAILING_IDIOM) return idiom_value ? named_idiom_value(hd, n) : nullptr;
    bool dfn = (hd.flags & HF_DFN_LINE) != 0;
    if (dfn && !dfn_record_from_body_hook) return nullptr;

    trim_line_name_table();

    // sizes
    // a dfn line's descriptor carries those bits too, but its braces are the dfn's own
    unsigned braces = dfn ? 0 : ((hd.flags & HF_OPTIONAL_LEFT) ? 1 : 0) + ((hd.flags & HF_SHY) ? 1 : 0);
    uint64_t bytes = 24 + 4 * n;
    for (uint64_t i = 0; i < n; i++) bytes += line_token_bytes(line_item(*lines, i)) + (indent ? 1 : 0);
    bytes -= 8 * braces;
    if (bytes > BODY_MAX_BYTES) return nullptr;

    // the body and the record (held where the compactor sees them)
    temps_node hold_body, hold_record;
    word* bb = getspace((bytes + 7) / 8);
    pocket* body = reinterpret_cast<pocket*>(bb);
    body->ref_count = 1;
    body->flags = (body->flags & FLAG_PAD_MASK) | KIND_CODE_BODY | (n << 4) | (indent ? BODY_INDENT_FLAG : 0);
    memset(bb + 3, 0, ((bytes + 7) / 8 - 3) * sizeof(word));
    temps_push(&hold_body, body);

    word* rb = getspace(FR_WORDS);
    pocket* record = reinterpret_cast<pocket*>(rb);
    record->ref_count = 1;
    record->flags = (record->flags & FLAG_PAD_MASK) | KIND_EIGHT_REF | (uint64_t(hd.flags & 0x7FFF) << 4) |
                    FR_HAS_STAMP | FR_HAS_ATTRIBUTES_WORD | (uint64_t(FR_VERSION) << 28);
    memset(rb + 3, 0, (FR_WORDS - 3) * sizeof(word));
    temps_push(&hold_record, record);

    // the user who fixed it
    word user = interned_user_name();
    pword(as_pocket(hold_record.pocket), FR_FIXED_BY) = user;

    // from here nothing allocates until the keywords are linked
    body = as_pocket(hold_body.pocket);
    record = as_pocket(hold_record.pocket);
    uint8_t* b = body_bytes(body);
    uint32_t* table = body_line_table(body);
    uint64_t w = body_tokens_start(body);
    static uint64_t label_seen[4096 / 64];
    memset(label_seen, 0, sizeof label_seen);
    uint64_t prev_last_keyword = 0;
    for (uint64_t i = 0; i < n; i++) {
        pocket* line = line_item(*lines, i);
        const uint8_t* d = static_cast<const uint8_t*>(pocket_data(line));
        uint64_t length = pocket_shape(line)[0];
        uint32_t entry = 0;
        uint16_t label = header_u16(line, LH_LABEL);
        if (label != 0xFFFF && i > 0) {
            uint64_t bit = uint64_t(1) << (label % 64);
            if (label_seen[label / 64] & bit) body_duplicate_label = true;
            label_seen[label / 64] |= bit;
            entry |= uint32_t(label_code_of_index(label)) << 4;
        }
        if (indent) {
            uint32_t blanks;
            memcpy(&blanks, d + LH_INDENT, 4);
            b[w++] = uint8_t(blanks > 255 ? 0 : blanks);
        }
        uint64_t line_start = w;
        bool keywords_joined = true;
        if (i == 0 && braces) {
            w += copy_header_with_braces(b + w, d, length);
            keywords_joined = false;  // the braces were the header's only keywords
        } else {
            memcpy(b + w, d + LINE_HEADER_BYTES, length - LINE_HEADER_BYTES);
            w += length - LINE_HEADER_BYTES;
        }
        uint64_t last = w - 1;
        table[i] = entry | uint32_t(last << 16);
        uint16_t last_kw = header_u16(line, LH_LAST_KEYWORD);
        if (keywords_joined && last_kw) {
            // a line's positions count from its record: its line-start byte
            // stood at STREAM_FIRST_TOKEN
            int64_t delta = int64_t(line_start) - int64_t(STREAM_FIRST_TOKEN);
            uint64_t q = uint64_t(int64_t(last_kw) + delta);
            uint64_t top = q;
            for (unsigned guard = 0; guard < 65536; guard++) {
                uint16_t l = get16(b, q - 2);
                if (l == 0) {
                    put16(b, q - 2, prev_last_keyword);
                    break;
                }
                uint64_t moved = uint64_t(int64_t(l) + delta);
                put16(b, q - 2, moved);
                q = moved;
            }
            prev_last_keyword = top;
        }
    }

    // each line that leaves a dfn open points at the end of the line closing it
    uint64_t closing_end = 0;
    for (uint64_t i = n; i-- > 0;) {
        uint64_t last = body_line_last(body, unsigned(i));
        if (line_ends_open_dfn(b, last)) {
            uint64_t q = last;
            if (b[q] == TK_DIAMOND) q = uint64_t(token_step_back(b, int64_t(q), 0));
            put16(b, q - 6, closing_end);  // the x field before the keyword's depth byte
            // a separator of the function's own on a line inside a dfn begun
            // above means that dfn closed here before another opened
            if (b[last] == TK_DIAMOND && i > 0 && line_ends_open_dfn(b, body_line_last(body, unsigned(i - 1))))
                closing_end = last;
        } else {
            closing_end = last;
        }
    }

    // entry 0: the function's name
    if (!dfn && hd.name_token >= TK_FIRST_NAME)
        table[0] |= uint32_t(label_code_of_index(hd.name_token - TK_FIRST_NAME)) << 4;

    // the keyword chain into source order, then linked
    uint64_t first = 0;
    for (uint64_t p = prev_last_keyword; p;) {
        uint64_t prev = get16(b, p - 2);
        put16(b, p - 2, first);
        first = p;
        if (prev >= p) break;
        p = prev;
    }
    if (first) ctl_link_function(b, first);

    if (dfn) {
        // one whole dfn: the last keyword closes it and leads back to the first
        uint64_t last_kw = 0;
        for (uint64_t p = first, guard = 0; p && guard < 65536; guard++) {
            last_kw = p;
            uint64_t nx = get16(b, p - 2);
            if (nx <= p) break;
            p = nx;
        }
        unsigned id = last_kw ? b[last_kw] : 0;
        bool whole = last_kw && (id == KW_DFN_CLOSE || id == KW_DFN_CLOSE_MONADIC_OP || id == KW_DFN_CLOSE_DYADIC_OP) &&
                     get16(b, last_kw - 2) == first;
        if (whole) {
            int64_t after = line_after_close(as_pocket(hold_body.pocket), last_kw + 1);
            if (after >= 0) body_fault_line = uint64_t(after), whole = false;
        }
        pocket* made = nullptr;
        if (whole) {
            unsigned sub = id == KW_DFN_CLOSE ? 2 : id == KW_DFN_CLOSE_MONADIC_OP ? 4 : 5;
            // the hook takes its own reference to the body
            made = dfn_record_from_body_hook(as_pocket(hold_body.pocket), as_pocket(name_table_register), first, sub);
        }
        temps_release_above(hold_body.link);
        return made;
    }

    record = as_pocket(hold_record.pocket);
    pword(record, FR_BODY) = hold_body.pocket;
    hold_body.pocket = 0;
    pword(record, FR_NAME_LIST) = as_word(add_ref(as_pocket(name_table_register)));
    pword(record, FR_FIX_TIME) = word(time(nullptr));
    if (localisation_template_hook) {
        pocket* t = localisation_template_hook(as_pocket(hold_record.pocket));
        pword(as_pocket(hold_record.pocket), FR_TEMPLATE) = as_word(t);
    }
    if (function_fixed_hook) function_fixed_hook(&hold_record.pocket);
    record = as_pocket(hold_record.pocket);
    hold_record.pocket = 0;
    temps_pop(&hold_record);
    temps_pop(&hold_body);
    return record;
}

word interned_user_name() {
    temps_node hold;
    temps_push(&hold, nullptr);
    hold.pocket = Rslt.pocket;  // the caller's result waits here
    Rslt.pocket = 0;
    Rslt.cursor = Rslt.accessor = 0;
    user_name();
    word canonical = 0;
    if (is_pocket_word(Rslt.pocket)) {
        pocket* node = constant_intern(CONSTANT_INSERT, as_pocket(Rslt.pocket));
        word c = pword(node, 5);
        release_register(Rslt);
        if (is_pocket_word(c)) canonical = as_word(add_ref(as_pocket(c)));
    }
    Rslt.pocket = hold.pocket;
    temps_pop(&hold);
    return canonical;
}

