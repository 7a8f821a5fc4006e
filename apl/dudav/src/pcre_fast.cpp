// The fast path of ⎕R and ⎕S for literal patterns over one character
// vector: the matches are found by a plain scan, without PCRE or UTF-8, and
// give what the general path gives.
#include "interrupt_poll.h"
#include "elemread.h"
#include "pcre_search.h"
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include "error.h"
#include "heap.h"
#include "root.h"
#include "structural.h"

namespace {

// Decides whether a search is simple enough for a plain scan, finds the matches and builds the
// result the operands ask for. It returns 2 when it declines, 1 for a result made of
// transformation codes and 0 for replaced text or a list of strings. The entry point holds the
// operands in temps nodes and passes their slots to a worker, which checks them, lists the matches
// in groups of four numbers and makes the result from that list; a lone code normally skips the
// list. Allocations may move pockets, so raw pointers are fetched again from the slots afterwards.
const char SRC[] = "pcre";
constexpr int32_t MSG_PATTERN_FORMAT = 174, MSG_TRANSFORMATION = 175, MSG_CANNOT = 194;
constexpr uint64_t MAX_PATTERNS = 16;

bool is_char_type(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }
bool is_simple_char(pocket* p) { return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && is_char_type(pocket_type(p)); }
// Widens without sign, so byte 233 comes back as 233 and not as -23, and characters stored in
// different widths compare as plain numbers. The index is not checked; callers keep k below the
// element count.
inline uint32_t char_at(const void* d, unsigned type, uint64_t k) {
    switch (type) {
        case ET_WCHAR16: return static_cast<const uint16_t*>(d)[k];
        case ET_WCHAR32: return static_cast<const uint32_t*>(d)[k];
        default: return static_cast<const uint8_t*>(d)[k];
    }
}
inline word* items(word w) { return static_cast<word*>(pocket_data(as_pocket(w))); }

// Qualification failed: the general path, or the reason with Optimise 2.
int decline(const search_options& o, const char16_t* reason) {
    // With Optimise 2 a refusal is a domain error that carries the reason; otherwise 2 tells the
    // caller that *result has not been set.
    if (o.optimise == 2) signal_error(ERR_DOMAIN, MSG_CANNOT, 0, SRC, __LINE__, reason);
    return 2;
}

// The range from ( to + takes in ) and * as well. A closing ] or } is let through, because without
// its opening partner, which is refused, it stands for itself.
bool is_regex_char(uint32_t c) {
    return c == '$' || (c >= '(' && c <= '+') || c == '.' || c == '?' || c == '[' || c == '\\' || c == '^' ||
           c == '{' || c == '|';
}
bool is_line_end(uint32_t c) { return (c >= 10 && c <= 13) || c == 133 || c == 0x2028 || c == 0x2029; }

struct literal {
    word text;       // the pattern (not counted: held by the derived function)
    uint64_t length;
};

// The line end at k of the input: its length, 0 when none.
inline uint64_t line_end_length(const void* d, unsigned type, uint64_t k, uint64_t n) {
    uint32_t c = char_at(d, type, k);
    // A carriage return and the line feed after it are one line end of length 2. A carriage return
    // that is the last character has length 1, and the test against n keeps the read inside the
    // text.
    if (c == 13) return k + 1 < n && char_at(d, type, k + 1) == 10 ? 2 : 1;
    if ((c >= 10 && c <= 12) || c == 133) return 1;
    if ((c == 0x2028 || c == 0x2029) && type != ET_CHAR8 && type != ET_WCHAR8) return 1;
    return 0;
}

// 1 when pattern j matches the input at position i.
inline bool matches_at(pocket* in, pocket* pat, uint64_t i, uint64_t n) {
    uint64_t m = pocket_element_count(pat);
    if (i + m > n) return false;
    const void* d = pocket_data(in);
    const void* q = pocket_data(pat);
    unsigned ti = pocket_type(in), tq = pocket_type(pat);
    for (uint64_t k = 0; k < m; k++)
        if (char_at(d, ti, i + k) != char_at(q, tq, k)) return false;
    return true;
}

// The first place at or after i where the m characters of pattern q (of
// type tq) stand in d, elements of type T; n when there is none. Sixteen
// bytes at a time, a candidate needs both the pattern's first and last
// character in place; only candidates are compared in full, so the scan runs
// near memory speed whatever the pattern.
template <typename T>
uint64_t find_literal(const T* d, uint64_t i, uint64_t n, const void* q, unsigned tq, uint64_t m) {
    uint32_t first = char_at(q, tq, 0), last = char_at(q, tq, m - 1);
    constexpr uint32_t top = sizeof(T) == 1 ? 0xFF : sizeof(T) == 2 ? 0xFFFF : 0xFFFFFFFF;
    // The casts to T below would otherwise cut a wide character down and find a false match: 0x141
    // would become 0x41 in one-byte text.
    for (uint64_t k = 0; k < m; k++)
        if (char_at(q, tq, k) > top) return n;  // cannot stand in text this narrow
    auto whole = [&](uint64_t at) {
        for (uint64_t k = 1; k + 1 < m; k++)
            if (d[at + k] != T(char_at(q, tq, k))) return false;
        return true;
    };
    // Testing m > n first keeps n - m from wrapping. With n = 10 and m = 3, end becomes 8, so 7 is
    // the last candidate and covers positions 7 to 9.
    if (m > n || i > n - m) return n;
    uint64_t end = n - m + 1;  // candidates lie below this
#ifdef __SSE2__
    constexpr uint64_t lanes = 16 / sizeof(T);
    __m128i f, l;
    if (sizeof(T) == 1) { f = _mm_set1_epi8(char(first)); l = _mm_set1_epi8(char(last)); }
    else if (sizeof(T) == 2) { f = _mm_set1_epi16(short(first)); l = _mm_set1_epi16(short(last)); }
    else { f = _mm_set1_epi32(int(first)); l = _mm_set1_epi32(int(last)); }
    // The second load reaches up to i + m - 1 + lanes - 1, and i + lanes <= end keeps that at or
    // below n - 1, so neither load leaves the text. Candidates that do not fill a block are left
    // to the plain loop.
    for (; i + lanes <= end; i += lanes) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + m - 1));
        __m128i e = sizeof(T) == 1 ? _mm_and_si128(_mm_cmpeq_epi8(a, f), _mm_cmpeq_epi8(b, l))
                  : sizeof(T) == 2 ? _mm_and_si128(_mm_cmpeq_epi16(a, f), _mm_cmpeq_epi16(b, l))
                                   : _mm_and_si128(_mm_cmpeq_epi32(a, f), _mm_cmpeq_epi32(b, l));
        // The mask has one bit per byte, so a hit sets sizeof(T) neighbouring bits and the
        // division gives the lane: in two-byte text a hit in lane 2 sets bits 4 and 5, and 4 / 2
        // is 2.
        unsigned bits = unsigned(_mm_movemask_epi8(e));
        while (bits) {
            uint64_t at = i + unsigned(__builtin_ctz(bits)) / sizeof(T);
            if (whole(at)) return at;
            // Clears the bits up to and including the failed lane, so the next round looks at a
            // later one. For lane 2 of two-byte text the shift is 6 and bits 0 to 5 go; the last
            // lane shifts by 16, which still fits 32 bits.
            bits &= ~((1u << ((at - i + 1) * sizeof(T))) - 1);
        }
    }
#endif
    for (; i < end; i++)
        if (d[i] == T(first) && d[i + m - 1] == T(last) && whole(i)) return i;
    return n;
}

// The next match at or after i: its position, and the pattern in *which; n
// when there is none.
uint64_t next_match(pocket* in, word patterns, uint64_t count, bool nested, uint64_t i, uint64_t n, uint64_t* which) {
    unsigned ti = pocket_type(in);
    if (count == 1) {
        pocket* pat = nested ? as_pocket(items(patterns)[0]) : as_pocket(patterns);
        unsigned tq = pocket_type(pat);
        uint64_t m = pocket_element_count(pat);
        const void* q = pocket_data(pat);
        *which = 0;
        switch (ti) {
            case ET_WCHAR16: return find_literal(static_cast<const uint16_t*>(pocket_data(in)), i, n, q, tq, m);
            case ET_WCHAR32: return find_literal(static_cast<const uint32_t*>(pocket_data(in)), i, n, q, tq, m);
            default: return find_literal(static_cast<const uint8_t*>(pocket_data(in)), i, n, q, tq, m);
        }
    }
    // The lowest position wins, and at one position the earlier pattern wins: with 'ab' listed
    // before 'abc', the text 'abcd' gives 'ab'. Comparing the first character here saves the full
    // comparison where it already differs.
    for (; i < n; i++) {
        uint32_t c = char_at(pocket_data(in), ti, i);
        for (uint64_t j = 0; j < count; j++) {
            pocket* pat = as_pocket(items(patterns)[j]);
            if (char_at(pocket_data(pat), pocket_type(pat), 0) == c && matches_at(in, pat, i, n)) {
                *which = j;
                return i;
            }
        }
    }
    return n;
}

// Every bit set in some character of the text.
template <typename T> uint32_t widest_bits(const T* d, uint64_t n) {
    // The OR is not the largest character, but it reaches 0x100 or 0x10000 exactly when some
    // character does, which is what the choice of width asks.
    uint32_t bits = 0;
    for (uint64_t k = 0; k < n; k++) bits |= d[k];
    return bits;
}

// Appends to a growing int64 vector in the node (its shape is its room).
void push64(temps_node* v, uint64_t* used, int64_t x) {
    uint64_t room = as_pocket(v->pocket)->w[0];
    // The room doubles, so it must not start at zero. pocket_resize takes the extra room in words,
    // one for each int64, and gets the address of the slot because the vector may move; the store
    // below therefore reads the slot again.
    if (*used >= room) {
        pocket_resize(&v->pocket, room);
        as_pocket(v->pocket)->w[0] = 2 * room;
    }
    static_cast<int64_t*>(pocket_data(as_pocket(v->pocket)))[(*used)++] = x;
}

// The n numbers (held in the node when v is null) as the narrowest vector.
pocket* numbers_vector(const int64_t* v, uint64_t n, uint64_t stride, uint64_t at, temps_node* held = nullptr) {
    // Numbers that lie in a pocket are passed by their node, because the allocation below may move
    // them and v has to be fetched again after it. A local array is passed as v alone.
    if (held) v = static_cast<const int64_t*>(pocket_data(as_pocket(held->pocket)));
    int64_t top = 0;
    // The numbers are not negative, so the OR exceeds 2147483647 exactly when one of them does; a
    // single 2147483648 makes the whole vector doubles.
    for (uint64_t k = 0; k < n; k++) top |= v[k * stride + at];
    pocket* p = pocket_alloc(top > 2147483647 ? ET_FLOAT64 : ET_INT32, 1, n);
    if (held) v = static_cast<const int64_t*>(pocket_data(as_pocket(held->pocket)));
    for (uint64_t k = 0; k < n; k++) {
        if (top > 2147483647) static_cast<double*>(pocket_data(p))[k] = double(v[k * stride + at]);
        else static_cast<int32_t*>(pocket_data(p))[k] = int32_t(v[k * stride + at]);
    }
    squeeze_array(p);
    return p;
}

// The operands are references to the slots in the caller's nodes, so a pocket that an allocation
// has moved is found at its new place.
int fast_path_held(const search_options& o, word& patterns, word& transformation, word& input, word* result);

}  // namespace

int search_fast_path(const search_options& o, word patterns_in, word transformation_in, word input_in, word* result) {
    // the operands and the input are read again after every allocation
    if (!is_pocket_word(patterns_in)) signal_error(ERR_SYNTAX, MSG_PATTERN_FORMAT, 0, SRC, __LINE__);
    if (!is_pocket_word(transformation_in)) signal_error(ERR_SYNTAX, MSG_TRANSFORMATION, 0, SRC, __LINE__);
    // Each node takes a reference of its own, so the operands stay alive through the search. The
    // nodes are popped in the reverse order of their pushes.
    temps_node hp, ht, hi;
    temps_push(&hp, add_ref(as_pocket(patterns_in)));
    temps_push(&ht, add_ref(as_pocket(transformation_in)));
    temps_push(&hi, add_ref(as_pocket(input_in)));
    int r = fast_path_held(o, hp.pocket, ht.pocket, hi.pocket, result);
    temps_pop(&hi); release_slot(&hi.pocket);
    temps_pop(&ht); release_slot(&ht.pocket);
    temps_pop(&hp); release_slot(&hp.pocket);
    return r;
}

namespace {

// The checks are done before the first allocation, so a decline has nothing to release and the
// pointers taken during the checks stay good.
int fast_path_held(const search_options& o, word& patterns, word& transformation, word& input, word* result) {
    pocket* in = as_pocket(input);
    if (!is_simple_char(in) || pocket_rank(in) > 1) return decline(o, u"single character array input required");
    if (o.caseless) return decline(o, u"IC option is set");
    if (o.neol) return decline(o, u"NEOL option is set");
    if (o.ml) return decline(o, u"ML option is set");
    // patterns
    if (!is_pocket_word(patterns) || !pocket_is_array(as_pocket(patterns)))
        signal_error(ERR_SYNTAX, MSG_PATTERN_FORMAT, 0, SRC, __LINE__);
    pocket* pp = as_pocket(patterns);
    // A simple array is one pattern however long it is, while the items of a nested one are
    // separate patterns. A count above 1 therefore means nested, and next_match relies on that.
    bool nested = pocket_kind_of(pp) == KIND_NESTED_ARRAY;
    if (nested && pocket_rank(pp) > 1) signal_error(ERR_RANK, MSG_PATTERN_FORMAT, 0, SRC, __LINE__);
    uint64_t count = nested ? pocket_element_count(pp) : 1;
    if (count == 0) return decline(o, u"zero search patterns");
    if (count > MAX_PATTERNS) return decline(o, u"too many search patterns");
    for (uint64_t j = 0; j < count; j++) {
        pocket* pat = nested ? as_pocket(items(patterns)[j]) : pp;
        if (!pocket_is_array(pat)) signal_error(ERR_SYNTAX, MSG_PATTERN_FORMAT, 0, SRC, __LINE__);
        if (pocket_rank(pat) > 1) signal_error(ERR_RANK, MSG_PATTERN_FORMAT, 0, SRC, __LINE__);
        if (!is_simple_char(pat)) return 2;  // the general path reports it
        uint64_t m = pocket_element_count(pat);
        // Without OM the scan steps on by the pattern's length, so an empty pattern would keep it
        // in place; find_literal also reads character m - 1.
        if (m == 0) return decline(o, u"zero length search pattern");
        for (uint64_t k = 0; k < m; k++) {
            uint32_t c = char_at(pocket_data(pat), pocket_type(pat), k);
            // a line end inside a pattern never matches within one line
            if (is_regex_char(c) || is_line_end(c) || c == 0) return decline(o, u"regex in search pattern");
        }
    }
    // transformation
    if (!is_pocket_word(transformation) || !pocket_is_array(as_pocket(transformation)))
        signal_error(ERR_SYNTAX, MSG_TRANSFORMATION, 0, SRC, __LINE__);
    pocket* tp = as_pocket(transformation);
    int codes = 0;
    uint64_t code_count = 0;
    int32_t code_list[4];
    if (pocket_kind_of(tp) == KIND_NESTED_ARRAY || is_simple_char(tp)) {
        bool tn = pocket_kind_of(tp) == KIND_NESTED_ARRAY;
        if (pocket_rank(tp) > 1) signal_error(ERR_RANK, MSG_TRANSFORMATION, 0, SRC, __LINE__);
        uint64_t tc = tn ? pocket_element_count(tp) : 1;
        // One string serves all patterns, otherwise there must be one per pattern: with three
        // patterns, one or three strings pass, while two strings or an empty list are a length
        // error.
        if (tn && tc != 1 && tc != count) signal_error(ERR_LENGTH, MSG_TRANSFORMATION, 0, SRC, __LINE__);
        for (uint64_t j = 0; j < tc; j++) {
            pocket* s = tn ? as_pocket(items(transformation)[j]) : tp;
            if (!pocket_is_array(s) || !is_simple_char(s)) return 2;
            if (pocket_rank(s) > 1) signal_error(ERR_RANK, MSG_TRANSFORMATION, 0, SRC, __LINE__);
            for (uint64_t k = 0; k < pocket_element_count(s); k++) {
                uint32_t c = char_at(pocket_data(s), pocket_type(s), k);
                if (c == '%' || c == '&' || c == '\\') return decline(o, u"transformation string is not a simple literal");
            }
        }
    } else {
        if (o.replace) signal_error(ERR_DOMAIN, MSG_TRANSFORMATION, 0, SRC, __LINE__);
        if (pocket_kind_of(tp) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, MSG_TRANSFORMATION, 0, SRC, __LINE__);
        if (pocket_rank(tp) > 1) signal_error(ERR_RANK, MSG_TRANSFORMATION, 0, SRC, __LINE__);
        code_count = pocket_element_count(tp);
        if (code_count == 0) return decline(o, u"zero transformation codes");
        if (code_count > 4) return decline(o, u"too many transformation codes");
        for (uint64_t k = 0; k < code_count; k++) {
            unsigned t = pocket_type(tp);
            if (t != ET_BOOLEAN && t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_FLOAT64)
                signal_error(ERR_DOMAIN, MSG_TRANSFORMATION, 0, SRC, __LINE__);
            double x = element_double(pocket_data(tp), t, k, 0);
            // Comparing the double refuses 1.5 or a NaN before the cast. Code 0 asks for the
            // offset in the line or text, 1 for the length of the pattern, 2 for the line number
            // and 3 for the index of the pattern, the last two counted from zero.
            if (!(x == 0 || x == 1 || x == 2 || x == 3)) signal_error(ERR_DOMAIN, MSG_TRANSFORMATION, 0, SRC, __LINE__);
            code_list[k] = int32_t(x);
        }
        codes = 1;
    }
    if (o.replace && o.result_text == 1) return decline(o, u"Option ResultText is set");

    // the matches: position, pattern, block, offset in the block
    uint64_t n = pocket_element_count(in);
    temps_node found;
    // one code: the result itself is filled as the matches come, growing as
    // it goes; otherwise the matches are counted first, so that the list is
    // made once at its size
    bool direct = codes && code_count == 1 && n < 2147483647u;
    // the replacement reads its list once, so it grows the list as it goes
    bool growing = !codes && o.replace;
    constexpr uint64_t FIRST_MATCHES = 1024;  // tuned: matches a growing list starts with
    uint64_t total = growing ? FIRST_MATCHES : 0;
    // A dry run that steps just as the main loop below does, so total is the number of matches
    // that loop will list.
    for (uint64_t i = 0; !direct && !growing && i <= n;) {
        uint64_t which = 0;
        uint64_t at = next_match(as_pocket(input), patterns, count, nested, i, n, &which);
        if (at >= n) break;
        total++;
        pocket* pat = nested ? as_pocket(items(patterns)[which]) : as_pocket(patterns);
        // With OM the search goes on one character after the start of the match, so matches may
        // overlap: 'aa' in 'aaaa' is found at 0, 1 and 2, and without OM at 0 and 2.
        i = at + (o.om ? 1 : pocket_element_count(pat));
        interrupt_poll(SRC, __LINE__);
    }
    constexpr uint64_t FIRST_ROOM = 4096;  // tuned: results a direct scan starts with
    // The list has four cells per match and four to spare, so its room is above zero even without
    // a match, as the doubling in push64 needs.
    temps_push(&found, direct ? pocket_alloc(ET_INT32, 1, FIRST_ROOM) : pocket_alloc(ET_INT64, 1, 4 * total + 4));
    uint64_t used = 0;
    // These carry over from match to match. Matches come in rising order, so scan moves forward
    // and the text is walked once for line ends. Outside line mode they stay 0, and the offset
    // then counts from the start of the text.
    uint64_t line = 0, line_start = 0, scan = 0;
    // the replacement needs no line numbers, and a literal holds no line end
    bool by_line = o.mode == 'L' && (codes || !o.replace);
    for (uint64_t i = 0; i <= n;) {
        uint64_t which = 0;
        uint64_t at = next_match(as_pocket(input), patterns, count, nested, i, n, &which);
        if (at >= n) break;
        if (by_line) {
            const void* d = pocket_data(as_pocket(input));
            unsigned ti = pocket_type(as_pocket(input));
            if (ti == ET_CHAR8 || ti == ET_WCHAR8) {
                const uint8_t* d8 = static_cast<const uint8_t*>(d);
                // A pattern holds no line feed, so a match cannot start between a carriage return
                // and its line feed, and scan does not step past at.
                while (scan < at) {
#ifdef __SSE2__
                    // sixteen bytes at a time to the next byte 10-13 or 133
                    const __m128i ten = _mm_set1_epi8(10), three = _mm_set1_epi8(3), nel = _mm_set1_epi8(char(133));
                    while (scan + 16 <= at) {
                        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d8 + scan));
                        // Subtracting 10 turns bytes 10 to 13 into 0 to 3 and the others into
                        // larger unsigned values, so the minimum with 3 leaves just the line ends
                        // unchanged: 12 gives 2 and stays 2, while 9 wraps to 255 and becomes 3.
                        __m128i x = _mm_sub_epi8(v, ten);
                        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, three), x), _mm_cmpeq_epi8(v, nel));
                        unsigned bits = unsigned(_mm_movemask_epi8(hit));
                        if (bits) { scan += unsigned(__builtin_ctz(bits)); break; }
                        scan += 16;
                    }
#endif
                    // eight bytes at a time while none is in 8-15 or above 127
                    while (scan + 8 <= at) {
                        uint64_t w8;
                        memcpy(&w8, d8 + scan, 8);
                        // Leaves a zero byte where the top five bits are 00001, that is for bytes
                        // 8 to 15: 0x0A ^ 0x08 is 0x02, which the mask clears, while 0x41 leaves
                        // 0x48. The next line is nonzero when there is such a zero byte.
                        uint64_t y = (w8 ^ 0x0808080808080808ull) & 0xF8F8F8F8F8F8F8F8ull;
                        uint64_t low = (y - 0x0101010101010101ull) & ~y & 0x8080808080808080ull;
                        // The stop may be a false alarm, for a tab or byte 200 say; the single
                        // step below then passes over it.
                        if (low || (w8 & 0x8080808080808080ull)) break;
                        scan += 8;
                    }
                    if (scan >= at) break;
                    uint8_t c = d8[scan];
                    if ((c >= 10 && c <= 13) || c == 133) {
                        scan += c == 13 && scan + 1 < n && d8[scan + 1] == 10 ? 2 : 1;
                        line++;
                        line_start = scan;
                    } else {
                        scan++;
                    }
                }
            }
            // Wide text is walked here one character at a time. For one-byte text scan has already
            // reached the match and the loop does not run.
            while (scan < at) {
                uint64_t e = line_end_length(d, ti, scan, n);
                if (e) { scan += e; line++; line_start = scan; } else scan++;
            }
        }
        pocket* pat = nested ? as_pocket(items(patterns)[which]) : as_pocket(patterns);
        if (direct) {
            // The cast to int32 loses nothing: direct requires n below 2147483647, which bounds
            // the offset, the length and the line number, and the pattern index stays below
            // MAX_PATTERNS.
            int64_t x = code_list[0] == 0 ? int64_t(at - line_start) : code_list[0] == 1 ? int64_t(pocket_element_count(pat))
                      : code_list[0] == 2 ? int64_t(line) : int64_t(which);
            uint64_t room = as_pocket(found.pocket)->w[0];
            if (used >= room) {
                // twice the room: room int32 cells more, in words
                pocket_resize(&found.pocket, room / 2);
                as_pocket(found.pocket)->w[0] = 2 * room;
            }
            static_cast<int32_t*>(pocket_data(as_pocket(found.pocket)))[used++] = int32_t(x);
            i = at + (o.om ? 1 : pocket_element_count(pat));
            interrupt_poll(SRC, __LINE__);
            continue;
        }
        // Match k fills cells 4k to 4k + 3, and the code that builds the results depends on this
        // order.
        push64(&found, &used, int64_t(at));
        push64(&found, &used, int64_t(which));
        push64(&found, &used, int64_t(line));
        push64(&found, &used, int64_t(at - line_start));
        i = at + (o.om ? 1 : pocket_element_count(pat));
        interrupt_poll(SRC, __LINE__);
    }
    uint64_t matches = used / 4;
    pocket* r;
    if (direct) {
        // The shape still gives the room, so it is cut to the results stored. The result takes a
        // reference of its own, because the node gives up its reference at the end.
        if (used) pocket_shrink_to(as_pocket(found.pocket), used);
        r = used ? add_ref(as_pocket(found.pocket)) : add_ref(shared_empty_numeric());
        if (used) squeeze_array(r);
    } else if (codes) {
        // A single code comes here when the text is too long for the direct way, so its numbers
        // may need doubles.
        if (code_count == 1) {
            // one code: a simple vector of it
            temps_node v;
            temps_push(&v, pocket_alloc(ET_INT64, 1, matches ? matches : 1));
            const int64_t* f = static_cast<const int64_t*>(pocket_data(as_pocket(found.pocket)));
            int64_t* o64 = static_cast<int64_t*>(pocket_data(as_pocket(v.pocket)));
            for (uint64_t k = 0; k < matches; k++) {
                int64_t x;
                switch (code_list[0]) {
                    case 0: x = f[4 * k + 3]; break;
                    case 1: x = int64_t(pocket_element_count(nested ? as_pocket(items(patterns)[f[4 * k + 1]]) : as_pocket(patterns))); break;
                    case 2: x = f[4 * k + 2]; break;
                    default: x = f[4 * k + 1]; break;
                }
                o64[k] = x;
            }
            r = matches ? numbers_vector(nullptr, matches, 1, 0, &v) : add_ref(shared_empty_numeric());
            temps_pop(&v);
            release_slot(&v.pocket);
        } else {
            temps_node v;
            // Each match becomes a vector of numbers in the order of the codes: 'cd' found at 2 in
            // 'abcd' with codes 0 1 gives 2 2.
            temps_push(&v, pocket_alloc(ET_NESTED, 1, matches));
            for (uint64_t k = 0; k < matches; k++) {
                int64_t x[4];
                // Fetched in each round, because numbers_vector allocates and may move the list.
                const int64_t* f = static_cast<const int64_t*>(pocket_data(as_pocket(found.pocket)));
                for (uint64_t q = 0; q < code_count; q++) {
                    switch (code_list[q]) {
                        case 0: x[q] = f[4 * k + 3]; break;
                        case 1: x[q] = int64_t(pocket_element_count(nested ? as_pocket(items(patterns)[f[4 * k + 1]]) : as_pocket(patterns))); break;
                        case 2: x[q] = f[4 * k + 2]; break;
                        default: x[q] = f[4 * k + 1]; break;
                    }
                }
                pocket* item = numbers_vector(x, code_count, 1, 0);
                items(v.pocket)[k] = as_word(item);
            }
            if (matches == 0) {
                release_slot(&v.pocket);
                v.pocket = as_word(add_ref(shared_empty_numeric()));
            }
            // The node is popped without a release, so its reference becomes that of the result.
            temps_pop(&v);
            r = as_pocket(v.pocket);
        }
    } else if (!o.replace) {
        temps_node v;
        temps_push(&v, pocket_alloc(ET_NESTED, 1, matches));
        pocket* tpk = as_pocket(transformation);
        bool tn = pocket_kind_of(tpk) == KIND_NESTED_ARRAY;
        for (uint64_t k = 0; k < matches; k++) {
            uint64_t which = uint64_t(static_cast<const int64_t*>(pocket_data(as_pocket(found.pocket)))[4 * k + 1]);
            tpk = as_pocket(transformation);
            // A one-item list is read at 0 whatever the pattern, since which could lie past its
            // end.
            pocket* s = tn ? as_pocket(items(transformation)[pocket_element_count(tpk) == 1 ? 0 : which]) : tpk;
            pocket* item;
            // A scalar string becomes a one-element vector, while a vector is shared by reference.
            // The allocation may move the string, so s is looked up again before the copy.
            if (pocket_rank(s) == 0) {
                item = pocket_alloc(pocket_type(s), 1, 1);
                s = tn ? as_pocket(items(transformation)[pocket_element_count(as_pocket(transformation)) == 1 ? 0 : which])
                       : as_pocket(transformation);
                memcpy(pocket_data(item), pocket_data(s), 4);
            } else {
                item = add_ref(s);
            }
            items(v.pocket)[k] = as_word(item);
        }
        if (matches == 0) {
            release_slot(&v.pocket);
            v.pocket = as_word(add_ref(shared_empty_char()));
        }
        temps_pop(&v);
        r = as_pocket(v.pocket);
    } else {
        // ⎕R: the text with each match replaced by its pattern's string
        in = as_pocket(input);  // the matches' list may have moved it
        pocket* tpk = as_pocket(transformation);
        bool tn = pocket_kind_of(tpk) == KIND_NESTED_ARRAY;
        // Starts from the full text and is corrected for each match: 10 characters with two
        // matches of 3 replaced by 1 give 10 - 6 + 2 = 6.
        uint64_t length = n;
        uint32_t bits = 0;
        unsigned ti = pocket_type(in);
        if (ti == ET_WCHAR16) bits = widest_bits(static_cast<const uint16_t*>(pocket_data(in)), n);
        else if (ti == ET_WCHAR32) bits = widest_bits(static_cast<const uint32_t*>(pocket_data(in)), n);
        // one-byte text stays within one byte
        for (uint64_t k = 0; k < matches; k++) {
            const int64_t* f = static_cast<const int64_t*>(pocket_data(as_pocket(found.pocket)));
            uint64_t which = uint64_t(f[4 * k + 1]);
            pocket* s = tn ? as_pocket(items(transformation)[pocket_element_count(tpk) == 1 ? 0 : which]) : tpk;
            pocket* pat = nested ? as_pocket(items(patterns)[which]) : as_pocket(patterns);
            length = length - pocket_element_count(pat) + pocket_element_count(s);
            // Bits come from the strings used and from the whole of a wide text, replaced parts
            // included, so the width chosen is enough but may be more than the result needs.
            for (uint64_t q = 0; q < pocket_element_count(s); q++) bits |= char_at(pocket_data(s), pocket_type(s), q);
        }
        unsigned type = bits >= 0x10000 ? ET_WCHAR32 : bits >= 0x100 ? ET_WCHAR16 : ET_WCHAR8;
        r = pocket_alloc(type, 1, length);
        in = as_pocket(input);
        tpk = as_pocket(transformation);
        // The new text is not held in a node, and out and in are raw pointers, so nothing may
        // allocate until the last character is stored.
        void* out = pocket_data(r);
        uint64_t w = 0, from = 0;
        auto put = [&](uint32_t c) {
            if (type == ET_WCHAR8) static_cast<uint8_t*>(out)[w++] = uint8_t(c);
            else if (type == ET_WCHAR16) static_cast<uint16_t*>(out)[w++] = uint16_t(c);
            else static_cast<uint32_t*>(out)[w++] = c;
        };
        // one-byte text into one-byte text: the runs between matches are copied whole
        bool bytes = type == ET_WCHAR8 && (ti == ET_CHAR8 || ti == ET_WCHAR8);
        for (uint64_t k = 0; k < matches; k++) {
            const int64_t* f = static_cast<const int64_t*>(pocket_data(as_pocket(found.pocket)));
            uint64_t at = uint64_t(f[4 * k]), which = uint64_t(f[4 * k + 1]);
            if (bytes) {
                memcpy(static_cast<uint8_t*>(out) + w, static_cast<const uint8_t*>(pocket_data(in)) + from, at - from);
                w += at - from;
                // Leaves the character loop below with nothing to do; that loop serves the other
                // combinations of widths.
                from = at;
            }
            for (; from < at; from++) put(char_at(pocket_data(in), pocket_type(in), from));
            pocket* s = tn ? as_pocket(items(transformation)[pocket_element_count(tpk) == 1 ? 0 : which]) : tpk;
            for (uint64_t q = 0; q < pocket_element_count(s); q++) put(char_at(pocket_data(s), pocket_type(s), q));
            pocket* pat = nested ? as_pocket(items(patterns)[which]) : as_pocket(patterns);
            from = at + pocket_element_count(pat);
        }
        // Copies what follows the last match. Without matches from is still 0, so the whole text
        // is copied.
        if (bytes) {
            memcpy(static_cast<uint8_t*>(out) + w, static_cast<const uint8_t*>(pocket_data(in)) + from, n - from);
            w += n - from;
            from = n;
        }
        for (; from < n; from++) put(char_at(pocket_data(in), pocket_type(in), from));
        squeeze_array(r);
    }
    temps_pop(&found);
    release_slot(&found.pocket);
    *result = as_word(r);
    return codes ? 1 : 0;
}

}  // namespace
