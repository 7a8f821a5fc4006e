// The ⎕NA descriptor grammar: result item, library and function parts,
// argument items with structures and callbacks, and every message it gives.
#include "na_descriptor.h"
#include <csetjmp>
#include <cstring>
#include "casemap.h"
#include "error.h"

namespace {

constexpr size_t POOL_ITEMS = 4096;  // tuned: items of one descriptor
na_item pool[POOL_ITEMS];
size_t pool_used;

struct parser {
    const char16_t* t;
    size_t n;
    na_descriptor* d;
    unsigned depth;
    jmp_buf fail;
};

[[noreturn]] void fail(parser& p, uint32_t error, const char16_t* message, bool bare = false) {
    p.d->error = error;
    p.d->message = message;
    p.d->bare = bare;
    longjmp(p.fail, 1);
}
[[noreturn]] void bad(parser& p, const char16_t* message) { fail(p, ERR_DOMAIN, message); }

na_item* new_item(parser& p) {
    if (pool_used == POOL_ITEMS) fail(p, ERR_LIMIT, nullptr);
    na_item* it = &pool[pool_used++];
    memset(it, 0, sizeof *it);
    return it;
}

bool is_separator(char16_t c) { return c == u'|' || c == u'∣'; }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
size_t skip_blanks(parser& p, size_t i) {
    while (i < p.n && p.t[i] == u' ') i++;
    return i;
}
char16_t at(parser& p, size_t i) { return i < p.n ? p.t[i] : 0; }
// The character an item needs: past the end is "invalid termination".
char16_t need(parser& p, size_t i, size_t end) {
    if (i >= end) bad(p, u"invalid termination");
    return p.t[i];
}

// The suffix after a library name: blanks, an optional C, blanks, an
// optional 16, 32 or 64, blanks. Returns the position after it.
size_t suffix_end(parser& p, size_t i) {
    i = skip_blanks(p, i);
    if (at(p, i) == u'C') i = skip_blanks(p, i + 1);
    char16_t a = at(p, i), b = at(p, i + 1);
    if ((a == u'1' && b == u'6') || (a == u'3' && b == u'2') || (a == u'6' && b == u'4')) i += 2;
    return skip_blanks(p, i);
}

bool width_allowed(char16_t type, uint32_t w) {
    switch (type) {
    case u'C': case u'T': return w == 1 || w == 2 || w == 4;
    case u'I': case u'U': return w == 1 || w == 2 || w == 4 || w == 8;
    case u'F': return w == 4 || w == 8;
    case u'D': case u'J': return w == 16;
    case u'u': return w == 8 || w == 16;
    default: return false;
    }
}
uint32_t default_width(char16_t type) {
    switch (type) {
    case u'C': return 1;
    case u'T': return 2;
    case u'I': case u'U': case u'F': return type == u'F' ? 8 : 4;
    case u'D': case u'J': return 16;
    case u'P': return 8;
    default: return 0;
    }
}

size_t parse_item(parser& p, size_t i, size_t end, na_item* it, bool member);

// Members of a structure between i (after '{') and the matching '}'.
size_t parse_structure(parser& p, size_t i, size_t end, na_item* it) {
    if (++p.depth > NA_MAX_NESTING) fail(p, ERR_LIMIT, nullptr);
    size_t close = i;
    for (int level = 1; close < end; close++) {
        if (p.t[close] == u'{') level++;
        else if (p.t[close] == u'}' && --level == 0) break;
    }
    if (close >= end) bad(p, u"mismatched {}");
    na_item** tail = &it->members;
    uint64_t size = 0;
    for (size_t j = skip_blanks(p, i); j < close; j = skip_blanks(p, j)) {
        na_item* m = new_item(p);
        j = parse_item(p, j, close, m, true);
        if (j > close) bad(p, u"mismatched {}");
        size += uint64_t(m->array ? m->count : 1) * m->width;
        if (size > 0xFFFFFFFFu) fail(p, ERR_DOMAIN, nullptr);
        *tail = m;
        tail = &m->next;
    }
    if (size == 0) fail(p, ERR_DOMAIN, u"Empty structure", true);
    it->width = uint32_t(size);
    p.depth--;
    return close + 1;
}

size_t parse_item(parser& p, size_t i, size_t end, na_item* it, bool member) {
    char16_t c = need(p, i, end);
    if (c == u'<' || c == u'=' || c == u'>') it->direction = char(c), c = need(p, ++i, end);
    if (c == u'0' || c == u'#') {
        if (!it->direction) bad(p, u"0 or # must be preceded by one of <=>");
        it->mark = c;
        c = need(p, ++i, end);
    }
    if (member && it->direction) fail(p, ERR_DOMAIN, u"<=> inside of a structure specification", true);
    if (member && it->mark) fail(p, ERR_DOMAIN, u"0 0r # inside of a structure specification", true);
    char16_t up = c < 0x80 ? char16_t(char_to_upper(c)) : c;
    i++;
    switch (up) {
    case u'A': case u'C': case u'D': case u'F': case u'I': case u'J': case u'T': case u'Z':
        it->type = up;
        if (up == u'D' && (at(p, i) == u'D' || at(p, i) == u'd') && i < end) i++;
        break;
    case u'P':
        it->type = u'P';
        if (i < end && (p.t[i] == u'P' || p.t[i] == u'p')) it->type = u'p', i++;
        break;
    case u'U':
        it->type = u'U';
        if (i + 1 < end && (p.t[i] | 0x20) == u't' && (p.t[i + 1] | 0x20) == u'f') it->type = u'u', i += 2;
        break;
    case u'{': it->type = u'{'; break;
    case u'∇': it->type = u'∇'; break;
    default: bad(p, u"invalid type letter");
    }
    char16_t ty = it->type;
    if (ty == u'p') {
        if (p.d->async) bad(p, u"PP cannot be asynchronous");
        p.d->plugin = true;
    }
    if (ty == u'A' || ty == u'Z' || ty == u'p') {
        if (!it->direction) bad(p, u"A or Z or PP needs <=>");
        if (it->mark) bad(p, u"A or Z or PP can't use 0 or #");
    }
    if (ty == u'u' && !it->direction && !member) bad(p, u"UTF needs <=>");
    if (ty == u'u' && member) fail(p, ERR_DOMAIN, u"UTF type inside of a structure specification", true);
    if (ty == u'∇') {
        if (p.d->async) bad(p, u"∇ cannot be asyncronous");
        if (it->direction) bad(p, u"∇ cannot use <=>");
        if (it->mark) bad(p, u"∇ cannot use 0 or #");
    }
    if (ty == u'{') i = parse_structure(p, i, end, it);

    // width: "16" only after D, J and UTF, one digit after any other type
    char16_t w = at(p, i);
    if (i < end && (w == u'1' || w == u'2' || w == u'4' || w == u'8')) {
        uint32_t width = uint32_t(w - u'0');
        i++;
        if (w == u'1' && (ty == u'D' || ty == u'J' || ty == u'u') && i < end && p.t[i] == u'6') width = 16, i++;
        if (!width_allowed(ty, width)) bad(p, u"invalid width");
        it->width = width;
    } else if (ty == u'u') {
        bad(p, u"UTF must specify a width");
    } else if (ty != u'{') {
        it->width = default_width(ty);
    }

    if (i < end && p.t[i] == u'[') {
        if (ty == u'A' || ty == u'Z' || ty == u'p') bad(p, u"A or Z or PP can't take []");
        if (ty == u'∇') bad(p, u"∇ can't take []");
        size_t j = skip_blanks(p, i + 1);
        uint64_t count = 0;
        bool given = false;
        while (j < end && is_digit(p.t[j])) {
            count = count * 10 + (p.t[j++] - u'0');
            if (count > 0xFFFFFFFFu) bad(p, u"too much between []");
            given = true;
        }
        j = skip_blanks(p, j);
        if (j >= end) bad(p, u"mismatched []");
        if (p.t[j] != u']') bad(p, u"too much between []");
        if (given && count == 0) bad(p, u"zero dimensioned array invalid");
        if (!given && member) fail(p, ERR_DOMAIN, u"[] inside of a structure specification", true);
        it->array = '[';
        it->count = uint32_t(count);
        i = j + 1;
    }

    if (ty == u'∇') {
        na_descriptor* d = p.d;
        if (d->callback_count == NA_MAX_CALLBACKS) bad(p, u"Too many callbacks");
        size_t open = i;
        while (open < p.n && p.t[open] != u'(') open++;
        if (open >= p.n) bad(p, u"Callback with no (");
        size_t close = open + 1;
        for (int level = 1; close < p.n; close++) {
            if (p.t[close] == u'(') level++;
            else if (p.t[close] == u')' && --level == 0) break;
        }
        if (close >= p.n) bad(p, u"Callback with no )");
        d->callback_start[d->callback_count] = uint32_t(i);
        d->callback_end[d->callback_count] = uint32_t(close + 1);
        d->callback_count++;
        i = close + 1;
    }
    if (ty != u'{' && i < end && p.t[i] != u' ' && p.t[i] != u'}') bad(p, u"invalid specification");
    return i;
}

void count_extra(na_descriptor* d, const na_item* it) {
    if (it->width == 8 && it->type != u'u') d->extra_words += 1;
    else if (it->width == 16 && it->type != u'u') d->extra_words += 3;
}

void parse_all(parser& p) {
    na_descriptor* d = p.d;
    size_t start = skip_blanks(p, 0);
    size_t i = start;

    // the result item: the first word, unless the library part starts there
    size_t blank = start;
    while (blank < p.n && p.t[blank] != u' ') blank++;
    if (blank < p.n) {
        const char16_t marks[] = {u'.', u'∣', u'|', u'"'};
        size_t m = p.n;
        for (char16_t c : marks) {
            for (size_t k = start; k < p.n && m == p.n; k++)
                if (p.t[k] == c) m = k;
            if (m < p.n) break;
        }
        if (m == p.n) bad(p, u"the | is absent");
        bool has_result = blank < m && !(skip_blanks(p, blank) == m && is_separator(p.t[m]));
        if (has_result) {
            na_item* r = new_item(p);
            size_t e = parse_item(p, start, blank, r, false);
            if (e != blank) bad(p, u"invalid result specification");
            if (r->direction) bad(p, u"result specification can't use <=>");
            if (r->mark) bad(p, u"result specification can't use 0 or #");
            if (r->array) bad(p, u"result specification can't use []");
            if (r->type == u'u') bad(p, u"result specification can't use UTF");
            r->direction = '>';
            d->result = r;
            count_extra(d, r);
            i = skip_blanks(p, blank);
        }
    }

    // the library part runs to the last separator
    size_t sep = p.n;
    for (size_t k = p.n; k-- > i;)
        if (is_separator(p.t[k])) { sep = k; break; }
    if (sep == p.n) bad(p, u"no |");
    i = skip_blanks(p, i);
    size_t name_start, name_end, after;
    if (at(p, i) == u'"') {
        name_start = skip_blanks(p, i + 1);
        name_end = name_start;
        while (name_end < p.n && p.t[name_end] != u'"') name_end++;
        if (name_end >= p.n) bad(p, u"mismatched \"\"");
        after = skip_blanks(p, name_end + 1);
        if (at(p, after) == u'.') after++;
        if (sep < after) {
            // the last separator was inside the quotes
            sep = p.n;
            for (size_t k = after; k < p.n; k++)
                if (is_separator(p.t[k])) sep = k;
            if (sep == p.n) bad(p, u"no |");
        }
    } else {
        name_start = i;
        name_end = sep;
        for (size_t k = sep; k-- > i;)
            if (p.t[k] == u'.') {
                if (suffix_end(p, k + 1) == sep) name_end = k;
                break;
            }
        after = name_end < sep ? name_end + 1 : sep;
    }
    if (suffix_end(p, after) != sep) bad(p, u"| expected sooner");
    while (name_end > name_start && p.t[name_end - 1] == u' ') name_end--;
    if (name_end == name_start) bad(p, u"no dll name");
    size_t len = name_end - name_start;
    if (len + 5 > NA_NAME_MAX) fail(p, ERR_LIMIT, nullptr);
    for (size_t k = 0; k < len; k++) {
        char16_t c = p.t[name_start + k];
        if (c >= 0xD800 && c < 0xE000) fail(p, ERR_DOMAIN, nullptr);
        uint32_t u = char_to_upper(c);
        d->library[k] = u < 0x10000 ? char16_t(u) : c;
    }
    char16_t last = d->library[len - 1];
    if (last != u'/' && last != u'\\' && last != u':') {
        bool dotted = false;
        for (size_t k = len; k-- > 0;) {
            char16_t c = d->library[k];
            if (c == u'/' || c == u'\\' || c == u':') break;
            if (c == u'.') { dotted = true; break; }
        }
        if (!dotted) memcpy(d->library + len, u".dll", 8), len += 4;
    }
    d->library[len] = 0;
    d->library_length = len;

    // the function part
    i = skip_blanks(p, sep + 1);
    if (i >= p.n) bad(p, u"no function name");
    if (is_digit(p.t[i])) {
        uint64_t v = 0;
        while (i < p.n && is_digit(p.t[i])) {
            v = v * 10 + (p.t[i++] - u'0');
            if (v > 0xFFFF) bad(p, u"invalid ordinal number");
        }
        d->by_ordinal = true;
        d->ordinal = uint32_t(v);
    } else {
        size_t k = 0;
        while (i < p.n) {
            char16_t c = p.t[i];
            bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || is_digit(c) || c == u'.' ||
                      c == u'/' || c == u':' || c == u'@' || c == u'\\' || c == u'_';
            if (!ok) break;
            if (k + 2 >= NA_NAME_MAX) fail(p, ERR_LIMIT, nullptr);
            d->function[k++] = char(c);
            i++;
        }
        if (k == 0) bad(p, u"invalid function name");
        d->default_name_length = k;
        if (at(p, i) == u'*') d->wide = true, d->function[k++] = 'W', i++;
        d->function[k] = 0;
        d->function_length = k;
    }
    i = skip_blanks(p, i);
    if (at(p, i) == u'&') d->async = true, i++;

    na_item** tail = &d->args;
    for (i = skip_blanks(p, i); i < p.n; i = skip_blanks(p, i)) {
        na_item* a = new_item(p);
        i = parse_item(p, i, p.n, a, false);
        *tail = a;
        tail = &a->next;
        d->arg_count++;
        count_extra(d, a);
    }
}

}  // namespace

bool na_parse_text(const char16_t* text, size_t n, na_descriptor* d) {
    memset(d, 0, sizeof *d);
    pool_used = 0;
    parser p{text, n, d, 0, {}};
    if (setjmp(p.fail)) return false;
    parse_all(p);
    return true;
}

bool na_error_text(const char16_t* text, size_t n, const na_descriptor* d, char16_t* out, size_t room) {
    if (!d->message || room < 2) return false;
    size_t m = 0;
    while (d->message[m]) m++;
    size_t k = 0;
    auto put = [&](char16_t c) {
        if (k + 1 < room) out[k++] = c;
    };
    if (!d->bare) {
        size_t start = 0;
        while (start < n && text[start] == u' ') start++;
        size_t excerpt = n - start;
        size_t most = m < 237 ? 237 - m : 0;
        if (excerpt > most) excerpt = most;
        if (excerpt == 0) return false;
        for (const char16_t* s = u"⎕NA errored at "; *s; s++) put(*s);
        for (size_t j = 0; j < excerpt; j++) put(text[start + j]);
        for (const char16_t* s = u" - "; *s; s++) put(*s);
    }
    for (size_t j = 0; j < m; j++) put(d->message[j]);
    out[k] = 0;
    return true;
}

const char16_t* na_callback_form(const char16_t* text, size_t n, const na_descriptor* d, int k, unsigned* arity) {
    size_t start = d->callback_start[k], end = d->callback_end[k];
    if (start >= end || text[start] != u'(') return u"invalid callback";
    static na_descriptor inner;
    memset(&inner, 0, sizeof inner);
    parser p{text, end - 1, &inner, 0, {}};
    if (setjmp(p.fail)) return u"invalid callback";
    na_item* items[NA_MAX_CALLBACKS + 1];
    unsigned count = 0;
    for (size_t i = skip_blanks(p, start + 1); i < end - 1; i = skip_blanks(p, i)) {
        if (count > NA_MAX_CALLBACKS) return u"unsupported callback syntax";
        na_item* it = new_item(p);
        i = parse_item(p, i, end - 1, it, false);
        items[count++] = it;
    }
    *arity = 0;
    if (count == 2 && items[0]->type == u'p' && items[0]->direction == '<' && items[1]->type == u'p' &&
        items[1]->direction == '>')
        return nullptr;
    if (count == 0 || count > NA_MAX_CALLBACKS) return u"unsupported callback syntax";
    for (unsigned j = 0; j < count; j++)
        if (items[j]->type != u'P' || items[j]->direction || items[j]->mark || items[j]->array)
            return u"unsupported callback syntax";
    *arity = count;
    return nullptr;
}

unsigned na_type_code(char16_t type, uint32_t width) {
    bool ct = type == u'C' || type == u'T';
    bool up = type == u'U' || type == u'P';
    switch (width) {
    case 1: return ct ? 0 : type == u'I' ? 1 : up ? 2 : 11;
    case 2: return ct ? 3 : type == u'I' ? 4 : up ? 5 : 11;
    case 4: return ct ? 6 : type == u'I' ? 7 : up ? 8 : type == u'F' ? 9 : 11;
    case 8: return type == u'I' ? 12 : up ? 13 : type == u'F' ? 10 : type == u'u' ? 6 : 11;
    case 16: return type == u'J' ? 14 : type == u'D' ? 15 : type == u'u' ? 6 : 11;
    default: return 11;
    }
}
