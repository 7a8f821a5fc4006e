// Streams of another machine: a read routine that turns a stream written in
// the other byte order, or with 4-byte words by a 32-bit interpreter, into the
// native 64-bit form as the reader asks for it, so that the one reader serves
// every form, and the writer of the 32-bit form. Arrays, names, functions,
// derived functions, dfns and namespaces are converted; a record's images are
// followed through a small stack of what each record still owes.
#include "stream_foreign.h"
#include <cstring>
#include "dfn.h"
#include "error.h"
#include "fnbody.h"
#include "iosys_objects.h"
#include "names.h"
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

// ---- the shape: what the records being converted still owe ----
enum shape_unit : uint32_t { SU_IMAGE = 0, SU_WORD = 1, SU_NAMES = 2 };

// The kind of the next unit; an image or word owed is counted off.
int shape_next(stream_shape* sh) {
    if (!sh->depth) return SU_IMAGE;
    stream_shape_frame& f = sh->frame[sh->depth - 1];
    if (f.kind == SU_NAMES) return SU_NAMES;
    if (--f.left == 0) sh->depth--;
    return int(f.kind);
}
bool shape_push(stream_shape* sh, uint32_t kind, uint64_t n) {
    if (n == 0) return true;
    if (sh->depth == STREAM_SHAPE_DEPTH) return false;
    sh->frame[sh->depth++] = {kind, n};
    return true;
}
// A nested array's items matter only inside a record, where what follows
// them is owed to the record.
bool shape_push_items(stream_shape* sh, uint64_t count) {
    return !sh->depth || shape_push(sh, SU_IMAGE, count ? count : 1);
}
// What an image of a record owes after its own words, from its size, flags
// and the plain words that follow them (w: the words after the flags).
bool shape_after_record(stream_shape* sh, uint64_t n, uint64_t flags, const int64_t* w, unsigned nw) {
    unsigned kind = unsigned(flags & 0xF);
    if (kind == KIND_EIGHT_REF) {
        // lines, the fix time, and with the source word the source's lines
        // and their range
        if (n == uint64_t(FR_WORDS) && !(shape_push(sh, SU_WORD, 2) && shape_push(sh, SU_IMAGE, 1))) return false;
        return shape_push(sh, SU_WORD, 1) && shape_push(sh, SU_IMAGE, 1);
    }
    if (kind == KIND_TOKEN_POCKET) {
        uint64_t k = 0;
        if (n == STREAM_TOKEN_POCKET_WORDS)
            for (unsigned i = 0; i < nw && i < 3; i++) k += w[i] == int64_t(STREAM_ITEM_FOLLOWS);
        return shape_push(sh, SU_IMAGE, k);
    }
    if (kind != KIND_INTERP_RECORD) return true;
    if ((flags & 0xFFFF) == NS_REF_FLAGS) return shape_push(sh, SU_IMAGE, 1);
    if ((flags & 0xFFFF) == NS_RECORD_FLAGS)
        return nw < 2 || (uint64_t(w[1]) & NSF_NULL) || (shape_push(sh, SU_IMAGE, 2) && shape_push(sh, SU_NAMES, 1));
    if ((flags & 0xFFFF) == DFN_RECORD_TAG) return shape_push(sh, SU_IMAGE, 1);
    return true;
}
// Plain words after the flags of a record's image (a marker's record follows
// its words as an image of its own, read through the same routine).
unsigned record_words(uint64_t n, uint64_t flags) {
    switch (unsigned(flags & 0xF)) {
    case KIND_TOKEN_POCKET: return n == STREAM_TOKEN_POCKET_WORDS ? 3 : 0;
    case KIND_INTERP_RECORD:
        if ((flags & 0xFFFF) == STREAM_MARKER_FLAGS && n == STREAM_MARKER_WORDS) return 1;
        if ((flags & 0xFFFF) == NS_RECORD_FLAGS && n == uint64_t(NS_WORDS)) return 2;
        if ((flags & 0xFFFF) == DFN_RECORD_TAG && n == uint64_t(DFN_WORDS)) return 1;
        return 0;
    default: return 0;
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

// Bytes of the longest name's text with its end.
constexpr uint64_t NAME_TEXT_BYTES = (STREAM_NAME_UNITS_MAX + 4) * 2;
static_assert(16 + NAME_TEXT_BYTES + 8 <= STREAM_NAME_BYTES, "a name image fits the unit buffers");

// A name's text: 16-bit units, two to a 4-byte word or four to an 8-byte
// one; the native image ends the text in its last word.
void name_image(foreign_stream* s, int64_t n, uint64_t flags) {
    uint64_t unit = s->narrow ? 4 : 8;
    if (n < 4 || uint64_t(n - 3) > NAME_TEXT_BYTES / unit) fail(s, M_INVALID);
    uint64_t bytes = uint64_t(n - 3) * unit;
    uint8_t* text = s->pending + 16;
    take(s, text, bytes);
    uint64_t units = bytes / 2, length = 0;
    if (s->swap)
        for (uint64_t i = 0; i < units; i++) reverse_bytes(text + 2 * i, 2);
    while (length < units && (text[2 * length] | text[2 * length + 1])) length++;
    if (length == 0 || length == units) fail(s, M_INVALID);
    uint64_t words = (length + 1 + 3) / 4;
    memset(text + 2 * length, 0, words * 8 - 2 * length);
    uint64_t native = 3 + words;
    memcpy(s->pending, &native, 8);
    memcpy(s->pending + 8, &flags, 8);
    s->pending_length = 16 + words * 8;
}

// An image beyond arrays: its words queued, and what it owes remembered.
void record_image(foreign_stream* s, int64_t n, uint64_t flags) {
    if ((flags & 0xF) == KIND_TREE_NODE) return name_image(s, n, flags);
    queue_word(s, flags);
    int64_t w[3] = {};
    unsigned nw = record_words(uint64_t(n), flags);
    for (unsigned i = 0; i < nw; i++) queue_word(s, uint64_t(w[i] = take_word(s)));
    if ((flags & 0xFFFF) == STREAM_MARKER_FLAGS && nw == 1) {
        // 0 introduces the record, whose image follows at once
        if (w[0] != 0) return;
        int64_t rn = take_word(s);
        uint64_t rf = uint64_t(take_word(s));
        if (s->narrow) rf &= 0xFFFFFFFFu;
        queue_word(s, uint64_t(rn));
        if ((rf & 0xFFFF) != NS_RECORD_FLAGS && (rf & 0xFFFF) != DFN_RECORD_TAG) return queue_word(s, rf);
        return record_image(s, rn, rf);
    }
    if (!shape_after_record(&s->shape, uint64_t(n), flags, w, nw)) fail(s, M_INVALID);
}

// The next image's header, read whole from the foreign stream and queued in
// native form; a simple array's data follows as the run to convert.
void next_image(foreign_stream* s) {
    s->pending_length = s->pending_at = 0;
    int unit = shape_next(&s->shape);
    int64_t n = take_word(s);
    if (unit == SU_WORD) {
        queue_word(s, uint64_t(n));
        return;
    }
    if (unit == SU_NAMES) {
        // a namespace's names end with an empty word; each name's value follows it
        if (n == 0) {
            s->shape.depth--;
            queue_word(s, 0);
            return;
        }
        if (!shape_push(&s->shape, SU_IMAGE, 1)) fail(s, M_INVALID);
    }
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
    if (kind != KIND_SIMPLE_ARRAY && kind != KIND_NESTED_ARRAY) return record_image(s, n, flags);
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
    if (kind == KIND_NESTED_ARRAY && !shape_push_items(&s->shape, count)) fail(s, M_INVALID);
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

uint64_t head_word(const narrow_stream* s, unsigned i) {
    uint64_t v;
    memcpy(&v, s->head + 8 * i, 8);
    return v;
}

// Bytes of the unit in hand, as far as its gathered bytes tell.
uint64_t unit_wanted(const narrow_stream* s) {
    if (s->unit == SU_WORD || s->head_length < 8) return 8;
    uint64_t n = head_word(s, 0);
    if (n == 0) return 8;
    if (s->head_length < 16) return 16;
    uint64_t flags = head_word(s, 1);
    unsigned kind = unsigned(flags & 0xF);
    if (kind == KIND_SIMPLE_ARRAY || kind == KIND_NESTED_ARRAY) return 16 + 8 * ((flags >> 4) & 0xF);
    if (kind == KIND_TREE_NODE) {
        // a name's image holds its text after the flags
        if (n < 4 || (n - 1) * 8 > sizeof s->head) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
        return (n - 1) * 8;
    }
    uint64_t at = 16 + 8 * record_words(n, flags);
    if ((flags & 0xFFFF) == STREAM_MARKER_FLAGS && at == 24 && s->head_length >= 24 && head_word(s, 2) == 0) {
        // the record the marker introduces follows in the same unit
        if (s->head_length < 40) return 40;
        return 40 + 8 * record_words(head_word(s, 3), head_word(s, 4));
    }
    return at;
}

// An array's header is whole: its 32-bit form goes out.
void array_head_done(narrow_stream* s) {
    uint64_t n = head_word(s, 0), flags = head_word(s, 1);
    unsigned kind = unsigned(flags & 0xF), rank = unsigned((flags >> 4) & 0xF), type = unsigned((flags >> 8) & 0xF);
    uint64_t count = 1;
    for (unsigned i = 0; i < rank; i++) count *= head_word(s, 2 + i);
    uint64_t size = n;
    if (kind == KIND_SIMPLE_ARRAY) {
        unsigned b = element_type_table[type].log2_bits;
        uint64_t used = b < 3 ? (count << b) / 8 + ((count << b) % 8 != 0) : count << (b - 3);
        s->data_keep = (used + 3) & ~uint64_t(3);
        s->data_left = (n - 3 - rank) * 8;
        size = 3 + rank + s->data_keep / 4;
    } else if (!shape_push_items(&s->shape, count)) {
        signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    }
    emit_word(s, size);
    emit_word(s, flags & 0x3FFF);
    for (unsigned i = 0; i < rank; i++) emit_word(s, head_word(s, 2 + i));
}

// A name's text goes out two units to a 4-byte word, ended in its last word.
void name_done(narrow_stream* s) {
    const uint16_t* text = reinterpret_cast<const uint16_t*>(s->head + 16);
    uint64_t units = (s->head_length - 16) / 2, length = 0;
    while (length < units && text[length]) length++;
    uint64_t words = (length + 1 + 1) / 2;
    emit_word(s, 3 + words);
    emit_word(s, head_word(s, 1));
    uint16_t pair[2];
    for (uint64_t i = 0; i < words; i++) {
        pair[0] = 2 * i < length ? text[2 * i] : 0;
        pair[1] = 2 * i + 1 < length ? text[2 * i + 1] : 0;
        emit(s, pair, 4);
    }
}

// The unit in hand is whole: its 32-bit form goes out and what it owes is
// remembered.
void unit_done(narrow_stream* s) {
    uint64_t n = head_word(s, 0);
    if (s->unit == SU_WORD || n == 0) {
        emit_word(s, n);
        if (s->unit == SU_NAMES) s->shape.depth--;  // the names end
        return;
    }
    if (s->unit == SU_NAMES && !shape_push(&s->shape, SU_IMAGE, 1)) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    uint64_t flags = head_word(s, 1);
    unsigned kind = unsigned(flags & 0xF);
    if (kind == KIND_SIMPLE_ARRAY || kind == KIND_NESTED_ARRAY) return array_head_done(s);
    if (kind == KIND_TREE_NODE) return name_done(s);
    for (uint64_t at = 0; at < s->head_length; at += 8) emit_word(s, head_word(s, unsigned(at / 8)));
    unsigned first = 2;
    if ((flags & 0xFFFF) == STREAM_MARKER_FLAGS && s->head_length >= 40) {
        // the record the marker introduced
        n = head_word(s, 3);
        flags = head_word(s, 4);
        first = 5;
    }
    int64_t w[3] = {};
    unsigned nw = unsigned(s->head_length / 8) - first;
    for (unsigned i = 0; i < nw && i < 3; i++) w[i] = int64_t(head_word(s, first + i));
    if (!shape_after_record(&s->shape, n, flags, w, nw)) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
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
        if (s->head_length == 0) s->unit = shape_next(&s->shape);
        uint64_t want = unit_wanted(s);
        uint64_t n = want - s->head_length < length - done ? want - s->head_length : length - done;
        memcpy(s->head + s->head_length, p + done, n);
        s->head_length += n, done += n;
        if (s->head_length == unit_wanted(s)) {
            unit_done(s);
            s->head_length = 0;
        }
    }
    return int64_t(length);
}
