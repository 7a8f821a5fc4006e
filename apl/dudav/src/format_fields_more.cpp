// The A and G field formatters, the O qualifier's replacement texts, the K
// scale, and the error exit that leaves the phrase state clean.
#include <cmath>
#include <cstdlib>
#include "format_phrase.h"
#include "display.h"
#include "error.h"
#include "sysvars.h"

namespace {

// Covers the parts of a phrase that replace or reshape a value: texts shown instead of particular
// numbers, scaling by a power of ten, single characters, and digits set into a pattern of
// selectors and literals. Values added to the O list are looked up by format_o_match before
// scaling. format_g_pattern must have measured the pattern before format_field_G runs, which
// places digits by its counts. Errors raised through format_error first empty both the list and
// the phrase.
struct o_pair {
    decQuad value;
    format_text text;
};
o_pair* o_list = nullptr;  // malloc'd; freed at every new phrase and error exit
uint32_t o_count = 0, o_room = 0;
constexpr uint32_t O_LIST_FIRST_ROOM = 10;  // doubled when full

bool is_selector(char32_t c) {
    return c == format_phrase.symbols[FS_DIGIT] || c == format_phrase.symbols[FS_ZDIGIT];
}

}  // namespace

void format_o_clear() {
    free(o_list);
    o_list = nullptr;
    o_count = o_room = 0;
}

// Cleaning comes before signal_error because callers count on control not coming back:
// format_add_o_text would go on with a null list.
void format_error(uint32_t n, int line) {
    format_o_clear();
    format_phrase_clear();
    signal_error(n, 0, 0, "fmt", uint32_t(line));
}

// A number already listed keeps its place and takes the new text. The characters are not copied,
// so they must outlive the list entry.
void format_add_o_text(const decQuad& value, format_text text) {
    for (uint32_t i = 0; i < o_count; i++)
        if (dq_compare(o_list[i].value, value) == 0) {
            o_list[i].text = text;
            return;
        }
    if (o_count == o_room) {
        uint32_t room = o_room ? 2 * o_room : O_LIST_FIRST_ROOM;
        // Held apart from o_list so that on failure the old block can still be freed by
        // format_o_clear.
        void* grown = realloc(o_list, room * sizeof(o_pair));
        if (!grown) format_error(ERR_LIMIT, __LINE__);
        o_list = static_cast<o_pair*>(grown);
        o_room = room;
    }
    o_list[o_count++] = o_pair{value, text};
}

bool format_o_match(const format_value& v) {
    decQuad x = v.kind == FV_DECIMAL ? v.d : v.kind == FV_DOUBLE ? double_to_dec(v.f) : i64_to_dec(v.i);
    decQuad ct;
    if (current_fr() == 645) ct = double_to_dec(current_ct());
    else current_dct(&ct);
    // The search starts at the last entry, which therefore wins where two listed values both lie
    // within the tolerance of x. A true result means the field is finished, even when the text was
    // too long and overflowed.
    for (uint32_t i = o_count; i-- > 0;) {
        if (!dq_tolerant_equal(x, o_list[i].value, ct)) continue;
        const format_text& t = o_list[i].text;
        const int w = format_phrase.width;
        if (int64_t(t.count) > w) {
            format_overflow_fill();
        } else {
            int at = (format_phrase.qualifiers & FQ_L) ? 0 : w - int(t.count);
            for (uint32_t k = 0; k < t.count; k++) format_put(at + int(k), t.text[k]);
        }
        return true;
    }
    return false;
}

void format_scale(format_value& v) {
    const int32_t k = format_phrase.scale;
    if (!k) return;
    decQuad x = v.kind == FV_DECIMAL ? v.d : v.kind == FV_DOUBLE ? double_to_dec(v.f) : i64_to_dec(v.i);
    // Beyond the range in either direction the operation gives no number:
    // far down everything is 0, far up nothing is finite.
    if (k < dec_scaleb_limit) x = dq_zero();
    else if (k > -dec_scaleb_limit) format_error(ERR_DOMAIN, __LINE__);
    else x = dec_scale10(x, k);
    if (!dq_is_finite(x)) format_error(ERR_DOMAIN, __LINE__);
    v.kind = FV_DECIMAL;
    v.d = x;
}

void format_field_A(char32_t ch) {
    format_fill_field();
    if (format_phrase.width > 0) format_field[format_phrase.width - 1] = ch;
}

void format_g_pattern() {
    const format_text& p = format_phrase.text;
    int first = -1, last = -1;
    for (uint32_t i = 0; i < p.count; i++)
        if (is_selector(p.text[i])) {
            if (first < 0) first = int(i);
            last = int(i);
        }
    format_phrase.g_selectors = 0;
    if (first < 0) {
        format_phrase.g_before = int32_t(p.count);
        format_phrase.g_after = 0;
        return;
    }
    // With Z and 9 as selectors, <ZZ9/99> gives 5 selectors, 1 literal before and 1 after; the
    // slash lies inside and is not counted.
    for (int i = first; i <= last; i++) format_phrase.g_selectors += is_selector(p.text[i]);
    format_phrase.g_before = first;
    format_phrase.g_after = int32_t(p.count) - 1 - last;
}

void format_field_G(const format_value& value) {
    format_fill_field();
    const format_phrase_record& ph = format_phrase;
    format_value v = value;
    if ((ph.qualifiers & FQ_O) && format_o_match(v)) return;
    if (ph.qualifiers & FQ_K) format_scale(v);
    // The pattern shows whole numbers: 2.5 counts as 3, and 0.4 as zero, for the B test too.
    if (v.kind == FV_DOUBLE) v.f = std::round(v.f);
    else if (v.kind == FV_DECIMAL) v.d = dec_round_half_up(v.d);
    const bool zero = format_is_zero(v);
    if (zero && (ph.qualifiers & FQ_B)) return;
    const int selectors = ph.g_selectors, avail = format_available_digits(v.source_type);
    const int n = selectors < avail ? selectors : avail;
    char digits[40] = {0};
    int point = 0, negative = 0, s = 0;
    if (!zero && n > 0) {
        format_digits(v, n, 10000, &point, &negative, digits);
        s = n;
        while (s > 0 && digits[s - 1] == '0') s--;
    } else if (!zero) {
        format_digits(v, 1, 10000, &point, &negative, digits);
    }
    const format_text& prefix = ph.decorators[negative ? FD_M : FD_P];
    const format_text& suffix = ph.decorators[negative ? FD_N : FD_Q];
    if (point > selectors) return format_overflow_fill();
    const char32_t* pattern = ph.text.text;
    const int w = ph.width;
    // Field and pattern share the same index here, so the width must equal the pattern's length.
    for (int i = 0; i < ph.g_before; i++) format_field[i] = pattern[i];
    for (int i = w - ph.g_after; i < w; i++) format_field[i] = pattern[i];
    if (!selectors) return;
    int first = ph.g_before, last = w - ph.g_after - 1, remaining = selectors;
    // leading Z selectors go while more selectors remain than digits
    while (remaining > point && pattern[first] == ph.symbols[FS_ZDIGIT]) {
        // 42 in Z,ZZ9 has 4 selectors and point 2: two Zs go, the comma between them is skipped as
        // well, and first ends at 3.
        remaining--;
        // Only zero gets here, having point 0; the return also keeps the scan below from running
        // off the pattern.
        if (!remaining) return;
        do first++; while (!is_selector(pattern[first]));
    }
    if (first < int(prefix.count)) return format_overflow_fill();
    // 1200 in 99ZZ has the digits 12, so s is 2 and k is 4; the loop drops both trailing Zs,
    // brings k down to 2 and leaves 12.
    int k = zero ? remaining : point;
    while (remaining > 1 && pattern[last] == ph.symbols[FS_ZDIGIT] && s < k) {
        remaining--, k--;
        do last--; while (!is_selector(pattern[last]));
    }
    if (last + 1 + int(suffix.count) > w) return format_overflow_fill();
    for (int i = first; i <= last; i++) format_field[i] = pattern[i];
    int index = k - 1;
    for (int i = last; i >= first; i--)
        if (is_selector(pattern[i])) {
            // Places left of the first digit or past the last nonzero one become 0: 42 in 999
            // gives 042.
            format_field[i] = index >= 0 && index < s ? char32_t(digits[index]) : U'0';
            index--;
        }
    for (uint32_t t = 0; t < prefix.count; t++) format_field[first - int(prefix.count) + int(t)] = prefix.text[t];
    for (uint32_t t = 0; t < suffix.count; t++) format_field[last + 1 + int(t)] = suffix.text[t];
}
