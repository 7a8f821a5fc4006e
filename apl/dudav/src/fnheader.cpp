// Function-header analysis: the shape of a header line (result, arguments,
// operands, name, locals) read from its token stream without fixing anything,
// and the keyword-buffer walks of the definition reader.
#include <cstring>
#include "exec.h"
#include "fnbody.h"
#include "names.h"
#include "tokens.h"

namespace {

// Reads tokens right to left over a line stream's data.
struct header_reader {
    const uint8_t* d;
    int64_t first;  // the line-start byte
    int64_t q;      // last byte of the current token

    uint8_t code() const { return d[q]; }
    bool at_start() const { return q <= first; }
    void back() { q = token_step_back(d, q, 0); }
    // Steps over blanks tokens to the token before.
    void back_skip_white() {
        back();
        skip_white();
    }
    void skip_white() {
        while (q > first && (d[q] == TK_WHITE || (d[q] == TK_LONG && q - 3 >= first && d[q - 3] == TK_WHITE)))
            back();
    }
    // The name token at q as 112 + index, or 0.
    uint32_t name() const {
        if (q <= first) return 0;
        if (d[q] >= TK_FIRST_NAME) return d[q];
        if (d[q] == TK_LONG && q - 3 > first && d[q - 3] == TK_FIRST_NAME)
            return TK_FIRST_NAME + (uint32_t(d[q - 2]) << 8 | d[q - 1]);
        return 0;
    }
    // Keyword id at q, or -1.
    int keyword() const { return q > first + 4 && d[q] == TK_KEYWORD ? d[q - 1] : -1; }
};

constexpr unsigned MAX_LOCALS = 4096;

}  // namespace

void analyse_function_header(header_descriptor* out, pocket* stream, uint64_t names_before) {
    *out = header_descriptor{0, 0, 0};
    if (!stream || !pocket_is_array(stream)) return;
    uint64_t length = pocket_shape(stream)[0];
    if (length <= LINE_HEADER_BYTES) return;
    header_reader r{static_cast<const uint8_t*>(pocket_data(stream)), int64_t(LINE_HEADER_BYTES), int64_t(length) - 1};
    if (names_before == ~uint64_t(0)) {
        word l = name_table_register;
        names_before = is_pocket_word(l) ? name_list_count(as_pocket(l)) : 0;
    }
    uint32_t next = uint32_t(TK_FIRST_NAME + names_before);
    uint32_t trailing = 0, idiom = 0;

    // trailing tokens
    while (!r.at_start()) {
        uint8_t b = r.code();
        if (b < TK_COMMENT || b >= TK_FIRST_NAME) break;
        if (b == TK_COMMENT || b == TK_LAMP_MORVANE) {
            next--;
        } else if (b == TK_LONG) {
            uint8_t t = r.d[r.q - 3];
            if (t == TK_FIRST_NAME) break;  // a long name
            if (t != TK_LAMP_MORVANE && t != TK_WHITE) return;
        } else if (b == TK_WHITE) {
        } else if (b == TK_IDIOM) {
            if (trailing & 1) return;
            trailing |= 1;
            idiom = r.d[r.q - 1] + 256u;
        } else if (b == TK_KEYWORD) {
            int id = r.keyword();
            if (id != KW_DFN_CLOSE && id != KW_DFN_CLOSE_MONADIC_OP && id != KW_DFN_CLOSE_DYADIC_OP &&
                id != KW_DFN_LINE_OPEN)
                return;
            // name←{ ... at the line's start
            int64_t p = r.first;
            while (p + 1 < int64_t(length) && r.d[p + 1] == TK_EOL) p++;
            header_reader f{r.d, r.first, 0};
            int64_t at = p + 1;  // first byte of the first token
            int64_t name_end = at < int64_t(length) && r.d[at] >= TK_FIRST_NAME ? at
                               : at + 3 < int64_t(length) && r.d[at] == TK_FIRST_NAME && r.d[at + 3] == TK_LONG ? at + 3
                                                                                                           : -1;
            if (name_end < 0) return;
            f.q = name_end;
            if (!f.name()) return;
            int64_t arrow = name_end + 1;
            if (arrow >= int64_t(length) || r.d[arrow] != TK_LEFT_ARROW) return;
            int64_t kw = arrow + 5;  // 0, link, link, 27, 111
            if (kw >= int64_t(length) || r.d[kw] != TK_KEYWORD || r.d[kw - 1] != KW_DFN_OPEN_BRACE ||
                r.d[kw - 2] != 0 || r.d[kw - 3] != 0)
                return;
            // the line's last brace closes the one after the arrow: u←{⍵×2}{⍵} is a train
            if (id != KW_DFN_LINE_OPEN) {
                header_reader s{r.d, r.first, r.q};
                for (int depth = 0;; s.back()) {
                    int k = s.keyword();
                    if (k == KW_DFN_CLOSE || k == KW_DFN_CLOSE_MONADIC_OP || k == KW_DFN_CLOSE_DYADIC_OP) depth++;
                    if (k == KW_DFN_OPEN_BRACE && --depth == 0) break;
                    if (s.at_start()) return;
                }
                if (s.q != kw) return;
            }
            uint32_t w0 = id == KW_DFN_CLOSE_MONADIC_OP ? 0x6FD : id == KW_DFN_CLOSE_DYADIC_OP ? 0x7FD : 0x67D;
            out->flags = w0;
            if (trailing & 1) {
                // the dfn is kept as the idiom: its name is all else the line holds
                out->flags |= HF_TRAILING_IDIOM;
                out->name_token = f.name();
            }
            out->idiom = idiom;
            return;
        } else {
            break;
        }
        r.back();
    }

    static bool seen[TK_FIRST_NAME + NAME_LIST_MAX + 1];
    memset(seen, 0, sizeof seen);

    // locals, right to left: name or system variable, then more after ';'
    static uint32_t locals[MAX_LOCALS];  // tokens; system variables as 0
    unsigned nlocals = 0;
    uint32_t right = 0;
    bool have_candidate = false;
    for (;;) {
        uint32_t t = r.name();
        if (t) {
        } else if (r.q > r.first + 1 && r.code() == TK_SYSVAR) {
            unsigned id = r.d[r.q - 1];
            if (id == 13 || id == 23) return;
        } else {
            break;
        }
        r.back_skip_white();
        if (!r.at_start() && r.code() == TK_SEMICOLON) {
            if (nlocals == MAX_LOCALS) return;
            locals[nlocals++] = t;
            r.back_skip_white();
            continue;
        }
        if (!t) return;  // a system variable cannot name the function or its argument
        right = t;
        have_candidate = true;
        break;
    }
    // ";L" with nothing before it, unless a parenthesised right argument
    if (!have_candidate && nlocals && (r.at_start() || r.code() != TK_RIGHT_PAREN)) return;

    uint32_t flags = HF_VALID | HF_ALWAYS;
    bool right_list = false;
    if (!have_candidate) {
        if (r.at_start() || r.code() != TK_RIGHT_PAREN) return;
        r.back_skip_white();
        unsigned n = 0;
        while (uint32_t t = r.name()) {
            seen[t] = true;
            n++;
            r.back_skip_white();
        }
        if (n == 0 || r.at_start() || r.code() != TK_LEFT_PAREN) return;
        r.back_skip_white();
        if (r.at_start() || r.code() == TK_LEFT_ARROW) return;
        right_list = true;
        flags |= HF_RIGHT_LIST | HF_RIGHT;
    }

    // the function part
    uint32_t fname = 0;
    if (!r.at_start() && r.code() == TK_RIGHT_PAREN) {
        r.back_skip_white();
        uint32_t got[3];
        unsigned n = 0;
        while (uint32_t t = r.name()) {
            if (n == 3) return;
            got[n++] = t;
            r.back_skip_white();
        }
        if (n == 0 || r.at_start() || r.code() != TK_LEFT_PAREN) return;
        r.back_skip_white();
        // got[] runs right to left
        if (n == 3) {
            fname = got[1];
            flags |= HF_LEFT_OPERAND | HF_RIGHT_OPERAND;
        } else if (n == 2) {
            fname = got[0];
            flags |= HF_LEFT_OPERAND;
        } else {
            fname = got[0];
        }
        if (have_candidate) {
            seen[right] = true;
            flags |= HF_RIGHT;
        } else if (!right_list) {
            return;
        }
    } else if (uint32_t t = r.name()) {
        fname = t;
        if (have_candidate) {
            seen[right] = true;
            flags |= HF_RIGHT;
        }
        r.back_skip_white();
    } else {
        if (right_list) return;
        fname = right;
        right = 0;
    }

    // the left argument
    uint32_t left = 0;
    if (r.keyword() == KW_DFN_CLOSE) {
        r.back_skip_white();
        left = r.name();
        if (!left) return;
        r.back_skip_white();
        if (r.keyword() != KW_DFN_OPEN_BRACE) return;
        r.back_skip_white();
        if (!(flags & HF_RIGHT)) return;
        flags |= HF_LEFT | HF_OPTIONAL_LEFT;
    } else if (uint32_t t = r.name()) {
        left = t;
        flags |= HF_LEFT;
        r.back_skip_white();
    }

    // the result
    uint32_t result = 0;
    if (!r.at_start() && r.code() == TK_LEFT_ARROW) {
        r.back_skip_white();
        bool shy = false;
        if (r.keyword() == KW_DFN_CLOSE) {
            shy = true;
            r.back_skip_white();
        }
        if (uint32_t t = r.name()) {
            result = t;
            r.back_skip_white();
        } else if (!r.at_start() && r.code() == TK_RIGHT_PAREN) {
            r.back_skip_white();
            unsigned n = 0;
            while (r.name()) {
                n++;
                r.back_skip_white();
            }
            if (n == 0 || r.at_start() || r.code() != TK_LEFT_PAREN) return;
            r.back_skip_white();
            flags |= HF_RESULT_LIST;
        } else {
            return;
        }
        flags |= HF_RESULT;
        if (shy) {
            if (r.keyword() != KW_DFN_OPEN_BRACE) return;
            r.back_skip_white();
            flags |= HF_SHY;
        }
    }
    if (!r.at_start() || r.code() != TK_EOL) return;
    if (left && seen[left]) return;

    // the locals must be the newest names of the line, in order
    bool fname_used = false;
    uint32_t expect = next - 1;
    for (unsigned i = 0; i < nlocals; i++) {
        uint32_t t = locals[i];
        if (!t) continue;
        if (t == fname && !fname_used && t != result && t != left && t != right) {
            fname_used = true;
            continue;
        }
        // seen: every name of the arguments, the list's included
        if (t != expect || t == right || seen[t]) {
            flags |= HF_REPEATED;
            break;
        }
        expect--;
    }
    out->flags = flags | (trailing ? HF_TRAILING_IDIOM : 0);
    out->name_token = fname;
    out->idiom = idiom;
}
