// Checking the stored lines of a saved image's functions, token by token in
// the forms the tokeniser writes them (tokforms.h), before anything runs them.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <cmath>
#include <locale.h>
#include <wctype.h>
#include "constants.h"
#include "dfn.h"
#include "display.h"
#include "externalise.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "idiom.h"
#include "iosys.h"
#include "iosys_objects.h"
#include "linerender.h"
#include "names.h"
#include "oo.h"
#include "op.h"
#include "root.h"
#include "si.h"
#include "sysnames.h"
#include "sysvars.h"
#include "tokens.h"
#include "tokforms.h"
#include "ws.h"
#include "ws_check_image.h"
#include "ws_load.h"
#include "ws_upgrade.h"

namespace ws_image {

bool code_of(image_check& c, word v, code_view* k) {
    pocket* p = referenced_block(c, v);
    if (!p) return false;
    k->p = p;
    k->d = reinterpret_cast<const uint8_t*>(p);
    k->bytes = pocket_block_words(p) * 8;
    if (pocket_kind_of(p) == KIND_CODE_BODY) {
        k->body = true;
        k->lines = body_line_count(p);
        return k->bytes <= BODY_MAX_BYTES + 1;
    }
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_type(p) != ET_WCHAR8 || pocket_rank(p) != 1) return false;
    uint64_t n = pocket_shape(p)[0];
    k->body = false;
    k->lines = 1;
    return n > LINE_HEADER_BYTES && STREAM_RECORD_HEADER + n <= k->bytes;
}

void line_of(const code_view& k, unsigned i, uint64_t* start, uint64_t* last) {
    if (k.body) {
        *start = body_line_start(k.p, i);
        *last = body_line_last(k.p, i);
    } else {
        *start = STREAM_FIRST_TOKEN;
        *last = STREAM_RECORD_HEADER + pocket_shape(k.p)[0] - 1;
    }
}

namespace {

// Entry i of a name list: a name (a tree node) or a constant (an array).
bool entry_is(image_check& c, pocket* names, uint64_t i, bool name) {
    if (!names || i >= name_list_count(names) || 3 + i >= pocket_block_words(names)) return false;
    pocket* e = referenced_block(c, pocket_item(names, i));
    if (!e) return false;
    unsigned k = pocket_kind_of(e);
    return name ? k == KIND_TREE_NODE && name_sound(e) : k != KIND_TREE_NODE;
}

// A text entry (a comment, unreadable text, a script statement): a
// character vector of the name list.
bool text_entry_is(image_check& c, pocket* names, uint64_t i) {
    if (!entry_is(c, names, i, false)) return false;
    pocket* e = referenced_block(c, pocket_item(names, i));
    return pocket_kind_of(e) == KIND_SIMPLE_ARRAY && is_char_type(pocket_type(e)) && pocket_rank(e) == 1;
}

bool system_name_known(uint8_t token, uint8_t code) {
    system_name_row r{};
    r.value = code;
    r.cls = token == TK_SYSFN ? SYSNAME_FUNCTION : token == TK_SYSVAR ? SYSNAME_VARIABLE
            : token == TK_SYSNILADIC ? SYSNAME_NILADIC : SYSNAME_OPERATOR;
    return system_name_entry(&r) != 0;
}

bool keyword_known(uint8_t code) {
    ctl_keyword_record r{};
    r.code = code;
    return ctl_keyword_lookup(&r);
}

bool idiom_known(uint8_t number) { return number < IDIOM_COUNT && idiom_record_get(number).pattern[0]; }

// One bit per byte of the line being checked: where its tokens begin, and
// where the tokens that point back into the line say a token begins. Kept
// outside the heap; a line longer than the static room gets its own.
constexpr uint64_t LINE_MARK_BYTES = 65536;
uint64_t line_mark_room[2][LINE_MARK_BYTES / 64];

void mark(uint64_t* bits, uint64_t i) { bits[i >> 6] |= uint64_t(1) << (i & 63); }
bool marked(const uint64_t* bits, uint64_t i) { return (bits[i >> 6] >> (i & 63)) & 1; }

// An idiom's phrase [from, to] (token starts marked in starts, relative to
// start) is one whole piece the walk may step over: glyphs, constants, ⍺ ⍵,
// ⎕ names and inner idioms, with its parentheses, brackets and dfn braces
// balanced, and braces only where the idiom's pattern has them.
bool idiom_phrase_sound(const uint8_t* d, uint64_t start, uint64_t from, uint64_t to, const uint64_t* starts,
                        uint8_t number) {
    int parens = 0, brackets = 0, braces = 0;
    bool had_braces = false;
    for (uint64_t t = from; t <= to;) {
        uint64_t e = t + 1;
        while (e <= to && !marked(starts, e - start)) e++;
        uint8_t b = d[e - 1];
        switch (stored_token_form(b)) {
        case STF_BYTE:
            if (b >= TK_FIRST_NAME || b == TK_EOL || b == TK_COLON) return false;
            if (b == TK_LEFT_PAREN) parens++;
            if (b == TK_RIGHT_PAREN && --parens < 0) return false;
            if (b == TK_AXIS) brackets++;
            if (b == TK_RIGHT_BRACKET && --brackets < 0) return false;
            break;
        case STF_INDEXED: case STF_META: case STF_SYSNAME: case STF_IDIOM: case STF_LONG: break;
        case STF_KEYWORD: {
            uint8_t kw = d[e - 2];
            had_braces = true;
            if (kw == KW_DFN_OPEN_BRACE) braces++;
            else if (kw == KW_DFN_CLOSE || kw == KW_DFN_CLOSE_MONADIC_OP || kw == KW_DFN_CLOSE_DYADIC_OP) {
                if (--braces < 0) return false;
            } else {
                return false;
            }
            break;
        }
        default: return false;
        }
        if (b == TK_LONG && d[e - 4] == TK_FIRST_NAME) return false;
        t = e;
    }
    bool pattern_braces = false;
    for (const char16_t* q = idiom_record_get(number).pattern; *q; q++) pattern_braces |= *q == u'{';
    return !parens && !brackets && !braces && had_braces == pattern_braces;
}

// Walks the tokens of a line from its last byte back to its line start, each
// in the form the tokeniser writes it (tokforms.h) and with what it carries
// in range: names and constants are entries of the name list of their kind,
// texts character vectors, keyword links lead to keywords, system names and
// idioms are known, dotted items and idiom phrases begin at a token, and the
// statement separators chain from the line's end to its start.
bool line_walk_sound(image_check& c, const code_view& k, uint64_t start, uint64_t last, pocket* names,
                     bool header, uint64_t* starts, uint64_t* wanted) {
    const uint8_t* d = k.d;
    unsigned separators = 0;
    for (uint64_t p = last + 1; p > start + 1;) {
        uint64_t z = p - 1, room = z - start;  // bytes the token may take
        uint8_t b = d[z];
        uint64_t n = 1;
        bool ok = true;
        switch (stored_token_form(b)) {
        case STF_NONE: ok = header && header_brace_code(b); break;
        case STF_BYTE:
            if (b == TK_EOL) ok = false;  // only the line start
            else if (b >= TK_FIRST_NAME) ok = entry_is(c, names, b - TK_FIRST_NAME, true);
            break;
        case STF_INDEXED:
            n = 2;
            ok = room >= n && (b == TK_WHITE || entry_is(c, names, d[z - 1], false));
            break;
        case STF_TEXT:
            n = 3;
            ok = room >= n && text_entry_is(c, names, uint64_t(d[z - 2]) << 8 | d[z - 1]);
            break;
        case STF_OFFSET: {
            n = 3;
            uint64_t back = uint64_t(d[z - 2]) << 8 | d[z - 1];
            ok = room >= n && back >= 1 && back < z - 2 - start;
            if (ok) mark(wanted, z - 2 - back - start);
            break;
        }
        case STF_SEPARATOR: n = 3; separators++; ok = room >= n; break;
        case STF_SYSNAME: n = 2; ok = room >= n && system_name_known(b, d[z - 1]); break;
        case STF_META: n = 2; ok = room >= n && d[z - 1] <= 5; break;
        case STF_IDIOM: {
            n = 3;
            ok = room >= n && idiom_known(d[z - 1]) && d[z - 2] >= 1 && d[z - 2] < z - 2 - start;
            if (ok) mark(wanted, z - 2 - d[z - 2] - start);
            break;
        }
        case STF_KEYWORD: {
            ok = room >= 5 && keyword_known(d[z - 1]);
            n = ok && d[z - 1] == KW_DFN_LINE_OPEN ? 7 : 5;
            ok = ok && room >= n;
            if (ok) {
                uint64_t link = uint64_t(d[z - 3]) << 8 | d[z - 2];
                ok = !link || (link >= 4 && link + 1 < k.bytes && d[link + 1] == TK_KEYWORD);
            }
            break;
        }
        case STF_LONG: {
            ok = room >= 4;
            if (!ok) break;
            uint64_t idx = uint64_t(d[z - 2]) << 8 | d[z - 1];
            uint8_t t = d[z - 3];
            if (t == TK_FIRST_NAME) {
                n = 4;
                ok = entry_is(c, names, idx, true);
            } else if (t == TK_CONSTANT || t == TK_PRIMCONST || t == TK_WHITE) {
                n = 5;
                ok = room >= n && (t == TK_WHITE || entry_is(c, names, idx, false));
            } else {
                ok = false;
            }
            break;
        }
        }
        if (!ok) return false;
        p = z - n + 1;
        mark(starts, p - start);
    }
    for (uint64_t i = 0; i <= (last - start) >> 6; i++)
        if (wanted[i] & ~starts[i]) return false;
    // each idiom's phrase, now that every token's start is known
    for (uint64_t e = last + 1; e > start + 1;) {
        uint64_t s0 = e - 1;  // the first token begins at start + 1, which is marked
        while (!marked(starts, s0 - start)) s0--;
        if (d[e - 1] == TK_IDIOM && !idiom_phrase_sound(d, start, s0 - d[s0], s0 - 1, starts, d[s0 + 1]))
            return false;
        e = s0;
    }
    if (!separators) return true;
    // each separator gives the length of the statement before it
    uint64_t q = last;
    for (unsigned seen = 0; q != start; seen++) {
        if (seen == separators || q < start + 3 || d[q] != TK_DIAMOND || !marked(starts, q - 2 - start)) return false;
        uint64_t len = d[q - 2] | uint64_t(d[q - 1]) << 8;
        if (len + 3 > q - start) return false;
        q -= 3 + len;
        if (q == start && seen + 1 != separators) return false;
    }
    return true;
}

bool line_sound(image_check& c, const code_view& k, uint64_t start, uint64_t last, pocket* names, bool header) {
    if (start > last || last >= k.bytes || k.d[start] != TK_EOL) return false;
    uint64_t words = ((last - start) >> 6) + 1;
    uint64_t* bits = words <= LINE_MARK_BYTES / 64 ? nullptr : static_cast<uint64_t*>(calloc(2 * words, 8));
    uint64_t* starts = bits ? bits : line_mark_room[0];
    uint64_t* wanted = bits ? bits + words : line_mark_room[1];
    if (words > LINE_MARK_BYTES / 64 && !bits) return false;
    if (!bits) {
        memset(starts, 0, words * 8);
        memset(wanted, 0, words * 8);
    }
    bool ok = line_walk_sound(c, k, start, last, names, header, starts, wanted);
    free(bits);
    return ok;
}

}  // namespace

// header: the code is a traditional function's, whose first line is its header.
bool code_sound(image_check& c, const code_view& k, pocket* names, bool header) {
    for (unsigned i = 0; i < k.lines; i++) {
        uint64_t start, last;
        line_of(k, i, &start, &last);
        if (!line_sound(c, k, start, last, names, header && k.body && i == 0)) return false;
        if (k.body) {
            int64_t label = label_index_of_code(body_label_code(k.p, i));
            if (label >= 0 && !entry_is(c, names, uint64_t(label), true)) return false;
        }
    }
    return true;
}

}  // namespace ws_image
