// Protocol messages: written from typed argument records, read through the
// JSON import into a namespace of arguments, and typed extraction from it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "utf8form.h"
#include "accessor.h"
#include "error.h"
#include "heap.h"
#include "json.h"
#include "ibeam.h"
#include "names.h"
#include "nspath.h"
#include "root.h"
#include "nivo.h"
#include "../interop/plugin_entries.h"

namespace {

constexpr int NAME_LIMIT = 1024;   // bytes of a command name, terminator included
char parsed_name[NAME_LIMIT];
plugin_error_frame* codec_frames = nullptr;

struct text_buffer {
    char* data = nullptr;
    uint64_t capacity = 0, length = 0;
    bool failed = false;
};

void put(text_buffer& b, const char* s, uint64_t n) {
    if (b.failed) return;
    if (b.length + n + 1 > b.capacity) {
        uint64_t grow = ((b.length + n + 1 - b.capacity) / 1024 + 1) * 1024;
        char* d = static_cast<char*>(realloc(b.data, b.capacity + grow));
        if (!d) {
            b.failed = true;
            return;
        }
        b.data = d;
        b.capacity += grow;
    }
    memcpy(b.data + b.length, s, n);
    b.length += n;
    b.data[b.length] = 0;
}
void put(text_buffer& b, const char* s) { put(b, s, strlen(s)); }

// Strict UTF-8: the code point and the bytes it took, 0 for a bad sequence.
unsigned utf8_next(const uint8_t* s, uint64_t avail, uint32_t* code) {
    uint8_t c = s[0];
    if (c < 0x80) return *code = c, 1;
    unsigned n = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (!n || n > avail || (c >= 0xF0 && n != 4)) return 0;
    uint32_t v = c & (0x7F >> n);
    for (unsigned k = 1; k < n; k++) {
        if ((s[k] & 0xC0) != 0x80) return 0;
        v = v << 6 | (s[k] & 0x3F);
    }
    static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < least[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *code = v;
    return n;
}

unsigned utf8_put(uint32_t c, char* o) { return utf8_encode_char(c, o); }

// A JSON string of UTF-8 text; bytes that are no valid UTF-8 are written as
// the characters of the same numbers, so the message stays valid UTF-8.
void put_json_string(text_buffer& b, const char* s, uint64_t n) {
    put(b, "\"", 1);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s);
    uint64_t run = 0;
    for (uint64_t i = 0; i < n;) {
        uint32_t c;
        unsigned k = utf8_next(p + i, n - i, &c);
        const char* esc = nullptr;
        char u[8];
        if (k == 0 || c < 0x20 || c == '"' || c == '\\') {
            put(b, s + run, i - run);
            if (k == 0) {
                unsigned m = utf8_put(p[i], u);
                put(b, u, m);
                k = 1;
            } else {
                switch (c) {
                case '"': esc = "\\\""; break;
                case '\\': esc = "\\\\"; break;
                case 8: esc = "\\b"; break;
                case 9: esc = "\\t"; break;
                case 10: esc = "\\n"; break;
                case 12: esc = "\\f"; break;
                case 13: esc = "\\r"; break;
                default: snprintf(u, sizeof u, "\\u00%02X", unsigned(c)); esc = u;
                }
                put(b, esc);
            }
            i += k;
            run = i;
            continue;
        }
        i += k;
    }
    put(b, s + run, n - run);
    put(b, "\"", 1);
}

void put_utf16_string(text_buffer& b, const uint16_t* s, uint64_t n) {
    text_buffer t;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = s[i];
        if (utf16_high(c) && i + 1 < n && utf16_low(s[i + 1]))
            c = utf16_join(c, s[++i]);
        char u[4];
        put(t, u, utf8_put(c, u));
    }
    put_json_string(b, t.data ? t.data : "", t.length);
    if (t.failed) b.failed = true;
    free(t.data);
}

void put_int(text_buffer& b, int64_t v) {
    char t[24];
    snprintf(t, sizeof t, "%lld", static_cast<long long>(v));
    put(b, t);
}
void put_double(text_buffer& b, double x) {
    char t[40];
    nivo_format_double(x, t, sizeof t);
    put(b, t);
}

bool is_int_type(unsigned t) { return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64; }
bool is_char_type(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }

// Writes one value of the records the direct writer knows; false for others.
bool direct_value(text_buffer& b, const nivo_arg* a) {
    switch (a->type) {
    case NA_INT: put_int(b, int32_t(a->v0)); return true;
    case NA_DOUBLE: {
        double x;
        memcpy(&x, &a->v0, 8);
        put_double(b, x);
        return true;
    }
    case NA_INTS: case NA_DOUBLES: {
        put(b, "[", 1);
        for (uint64_t i = 0; i < a->v0; i++) {
            if (i) put(b, ",", 1);
            if (a->type == NA_INTS) put_int(b, reinterpret_cast<const int32_t*>(a->v1)[i]);
            else put_double(b, reinterpret_cast<const double*>(a->v1)[i]);
        }
        put(b, "]", 1);
        return true;
    }
    case NA_TEXT: {
        const char* s = reinterpret_cast<const char*>(a->v0);
        put_json_string(b, s ? s : "", s ? strlen(s) : 0);
        return true;
    }
    case NA_TEXTS: {
        put(b, "[", 1);
        const char* const* t = reinterpret_cast<const char* const*>(a->v1);
        for (uint64_t i = 0; i < a->v0; i++) {
            if (i) put(b, ",", 1);
            put_json_string(b, t[i], strlen(t[i]));
        }
        put(b, "]", 1);
        return true;
    }
    case NA_TEXT16: put_utf16_string(b, reinterpret_cast<const uint16_t*>(a->v1), a->v0); return true;
    default: return false;
    }
}

// A value of type 8 that the direct writer can write itself.
bool plain_array(const nivo_arg* a) {
    word v = *reinterpret_cast<word*>(a->v0);
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (!pocket_is_array(p)) return false;
    unsigned t = pocket_type(p), r = pocket_rank(p);
    return (is_int_type(t) && r <= 1) || (is_char_type(t) && r == 1);
}

struct export_job {
    word* slot;
    text_buffer* out;
};

// The array's JSON form through the JSON export, appended as UTF-8.
void export_body(void* context) {
    export_job* j = static_cast<export_job*>(context);
    release_register(Larg);
    release_register(Rarg);
    Rarg.pocket = as_word(add_ref(as_pocket(*j->slot)));
    json_export();
    pocket* t = as_pocket(Rslt.pocket);
    uint64_t n = pocket_element_count(t);
    unsigned type = pocket_type(t);
    const void* d = pocket_data(t);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = type == ET_WCHAR32 ? static_cast<const uint32_t*>(d)[i]
                     : type == ET_WCHAR16 ? static_cast<const uint16_t*>(d)[i]
                                          : static_cast<const uint8_t*>(d)[i];
        char u[4];
        put(*j->out, u, utf8_put(c, u));
    }
    release_register(Rslt);
}

// Type 8 written directly: the array as a record of type 1, 2 or 5.
int plain_value(text_buffer& b, const nivo_arg* a) {
    nivo_arg tmp{a->name, 0, 0, 0, 0};
    pocket* p = as_pocket(*reinterpret_cast<word*>(a->v0));
    unsigned t = pocket_type(p);
    int type = is_char_type(t) ? NA_TEXT : pocket_rank(p) == 0 ? NA_INT : NA_INTS;
    int s = nivo_arg_from_array(&tmp, reinterpret_cast<word*>(a->v0), type);
    if (s == 0) direct_value(b, &tmp);
    nivo_arg_release(&tmp);
    return s;
}

}  // namespace

int nivo_format_double(double x, char* out, int capacity) {
    if (x == 0) return snprintf(out, size_t(capacity), std::signbit(x) ? "-0" : "0");
    if (!std::isfinite(x)) return snprintf(out, size_t(capacity), "0");   // JSON has no such numbers
    for (int p = 1; p <= 17; p++) {
        int n = snprintf(out, size_t(capacity), "%.*g", p, x);
        if (strtod(out, nullptr) == x) return n;
    }
    return snprintf(out, size_t(capacity), "%.17g", x);
}

char* nivo_build_message(const char* name, int* status, uint64_t* length, nivo_arg* const* args) {
    text_buffer b;
    *status = 0;
    put(b, "[");
    put_json_string(b, name, strlen(name));
    put(b, ",{");
    for (int i = 0; args[i]; i++) {
        nivo_arg* a = args[i];
        if (i) put(b, ",", 1);
        put_json_string(b, a->name, strlen(a->name));
        put(b, ":", 1);
        if (a->type == NA_ARRAY) {
            word* slot = reinterpret_cast<word*>(a->v0);
            if (!slot || !is_pocket_word(*slot)) {
                *status = 99;
                break;
            }
            if (plain_array(a)) {
                int s = plain_value(b, a);
                if (s) {
                    *status = s;
                    break;
                }
                continue;
            }
            export_job j{slot, &b};
            int e = plugin_trapped(&codec_frames, true, export_body, nullptr, &j);
            if (e) {
                *status = e;
                break;
            }
            continue;
        }
        if (!direct_value(b, a)) {
            *status = 99;
            break;
        }
    }
    put(b, "}]");
    if (b.failed && !*status) *status = -1;
    if (*status) {
        free(b.data);
        return nullptr;
    }
    *length = b.length;
    return b.data;
}

int nivo_send_list(const char* name, nivo_arg* const* args) {
    int status;
    uint64_t n;
    char* t = nivo_build_message(name, &status, &n, args);
    if (!t) return status;
    nivo_transport_send(t, n);
    free(t);
    return 0;
}

// ---- reading ----
namespace {

struct parse_job {
    const char* text;
    uint64_t length;
    word* ns;
    int status;
};

void parse_body(void* context) {
    parse_job* j = static_cast<parse_job*>(context);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(j->text);
    // the characters first, into a counted buffer that the heap does not move
    uint32_t* codes = static_cast<uint32_t*>(malloc((j->length + 1) * sizeof(uint32_t)));
    if (!codes) signal_error(ERR_WS_FULL, 0, 0, "nivo_message", 700);
    uint64_t n = 0;
    for (uint64_t i = 0; i < j->length && s[i];) {
        uint32_t c;
        unsigned k = utf8_next(s + i, j->length - i, &c);
        if (!k) {
            free(codes);
            signal_error(ERR_DOMAIN, 0, 0, "nivo_message", 704);
        }
        codes[n++] = c;
        i += k;
    }
    pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
    memcpy(pocket_data(v), codes, n * 4);
    free(codes);
    release_register(Larg);
    release_register(Rarg);
    Rarg.pocket = as_word(v);
    json_import();
    pocket* r = as_pocket(Rslt.pocket);
    j->status = -2;
    if (!pocket_is_array(r) || pocket_type(r) != ET_NESTED || pocket_rank(r) != 1 || pocket_element_count(r) != 2)
        return;
    word* items = static_cast<word*>(pocket_data(r));
    if (!is_pocket_word(items[0]) || !is_pocket_word(items[1]) || !is_space_value(items[1])) return;
    pocket* name = as_pocket(items[0]);
    if (!pocket_is_array(name) || pocket_rank(name) != 1 || !is_char_type(pocket_type(name))) return;
    uint64_t k = pocket_element_count(name), o = 0;
    unsigned type = pocket_type(name);
    const void* d = pocket_data(name);
    for (uint64_t i = 0; i < k; i++) {
        uint32_t c = type == ET_WCHAR32 ? static_cast<const uint32_t*>(d)[i]
                     : type == ET_WCHAR16 ? static_cast<const uint16_t*>(d)[i]
                                          : static_cast<const uint8_t*>(d)[i];
        char u[4];
        unsigned m = utf8_put(c, u);
        if (o + m >= NAME_LIMIT) return;
        memcpy(parsed_name + o, u, m);
        o += m;
    }
    parsed_name[o] = 0;
    *j->ns = as_word(add_ref(as_pocket(items[1])));
    j->status = 0;
    release_register(Rslt);
}

}  // namespace

const char* nivo_parse_message(const char* text, int64_t length, word* ns, int* status) {
    *ns = 0;
    parse_job j{text, length < 0 ? strlen(text) : uint64_t(length), ns, -2};
    int e = plugin_trapped(&codec_frames, true, parse_body, nullptr, &j);
    release_register(Rslt);
    if (e) j.status = int(e);
    *status = j.status;
    if (j.status) {
        if (is_pocket_word(*ns)) release_slot(ns);
        *ns = 0;
        return nullptr;
    }
    return parsed_name;
}

// ---- extraction ----
namespace {

struct extract_job {
    nivo_arg* a;
    word* slot;
    int type;
};

uint32_t char_at(pocket* p, uint64_t i) {
    const void* d = pocket_data(p);
    switch (pocket_type(p)) {
    case ET_WCHAR32: return static_cast<const uint32_t*>(d)[i];
    case ET_WCHAR16: return static_cast<const uint16_t*>(d)[i];
    default: return static_cast<const uint8_t*>(d)[i];
    }
}

bool simple_text(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    return pocket_is_array(p) && pocket_rank(p) == 1 && is_char_type(pocket_type(p));
}

char* utf8_of(pocket* p) {
    uint64_t n = pocket_element_count(p);
    char* t = static_cast<char*>(malloc(n * 4 + 1));
    if (!t) return nullptr;
    uint64_t o = 0;
    for (uint64_t i = 0; i < n; i++) o += utf8_put(char_at(p, i), t + o);
    t[o] = 0;
    return t;
}

void extract_body(void* context) {
    extract_job* j = static_cast<extract_job*>(context);
    nivo_arg* a = j->a;
    pocket* p = as_pocket(*j->slot);
    a->status = -5;
    bool array = pocket_is_array(p);
    unsigned t = array ? pocket_type(p) : 0;
    bool numeric = array && (is_int_type(t) || t == ET_FLOAT64);
    switch (j->type) {
    case NA_INT: {
        if (!numeric || pocket_rank(p) != 0 || !is_int_type(t)) return;
        accessor acc{};
        acc_init_target(&acc, j->slot, TARGET_INTEGER);
        acc_seek(&acc, 0, 0);
        int64_t v = acc.value.i64;
        if (v < INT32_MIN || v > INT32_MAX) return;
        a->v0 = uint64_t(uint32_t(int32_t(v)));
        break;
    }
    case NA_DOUBLE: {
        if (!numeric || pocket_rank(p) != 0) return;
        accessor acc{};
        acc_init_target(&acc, j->slot, ET_FLOAT64);
        acc_seek(&acc, 0, 0);
        memcpy(&a->v0, &acc.value.f64, 8);
        break;
    }
    case NA_INTS: case NA_DOUBLES: {
        if (!array || pocket_rank(p) != 1 || (!numeric && pocket_element_count(p) != 0)) return;
        uint64_t n = pocket_element_count(p);
        void* out = malloc(n ? n * 8 : 1);
        if (!out) return void(a->status = -1);
        a->v0 = n;
        a->v1 = reinterpret_cast<uint64_t>(out);
        a->type = j->type;
        for (uint64_t i = 0; i < n; i++) {
            accessor acc{};
            acc_init_target(&acc, j->slot, j->type == NA_INTS ? TARGET_INTEGER : ET_FLOAT64);
            acc_seek(&acc, i, 0);
            if (j->type == NA_INTS) {
                int64_t v = acc.value.i64;
                if (v < INT32_MIN || v > INT32_MAX) return;
                static_cast<int32_t*>(out)[i] = int32_t(v);
            } else {
                static_cast<double*>(out)[i] = acc.value.f64;
            }
        }
        break;
    }
    case NA_TEXT: {
        if (!simple_text(*j->slot)) return;
        char* s = utf8_of(p);
        if (!s) return void(a->status = -1);
        a->v0 = reinterpret_cast<uint64_t>(s);
        a->type = NA_TEXT;
        break;
    }
    case NA_TEXTS: {
        if (!array || pocket_rank(p) != 1 || (t != ET_NESTED && pocket_element_count(p) != 0)) return;
        uint64_t n = pocket_element_count(p);
        char** list = static_cast<char**>(calloc(n ? n : 1, sizeof(char*)));
        if (!list) return void(a->status = -1);
        a->v1 = reinterpret_cast<uint64_t>(list);
        a->type = NA_TEXTS;
        for (uint64_t i = 0; i < n; i++) {
            word item = static_cast<word*>(pocket_data(as_pocket(*j->slot)))[i];
            if (!simple_text(item)) return;
            list[i] = utf8_of(as_pocket(item));
            a->v0 = i + 1;
            if (!list[i]) return void(a->status = -1);
        }
        break;
    }
    case NA_TEXT16: {
        if (!simple_text(*j->slot)) return;
        uint64_t n = pocket_element_count(p);
        uint16_t* u = static_cast<uint16_t*>(malloc(n ? n * 2 : 1));
        if (!u) return void(a->status = -1);
        for (uint64_t i = 0; i < n; i++) u[i] = uint16_t(char_at(p, i));
        a->v0 = n;
        a->v1 = reinterpret_cast<uint64_t>(u);
        a->type = NA_TEXT16;
        break;
    }
    case NA_ARRAY:
        a->v0 = reinterpret_cast<uint64_t>(j->slot);
        break;
    default: a->status = -4; return;
    }
    a->status = 0;
}

void extract_failed(void* context) {
    extract_job* j = static_cast<extract_job*>(context);
    nivo_arg_release(j->a);
}

}  // namespace

void nivo_arg_release(nivo_arg* a) {
    switch (a->type) {
    case NA_INTS: case NA_DOUBLES: case NA_TEXT16:
        free(reinterpret_cast<void*>(a->v1));
        a->v1 = 0;
        break;
    case NA_TEXT:
        free(reinterpret_cast<void*>(a->v0));
        a->v0 = 0;
        break;
    case NA_TEXTS: {
        char** list = reinterpret_cast<char**>(a->v1);
        for (uint64_t i = a->v0; list && i > 0; i--) free(list[i - 1]);
        free(list);
        a->v0 = a->v1 = 0;
        break;
    }
    default: break;
    }
}

// The record's value from the array in the slot: its status.
int nivo_arg_from_array(nivo_arg* a, word* slot, int type) {
    if (type < 1 || type > 8) return a->status = -4;
    a->type = type == NA_ARRAY ? NA_ARRAY : 0;
    a->v0 = a->v1 = 0;
    extract_job j{a, slot, type};
    int e = plugin_trapped(&codec_frames, false, extract_body, extract_failed, &j);
    if (e) a->status = e == int(ERR_DOMAIN) ? -5 : e;
    if (a->status) {
        nivo_arg_release(a);
        a->type = type;
    } else {
        a->type = type;
    }
    return a->status;
}

int nivo_get_args_list(word* ns_slot, nivo_arg* const* args) {
    int found = 0;
    if (!is_pocket_word(*ns_slot) || !is_space_value(*ns_slot)) {
        for (int i = 0; args[i]; i++) args[i]->status = -3;
        return 0;
    }
    for (int i = 0; args[i]; i++) {
        nivo_arg* a = args[i];
        int type = a->type;
        push_space_frame();
        set_current_space(*ns_slot);
        pocket* node = lookup_name_text(a->name, strlen(a->name), ET_WCHAR8, 0);
        word* out = type == NA_ARRAY ? reinterpret_cast<word*>(a->v1) : nullptr;
        temps_node value;
        temps_push(&value, nullptr);
        if (node && (sn_class(node) == NC_VARIABLE || sn_class(node) == NC_NAMESPACE) && is_pocket_word(sn_value(node)))
            value.pocket = as_word(add_ref(as_pocket(sn_value(node))));
        pop_space_frame();
        if (!value.pocket) {
            a->status = -3;
        } else if (type < 1 || type > 8) {
            a->status = -4;
        } else if (nivo_arg_from_array(a, &value.pocket, type) == 0) {
            if (type == NA_ARRAY) {
                // the array goes to the caller's slot, counted
                if (out) {
                    release_slot(out);
                    *out = value.pocket;
                    value.pocket = 0;
                    a->v0 = reinterpret_cast<uint64_t>(out);
                }
                a->v1 = reinterpret_cast<uint64_t>(out);
            }
            found++;
        }
        temps_pop(&value);
        release_slot(&value.pocket);
    }
    return found;
}

pocket* nivo_arg_to_array(nivo_arg* a) {
    switch (a->type) {
    case NA_INT: return scalar_int_array(int32_t(a->v0));
    case NA_DOUBLE: {
        double x;
        memcpy(&x, &a->v0, 8);
        return float_scalar(x);
    }
    case NA_INTS: {
        pocket* v = pocket_alloc(ET_INT32, 1, a->v0);
        memcpy(pocket_data(v), reinterpret_cast<void*>(a->v1), a->v0 * 4);
        return v;
    }
    case NA_DOUBLES: {
        pocket* v = pocket_alloc(ET_FLOAT64, 1, a->v0);
        memcpy(pocket_data(v), reinterpret_cast<void*>(a->v1), a->v0 * 8);
        return v;
    }
    case NA_TEXT: case NA_TEXTS: {
        if (a->type == NA_TEXT) return nivo_text_array(reinterpret_cast<const char*>(a->v0));
        temps_node v;
        temps_push(&v, pocket_alloc(ET_NESTED, 1, a->v0));
        for (uint64_t i = 0; i < a->v0; i++) {
            pocket* t = nivo_text_array(reinterpret_cast<char**>(a->v1)[i]);
            static_cast<word*>(pocket_data(as_pocket(v.pocket)))[i] = as_word(t);
        }
        temps_pop(&v);
        return as_pocket(v.pocket);
    }
    case NA_TEXT16: {
        pocket* v = pocket_alloc(ET_WCHAR16, 1, a->v0);
        memcpy(pocket_data(v), reinterpret_cast<void*>(a->v1), a->v0 * 2);
        return v;
    }
    case NA_ARRAY: {
        word* s = reinterpret_cast<word*>(a->v0);
        if (s && is_pocket_word(*s)) return add_ref(as_pocket(*s));
        a->status = -5;
        return nullptr;
    }
    default: a->status = -4; return nullptr;
    }
}

pocket* nivo_text_array(const char* s) {
    uint64_t n = strlen(s), k = 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s);
    uint32_t* codes = static_cast<uint32_t*>(malloc((n + 1) * 4));
    if (!codes) signal_error(ERR_WS_FULL, 0, 0, "nivo_message", 900);
    for (uint64_t i = 0; i < n;) {
        uint32_t c;
        unsigned m = utf8_next(p + i, n - i, &c);
        if (!m) c = p[i], m = 1;
        codes[k++] = c;
        i += m;
    }
    pocket* v = pocket_alloc(ET_WCHAR32, 1, k);
    memcpy(pocket_data(v), codes, k * 4);
    free(codes);
    squeeze_array(v);
    return v;
}

// ---- I-beams 3550 to 3552: the codec for APL code ----
namespace {

bool char_array(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    return pocket_is_array(p) && is_char_type(pocket_type(p));
}

void result_int(int32_t v) {
    release_register(Rslt);
    Rslt.pocket = as_word(scalar_int_array(v));
}

void ibeam_parse() {
    if (!char_array(Rarg.pocket) || pocket_rank(as_pocket(Rarg.pocket)) > 1) return result_int(-5);
    char* text = utf8_of(as_pocket(Rarg.pocket));
    if (!text) signal_error(ERR_WS_FULL, 0, 0, "nivo_message", 980);
    temps_node ns;
    temps_push(&ns, nullptr);
    int status;
    const char* name = nivo_parse_message(text, -1, &ns.pocket, &status);
    free(text);
    if (!name) {
        temps_pop(&ns);
        return result_int(status);
    }
    temps_node v;
    temps_push(&v, pocket_alloc(ET_NESTED, 1, 2));
    static_cast<word*>(pocket_data(as_pocket(v.pocket)))[0] = as_word(nivo_text_array(name));
    static_cast<word*>(pocket_data(as_pocket(v.pocket)))[1] = ns.pocket;
    ns.pocket = 0;
    temps_pop(&v);
    temps_pop(&ns);
    release_register(Rslt);
    Rslt.pocket = v.pocket;
}

void ibeam_get_arg() {
    pocket* l = as_pocket(Larg.pocket);
    if (!pocket_is_array(l) || pocket_rank(l) != 1) signal_error(ERR_RANK, 0, 0, "nivo_message", 1010, u"Invalid left argument");
    if (pocket_element_count(l) != 2 || pocket_type(l) != ET_NESTED)
        signal_error(ERR_LENGTH, 0, 0, "nivo_message", 1012, u"Invalid left argument");
    word* items = static_cast<word*>(pocket_data(l));
    if (!char_array(items[0]) || pocket_rank(as_pocket(items[0])) > 1) signal_error(ERR_DOMAIN, 0, 0, "nivo_message", 1015);
    int32_t type = ibeam_scalar_int(items[1], 0);
    char* name = utf8_of(as_pocket(items[0]));
    if (!name) signal_error(ERR_WS_FULL, 0, 0, "nivo_message", 1018);
    temps_node held;
    temps_push(&held, nullptr);
    nivo_arg a{name, type, 0, type == NA_ARRAY ? reinterpret_cast<uint64_t>(&held.pocket) : 0, 0};
    temps_node ns;
    temps_push(&ns, add_ref(as_pocket(Rarg.pocket)));
    nivo_get_args(&ns.pocket, &a);
    pocket* r = nullptr;
    if (a.status == 0) r = nivo_arg_to_array(&a);
    nivo_arg_release(&a);
    free(name);
    temps_pop(&ns);
    release_slot(&ns.pocket);
    temps_pop(&held);
    release_slot(&held.pocket);
    if (!r) return result_int(a.status ? a.status : -5);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}

void ibeam_build() {
    if (!char_array(Rarg.pocket) || pocket_rank(as_pocket(Rarg.pocket)) > 1)
        signal_error(ERR_DOMAIN, 0, 0, "nivo_message", 1040, u"Invalid right argument");
    nivo_arg recs[3];
    nivo_arg* list[4] = {nullptr, nullptr, nullptr, nullptr};
    char* names[3] = {nullptr, nullptr, nullptr};
    temps_node values[3];
    for (auto& v : values) temps_push(&v, nullptr);
    int count = 0;
    if (is_pocket_word(Larg.pocket)) {
        pocket* l = as_pocket(Larg.pocket);
        if (!pocket_is_array(l) || pocket_rank(l) > 1) signal_error(ERR_RANK, 0, 0, "nivo_message", 1050, u"Invalid left argument");
        uint64_t n = pocket_element_count(l);
        if (n > 9 || n % 3) signal_error(ERR_LENGTH, 0, 0, "nivo_message", 1053, u"Invalid left argument");
        if (n && pocket_type(l) != ET_NESTED) signal_error(ERR_DOMAIN, 0, 0, "nivo_message", 1054, u"Invalid left argument");
        count = int(n / 3);
    }
    int status = 0;
    for (int i = 0; i < count; i++) {
        word* items = static_cast<word*>(pocket_data(as_pocket(Larg.pocket)));
        if (!char_array(items[3 * i]) || pocket_rank(as_pocket(items[3 * i])) > 1) status = ERR_DOMAIN;
        if (status) break;
        int32_t type = ibeam_scalar_int(items[3 * i + 1], 0);
        names[i] = utf8_of(as_pocket(items[3 * i]));
        recs[i] = nivo_arg{names[i], type, 0, 0, 0};
        values[i].pocket = as_word(add_ref(as_pocket(items[3 * i + 2])));
        if (type == NA_ARRAY) {
            recs[i].v0 = reinterpret_cast<uint64_t>(&values[i].pocket);
        } else if (nivo_arg_from_array(&recs[i], &values[i].pocket, type) != 0) {
            status = ERR_DOMAIN;
            break;
        }
        list[i] = &recs[i];
    }
    uint64_t length = 0;
    char* text = nullptr;
    char* name = status ? nullptr : utf8_of(as_pocket(Rarg.pocket));
    if (!status) text = nivo_build_message(name, &status, &length, list);
    free(name);
    for (int i = 0; i < count; i++) {
        if (list[i] && recs[i].type != NA_ARRAY) nivo_arg_release(&recs[i]);
        free(names[i]);
    }
    for (int i = 2; i >= 0; i--) {
        temps_pop(&values[i]);
        release_slot(&values[i].pocket);
    }
    if (status == int(ERR_DOMAIN)) signal_error(ERR_DOMAIN, 0, 0, "nivo_message", 1080, u"Invalid left argument");
    if (!text) return result_int(status);
    temps_node t;
    temps_push(&t, nullptr);
    t.pocket = as_word(nivo_text_array(text));
    free(text);
    temps_pop(&t);
    release_register(Rslt);
    Rslt.pocket = t.pocket;
}

}  // namespace

void nivo_codec_install() {
    ibeam_install(3550, ibeam_parse);
    ibeam_install(3551, ibeam_get_arg);
    ibeam_install(3552, ibeam_build);
}
