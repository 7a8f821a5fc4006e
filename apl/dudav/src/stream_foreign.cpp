// Streams of another machine: a read routine that turns a stream written in
// the other byte order, or with 4-byte words by a 32-bit interpreter, into the
// native 64-bit form as the reader asks for it, so that the one reader serves
// every form. Arrays (with their stream header) are converted; other pockets
// are refused until their conversions exist.
#include "stream_foreign.h"
#include <cstring>
#include "error.h"
#include "pocket.h"

namespace {

constexpr const char* SRC = "iosys";
constexpr int32_t M_LATER = 381, M_READ_EOF = 382, M_READ_ERR = 383, M_INVALID = 387;
// A stream header holds at most this many words after its count.
constexpr uint64_t HEADER_MAX_COUNT = 24;

[[noreturn]] void fail(foreign_stream* s, int32_t message) {
    s->error(ERR_DOMAIN, message);
    system_error(350);
}

void take(foreign_stream* s, void* buffer, uint64_t n) {
    if (n == 0) return;
    int64_t r = s->read(s->user, buffer, n);
    if (r < 0) fail(s, M_READ_ERR);
    if (uint64_t(r) != n) fail(s, M_READ_EOF);
}

void reverse_bytes(uint8_t* p, unsigned width) {
    for (unsigned i = 0, j = width - 1; i < j; i++, j--) {
        uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

// One word of the foreign stream, sign-extended when it is 4 bytes.
int64_t take_word(foreign_stream* s) {
    uint8_t b[8] = {};
    unsigned w = s->narrow ? 4 : 8;
    take(s, b, w);
    if (s->swap) reverse_bytes(b, w);
    if (w == 4) {
        int32_t v;
        memcpy(&v, b, 4);
        return v;
    }
    int64_t v;
    memcpy(&v, b, 8);
    return v;
}

void queue_word(foreign_stream* s, uint64_t v) {
    memcpy(s->pending + s->pending_length, &v, 8);
    s->pending_length += 8;
}

// The next image's header, read whole from the foreign stream and queued in
// native form; a simple array's data follows as the run to convert.
void next_image(foreign_stream* s) {
    s->pending_length = s->pending_at = 0;
    int64_t n = take_word(s);
    queue_word(s, uint64_t(n));
    if (n <= 0 || n < 3) {
        // an empty slot, or what the reader refuses (an error number in
        // arrays-only mode): it sees the word as it stands
        return;
    }
    // a 32-bit stream carries only the low bits of the flags word; the bits an
    // array's flags use (kind, rank, type) stand where they stand in 64 bits
    uint64_t flags = uint64_t(take_word(s));
    if (s->narrow) flags &= 0xFFFFFFFFu;
    unsigned kind = unsigned(flags & 0xF);
    if (kind == KIND_ROOT_AREA) {
        queue_word(s, flags);
        uint64_t c = uint64_t(take_word(s));
        if (c > HEADER_MAX_COUNT) fail(s, M_LATER);
        queue_word(s, c);
        for (uint64_t i = 0; i < c; i++) queue_word(s, uint64_t(take_word(s)));
        return;
    }
    if (kind != KIND_SIMPLE_ARRAY && kind != KIND_NESTED_ARRAY) signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
    unsigned rank = unsigned((flags >> 4) & 0xF), type = unsigned((flags >> 8) & 0xF);
    if (kind == KIND_SIMPLE_ARRAY && (type == 11 || type >= 13)) fail(s, M_LATER);
    if (uint64_t(n) < 3 + rank) fail(s, M_INVALID);
    uint64_t shape[15], count = 1;
    for (unsigned i = 0; i < rank; i++) {
        int64_t d = take_word(s);
        if (d < 0) fail(s, M_INVALID);
        shape[i] = uint64_t(d);
        if (__builtin_mul_overflow(count, shape[i], &count)) fail(s, M_INVALID);
    }
    uint64_t native = uint64_t(n);
    if (kind == KIND_SIMPLE_ARRAY) {
        unsigned b = element_type_table[type].log2_bits;
        if (b > 6 && (count >> (63 - (b - 6)))) fail(s, M_INVALID);
        uint64_t bits_words = b < 6 ? (count >> (6 - b)) + ((count & ((uint64_t(1) << (6 - b)) - 1)) != 0)
                                    : count << (b - 6);
        uint64_t unit = s->narrow ? 4 : 8;
        uint64_t data_bytes = (uint64_t(n) - 3 - rank) * unit;
        uint64_t native_bytes = bits_words * 8;
        // the data words must hold the elements, with at most one spare word
        uint64_t used = b < 3 ? (count * (uint64_t(1) << b) + 7) / 8 : count << (b - 3);
        if (data_bytes < used || data_bytes > native_bytes + unit) fail(s, M_INVALID);
        native = 3 + rank + bits_words;
        s->data_left = data_bytes;
        s->native_left = native_bytes;
        s->element_bytes = b < 3 ? 1 : 1u << (b - 3);
        if (type == ET_CMPX) s->element_bytes = 8;  // two doubles
    }
    memcpy(s->pending, &native, 8);
    queue_word(s, flags);
    for (unsigned i = 0; i < rank; i++) queue_word(s, shape[i]);
}

// Native data bytes into out: the foreign run, reversed by element, then the
// zero padding to the native word.
void data_bytes(foreign_stream* s, uint8_t* out, uint64_t n) {
    uint64_t from_file = n < s->data_left ? n : s->data_left;
    if (from_file > s->native_left) from_file = s->native_left;
    // whole elements only: a request always ends on an element (the reader
    // asks for the data in one piece)
    take(s, out, from_file);
    if (s->swap && s->element_bytes > 1)
        for (uint64_t i = 0; i + s->element_bytes <= from_file; i += s->element_bytes)
            reverse_bytes(out + i, s->element_bytes);
    s->data_left -= from_file;
    s->native_left -= from_file;
    uint64_t pad = n - from_file;
    memset(out + from_file, 0, pad);
    s->native_left -= pad < s->native_left ? pad : s->native_left;
    if (s->native_left == 0 && s->data_left) {
        // the spare word of a 32-bit run that the native form does not have
        uint8_t spare[8];
        take(s, spare, s->data_left);
        s->data_left = 0;
    }
}

}  // namespace

void foreign_stream_begin(foreign_stream* s, word user, stream_read_fn read, stream_error_fn error, bool swap,
                          bool narrow) {
    *s = {};
    s->user = user;
    s->read = read;
    s->error = error;
    s->swap = swap;
    s->narrow = narrow;
}

int64_t foreign_stream_read(word user, void* buffer, uint64_t length) {
    auto* s = reinterpret_cast<foreign_stream*>(user);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < length) {
        if (s->pending_at < s->pending_length) {
            uint64_t n = s->pending_length - s->pending_at;
            if (n > length - done) n = length - done;
            memcpy(out + done, s->pending + s->pending_at, n);
            s->pending_at += n, done += n;
            continue;
        }
        if (s->native_left) {
            uint64_t n = length - done < s->native_left ? length - done : s->native_left;
            data_bytes(s, out + done, n);
            done += n;
            continue;
        }
        next_image(s);
    }
    return int64_t(done);
}

// ---- writing the 32-bit form ----
namespace {

void emit(narrow_stream* s, const void* bytes, uint64_t n) {
    if (!n) return;
    int64_t r = s->write(s->user, bytes, n);
    if (r < 0 || uint64_t(r) != n) signal_error(ERR_DOMAIN, r < 0 ? 385 : 384, 0, SRC, __LINE__);
}

void emit_word(narrow_stream* s, uint64_t v) {
    if (v > 0x7FFFFFFF && v < 0xFFFFFFFF80000000ull) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    uint32_t w = uint32_t(v);
    emit(s, &w, 4);
}

// The image header is whole: its 32-bit form goes out.
void head_done(narrow_stream* s) {
    uint64_t n, flags;
    memcpy(&n, s->head, 8);
    memcpy(&flags, s->head + 8, 8);
    unsigned kind = unsigned(flags & 0xF), rank = unsigned((flags >> 4) & 0xF), type = unsigned((flags >> 8) & 0xF);
    uint64_t count = 1;
    for (unsigned i = 0; i < rank; i++) {
        uint64_t d;
        memcpy(&d, s->head + 16 + 8 * i, 8);
        count *= d;
    }
    uint64_t size = n;
    if (kind == KIND_SIMPLE_ARRAY) {
        unsigned b = element_type_table[type].log2_bits;
        uint64_t used = b < 3 ? (count << b) / 8 + ((count << b) % 8 != 0) : count << (b - 3);
        s->data_keep = (used + 3) & ~uint64_t(3);
        s->data_left = (n - 3 - rank) * 8;
        size = 3 + rank + s->data_keep / 4;
    }
    emit_word(s, size);
    emit_word(s, flags & 0x3FFF);
    for (unsigned i = 0; i < rank; i++) {
        uint64_t d;
        memcpy(&d, s->head + 16 + 8 * i, 8);
        emit_word(s, d);
    }
    s->head_length = s->head_wanted = 0;
}

}  // namespace

void narrow_stream_begin(narrow_stream* s, word user, stream_write_fn write) {
    *s = {};
    s->user = user;
    s->write = write;
}

int64_t narrow_stream_write(word user, const void* bytes, uint64_t length) {
    auto* s = reinterpret_cast<narrow_stream*>(user);
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint64_t done = 0;
    while (done < length) {
        if (s->data_left) {
            uint64_t n = length - done < s->data_left ? length - done : s->data_left;
            // the native data runs to a whole 8-byte word; the 32-bit form
            // keeps only the 4-byte words the elements use
            uint64_t keep = s->data_keep < n ? s->data_keep : n;
            emit(s, p + done, keep);
            s->data_keep -= keep;
            s->data_left -= n;
            done += n;
            continue;
        }
        uint64_t want = s->head_wanted ? s->head_wanted : (s->head_length < 8 ? 8 : 16);
        uint64_t n = want - s->head_length < length - done ? want - s->head_length : length - done;
        memcpy(s->head + s->head_length, p + done, n);
        s->head_length += n, done += n;
        if (s->head_length == 8) {
            uint64_t size;
            memcpy(&size, s->head, 8);
            if (size == 0) {
                emit_word(s, 0);  // an empty slot
                s->head_length = 0;
            }
            continue;
        }
        if (s->head_length == 16 && !s->head_wanted) {
            uint64_t flags;
            memcpy(&flags, s->head + 8, 8);
            unsigned kind = unsigned(flags & 0xF);
            if (kind != KIND_SIMPLE_ARRAY && kind != KIND_NESTED_ARRAY) signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
            s->head_wanted = 16 + 8 * ((flags >> 4) & 0xF);
        }
        if (s->head_wanted && s->head_length == s->head_wanted) head_done(s);
    }
    return int64_t(length);
}
