// I-beam 60: the tokeniser's view of source text. Each line is tokenised as
// the session would, carrying a dfn open on one line into the next, and its
// tokens come back left to right as texts, a numeric vector constant split
// into one text per number.
#include <cstdlib>
#include <cstring>
#include "error.h"
#include "heap.h"
#include "ibeam.h"
#include "exec.h"
#include "linerender.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "tokens.h"

namespace {

uint32_t line_dfn_flags[256];

// The rendered text of a stretch, kept outside the heap between calls.
render_text rendered{nullptr, 0, 0};
uint64_t* token_ends = nullptr;   // the last byte of each token, left to right
uint64_t* text_ends = nullptr;    // where each token's text ends
uint8_t* token_codes = nullptr;
uint64_t token_room = 0;

bool room_for(uint64_t n) {
    if (n <= token_room) return true;
    uint64_t* a = static_cast<uint64_t*>(realloc(token_ends, n * 8));
    if (a) token_ends = a;
    uint64_t* b = static_cast<uint64_t*>(realloc(text_ends, n * 8));
    if (b) text_ends = b;
    uint8_t* c = static_cast<uint8_t*>(realloc(token_codes, n));
    if (c) token_codes = c;
    if (!a || !b || !c) return false;
    token_room = n;
    return true;
}

bool blank(char32_t c) { return c == U' '; }

// A character vector of text[from, to), blanks at either end left out.
pocket* text_item(const char32_t* text, uint64_t from, uint64_t to) {
    while (from < to && blank(text[from])) from++;
    while (to > from && blank(text[to - 1])) to--;
    pocket* v = pocket_alloc(ET_WCHAR32, 1, to - from);
    memcpy(pocket_data(v), text + from, (to - from) * 4);
    squeeze_array(v);
    return v;
}

// The vector of items in *hold (a nested vector of the given room) grown by
// one: slot count is filled with item.
void put_item(temps_node* hold, uint64_t* count, pocket* item) {
    temps_node it;
    temps_push(&it, item);
    pocket* v = as_pocket(hold->pocket);
    if (*count == v->w[0]) {
        pocket* grown = pocket_alloc(ET_NESTED, 1, 2 * *count + 8);
        v = as_pocket(hold->pocket);
        word* from = static_cast<word*>(pocket_data(v));
        word* to = static_cast<word*>(pocket_data(grown));
        for (uint64_t i = 0; i < *count; i++) to[i] = from[i], from[i] = 0;
        release_slot(&hold->pocket);
        hold->pocket = as_word(grown);
    }
    static_cast<word*>(pocket_data(as_pocket(hold->pocket)))[(*count)++] = it.pocket;
    temps_pop(&it);
}

// The items of the stream just made, into a new vector.
pocket* line_items() {
    pocket* stream = as_pocket(token_register);
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(stream));
    uint64_t n = stream->w[0];
    uint64_t start = LINE_HEADER_BYTES;
    int64_t q = int64_t(n) - 1;
    if (q > int64_t(start) && d[q] == TK_DIAMOND) q = token_step_back(d, q, 0);
    if (!room_for(n + 1)) signal_error(ERR_WS_FULL, 0, 0, "tokenise", __LINE__);
    uint64_t k = 0;
    for (; q > int64_t(start); q = token_step_back(d, q, 0)) token_ends[k++] = uint64_t(q);
    // left to right, with the length of the text up to and including each token
    for (uint64_t i = 0; i < k / 2; i++) {
        uint64_t t = token_ends[i];
        token_ends[i] = token_ends[k - 1 - i];
        token_ends[k - 1 - i] = t;
    }
    pocket* names = is_pocket_word(name_table_register) ? as_pocket(name_table_register) : nullptr;
    for (uint64_t i = 0; i < k; i++) {
        rendered.len = 0;
        render_token_line(&rendered, d, names, start, token_ends[i], start, false);
        text_ends[i] = rendered.len;
        token_codes[i] = d[token_ends[i]];
        uint64_t before = i ? token_ends[i - 1] : start;
        // the long form of an index belongs to the token below it
        if (token_codes[i] == TK_LONG && before + 1 < token_ends[i]) token_codes[i] = d[token_ends[i] - 3];
    }
    rendered.len = 0;
    if (k) render_token_line(&rendered, d, names, start, token_ends[k - 1], start, false);
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_NESTED, 1, k + 1));
    uint64_t count = 0;
    bool separator_owed = false;  // a ⋄ whose glyph the next token's text carries
    for (uint64_t i = 0; i < k; i++) {
        uint64_t from = i ? text_ends[i - 1] : 0, to = text_ends[i];
        if (separator_owed) {
            uint64_t g = from;
            while (g < to && rendered.c[g] != U'⋄') g++;
            if (g < to) from = g + 1;
            separator_owed = false;
        }
        if (token_codes[i] == TK_DIAMOND && i + 1 == k) continue;  // a final separator adds no item
        if (token_codes[i] == TK_DIAMOND) {
            // the separator is an item of its own, its glyph wherever it was rendered
            bool here = false;
            for (uint64_t g = from; g < to && !here; g++) here = rendered.c[g] == U'⋄';
            separator_owed = !here;
            static const char32_t glyph[1] = {U'⋄'};
            put_item(&hold, &count, text_item(glyph, 0, 1));
            continue;
        }
        if (token_codes[i] == TK_CONSTANT) {
            // one text per number of the constant
            uint64_t a = from;
            while (a < to) {
                while (a < to && blank(rendered.c[a])) a++;
                uint64_t b = a;
                while (b < to && !blank(rendered.c[b])) b++;
                if (b > a) put_item(&hold, &count, text_item(rendered.c, a, b));
                a = b;
            }
            continue;
        }
        uint64_t a = from, b = to;
        while (a < b && blank(rendered.c[a])) a++;
        if (a == b) continue;   // white space, idiom marks, an open dfn's line end
        put_item(&hold, &count, text_item(rendered.c, from, to));
    }
    pocket* v = as_pocket(hold.pocket);
    temps_pop(&hold);
    pocket_shrink_to(v, count);
    if (count == 0) static_cast<word*>(pocket_data(v))[0] = as_word(add_ref(shared_empty_char()));
    return v;
}

// Tokenises the character vector in Rarg with the continuation state, which
// it updates; the texts of its tokens.
pocket* tokenise_line_texts(uint8_t* state) {
    // a one-character line may come as a scalar
    pocket* r = as_pocket(Rarg.pocket);
    if (pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, "tokenise", __LINE__);
    push_hold_frame(&token_register);
    push_hold_frame(&name_table_register);
    line_name_table_new();
    int status = scan(state, line_dfn_flags);
    if (status == SCAN_TOO_MANY_NAMES || status == SCAN_SCRIPT_REFUSED || status == SCAN_OPEN_QUOTE)
        signal_error(ERR_LIMIT, 0, 0, "tokenise", __LINE__);
    memcpy(state, static_cast<uint8_t*>(pocket_data(as_pocket(token_register))) + LINE_CONTINUATION_BYTES,
           LINE_CONTINUATION_BYTES);
    pocket* items = line_items();
    temps_node hold;
    temps_push(&hold, items);
    release_slot(&token_register);
    discard_line_name_table();
    pop_hold_frame(&name_table_register);
    pop_hold_frame(&token_register);
    temps_pop(&hold);
    return as_pocket(hold.pocket);
}

bool char_vector(pocket* p) {
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && (element_type_table[pocket_type(p)].class_bits & ETC_CHAR);
}

}  // namespace

void tokenise_ibeam() {
    word v = Rarg.pocket;
    pocket* r = is_pocket_word(v) ? as_pocket(v) : nullptr;
    if (!r || !pocket_is_array(r)) signal_error(ERR_DOMAIN, 0, 0, "tokenise", __LINE__);
    uint8_t state[LINE_CONTINUATION_BYTES] = {};
    memset(line_dfn_flags, 0, sizeof line_dfn_flags);
    if (char_vector(r) && pocket_rank(r) == 1) {
        pocket* items = tokenise_line_texts(state);
        release_register(Rslt);
        Rslt.pocket = as_word(items);
        return;
    }
    if (char_vector(r) && pocket_rank(r) != 2) signal_error(ERR_RANK, 0, 0, "tokenise", __LINE__);
    if (!char_vector(r) && pocket_kind_of(r) != KIND_NESTED_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "tokenise", __LINE__);
    if (!char_vector(r) && pocket_rank(r) != 1) signal_error(ERR_RANK, 0, 0, "tokenise", __LINE__);
    // the lines: the rows of a matrix, or the items of a vector
    temps_node lines;
    if (char_vector(r)) {
        uint64_t rows = r->w[0], cols = r->w[1];
        temps_push(&lines, pocket_alloc(ET_NESTED, 1, rows ? rows : 1));
        as_pocket(lines.pocket)->w[0] = rows;
        static_cast<word*>(pocket_data(as_pocket(lines.pocket)))[0] = 0;
        for (uint64_t i = 0; i < rows; i++) {
            r = as_pocket(Rarg.pocket);
            pocket* row = pocket_alloc(pocket_type(r), 1, cols);
            r = as_pocket(Rarg.pocket);
            unsigned size = element_type_table[pocket_type(r)].bytes;
            memcpy(pocket_data(row), static_cast<char*>(pocket_data(r)) + i * cols * size, cols * size);
            static_cast<word*>(pocket_data(as_pocket(lines.pocket)))[i] = as_word(row);
        }
    } else {
        temps_push(&lines, add_ref(r));
    }
    uint64_t n = as_pocket(lines.pocket)->w[0];
    temps_node result;
    temps_push(&result, pocket_alloc(ET_NESTED, 1, n ? n : 1));
    as_pocket(result.pocket)->w[0] = n;
    static_cast<word*>(pocket_data(as_pocket(result.pocket)))[0] = 0;
    temps_node argument;
    temps_push(&argument, nullptr);
    argument.pocket = Rarg.pocket;   // the count moves while each line stands in Rarg
    Rarg.pocket = 0;
    for (uint64_t i = 0; i < n; i++) {
        word line = static_cast<word*>(pocket_data(as_pocket(lines.pocket)))[i];
        if (!is_pocket_word(line) || !char_vector(as_pocket(line))) signal_error(ERR_DOMAIN, 0, 0, "tokenise", __LINE__);
        release_register(Rarg);
        Rarg.pocket = as_word(add_ref(as_pocket(line)));
        pocket* items = tokenise_line_texts(state);
        static_cast<word*>(pocket_data(as_pocket(result.pocket)))[i] = as_word(items);
    }
    release_register(Rarg);
    Rarg.pocket = argument.pocket;
    temps_pop(&argument);
    if (n == 0) {
        // an empty vector of lines: its prototype is an empty list of texts
        pocket* proto = pocket_alloc(ET_NESTED, 1, 0);
        static_cast<word*>(pocket_data(proto))[0] = as_word(add_ref(shared_empty_char()));
        static_cast<word*>(pocket_data(as_pocket(result.pocket)))[0] = as_word(proto);
    }
    release_register(Rslt);
    Rslt.pocket = result.pocket;
    temps_pop(&result);
    temps_pop(&lines);
    release_slot(&lines.pocket);
}
