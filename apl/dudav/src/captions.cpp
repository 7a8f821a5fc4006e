// Caption templates and their fields; I-beam 2021 expands a template given
// by APL code.
#include "captions.h"
#include "utf8form.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "caption_text.h"
#include "config.h"
#include "elemread.h"
#include "error.h"
#include "heap.h"
#include "ibeam.h"
#include "root.h"
#include "pocket.h"
#include "syscmd.h"
#include "text.h"

const char16_t* caption_title = u"";

namespace {

const char16_t PRODUCT[] = u"Tavrel APL-64";
constexpr int VERSION[3] = {15, 0, 32236};  // major, minor, build
constexpr size_t IBEAM_TEMPLATE_MAX = 2048;

enum field_number { F_TITLE, F_WSID, F_SNSID, F_PRODUCT, F_VER_A, F_VER_B, F_VER_C, F_PID, F_CHARS, F_BITS, F_NSID };

#define FIELD(n, name) {name, reinterpret_cast<const void*>(intptr_t(n))}
const braced_field fields[] = {
    FIELD(F_TITLE, u"TITLE"), FIELD(F_WSID, u"WSID"),   FIELD(F_SNSID, u"SNSID"), FIELD(F_PRODUCT, u"PRODUCT"),
    FIELD(F_VER_A, u"VER_A"), FIELD(F_VER_B, u"VER_B"), FIELD(F_VER_C, u"VER_C"), FIELD(F_PID, u"PID"),
    FIELD(F_CHARS, u"CHARS"), FIELD(F_BITS, u"BITS"),   FIELD(F_NSID, u"NSID"),   {nullptr, nullptr},
};
#undef FIELD

size_t field_of_table(char16_t* out, char16_t* end, const void* value, const braced_field_table*) {
    return caption_field_value(out, end, int(intptr_t(value)));
}

size_t copy_cut(char16_t* out, size_t room, const char16_t* text) {
    size_t n = 0;
    while (text[n] && n < room) out[n] = text[n], n++;
    return n;
}

// Copies a setting (or the default) into the 1024-character output: at
// most 1023 characters, the rest cleared.
void copy_template(char16_t* out, const char16_t* text) {
    memset(out, 0, CAPTION_TEMPLATE_CHARS * sizeof(char16_t));
    if (text) copy_cut(out, CAPTION_TEMPLATE_CHARS - 1, text);
}

}  // namespace

const braced_field_table caption_field_table = {fields, field_of_table, nullptr, nullptr};

void caption_template(const char16_t* name, const char16_t* dflt, char16_t* out) {
    char16_t key[CAPTION_TEMPLATE_CHARS] = u"Captions\\";
    size_t k = 9;
    for (size_t i = 0; name[i] && k < CAPTION_TEMPLATE_CHARS - 1; i++) key[k++] = name[i];
    key[k] = 0;
    const char16_t* v = config_value(key);
    if (!memcmp(name, u"IBEAM", 6 * sizeof(char16_t))) {
        copy_template(out, v ? v : dflt);
        return;
    }
    copy_template(out, v);
    if (out[0]) return;
    v = config_value(u"Captions\\default");
    copy_template(out, v ? v : dflt);
}

size_t caption_field_value(char16_t* out, char16_t* end, int field) {
    size_t room = out < end ? size_t(end - out) : 0;
    switch (field) {
    case F_TITLE: return copy_cut(out, room, caption_title ? caption_title : u"");
    case F_WSID: {
        if (room <= 1) return 0;
        char32_t name[CAPTION_TEMPLATE_CHARS];
        size_t n = caption_workspace_name(name, room - 1 < CAPTION_TEMPLATE_CHARS ? room - 1 : CAPTION_TEMPLATE_CHARS);
        for (size_t i = 0; i < n; i++) out[i] = name[i] < 0x10000 ? char16_t(name[i]) : u'?';
        return n;
    }
    case F_SNSID:
    case F_NSID: {
        char16_t path[256];
        uint64_t n = current_space_name(path, 256, field == F_SNSID);
        if (n == 0 || room <= 2) return 0;
        if (n > room - 2) n = room - 2;
        out[0] = u'(';
        memcpy(out + 1, path, n * sizeof(char16_t));
        out[n + 1] = u')';
        return n + 2;
    }
    case F_PRODUCT: return copy_cut(out, room, PRODUCT);
    case F_VER_A: case F_VER_B: case F_VER_C: case F_PID: case F_CHARS: case F_BITS: {
        char text[24];
        int n = field == F_CHARS ? snprintf(text, sizeof text, "%s", "Unicode")
              : field == F_BITS  ? snprintf(text, sizeof text, "%i", 64)
              : field == F_PID   ? snprintf(text, sizeof text, "%i", int(getpid()))
                                 : snprintf(text, sizeof text, "%i", VERSION[field - F_VER_A]);
        if (n <= 0 || size_t(n) > room) return 0;  // a number that does not fit is left out
        for (int i = 0; i < n; i++) out[i] = char16_t(text[i]);
        return size_t(n);
    }
    default: return 0;
    }
}

size_t caption_text(const char16_t* name, const char16_t* dflt, const char16_t* title, char16_t* out,
                    size_t capacity) {
    char16_t tmpl[CAPTION_TEMPLATE_CHARS];
    caption_template(name, dflt, tmpl);
    if (capacity) out[0] = 0;
    if (!tmpl[0]) return 0;
    caption_title = title;
    return expand_braced_fields(tmpl, out, capacity, &caption_field_table);
}

// 2021⌶ (template, length): the template expanded into a text of at most
// length-1 characters, and the count written.
void caption_ibeam() {
    pocket* r = as_pocket(Rarg.pocket);
    if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(r) || pocket_rank(r) != 1)
        signal_error(ERR_RANK, 0, 0, "captions", __LINE__);
    if (pocket_element_count(r) != 2) signal_error(ERR_LENGTH, 0, 0, "captions", __LINE__);
    static char16_t given[IBEAM_TEMPLATE_MAX + 2];
    size_t g = 0;
    int64_t length;
    if (pocket_type(r) == ET_NESTED) {
        word item = static_cast<word*>(pocket_data(r))[0];
        if (is_pocket_word(item) && is_simple_char_array(as_pocket(item))) {
            pocket* t = as_pocket(item);
            uint64_t count = pocket_element_count(t);
            for (uint64_t i = 0; i < count && g < IBEAM_TEMPLATE_MAX; i++) {
                uint32_t c = pocket_char(t, i);
                if (g + utf16_length(c) > IBEAM_TEMPLATE_MAX) break;
                g += utf16_encode_char(c, given + g);
            }
        }
        length = ibeam_scalar_int(static_cast<word*>(pocket_data(r))[1], 0);
    } else {
        if (is_simple_char_array(r)) signal_error(ERR_DOMAIN, 0, 0, "captions", __LINE__);
        int64_t v = 0;  // a simple numeric pair: no template, the second item is the length
        unsigned t = pocket_type(r);
        if (t == ET_FLOAT64) {
            double d = static_cast<const double*>(pocket_data(r))[1];
            if (d != double(int64_t(d))) signal_error(ERR_DOMAIN, 0, 0, "captions", __LINE__);
            v = int64_t(d);
        } else if (t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64) {
            v = element_int(pocket_data(r), t, 1);
        } else {
            signal_error(ERR_DOMAIN, 0, 0, "captions", __LINE__);
        }
        length = v;
    }
    given[g] = 0;
    // Expanded outside the heap: reading the workspace name may allocate and
    // move the heap. No expansion can write more than this.
    constexpr uint64_t EXPANSION_MAX = uint64_t(CAPTION_TEMPLATE_CHARS) * (CAPTION_TEMPLATE_CHARS + 8);
    uint64_t n = length > 0 ? uint64_t(length) : 0;
    if (n > EXPANSION_MAX) n = EXPANSION_MAX;
    char16_t tmpl[CAPTION_TEMPLATE_CHARS];
    caption_template(u"IBEAM", given, tmpl);
    size_t count = 0;
    // kept between calls, so that an error in the allocation below leaks nothing
    static char16_t* out = nullptr;
    static uint64_t out_room = 0;
    if (tmpl[0] && n > out_room) {
        char16_t* more = static_cast<char16_t*>(realloc(out, n * sizeof(char16_t)));
        if (!more) signal_error(ERR_WS_FULL, 0, 0, "captions", __LINE__);
        out = more;
        out_room = n;
    }
    if (tmpl[0] && n > 0) {
        caption_title = u"IBEAM";
        count = expand_braced_fields(tmpl, out, n, &caption_field_table);
    }
    pocket* text = pocket_alloc(ET_WCHAR16, 1, count);
    if (count) memcpy(pocket_data(text), out, count * sizeof(char16_t));
    temps_node hold;
    temps_push(&hold, text);
    temps_node number;
    temps_push(&number, scalar_int_array(int32_t(count)));
    pocket* pair = pocket_alloc(ET_NESTED, 1, 2);
    static_cast<word*>(pocket_data(pair))[0] = hold.pocket;
    static_cast<word*>(pocket_data(pair))[1] = number.pocket;
    temps_pop(&number);
    temps_pop(&hold);
    release_register(Rslt);
    Rslt.pocket = as_word(pair);
}
