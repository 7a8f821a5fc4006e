// The call of a native external function: the compiled item list and call
// interface made once by ⎕NA, and at each call the conversion of the right
// argument into native values and buffers, the guarded call, and the
// conversion of the result and output arguments back into arrays.
#include "na_call.h"
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ffi.h>
#include "ap.h"
#include "decquad.h"
#include "elemread.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "iosys.h"
#include "arrutil.h"
#include "na_text.h"
#include "op.h"
#include "names.h"
#include "wrapcall.h"
#include <pthread.h>
#include <utility>
#include "root.h"
#include "text.h"

thread_local int na_last_error = 0;

namespace {

constexpr const char* SRC = "quadna";
constexpr uint32_t ERR_TRANSLATION = 92;
constexpr int MAX_ITEMS = 4096;     // as the parse pool
constexpr int MAX_ARGS = 255;
constexpr int MAX_BUFFERS = 63;
constexpr int MAX_DEPTH = 64;       // nesting of an argument's arrays
constexpr double WHOLE_TOLERANCE = 1e-14;

word* items_of(pocket* p) { return static_cast<word*>(pocket_data(p)); }

// ---- compiling ----

void flatten(const na_item* it, na_flat_item* out, int* n) {
    if (*n >= MAX_ITEMS) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    na_flat_item& f = out[(*n)++];
    f = {};
    f.type = it->type;
    f.mark = uint8_t(it->mark);
    f.direction = uint8_t(it->direction);
    f.array = uint8_t(it->array);
    f.width = it->width;
    f.count = it->count;
    f.code = uint8_t(na_type_code(it->type, it->width));
    for (const na_item* m = it->members; m; m = m->next) {
        f.members++;
        flatten(m, out, n);
    }
}

ffi_type* integer_type(bool is_signed, uint32_t width) {
    switch (width) {
    case 1: return is_signed ? &ffi_type_sint8 : &ffi_type_uint8;
    case 2: return is_signed ? &ffi_type_sint16 : &ffi_type_uint16;
    case 4: return is_signed ? &ffi_type_sint32 : &ffi_type_uint32;
    default: return is_signed ? &ffi_type_sint64 : &ffi_type_uint64;
    }
}

// How a value of the item travels in an argument word.
ffi_type* passing_type(const na_flat_item& f) {
    if (f.direction) return &ffi_type_pointer;
    switch (f.type) {
    case u'I': return integer_type(true, f.width);
    case u'C': case u'T': case u'U': return integer_type(false, f.width);
    case u'F': return f.width == 4 ? &ffi_type_float : &ffi_type_double;
    default: return &ffi_type_pointer;   // P, and D, J and structures by address
    }
}

ffi_type* result_type(const na_flat_item& f) {
    switch (f.type) {
    case u'I': return integer_type(true, f.width);
    case u'F': return f.width == 4 ? &ffi_type_float : &ffi_type_double;
    case u'P': return &ffi_type_pointer;
    default: return integer_type(false, f.width);
    }
}

// Call interfaces by signature, made once and kept for the process.
struct cif_entry {
    char key[MAX_ARGS + 2];
    ffi_cif* cif;
};
constexpr int CIF_CACHE = 512;   // tuned: distinct signatures kept
cif_entry cifs[CIF_CACHE];
int cif_count;

char type_key(ffi_type* t) {
    static ffi_type* const all[] = {&ffi_type_void, &ffi_type_sint8, &ffi_type_uint8, &ffi_type_sint16,
                                    &ffi_type_uint16, &ffi_type_sint32, &ffi_type_uint32, &ffi_type_sint64,
                                    &ffi_type_uint64, &ffi_type_float, &ffi_type_double, &ffi_type_pointer};
    for (unsigned i = 0; i < sizeof all / sizeof all[0]; i++)
        if (all[i] == t) return char('a' + i);
    return '?';
}

ffi_cif* make_cif(ffi_type* result, ffi_type** args, unsigned n) {
    char key[MAX_ARGS + 2];
    key[0] = type_key(result);
    for (unsigned i = 0; i < n; i++) key[i + 1] = type_key(args[i]);
    key[n + 1] = 0;
    for (int i = 0; i < cif_count; i++)
        if (!strcmp(cifs[i].key, key)) return cifs[i].cif;
    auto* cif = static_cast<ffi_cif*>(malloc(sizeof(ffi_cif)));
    auto** types = static_cast<ffi_type**>(malloc(sizeof(ffi_type*) * (n ? n : 1)));
    if (!cif || !types) {
        free(cif);
        free(types);
        signal_error(ERR_LIMIT, 3, 0, SRC, __LINE__);
    }
    memcpy(types, args, sizeof(ffi_type*) * n);
    if (ffi_prep_cif(cif, FFI_DEFAULT_ABI, n, result, types) != FFI_OK) {
        free(cif);
        free(types);
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    }
    if (cif_count < CIF_CACHE) {
        memcpy(cifs[cif_count].key, key, n + 2);
        cifs[cif_count++].cif = cif;
    }
    return cif;
}

// A callback or an array record inside a structure has no argument of its own.
bool has_member_without_argument(const na_item* it, bool member) {
    for (; it; it = it->next)
        if ((member && (it->type == u'∇' || it->type == u'p')) || has_member_without_argument(it->members, true))
            return true;
    return false;
}

// ---- a cursor over the simple elements of an argument, in ravel order ----

struct leaf_cursor {
    pocket* arrays[MAX_DEPTH];
    uint64_t next[MAX_DEPTH], end[MAX_DEPTH];
    int top;
};

void cursor_open(leaf_cursor* c, pocket* p, int64_t single) {
    c->top = 0;
    c->arrays[0] = p;
    c->next[0] = single < 0 ? 0 : uint64_t(single);
    c->end[0] = single < 0 ? pocket_element_count(p) : uint64_t(single) + 1;
}

// The next simple element: its array and index; false at the end.
bool cursor_next(leaf_cursor* c, pocket** array, uint64_t* index) {
    while (c->top >= 0) {
        int t = c->top;
        if (c->next[t] == c->end[t]) {
            c->top--;
            continue;
        }
        pocket* p = c->arrays[t];
        uint64_t i = c->next[t]++;
        if (pocket_kind_of(p) != KIND_NESTED_ARRAY) {
            *array = p;
            *index = i;
            return true;
        }
        word w = items_of(p)[i];
        if (!is_pocket_word(w) || !pocket_is_array(as_pocket(w))) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        if (t + 1 >= MAX_DEPTH) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        c->top = t + 1;
        c->arrays[t + 1] = as_pocket(w);
        c->next[t + 1] = 0;
        c->end[t + 1] = pocket_element_count(as_pocket(w));
    }
    return false;
}

uint64_t leaf_count(pocket* p, int64_t single) {
    leaf_cursor c;
    cursor_open(&c, p, single);
    pocket* a;
    uint64_t i, n = 0;
    while (cursor_next(&c, &a, &i)) n++;
    return n;
}

// ---- one element in: APL value to native bytes ----

bool is_char_array(pocket* p) { return element_type_table[pocket_type(p)].class_bits & ETC_CHAR; }

uint32_t leaf_char(pocket* p, uint64_t i) {
    if (!is_char_array(p)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    return element_char(pocket_data(p), pocket_type(p), i);
}

// A whole number within the limits; a float within the tolerance of one.
bool whole_value(pocket* p, uint64_t i, long double lo, long double hi, int64_t* s, uint64_t* u) {
    unsigned t = pocket_type(p);
    long double v;
    switch (t) {
    case ET_BOOLEAN: case ET_INT8: case ET_INT16: case ET_INT32: case ET_INT64: {
        int64_t x = element_int(pocket_data(p), t, i);
        if (x < lo || x > hi) return false;
        *s = x;
        *u = uint64_t(x);
        return true;
    }
    case ET_FLOAT64: v = static_cast<const double*>(pocket_data(p))[i]; break;
    case ET_DECF_DPD: {
        decQuad d;
        memcpy(&d, static_cast<const char*>(pocket_data(p)) + 16 * i, 16);
        if (!dq_is_finite(d)) return false;
        decQuad r = dq_round_integral(d);
        if (dq_compare(r, d) != 0) return false;
        if (dq_is_negative(r) && !dq_is_zero(r)) {
            if (!dq_integral_to_int64(r, s) || *s < lo) return false;
            *u = uint64_t(*s);
            return true;
        }
        if (!dq_integral_to_uint64(r, u) || (long double)(*u) > hi) return false;
        *s = int64_t(*u);
        return true;
    }
    default: return false;
    }
    if (!std::isfinite(double(v))) return false;
    long double r = roundl(v);
    if (fabsl(v - r) > WHOLE_TOLERANCE * (fabsl(r) > 1 ? fabsl(r) : 1)) return false;
    if (r < lo || r > hi) return false;
    if (r < 0) *s = int64_t(r), *u = uint64_t(*s);
    else *u = uint64_t(r), *s = int64_t(*u);
    return true;
}

double leaf_double(pocket* p, uint64_t i) {
    unsigned t = pocket_type(p);
    if (t == ET_DECF_DPD) {
        decQuad d;
        memcpy(&d, static_cast<const char*>(pocket_data(p)) + 16 * i, 16);
        return dq_to_double(d);
    }
    if (t == ET_CMPX) {
        const double* z = static_cast<const double*>(pocket_data(p)) + 2 * i;
        if (z[1] != 0) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        return z[0];
    }
    if (!(element_type_table[t].class_bits & ETC_NUMERIC)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    return element_double(pocket_data(p), t, i, 0);
}

void store_element(unsigned code, pocket* p, uint64_t i, uint8_t* dst) {
    int64_t s;
    uint64_t u;
    auto whole = [&](long double lo, long double hi) {
        if (is_char_array(p) || !whole_value(p, i, lo, hi, &s, &u)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    };
    switch (code) {
    case 0: {
        uint32_t c = leaf_char(p, i);
        if (c > 0xFF) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        *dst = uint8_t(c);
        return;
    }
    case 3: {
        uint32_t c = leaf_char(p, i);
        if (c > 0xFFFF) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        uint16_t v = uint16_t(c);
        memcpy(dst, &v, 2);
        return;
    }
    case 6: {
        uint32_t c = leaf_char(p, i);
        memcpy(dst, &c, 4);
        return;
    }
    case 1: whole(-128, 127); *dst = uint8_t(s); return;
    case 2: whole(0, 255); *dst = uint8_t(u); return;
    case 4: { whole(-32768, 32767); int16_t v = int16_t(s); memcpy(dst, &v, 2); return; }
    case 5: { whole(0, 65535); uint16_t v = uint16_t(u); memcpy(dst, &v, 2); return; }
    case 7: { whole(-2147483648.0L, 2147483647.0L); int32_t v = int32_t(s); memcpy(dst, &v, 4); return; }
    case 8: { whole(0, 4294967295.0L); uint32_t v = uint32_t(u); memcpy(dst, &v, 4); return; }
    case 12: whole(-9223372036854775808.0L, 9223372036854775807.0L); memcpy(dst, &s, 8); return;
    case 13: whole(0, 18446744073709551615.0L); memcpy(dst, &u, 8); return;
    case 9: { float v = float(leaf_double(p, i)); memcpy(dst, &v, 4); return; }
    case 10: { double v = leaf_double(p, i); memcpy(dst, &v, 8); return; }
    case 14: {
        double z[2] = {0, 0};
        if (pocket_type(p) == ET_CMPX) memcpy(z, static_cast<const double*>(pocket_data(p)) + 2 * i, 16);
        else z[0] = leaf_double(p, i);
        memcpy(dst, z, 16);
        return;
    }
    case 15: {
        decQuad d;
        unsigned t = pocket_type(p);
        if (t == ET_DECF_DPD) memcpy(&d, static_cast<const char*>(pocket_data(p)) + 16 * i, 16);
        else if (t != ET_FLOAT64 && !is_char_array(p) && t != ET_CMPX)
            d = dq_from_int64(element_int(pocket_data(p), t, i));
        else d = dq_from_double(leaf_double(p, i));
        memcpy(dst, &d, 16);
        return;
    }
    default: signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    }
}

// ---- arrays as byte streams (A and Z items) ----

// A and Z buffers: one pointer slot, for Z an 8-byte length header, then the
// stream. Native code may put another buffer's address in the slot; that
// buffer goes to the library's result-freeing entry once read, or at the end.
struct stream_buffer {
    uint8_t* buffer;
    uint64_t bytes;   // after the slot
    bool z;
    bool read;
};
struct memory_reader {
    const uint8_t* at;
    uint64_t left;
};
int64_t count_bytes(word user, const void*, uint64_t n) {
    *reinterpret_cast<uint64_t*>(user) += n;
    return int64_t(n);
}
int64_t copy_bytes(word user, const void* bytes, uint64_t n) {
    auto* w = reinterpret_cast<memory_reader*>(user);
    if (n > w->left) return -1;
    memcpy(const_cast<uint8_t*>(w->at), bytes, n);
    w->at += n;
    w->left -= n;
    return int64_t(n);
}
int64_t read_bytes(word user, void* buffer, uint64_t n) {
    auto* r = reinterpret_cast<memory_reader*>(user);
    if (n > r->left) return -1;
    memcpy(buffer, r->at, n);
    r->at += n;
    r->left -= n;
    return int64_t(n);
}
[[noreturn]] void stream_refused(uint32_t, int32_t) { signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__); }

uint8_t* stream_area(uint8_t* buffer, bool z) { return buffer + 8 + (z ? 8 : 0); }
uint8_t* slot_target(uint8_t* buffer) {
    uint8_t* p;
    memcpy(&p, buffer, 8);
    return p;
}

void* call_free_entry();
void free_replaced(stream_buffer& s) {
    uint8_t* target = slot_target(s.buffer);
    void* free_entry_of_call = call_free_entry();
    if (free_entry_of_call && target && target != (s.z ? s.buffer + 8 : stream_area(s.buffer, false)))
        reinterpret_cast<void (*)(void*)>(free_entry_of_call)(target);
    s.read = true;
}

// The buffer of an A or Z argument: the value held by the node written as a
// stream (for '>' only measured: the native function fills it).
uint8_t* stream_argument(temps_node* value, bool z, char direction);

// ---- the state of the calls in progress ----

na_flat_item* items;   // the innermost call's items

// Each call keeps its own state: a callback may call native functions
// again, and another APL thread may call while an asynchronous call waits.
struct call_state {
    call_state* outer;
    error_hook_fn outer_hook;
    void* free_entry;
    uint32_t bound;        // callback slots this call bound
    pthread_t thread;
    na_flat_item* items;
    na_worker* worker;     // set while an asynchronous call runs on it
    temps_node owner;      // the external function's record, held
    temps_node spare;      // the last callback argument, one reference held
    temps_node wrapper;    // the last callback's wrapped function, held
    temps_node frame;      // the last callback's frame, emptied, held
    temps_node functions;  // what the call bound, by slot (made at its first callback item)
    // from the first callback until the library returns: the call's
    // registers and calling line wait here, kept once for every callback
    bool waiting;
    int callbacks_running;   // callbacks of this call now running APL code
    uint64_t words[NA_MAX_CALLBACKS];   // the words of the callback being entered
    temps_node registers[3], function;
    guarded_line line;
    int buffer_count, stream_count;
    void* buffers[MAX_BUFFERS];
    stream_buffer streams[MAX_BUFFERS];
};
call_state* current_call;

void free_buffers(call_state* c) {
    for (int i = 0; i < c->stream_count; i++)
        if (!c->streams[i].read) free_replaced(c->streams[i]);
    c->stream_count = 0;
    while (c->buffer_count > 0) free(c->buffers[--c->buffer_count]);
}
// Leaves a call: its buffers go, the call around it becomes the innermost.
void call_leave(call_state* c) {
    free_buffers(c);
    current_call = c->outer;
    items = current_call ? current_call->items : nullptr;
}
void call_abandoned(uint32_t code) {
    call_state* c = current_call;
    error_hook_fn h = c->outer_hook;
    // native code still working on the buffers is waited for first
    if (c->worker) na_worker_settle(c->worker);
    call_leave(c);
    if (h) h(code);
}

void* call_free_entry() { return current_call->free_entry; }

uint8_t* new_buffer(uint64_t bytes) {
    call_state* c = current_call;
    if (c->buffer_count == MAX_BUFFERS) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    void* b = calloc(1, bytes ? bytes : 1);
    if (!b) signal_error(ERR_LIMIT, 3, 0, SRC, __LINE__);
    c->buffers[c->buffer_count++] = b;
    return static_cast<uint8_t*>(b);
}

uint8_t* stream_argument(temps_node* value, bool z, char direction) {
    uint64_t length = 0;
    array_stream_write(&value->pocket, word(reinterpret_cast<uintptr_t>(&length)), count_bytes, stream_refused);
    uint64_t total = length + (z ? 8 : 0);
    if (z && total >= (uint64_t(1) << 53)) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    uint8_t* b = new_buffer(8 + total);
    uint8_t* area = stream_area(b, z);
    uint8_t* target = z ? b + 8 : area;
    memcpy(b, &target, 8);
    if (z) {
        // two 32-bit words in network order: L's low half, then its bits 32-52 with the architecture byte
        uint32_t low = uint32_t(total), high = uint32_t((total >> 32) << 11) | ARCH_THIS_BUILD;
        uint8_t h[8] = {uint8_t(low >> 24), uint8_t(low >> 16), uint8_t(low >> 8), uint8_t(low),
                        uint8_t(high >> 24), uint8_t(high >> 16), uint8_t(high >> 8), uint8_t(high)};
        memcpy(b + 8, h, 8);
    }
    if (direction != '>') {
        memory_reader w{area, length};
        array_stream_write(&value->pocket, word(reinterpret_cast<uintptr_t>(&w)), copy_bytes, stream_refused);
    }
    if (direction != '<') {
        call_state* c = current_call;
        if (c->stream_count == MAX_BUFFERS) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
        c->streams[c->stream_count++] = {b, total, z, false};
    }
    return b;
}

// The array an A or Z output argument holds after the call.
pocket* stream_output(uint8_t* buffer, bool z) {
    stream_buffer* s = nullptr;
    for (int i = 0; i < current_call->stream_count; i++)
        if (current_call->streams[i].buffer == buffer) s = &current_call->streams[i];
    const uint8_t* at = slot_target(buffer);
    if (!at) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    // our own buffer ends where it was made to; one of the library's has no
    // known end but the length word of Z
    uint64_t left = s && at == buffer + 8 ? s->bytes : uint64_t(-1) >> 1;
    if (z) {
        uint32_t low = uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
        uint32_t high = uint32_t(at[4]) << 24 | uint32_t(at[5]) << 16 | uint32_t(at[6]) << 8 | at[7];
        uint64_t total = uint64_t(low) | uint64_t(high >> 11) << 32;
        if (total < 8 || (s && at == buffer + 8 && total > s->bytes)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        left = total - 8;
        at += 8;
    }
    memory_reader r{at, left};
    temps_node v;
    temps_push(&v, nullptr);
    architecture_differences options;
    decode_format_flags(&options, ARCH_THIS_BUILD);
    options.arrays_only = 1;
    array_stream_read(&v.pocket, word(reinterpret_cast<uintptr_t>(&r)), read_bytes, stream_refused, &options);
    if (s) free_replaced(*s);
    temps_pop(&v);
    if (!is_pocket_word(v.pocket)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    return as_pocket(v.pocket);
}

// ---- items ----


// The index of the item after the subtree of item k.
int subtree_end(int k) {
    int end = k + 1;
    for (unsigned m = 0; m < items[k].members; m++) end = subtree_end(end);
    return end;
}

uint32_t unit_bytes(const na_flat_item& f) {
    if (f.type == u'u') return f.width == 8 ? 5 : 4;
    return f.width;
}

// Converts count values of a structure's members from the cursor into dst.
uint8_t* convert_structure(int k, uint64_t count, leaf_cursor* c, uint8_t* dst) {
    for (uint64_t r = 0; r < count; r++) {
        int m = k + 1;
        for (unsigned j = 0; j < items[k].members; j++) {
            const na_flat_item& f = items[m];
            uint64_t n = f.array ? f.count : 1;
            if (f.type == u'{') {
                dst = convert_structure(m, n, c, dst);
            } else {
                for (uint64_t e = 0; e < n; e++) {
                    pocket* a;
                    uint64_t i;
                    if (!cursor_next(c, &a, &i)) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
                    store_element(f.code, a, i, dst);
                    dst += f.width;
                }
            }
            m = subtree_end(m);
        }
    }
    return dst;
}

// The element count of an argument with a direction, and the bytes its
// buffer takes.
uint64_t item_count(const na_flat_item& f, pocket* p, int64_t single) {
    if (f.array && f.count) return f.count;
    if (f.array || f.mark) {
        if (f.direction != '>') return leaf_count(p, single);
        // an output's size is given by the argument's value
        int64_t s;
        uint64_t u;
        if (leaf_count(p, single) != 1) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        leaf_cursor c;
        cursor_open(&c, p, single);
        pocket* a;
        uint64_t i;
        cursor_next(&c, &a, &i);
        if (is_char_array(a) || !whole_value(a, i, 0, 4294967295.0L, &s, &u)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        return u;
    }
    return 1;
}

// Fills the buffer of an input argument.
void convert_input(const na_flat_item& f, int k, pocket* p, int64_t single, uint64_t count, uint8_t* buffer,
                   uint64_t limit) {
    leaf_cursor c;
    cursor_open(&c, p, single);
    uint8_t* dst = buffer;
    if (f.mark == '#') {
        if (count > limit) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
        if (count >= 0x80000000u) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
        uint64_t v = count;
        memcpy(dst, &v, f.type == u'u' ? (f.width == 8 ? 1 : 2) : f.width < 8 ? f.width : 8);
        dst += f.type == u'u' ? f.width / 8 : f.width;
    }
    if (f.type == u'{') {
        dst = convert_structure(k, count, &c, dst);
    } else if (f.type == u'u') {
        for (uint64_t e = 0; e < count; e++) {
            pocket* a;
            uint64_t i;
            if (!cursor_next(&c, &a, &i)) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
            uint32_t ch = leaf_char(a, i);
            unsigned n = 0;
            if (f.width == 8) n = na_utf8_encode(ch, dst);
            else {
                uint16_t u[2];
                n = na_utf16_encode(ch, u);
                memcpy(dst, u, n * 2);
                n *= 2;
            }
            if (n == 0) signal_error(ERR_TRANSLATION, 0, 0, SRC, __LINE__);
            dst += n;
        }
    } else {
        for (uint64_t e = 0; e < count; e++) {
            pocket* a;
            uint64_t i;
            if (!cursor_next(&c, &a, &i)) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
            store_element(f.code, a, i, dst);
            dst += f.width;
        }
    }
    pocket* a;
    uint64_t i;
    if (cursor_next(&c, &a, &i)) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
}

// ---- one element out: native bytes to an array ----

unsigned output_type(unsigned code) {
    switch (code) {
    case 0: case 3: case 6: return ET_WCHAR32;
    case 8: case 9: case 10: return ET_FLOAT64;
    case 12: case 13: case 15: return ET_DECF_DPD;
    case 14: return ET_CMPX;
    default: return ET_INT32;
    }
}

void load_element(unsigned code, const uint8_t* src, void* out, uint64_t e) {
    switch (code) {
    case 0: static_cast<uint32_t*>(out)[e] = *src; return;
    case 3: { uint16_t v; memcpy(&v, src, 2); static_cast<uint32_t*>(out)[e] = v; return; }
    case 6: memcpy(static_cast<uint32_t*>(out) + e, src, 4); return;
    case 1: static_cast<int32_t*>(out)[e] = int8_t(*src); return;
    case 2: static_cast<int32_t*>(out)[e] = *src; return;
    case 4: { int16_t v; memcpy(&v, src, 2); static_cast<int32_t*>(out)[e] = v; return; }
    case 5: { uint16_t v; memcpy(&v, src, 2); static_cast<int32_t*>(out)[e] = v; return; }
    case 7: memcpy(static_cast<int32_t*>(out) + e, src, 4); return;
    case 8: { uint32_t v; memcpy(&v, src, 4); static_cast<double*>(out)[e] = v; return; }
    case 9: { float v; memcpy(&v, src, 4); static_cast<double*>(out)[e] = v; return; }
    case 10: memcpy(static_cast<double*>(out) + e, src, 8); return;
    case 12: { int64_t v; memcpy(&v, src, 8); decQuad d = dq_from_int64(v); memcpy(static_cast<decQuad*>(out) + e, &d, 16); return; }
    case 13: { uint64_t v; memcpy(&v, src, 8); decQuad d = dq_from_uint64(v); memcpy(static_cast<decQuad*>(out) + e, &d, 16); return; }
    case 14: case 15: memcpy(static_cast<char*>(out) + 16 * e, src, 16); return;
    default: signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    }
}

pocket* shaped(unsigned type, uint64_t n) { return pocket_alloc(type, n == 1 ? 0 : 1, n); }

pocket* output_values(unsigned code, const uint8_t* src, uint32_t width, uint64_t n) {
    pocket* v = shaped(output_type(code), n);
    for (uint64_t e = 0; e < n; e++) load_element(code, src + e * width, pocket_data(v), e);
    squeeze_array(v);
    return v;
}

// The result of the call: integers and floats without the general path.
pocket* result_value(unsigned code, const uint8_t* raw, uint32_t width) {
    int32_t v;
    switch (code) {
    case 1: return scalar_int_array(int8_t(raw[0]));
    case 2: return scalar_int_array(raw[0]);
    case 4: { int16_t h; memcpy(&h, raw, 2); return scalar_int_array(h); }
    case 5: { uint16_t h; memcpy(&h, raw, 2); return scalar_int_array(h); }
    case 7: memcpy(&v, raw, 4); return scalar_int_array(v);
    case 10: {
        double d;
        memcpy(&d, raw, 8);
        pocket* p = float_scalar(d);
        squeeze_array(p);
        return p;
    }
    default: return output_values(code, raw, width, 1);
    }
}

bool all_zero(const uint8_t* p, uint32_t n) {
    for (uint32_t i = 0; i < n; i++)
        if (p[i]) return false;
    return true;
}

pocket* output_text(const na_flat_item& f, const uint8_t* src, uint64_t units) {
    static uint32_t* codes;
    static uint64_t room;
    if (units > room) {
        free(codes);
        room = 0;
        codes = static_cast<uint32_t*>(malloc((units + 1) * 4));
        if (!codes) signal_error(ERR_LIMIT, 3, 0, SRC, __LINE__);
        room = units;
    }
    int64_t n;
    if (f.width == 8) {
        n = na_utf8_decode(src, units, codes);
        if (n < 0) signal_error(ERR_TRANSLATION, 0, 0, SRC, __LINE__);
    } else {
        n = int64_t(na_utf16_decode(reinterpret_cast<const uint16_t*>(src), units, codes));
    }
    pocket* v = shaped(ET_WCHAR32, uint64_t(n));
    memcpy(pocket_data(v), codes, uint64_t(n) * 4);
    squeeze_array(v);
    return v;
}

pocket* output_structure(int k, const uint8_t** src);

// The value of one output item over its buffer (count elements room).
pocket* output_item(const na_flat_item& f, int k, const uint8_t* src, uint64_t count) {
    if (f.type == u'{') {
        uint64_t n = f.array ? count : 1;
        if (!f.array) return output_structure(k, &src);
        temps_node v;
        temps_push(&v, shaped(ET_NESTED, n));
        for (uint64_t e = 0; e < n; e++) items_of(as_pocket(v.pocket))[e] = as_word(output_structure(k, &src));
        temps_pop(&v);
        return as_pocket(v.pocket);
    }
    uint32_t unit = f.type == u'u' ? f.width / 8 : f.width;
    uint64_t n = count;
    if (f.mark == '#') {
        uint64_t stored = 0;
        memcpy(&stored, src, unit < 8 ? unit : 8);
        if (f.code == 1 || f.code == 4 || f.code == 7 || f.code == 12) {
            int64_t s = unit == 1 ? int8_t(stored) : unit == 2 ? int16_t(stored) : unit == 4 ? int32_t(stored)
                                                                                    : int64_t(stored);
            if (s < 0) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
        }
        src += unit;
        n = stored < count ? stored : count;
    } else if (f.mark == '0') {
        uint64_t limit = f.type == u'u' ? count * unit_bytes(f) / unit : count;
        n = 0;
        while (n < limit && !all_zero(src + n * unit, unit)) n++;
    } else if (f.type == u'u') {
        n = count * unit_bytes(f) / unit;
        while (n > 0 && all_zero(src + (n - 1) * unit, unit)) n--;
    }
    if (f.type == u'u') return output_text(f, src, n);
    return output_values(f.code, src, f.width, n);
}

pocket* output_structure(int k, const uint8_t** src) {
    unsigned n = items[k].members;
    temps_node v;
    temps_push(&v, shaped(ET_NESTED, n));
    int m = k + 1;
    for (unsigned j = 0; j < n; j++) {
        const na_flat_item& f = items[m];
        uint64_t count = f.array ? f.count : 1;
        pocket* value = output_item(f, m, *src, count);
        items_of(as_pocket(v.pocket))[j] = as_word(value);
        *src += uint64_t(f.width) * count;
        m = subtree_end(m);
    }
    temps_pop(&v);
    return as_pocket(v.pocket);
}

// A signed value in an argument word is sign-extended, as callers extend
// small integers before a call.
void widen_word(unsigned code, uint64_t* w) {
    switch (code) {
    case 1: w[0] = uint64_t(int64_t(int8_t(w[0]))); break;
    case 4: w[0] = uint64_t(int64_t(int16_t(w[0]))); break;
    case 7: w[0] = uint64_t(int64_t(int32_t(w[0]))); break;
    default: break;
    }
}

uint64_t hash_limit(unsigned code) {
    switch (code) {
    case 0: case 1: case 2: return 255;
    case 3: case 4: case 5: return 65535;
    default: return 4294967295u;
    }
}

}  // namespace

pocket* na_compile(const na_descriptor* d, void* entry, void* free_entry, const uint8_t* arities) {
    if (d->arg_count + d->extra_words >= 256) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    if (d->result && d->result->type == u'{') signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
    if (has_member_without_argument(d->result, false) || has_member_without_argument(d->args, false))
        signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
    static na_flat_item flat[MAX_ITEMS];
    int n = 0;
    if (d->result) flatten(d->result, flat, &n);
    static ffi_type* types[MAX_ARGS];
    unsigned a = 0;
    uint8_t outputs = d->result ? 1 : 0;
    unsigned callbacks = 0;
    for (const na_item* it = d->args; it; it = it->next) {
        if (it->array && !it->direction) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        int k = n;
        flatten(it, flat, &n);
        if (it->type == u'∇') {
            // the callback's slot and the words its function takes
            flat[k].width = callbacks;
            flat[k].count = arities[callbacks++];
        }
        types[a++] = passing_type(flat[k]);
        if (it->direction == '=' || it->direction == '>') outputs++;
    }
    ffi_type* rt = d->result ? result_type(flat[0]) : &ffi_type_void;
    ffi_cif* cif = make_cif(rt, types, a);
    // the register call serves every signature whose words all fit registers
    static uint8_t float_args[32];
    unsigned ints = 0, floats = 0;
    for (unsigned i = 0; i < a; i++) {
        bool f = types[i] == &ffi_type_float || types[i] == &ffi_type_double;
        if (i < 32) float_args[i] = f;
        (f ? floats : ints)++;
    }
    uint8_t direct = 0;
    if (a <= 32 && ints <= 6 && floats <= 8)
        direct = rt == &ffi_type_float || rt == &ffi_type_double ? 2 : 1;
    uint64_t bytes = sizeof(na_program) + sizeof(na_flat_item) * uint64_t(n);
    pocket* p = pocket_alloc_unsqueezable(ET_CHAR8, 1, bytes);
    auto* prog = static_cast<na_program*>(pocket_data(p));
    memset(prog, 0, sizeof *prog);
    prog->magic = NA_PROGRAM_MAGIC;
    prog->process = na_process_token();
    prog->arg_count = uint16_t(d->arg_count);
    prog->item_count = uint16_t(n);
    prog->has_result = d->result != nullptr;
    prog->async = d->async;
    prog->outputs = outputs;
    prog->entry = entry;
    prog->cif = cif;
    prog->free_entry = free_entry;
    prog->direct = direct;
    memcpy(prog->float_args, float_args, sizeof prog->float_args);
    memcpy(prog->items, flat, sizeof(na_flat_item) * uint64_t(n));
    return p;
}

namespace {

// ---- callbacks ----

// The function a callback argument names: its symbol's value (counted).
word callback_function(pocket* r, bool nested, unsigned i) {
    pocket* node = nullptr;
    if (nested) {
        pocket* item = as_pocket(items_of(r)[i]);
        // an enclosed name is the name
        if (pocket_kind_of(item) == KIND_NESTED_ARRAY && pocket_rank(item) == 0 && is_pocket_word(items_of(item)[0]))
            item = as_pocket(items_of(item)[0]);
        if (pocket_kind_of(item) == KIND_SIMPLE_ARRAY && is_char_array(item) && pocket_rank(item) <= 1) node = lookup_name_array(lookup_no_insert, item);
        else signal_error(ERR_DOMAIN, 359, 0, SRC, __LINE__);
    } else {
        if (!is_char_array(r)) signal_error(ERR_DOMAIN, 359, 0, SRC, __LINE__);
        uint32_t c = element_char(pocket_data(r), pocket_type(r), i);
        node = symbol_lookup(&c, 1, ET_WCHAR32, lookup_no_insert, 0);
    }
    if (!node || sn_class(node) == NC_UNDEFINED) signal_error(ERR_VALUE, 359, 0, SRC, __LINE__);
    if (sn_class(node) != NC_FUNCTION || !is_pocket_word(sn_value(node))) signal_error(ERR_DOMAIN, 359, 0, SRC, __LINE__);
    return as_word(add_ref(as_pocket(sn_value(node))));
}

// The argument word of a callback item: a native function's own entry, or
// the thunk of the slot after the function is bound to it.
uint64_t bind_callback(pocket* r, bool nested, unsigned i, unsigned slot, unsigned arity) {
    word fn = callback_function(r, nested, i);
    if (is_external_function(fn)) {
        void* entry = na_native_entry(fn);
        release_word(fn);
        if (!entry) signal_error(ERR_DOMAIN, 359, 0, SRC, __LINE__);
        return uint64_t(reinterpret_cast<uintptr_t>(entry));
    }
    word* cell = &items_of(as_pocket(current_call->owner.pocket))[NAR_WORDS + slot];
    word old = *cell;
    *cell = fn;
    release_word(old);
    // the call runs what it bound, though a call of the same function made
    // from one of its callbacks binds the slot again
    word* own = &items_of(as_pocket(current_call->functions.pocket))[slot];
    release_word(*own);
    *own = as_word(add_ref(as_pocket(fn)));
    current_call->bound |= 1u << slot;
    return uint64_t(reinterpret_cast<uintptr_t>(na_callback_thunk(slot, arity)));
}

temps_node* escape_mark;
// An error while the callback's argument is built, native frames below:
// it goes back to the guarded call, which signals it once they are gone.
void callback_escape(uint32_t code) {
    g_temps_head = escape_mark;
    na_guard_escape(code);
}

// The integer form's argument: a vector of the words, every one exact (small
// ones as integers, the others as decimals). Native frames are below: an
// error here goes back to the guarded call.
word callback_words(call_state* c, const uint64_t* w, unsigned n) {
    // the narrowest type that holds every word, as squeezing would give
    int64_t lo = 0, hi = 0;
    for (unsigned j = 0; j < n; j++) {
        int64_t x = int64_t(w[j]);
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
    }
    unsigned type = lo >= 0 && hi <= 1                        ? ET_BOOLEAN
                    : lo >= INT8_MIN && hi <= INT8_MAX        ? ET_INT8
                    : lo >= INT16_MIN && hi <= INT16_MAX      ? ET_INT16
                    : lo >= INT32_MIN && hi <= INT32_MAX      ? ET_INT32
                                                              : ET_DECF_DPD;
    // the previous argument, when the function kept no reference to it,
    // serves again: a library may call back for every element it handles
    pocket* v = is_pocket_word(c->spare.pocket) ? as_pocket(c->spare.pocket) : nullptr;
    if (v && (v->ref_count != 1 || pocket_type(v) != type || pocket_element_count(v) != n)) {
        release_slot(&c->spare.pocket);
        v = nullptr;
    }
    if (!v) {
        escape_mark = g_temps_head;
        error_hook_fn hook = one_shot_error_hook;
        one_shot_error_hook = callback_escape;
        v = pocket_alloc(type, 1, n);
        one_shot_error_hook = hook;
        c->spare.pocket = as_word(v);
    }
    add_ref(v);
    void* data = pocket_data(v);
    switch (type) {
    case ET_BOOLEAN: {
        auto* bits = static_cast<uint8_t*>(data);
        memset(bits, 0, (n + 7) / 8);
        for (unsigned j = 0; j < n; j++) bits[j >> 3] |= uint8_t(w[j] << (7 - (j & 7)));
        break;
    }
    case ET_INT8: for (unsigned j = 0; j < n; j++) static_cast<int8_t*>(data)[j] = int8_t(w[j]); break;
    case ET_INT16: for (unsigned j = 0; j < n; j++) static_cast<int16_t*>(data)[j] = int16_t(w[j]); break;
    case ET_INT32: for (unsigned j = 0; j < n; j++) static_cast<int32_t*>(data)[j] = int32_t(w[j]); break;
    default:
        for (unsigned j = 0; j < n; j++) {
            decQuad d = dq_from_int64(int64_t(w[j]));
            memcpy(static_cast<decQuad*>(data) + j, &d, 16);
        }
    }
    return as_word(v);
}

// The call's registers and its calling line wait from the first callback
// until the library returns, not put back and taken again at each callback.
void callbacks_begin(call_state* c) {
    if (c->waiting) return;
    c->waiting = true;
    registers_park(c->registers, REG_LARG, 3);
    temps_push(&c->function, nullptr);
    c->function.pocket = PFUNCTION;
    PFUNCTION = 0;
    guarded_line_keep(&c->line);
}

void callbacks_end(call_state* c) {
    if (!c->waiting) return;
    c->waiting = false;
    guarded_line_restore(&c->line);
    release_slot(&PFUNCTION);
    PFUNCTION = c->function.pocket;
    c->function.pocket = 0;
    temps_pop(&c->function);
    registers_unpark(c->registers, REG_LARG, 3);
}

// Runs the function bound to the slot on the argument (taken over); with a
// result place, the function's result goes there in place of what it held.
[[gnu::always_inline]] inline void run_callback(call_state* c, unsigned slot, word given, word* result_place) {
    error_hook_fn hook = one_shot_error_hook;
    one_shot_error_hook = nullptr;
    int depth = na_native_depth_set(0);
    na_flat_item* saved_items = items;
    PFUNCTION = as_word(add_ref(as_pocket(items_of(as_pocket(c->functions.pocket))[slot])));
    Rarg.pocket = given;
    // the library wants no value, whatever the calling line's context
    uint8_t expected = result_expected;
    result_expected = 0;
    // an error the function does not trap suspends in an interactive session
    // while the native caller waits; otherwise it ends there and the caller goes on
    c->callbacks_running++;
    run_now_guarded_call_kept(CALLER_NATIVE_CALLBACK, &c->line, &c->wrapper.pocket, &c->frame.pocket);
    c->callbacks_running--;
    result_expected = expected;
    // a thread switch inside the function may have left another call current
    current_call = c;
    if (result_place && is_pocket_word(Rslt.pocket)) {
        word old = *result_place;
        *result_place = as_word(add_ref(as_pocket(Rslt.pocket)));
        release_word(old);
    }
    release_register(Rslt);
    release_register(Rarg);
    release_register(Larg);
    release_slot(&PFUNCTION);
    items = saved_items;
    na_native_depth_set(depth);
    one_shot_error_hook = hook;
}

// A thunk entered outside the call that bound its slot (a library that kept
// the address, or calls it from a thread of its own) runs nothing.
call_state* entered_call(unsigned slot) {
    call_state* c = current_call;
    if (!c || !(c->bound >> slot & 1) || !pthread_equal(pthread_self(), c->thread) || na_native_depth_set(-1) <= 0)
        return nullptr;
    return c;
}

// The entries, fixed in the program: thunk (s, n) takes n words; entry
// (s, 0) is the plug-in form's, taking the place of an array record and a
// place for the result. What a thunk leaves in the result register is
// undefined to the library; it is 0.
// The words wait in the call's record, so the thunk leaves by a jump: the
// return after the function's long jump back is one the processor cannot
// foresee, and each frame between the library and the guarded call adds one.
[[gnu::noinline]] uint64_t run_integer_callback(call_state* c, unsigned slot, unsigned n) {
    callbacks_begin(c);
    run_callback(c, slot, callback_words(c, c->words, n), nullptr);
    return 0;
}

template <unsigned S, class... W> uint64_t thunk(W... words) {
    call_state* c = entered_call(S);
    if (!c) return 0;
    unsigned j = 0;
    ((c->words[j++] = uint64_t(words)), ...);
    return run_integer_callback(c, S, sizeof...(W));
}

template <unsigned S> void slot_entry(word* place, word* result_place) {
    call_state* c = entered_call(S);
    if (!c) return;
    callbacks_begin(c);
    word given = *place;
    if (is_pocket_word(given)) add_ref(as_pocket(given));
    run_callback(c, S, given, result_place);
}

template <size_t> using word_arg = uint64_t;
template <unsigned S, size_t... I> void* thunk_of(std::index_sequence<I...>) {
    return reinterpret_cast<void*>(&thunk<S, word_arg<I>...>);
}
template <unsigned S, size_t... N> void fill_row(void** row, std::index_sequence<N...>) {
    row[0] = reinterpret_cast<void*>(&slot_entry<S>);
    ((row[N + 1] = thunk_of<S>(std::make_index_sequence<N + 1>())), ...);
}
struct thunk_table {
    void* entries[NA_MAX_CALLBACKS][NA_MAX_CALLBACKS + 1];
    template <size_t... S> explicit thunk_table(std::index_sequence<S...>) {
        (fill_row<S>(entries[S], std::make_index_sequence<NA_MAX_CALLBACKS>()), ...);
    }
};
const thunk_table thunks(std::make_index_sequence<NA_MAX_CALLBACKS>{});

}  // namespace

uint32_t na_call_state() {
    uint32_t calls = 0, flags = 0;
    for (call_state* c = current_call; c; c = c->outer) {
        if (calls < 15) calls++;
        if (c->callbacks_running) flags |= NA_STATE_CALLED_BACK;
    }
    return flags | calls;
}

void* na_callback_thunk(unsigned slot, unsigned n) { return thunks.entries[slot][n]; }

void* na_native_entry(word function) {
    if (!is_external_function(function)) return nullptr;
    pocket* f = as_pocket(function);
    word info = pword(f, TP_RIGHT);
    if (!is_pocket_word(info)) return nullptr;
    pocket* numbers = as_pocket(items_of(as_pocket(info))[1]);
    if (static_cast<int32_t*>(pocket_data(numbers))[3] != ECK_NATIVE) return nullptr;
    word owner = pword(f, TP_LEFT);
    if (!is_pocket_word(owner)) return nullptr;
    word program = items_of(as_pocket(owner))[NAR_PROGRAM];
    if (!is_pocket_word(program)) return nullptr;
    const auto* p = static_cast<const na_program*>(pocket_data(as_pocket(program)));
    return p->process == na_process_token() ? p->entry : nullptr;
}

void na_apply() {
    if (is_pocket_word(Larg.pocket)) signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);
    pocket* f = as_pocket(PFUNCTION);
    word owner = pword(f, TP_LEFT);
    if (!is_pocket_word(owner) || !is_pocket_word(items_of(as_pocket(owner))[NAR_LIBRARY]))
        signal_error(ERR_VALUE, 35, 0, SRC, __LINE__);
    word program = items_of(as_pocket(owner))[NAR_PROGRAM];
    if (!is_pocket_word(program)) signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
    na_program head;
    memcpy(&head, pocket_data(as_pocket(program)), sizeof head);
    // a function from a saved workspace has no entry in this process
    if (head.process != na_process_token()) signal_error(ERR_VALUE, 35, 0, SRC, __LINE__);

    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : shared_empty_numeric();
    if (pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    bool nested = pocket_kind_of(r) == KIND_NESTED_ARRAY;
    uint64_t given = pocket_element_count(r);
    if (given != head.arg_count) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);

    // from here an error leaves the call through call_abandoned
    call_state state;
    state.outer = current_call;
    state.outer_hook = one_shot_error_hook;
    state.buffer_count = state.stream_count = 0;
    state.worker = nullptr;
    state.free_entry = head.free_entry;
    state.bound = 0;
    state.waiting = false;
    state.callbacks_running = 0;
    state.thread = pthread_self();
    temps_push(&state.owner, add_ref(as_pocket(owner)));
    temps_push(&state.spare, nullptr);
    temps_push(&state.wrapper, nullptr);
    temps_push(&state.frame, nullptr);
    temps_push(&state.functions, nullptr);
    constexpr unsigned LOCAL_ITEMS = 8;   // tuned: items kept on the stack
    na_flat_item local_items[LOCAL_ITEMS];
    state.items = local_items;
    current_call = &state;
    items = local_items;
    one_shot_error_hook = call_abandoned;
    if (head.item_count > LOCAL_ITEMS)
        state.items = items = reinterpret_cast<na_flat_item*>(new_buffer(sizeof(na_flat_item) * head.item_count));
    memcpy(items, static_cast<const na_program*>(pocket_data(as_pocket(program)))->items,
           sizeof(na_flat_item) * head.item_count);

    void* values[MAX_ARGS];
    uint64_t words[MAX_ARGS][2];
    uint8_t* arg_buffer[MAX_ARGS];
    uint64_t arg_count_of[MAX_ARGS];
    int arg_item[MAX_ARGS];
    temps_node records[MAX_ARGS];
    unsigned record_count = 0;
    int k = head.has_result ? subtree_end(0) : 0;
    for (unsigned i = 0; i < head.arg_count; i++) {
        // a stream argument allocates: the argument may have moved
        r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : shared_empty_numeric();
        const na_flat_item& it = items[k];
        arg_item[i] = k;
        arg_buffer[i] = nullptr;
        arg_count_of[i] = 0;
        values[i] = &words[i][0];
        words[i][0] = words[i][1] = 0;
        if (it.type == u'∇') {
            if (!state.functions.pocket) {
                state.functions.pocket = as_word(pocket_alloc(ET_NESTED, 1, NA_MAX_CALLBACKS));
                r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : shared_empty_numeric();
            }
            words[i][0] = bind_callback(r, nested, i, it.width, it.count);
            k = subtree_end(k);
            continue;
        }
        if (it.type == u'p') {
            // the array record itself, held by a node of the temporaries
            // stack while the call runs; '>' gives an empty node to fill
            temps_node* node = &records[record_count++];
            temps_push(node, nullptr);
            if (it.direction != '>') {
                pocket* a = nested ? as_pocket(items_of(r)[i]) : r;
                if (!nested && head.arg_count != 1) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
                if (!pocket_is_array(a)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
                node->pocket = as_word(add_ref(a));
            }
            arg_buffer[i] = reinterpret_cast<uint8_t*>(node);
            words[i][0] = uint64_t(reinterpret_cast<uintptr_t>(node));
            k = subtree_end(k);
            continue;
        }
        if (it.type == u'A' || it.type == u'Z') {
            temps_node v;
            temps_push(&v, nullptr);
            array_item_at(&v.pocket, r, i);
            uint8_t* b = stream_argument(&v, it.type == u'Z', char(it.direction));
            temps_pop(&v);
            release_slot(&v.pocket);
            arg_buffer[i] = b;
            words[i][0] = uint64_t(reinterpret_cast<uintptr_t>(b));
            k = subtree_end(k);
            continue;
        }
        pocket* p = nested ? as_pocket(items_of(r)[i]) : r;
        int64_t single = nested ? -1 : int64_t(i);
        if (!it.direction && it.type != u'{' && it.type != u'D' && it.type != u'J') {
            // a value in the argument word itself
            if (!nested) {
                store_element(it.code, r, i, reinterpret_cast<uint8_t*>(words[i]));
            } else if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_element_count(p) == 1) {
                store_element(it.code, p, 0, reinterpret_cast<uint8_t*>(words[i]));
            } else {
                if (leaf_count(p, single) != 1 || pocket_element_count(p) != 1)
                    signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
                leaf_cursor c;
                cursor_open(&c, p, single);
                pocket* a;
                uint64_t e;
                cursor_next(&c, &a, &e);
                store_element(it.code, a, e, reinterpret_cast<uint8_t*>(words[i]));
            }
            widen_word(it.code, words[i]);
        } else {
            if (nested && pocket_rank(p) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
            uint64_t count = it.direction ? item_count(it, p, single) : 1;
            uint64_t extra = it.mark ? 1 : 0;
            uint64_t bytes = (count + extra) * unit_bytes(it);
            uint8_t* b = new_buffer(bytes + 8);
            if (it.direction != '>') convert_input(it, k, p, single, count, b, hash_limit(it.code));
            arg_buffer[i] = b;
            arg_count_of[i] = count;
            words[i][0] = uint64_t(reinterpret_cast<uintptr_t>(b));
        }
        k = subtree_end(k);
    }

    alignas(16) uint8_t raw[16] = {};
    if (head.has_result && (items[0].code == 14 || items[0].code == 15)) signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
    int failed;
    if (head.async) {
        // other APL threads run meanwhile, with calls of their own
        state.worker = na_worker_for_thread();
        current_call = nullptr;
        failed = na_call_async(state.worker, &head, raw, values, words);
        current_call = &state;
        items = state.items;
        state.worker = nullptr;
    } else {
        errno = na_last_error;
        failed = na_call_guarded(&head, raw, values, words);
        na_last_error = errno;
        callbacks_end(&state);
    }
    if (failed >= NA_ESCAPED) signal_error(uint32_t(failed - NA_ESCAPED), 0, 0, SRC, __LINE__);
    if (failed) system_error(failed);

    // the outputs: the result first, then the = and > arguments in order
    temps_node out;
    temps_push(&out, nullptr);
    unsigned made = 0;
    if (head.outputs > 1) out.pocket = as_word(pocket_alloc(ET_NESTED, 1, head.outputs));
    unsigned outputs = head.outputs;
    auto put = [&](pocket* v) {
        if (outputs == 1) out.pocket = as_word(v);
        else items_of(as_pocket(out.pocket))[made] = as_word(v);
        made++;
    };
    if (head.has_result) put(result_value(items[0].code, raw, items[0].width));
    for (unsigned i = 0; i < head.arg_count; i++) {
        const na_flat_item& it = items[arg_item[i]];
        if (it.direction != '=' && it.direction != '>') continue;
        uint64_t count = arg_count_of[i];
        if (it.type == u'p') {
            // the array the library left in the node (counted) becomes the value
            auto* node = reinterpret_cast<temps_node*>(arg_buffer[i]);
            word v = node->pocket;
            node->pocket = 0;
            if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v))) {
                release_word(v);
                signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
            }
            put(as_pocket(v));
            continue;
        }
        if (it.type == u'A' || it.type == u'Z') {
            put(stream_output(arg_buffer[i], it.type == u'Z'));
            continue;
        }
        put(output_item(it, arg_item[i], arg_buffer[i], it.type == u'{' && !it.array ? 1 : count));
    }
    if (head.outputs == 0) out.pocket = as_word(add_ref(shared_empty_numeric()));
    temps_pop(&out);
    // the record nodes go with their arrays (the last pushed is the newest)
    if (record_count) temps_release_above(records[0].link);
    one_shot_error_hook = state.outer_hook;
    call_leave(&state);
    temps_pop(&state.functions);
    release_slot(&state.functions.pocket);
    temps_pop(&state.frame);
    release_slot(&state.frame.pocket);
    temps_pop(&state.wrapper);
    release_slot(&state.wrapper.pocket);
    temps_pop(&state.spare);
    release_slot(&state.spare.pocket);
    temps_pop(&state.owner);
    release_slot(&state.owner.pocket);
    release_register(Rslt);
    Rslt.pocket = out.pocket;
}
