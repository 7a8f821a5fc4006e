// ⎕VFI's field walkers, written once over the character width of the right
// argument: blank-separated fields (monadic) and list-separated (dyadic).
#include <cstring>
#include "error.h"
#include "pocket.h"
#include "quadvfi.h"
#include "root.h"

static const char SRC[] = "quadvfi_template";

namespace {

// The right argument's characters; its address is taken again after the
// result's allocation, which may move it.
template <class C> const C* text_of(uint64_t* n) {
    pocket* r = as_pocket(Rarg.pocket);
    *n = pocket_element_count(r);
    return static_cast<const C*>(pocket_data(r));
}

inline int read_field(parsed_number* v, const uint8_t* t, uint64_t n, uint64_t* used, int mode) {
    return parse_number_text8(v, vfi_number_syntax, t, n, used, mode);
}
inline int read_field(parsed_number* v, const char16_t* t, uint64_t n, uint64_t* used, int mode) {
    return parse_number_text16(v, vfi_number_syntax, t, n, used, mode);
}
inline int read_field(parsed_number* v, const char32_t* t, uint64_t n, uint64_t* used, int mode) {
    return parse_number_text(v, vfi_number_syntax, t, n, used, mode);
}

// Reads a non-empty field and stores it; the characters after what the
// reader used must be blanks (the monadic form has none there).
template <class C> int convert_field(vfi_output* out, const C* t, uint64_t n, int limit_line) {
    parsed_number v;
    uint64_t used = 0;
    int status = read_field(&v, t, n, &used, out->mode);
    if (status == NUMREAD_NO_MEMORY) signal_error(ERR_LIMIT, 0, 0, SRC, limit_line);
    bool valid = status == NUMREAD_OK;
    for (uint64_t k = used; valid && k < n; k++) valid = t[k] == ' ';
    return vfi_store(out, valid, &v);
}

template <class C> int blank_fields(vfi_output* out) {
    uint64_t n;
    const C* t = text_of<C>(&n);
    uint64_t fields = 0;
    for (uint64_t i = 0; i < n;) {
        while (i < n && t[i] == ' ') i++;
        if (i == n) break;
        fields++;
        while (i < n && t[i] != ' ') i++;
    }
    vfi_result_alloc(out, fields);
    t = text_of<C>(&n);
    for (uint64_t i = 0; i < n;) {
        while (i < n && t[i] == ' ') i++;
        if (i == n) break;
        uint64_t start = i;
        while (i < n && t[i] != ' ') i++;
        int r = convert_field(out, t + start, i - start, 310);
        if (r != VFI_STORED) return r;
    }
    return VFI_STORED;
}

struct separators {
    const uint32_t* chars;
    uint64_t count;
    bool has(uint32_t c) const {
        for (uint64_t k = 0; k < count; k++)
            if (chars[k] == c) return true;
        return false;
    }
};

separators separators_of() {
    pocket* l = as_pocket(Larg.pocket);
    return {static_cast<const uint32_t*>(pocket_data(l)), pocket_element_count(l)};
}

// The end of the field that starts at p. With more than one separator a
// blank is one of them, and a run of blanks before another separator is
// absorbed into that separator.
template <class C> uint64_t field_end(const separators& s, const C* t, uint64_t p, uint64_t n) {
    uint64_t q = p;
    while (q < n && !s.has(uint32_t(t[q]))) q++;
    if (s.count != 1 && q < n && t[q] == ' ') {
        uint64_t r = q;
        while (r < n && t[r] == ' ') r++;
        return r < n && s.has(uint32_t(t[r])) ? r : r - 1;
    }
    return q;
}

// Walks the fields, calling each(start, length); an empty field follows a
// last separator that is not a blank. Stops early when each answers non-zero.
template <class C, class F> int walk_list(const separators& s, const C* t, uint64_t n, F each) {
    uint64_t i = 0;
    while (i < n && t[i] == ' ') i++;
    bool trailing = false;
    while (i < n) {
        uint64_t e = field_end(s, t, i, n);
        int r = each(i, e - i);
        if (r) return r;
        trailing = e < n && t[e] != ' ';
        i = e < n ? e + 1 : n;
        while (i < n && t[i] == ' ') i++;
    }
    return trailing ? each(n, 0) : 0;
}

template <class C> int list_fields(vfi_output* out) {
    uint64_t n;
    const C* t = text_of<C>(&n);
    uint64_t fields = 0;
    walk_list(separators_of(), t, n, [&](uint64_t, uint64_t) { return fields++, 0; });
    vfi_result_alloc(out, fields);
    t = text_of<C>(&n);
    return walk_list(separators_of(), t, n, [&](uint64_t start, uint64_t length) {
        if (length == 0) return vfi_store(out, true, nullptr);
        return convert_field(out, t + start, length, 170);
    });
}

}  // namespace

int vfi_blank_fields8(vfi_output* out) { return blank_fields<uint8_t>(out); }
int vfi_blank_fields16(vfi_output* out) { return blank_fields<char16_t>(out); }
int vfi_blank_fields32(vfi_output* out) { return blank_fields<char32_t>(out); }
int vfi_list_fields8(vfi_output* out) { return list_fields<uint8_t>(out); }
int vfi_list_fields16(vfi_output* out) { return list_fields<char16_t>(out); }
int vfi_list_fields32(vfi_output* out) { return list_fields<char32_t>(out); }
