// The array stream: writer, measuring pass and reader over the generic walk,
// the stream header and the memory read and write routines.
#include <cerrno>
#include <cmath>
#include <cstring>
#include "iosys.h"
#include "stream_foreign.h"
#include "accessor.h"
#include "error.h"
#include "heap.h"
#include "objtree.h"
#include "quadavu.h"
#include "root.h"
#include "traverse.h"
#include "iosys_objects.h"

namespace {
constexpr const char* SRC = "iosys";
constexpr int32_t M_LATER = 381, M_READ_EOF = 382, M_READ_ERR = 383, M_WRITE_SHORT = 384, M_WRITE_ERR = 385,
                  M_CANNOT = 386, M_INVALID = 387;
// Format of the stream header this build writes and the newest it reads.
constexpr uint64_t HEADER_VERSION = 0x0F020F00;
constexpr uint64_t FORWARD_VERSION = 0x10031000;
constexpr uint64_t HEADER_MAX_COUNT = 24, HEADER_MAX_WORDS = 28;

// The stream context: one operation at a time; entries save and restore it.
struct stream_context {
    word user;
    stream_error_fn error;
    stream_write_fn write;
    stream_read_fn read;
    uint64_t flags;
    uint32_t kinds;
    uint32_t ns_flags;
    uint64_t counted;   // measuring: bytes so far
    int result;
};
stream_context ctx{};

[[noreturn]] void report(int32_t message) {
    ctx.error(ERR_DOMAIN, message);
    system_error(350);  // an error routine that returns is a fault of its caller
}

}  // namespace

void stream_put(const void* bytes, uint64_t n) {
    if (n == 0) return;
    int64_t r = ctx.write(ctx.user, bytes, n);
    if (r < 0) report(M_WRITE_ERR);
    if (uint64_t(r) != n) report(M_WRITE_SHORT);
}

void stream_get(void* buffer, uint64_t n) {
    if (n == 0) return;
    int64_t r = ctx.read(ctx.user, buffer, n);
    if (r < 0) report(M_READ_ERR);
    if (uint64_t(r) != n) report(M_READ_EOF);
}

// Bytes the read routine still holds, when it can tell.
uint64_t stream_bytes_available() {
    if (ctx.read != stream_memory_read) return UINT64_MAX;
    auto* c = reinterpret_cast<stream_memory_cursor*>(ctx.user);
    return c->end - c->position;
}

[[noreturn]] void stream_invalid() {
    object_tree_clear();
    errno = 22;
    report(M_INVALID);
}

namespace {
void put(const void* bytes, uint64_t n) { stream_put(bytes, n); }
void get(void* buffer, uint64_t n) { stream_get(buffer, n); }
uint64_t bytes_available() { return stream_bytes_available(); }
[[noreturn]] void invalid() { stream_invalid(); }

// Element types a stream may carry in a simple array.
bool writable_simple_type(unsigned t) {
    return t <= ET_FLOAT64 || (t >= ET_WCHAR8 && t <= ET_CMPX) || t == ET_DECF_DPD;
}

// ---- writer ----
uint64_t write_slot(word* slot, uint64_t, uint64_t mask, word) {
    word v = *slot;
    if (!is_pocket_word(v)) {
        word zero = 0;
        put(&zero, 8);
        return mask;
    }
    if (pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER) {
        resolve_value_default(slot);
        v = *slot;
        if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER)
            signal_error(ERR_DOMAIN, M_CANNOT, 0, SRC, __LINE__);
    }
    pocket* p = as_pocket(v);
    unsigned kind = pocket_kind_of(p);
    ctx.kinds |= 1u << kind;
    if (kind == KIND_SIMPLE_ARRAY) {
        squeeze_array(p);
        unsigned t = pocket_type(p), rank = pocket_rank(p);
        if (!writable_simple_type(t)) signal_error(ERR_DOMAIN, M_CANNOT, 0, SRC, __LINE__);
        if (t == ET_WCHAR32) {
            // the reader refuses a character beyond the code space: storing
            // one would lose the whole value
            const uint32_t* c = static_cast<const uint32_t*>(pocket_data(p));
            for (uint64_t i = 0, m = pocket_element_count(p); i < m; i++)
                if (c[i] > 0x10FFFF) signal_error(ERR_DOMAIN, M_CANNOT, 0, SRC, __LINE__);
        }
        uint64_t n = pocket_size_words(t, rank, pocket_element_count(p));
        word head[2] = {n, p->flags};
        put(head, 16);
        put(p->w, (n - 3) * 8);
        return mask;
    }
    if (kind == KIND_NESTED_ARRAY) {
        unsigned rank = pocket_rank(p);
        uint64_t n = pocket_size_words(ET_NESTED, rank, pocket_element_count(p));
        word head[2] = {n, p->flags};
        put(head, 16);
        put(p->w, rank * 8);
        return mask;  // the walk writes the items
    }
    return stream_write_object(slot, mask);
}

int64_t count_bytes(word, const void*, uint64_t n) {
    if (__builtin_add_overflow(ctx.counted, n, &ctx.counted)) signal_error(ERR_LIMIT, 83, 0, SRC, __LINE__);
    return int64_t(n);
}

void measure_error(uint32_t, int32_t) {
    signal_error(100 + uint32_t(errno), 0, extra_from_errno(), SRC, __LINE__);
}


// ---- reader ----
// Words of a header: size, flags, count and up to 24 more.
int read_header(uint64_t n, uint64_t flags) {
    if (n > HEADER_MAX_WORDS) invalid();
    word c = 0;
    get(&c, 8);
    if (c > HEADER_MAX_COUNT) {
        object_tree_clear();
        report(M_LATER);
    }
    word h[HEADER_MAX_COUNT] = {};
    get(h, c * 8);
    uint64_t version = c > 0 ? h[0] : 0, kinds = c > 1 ? h[1] : 0, nsf = c > 2 ? h[2] : 0;
    unsigned major = (version >> 24) & 0xFF, minor = (version >> 16) & 0xFF;
    bool ok = c + 4 >= n && (flags >> 60) == 0 && (flags & 0xF) == 0 && c <= 3 &&
              (major < 15 || (major == 15 && minor <= 2));
    if (!ok) {
        bool forward = n == 7 && c == 3 && version == FORWARD_VERSION &&
                       (((kinds & ~uint64_t(0x80A2)) == 0 && nsf == 256) || (kinds & ~uint64_t(0x80008000)) == 0);
        if (!forward) {
            object_tree_clear();
            errno = 22;
            report(M_LATER);
        }
    }
    return c >= 2 && (kinds & 0x80000000u) ? 1 : 0;
}

// Checks a simple array's elements where a value could break the code that
// later meets it: floats must be finite, characters code points, and the
// spare bits of a Boolean array's last word clear.
void check_simple_data(pocket* p) {
    unsigned t = pocket_type(p);
    uint64_t n = pocket_element_count(p);
    void* d = pocket_data(p);
    if (t == ET_FLOAT64 || t == ET_CMPX) {
        const double* x = static_cast<const double*>(d);
        uint64_t m = t == ET_CMPX ? 2 * n : n;
        for (uint64_t i = 0; i < m; i++)
            if (!std::isfinite(x[i])) invalid();
    } else if (t == ET_WCHAR32) {
        const uint32_t* c = static_cast<const uint32_t*>(d);
        for (uint64_t i = 0; i < n; i++)
            if (c[i] > 0x10FFFF) invalid();
    } else if (t == ET_BOOLEAN && n % 64) {
        // bits run from the top of each byte; the last word's spare bits go
        uint8_t* bytes = static_cast<uint8_t*>(d);
        uint64_t full = n / 8, end = (n / 64 + 1) * 8;
        if (n % 8) bytes[full++] &= uint8_t(0xFF << (8 - n % 8));
        memset(bytes + full, 0, end - full);
    }
}

// A char8 array holds ⎕AV positions: it reads back as 16-bit characters.
void widen_char8(word* slot) {
    pocket* p = as_pocket(*slot);
    unsigned rank = pocket_rank(p);
    uint64_t shape[16];
    memcpy(shape, p->w, rank * 8);
    pocket* q = pocket_alloc_shaped(ET_WCHAR16, rank, shape);
    p = as_pocket(*slot);
    uint64_t n = pocket_element_count(p);
    avu_bytes_to_utf16(static_cast<uint16_t*>(pocket_data(q)), static_cast<const uint8_t*>(pocket_data(p)), n);
    release_slot(slot);
    *slot = as_word(q);
}

uint64_t read_slot(word* slot, uint64_t depth, uint64_t mask, word) {
    for (;;) {
        int64_t n = 0;
        get(&n, 8);
        if (n == 0) {
            // an item of an array is never empty
            if (depth > 0) invalid();
            return mask;
        }
        if (n < 3) {
            if (n < 0 && (ctx.flags & SF_ARRAYS_ONLY)) signal_error(uint32_t(-n), 0, 0, SRC, __LINE__);
            invalid();
        }
        word flags = 0;
        get(&flags, 8);
        unsigned kind = unsigned(flags & 0xF);
        if (kind == KIND_ROOT_AREA) {
            if (depth > 0 || stream_item_nesting > 0) invalid();
            if (read_header(uint64_t(n), flags)) {
                ctx.result = 1;
                return 0;
            }
            continue;
        }
        if (kind != KIND_SIMPLE_ARRAY && kind != KIND_NESTED_ARRAY) {
            if (ctx.flags & SF_ARRAYS_ONLY) invalid();
            return stream_read_object(slot, uint64_t(n), flags, mask);
        }
        unsigned rank = unsigned((flags >> 4) & 0xF), type = unsigned((flags >> 8) & 0xF);
        if (kind == KIND_SIMPLE_ARRAY) {
            if (type == 11 || type >= 13) {
                object_tree_clear();
                errno = 22;
                report(M_LATER);
            }
            if (type == ET_NESTED) invalid();
        } else if (type != ET_NESTED) {
            invalid();
        }
        uint64_t shape[16];
        get(shape, rank * 8);
        // the size word must be exactly what the shape and type make
        uint64_t count = 1;
        for (unsigned i = 0; i < rank; i++)
            if (__builtin_mul_overflow(count, shape[i], &count)) invalid();
        unsigned b = element_type_table[type].log2_bits;
        if (b > 6 && (count >> (63 - (b - 6)))) invalid();
        uint64_t data = b < 6 ? (count >> (6 - b)) + ((count & ((uint64_t(1) << (6 - b)) - 1)) != 0)
                              : count << (b - 6);
        uint64_t want = data + rank + 3 + (type == ET_NESTED && count == 0);
        if (want != uint64_t(n)) invalid();
        uint64_t body = uint64_t(n) - 3 - rank;
        // a simple array's data, or a nested array's items of a word or more
        // each, must still be there before the pocket is made
        if (body > bytes_available() / 8) invalid();
        pocket* p = pocket_alloc_shaped(type, rank, shape);
        *slot = as_word(p);
        if (kind == KIND_NESTED_ARRAY) return mask | SF_DESCEND;  // the walk reads the items
        get(pocket_data(as_pocket(*slot)), body * 8);
        check_simple_data(as_pocket(*slot));
        if (type == ET_CHAR8) widen_char8(slot);
        return mask;
    }
}

}  // namespace

void stream_note_space_flags(uint64_t f) { ctx.ns_flags |= uint32_t(f ? f : 0x4000000); }
// Items inside items recurse on the machine stack (arrays do not): a value
// nested deeper than this is refused rather than let overflow it (tuned).
constexpr int ITEM_NESTING_MAX = 1024;

void stream_write_item(word* slot) {
    if (stream_item_nesting >= ITEM_NESTING_MAX) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    stream_item_nesting++;
    traverse_apply(write_slot, nullptr, slot, SF_DESCEND, 0);
    stream_item_nesting--;
}
void stream_read_item(word* slot) {
    if (stream_item_nesting >= ITEM_NESTING_MAX) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    stream_item_nesting++;
    traverse_apply(read_slot, nullptr, slot, ctx.flags, 0);
    stream_item_nesting--;
}

namespace {
struct context_guard {
    stream_context saved;
};
}  // namespace

void decode_format_flags(architecture_differences* out, uint8_t arch) {
    uint8_t d = arch ^ ARCH_THIS_BUILD;
    *out = {};
    out->byte_order = (d & 0x80) ? 1 : 0;
    out->word_size = (d & 0x20) ? 1 : 0;
    out->char_width = (d & 0x04) ? 1 : 0;
    out->foreign = ((d & 0xA0) || (arch & 0x02)) ? 1 : 0;
}

[[noreturn]] void stream_signal_domain(uint32_t error_number, int32_t message_id) {
    signal_error(error_number, message_id, 0, SRC, __LINE__);
}

int array_stream_write(word* slot, word user, stream_write_fn write, stream_error_fn error) {
    stream_context saved = ctx;
    int saved_nesting = stream_item_nesting;
    stream_item_nesting = 0;
    ctx = {};
    ctx.user = user;
    ctx.write = write;
    ctx.error = error;
    ctx.flags = SF_DESCEND;
    stream_objects_begin();
    traverse_apply(write_slot, nullptr, slot, SF_DESCEND, 0);
    stream_objects_check();
    object_tree_clear();
    ctx = saved;
    stream_item_nesting = saved_nesting;
    return 0;
}

void array_stream_measure(array_stream_size* out, word* slot) {
    stream_context saved = ctx;
    int saved_nesting = stream_item_nesting;
    stream_item_nesting = 0;
    ctx = {};
    ctx.write = count_bytes;
    ctx.error = measure_error;
    ctx.flags = SF_DESCEND;
    stream_objects_begin();
    traverse_apply(write_slot, nullptr, slot, SF_DESCEND, 0);
    stream_objects_check();
    object_tree_clear();
    out->bytes = ctx.counted;
    out->kinds = ctx.kinds;
    out->ns_flags = ctx.ns_flags;
    out->narrow = 0;
    ctx = saved;
    stream_item_nesting = saved_nesting;
}

int array_stream_read(word* slot, word user, stream_read_fn read, stream_error_fn error,
                      const architecture_differences* options) {
    // A stream of another byte order or word size reaches the reader through
    // a routine that hands over its native form; 8-bit characters (another
    // character width) are widened by the reader itself.
    foreign_stream foreign;
    if (options->byte_order || options->word_size) {
        foreign_stream_begin(&foreign, user, read, error, options->byte_order, options->word_size);
        user = reinterpret_cast<word>(&foreign);
        read = foreign_stream_read;
    }
    stream_context saved = ctx;
    int saved_nesting = stream_item_nesting;
    stream_item_nesting = 0;
    ctx = {};
    ctx.user = user;
    ctx.read = read;
    ctx.error = error;
    ctx.flags = SF_DESCEND | (options->foreign ? SF_FOREIGN : 0) | (options->arrays_only ? SF_ARRAYS_ONLY : 0);
    release_slot(slot);
    traverse_apply(read_slot, nullptr, slot, ctx.flags, 0);
    object_tree_clear();
    int r = ctx.result;
    ctx = saved;
    stream_item_nesting = saved_nesting;
    return r;
}

uint64_t array_stream_header_for(uint8_t prefix[48], const array_stream_size* size) {
    if ((size->kinds & 0xFFFF7F7Fu) == 0) return 0;
    uint64_t h[6] = {7, 0, 3, HEADER_VERSION, size->kinds, size->ns_flags};
    if (size->narrow) {
        for (int i = 0; i < 6; i++) {
            uint32_t v = uint32_t(h[i]);
            memcpy(prefix + 4 * i, &v, 4);
        }
        return 24;
    }
    memcpy(prefix, h, 48);
    return 48;
}

int64_t stream_memory_write(word user, const void* bytes, uint64_t length) {
    auto* c = reinterpret_cast<stream_memory_cursor*>(user);
    if (length > c->end - c->position) return 0;
    uint8_t* d = static_cast<uint8_t*>(pocket_data(as_pocket(*c->slot)));
    memcpy(d + c->position, bytes, length);
    c->position += length;
    return int64_t(length);
}

int64_t stream_memory_read(word user, void* buffer, uint64_t length) {
    auto* c = reinterpret_cast<stream_memory_cursor*>(user);
    if (length > c->end - c->position) signal_error(ERR_DOMAIN, M_INVALID, 0, SRC, __LINE__);
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(as_pocket(*c->slot)));
    memcpy(buffer, d + c->position, length);
    c->position += length;
    return int64_t(length);
}
