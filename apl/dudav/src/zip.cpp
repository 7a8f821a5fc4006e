// Compression: zlib, gzip and LZ4 over byte vectors in one shot, values made
// bytes through the array stream first, and I-beams 219, 220 and 2194.
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <lz4.h>
#include <zlib.h>
#include "zip.h"
#include "elemread.h"
#include "error.h"
#include "heap.h"
#include "ibeam.h"
#include "iosys.h"
#include "root.h"
#include "si.h"

namespace {
// Turns APL values into compressed byte vectors and back, either for the I-beams or for C++
// callers. The I-beam functions check Larg and Rarg, bring the argument to bytes and hand it to
// compress_value or decompress_value, which store their result in a slot. A value that is not a
// byte vector passes through the array stream first, and the 8-byte header records this so that
// decompression can rebuild it. Values in progress sit in temps_node records, pushed and popped in
// stack order, so that compress_value_protected can release them when an error jumps out. The
// checks rely on signal_error not returning.
constexpr const char* SRC = "zip";
constexpr int32_t M_LEFT = 396, M_LIBRARY = 397, M_NO_LEVEL = 398, M_TOO_LONG = 399, M_RIGHT = 400,
                  M_DATA = 401, M_MISMATCH = 402, M_NO_MEMORY = 403, M_UNEXPECTED = 404, M_LEVEL = 405;
constexpr int32_t M_STREAM_INVALID = 387, M_BAD_LEFT = 41;
constexpr uint64_t ONE_SHOT_LIMIT = 2147483647;  // what one library call takes
// First byte of what 220⌶ produces. Elements of a byte vector are signed, so it reads as ¯33 in
// the workspace (223 - 256), while the code here compares it through uint8_t.
constexpr uint8_t SERIALISED_MARK = 223;

// Rank must be 1, so a scalar or matrix of small integers does not qualify, nor does a Boolean
// vector or character text. The callers use this test before bytes_of and length_of, which check
// nothing themselves.
bool is_byte_vector(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_rank(p) == 1 && pocket_type(p) == ET_INT8;
}

uint8_t* bytes_of(word v) { return static_cast<uint8_t*>(pocket_data(as_pocket(v))); }
// The first axis length equals the element count only for a vector, so call this after
// is_byte_vector has held.
uint64_t length_of(word v) { return as_pocket(v)->w[0]; }

// A byte vector of n bytes; WS FULL with the library's message when the
// workspace could never hold it.
pocket* byte_vector(uint64_t n) {
    // Both sides are divided by 8, so the test compares whole 8-byte units and involves no sum
    // that could overflow.
    if (n / 8 > g_maxws / 8) signal_error(ERR_WS_FULL, M_NO_MEMORY, 0, SRC, __LINE__);
    return pocket_alloc(ET_INT8, 1, n);
}

// A simple array that is not a byte vector is squeezed to its narrowest
// type, so a vector of small integers becomes one.
void prepare(word* slot) {
    if (!is_pocket_word(*slot) || is_byte_vector(*slot)) return;
    pocket* p = as_pocket(*slot);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return;
    // Clearing the flag alters the pocket itself, so the slot first gets a copy of its own; other
    // holders of the value keep their flag. The pointer must be taken again after array_unshare,
    // which may have put another pocket in the slot.
    if (p->flags & FLAG_NO_SQUEEZE) {
        array_unshare(slot);
        p = as_pocket(*slot);
        p->flags &= ~FLAG_NO_SQUEEZE;
    }
    squeeze_array(p);
}

// A Boolean vector in *slot becomes the byte vector of its 0s and 1s.
void booleans_to_bytes(word* slot) {
    pocket* p = as_pocket(*slot);
    uint64_t n = p->w[0];
    pocket* q = byte_vector(n);
    // The source address is taken from the slot after the allocation, so no data pointer is held
    // across byte_vector.
    const void* b = pocket_data(as_pocket(*slot));
    uint8_t* o = static_cast<uint8_t*>(pocket_data(q));
    for (uint64_t i = 0; i < n; i++) o[i] = uint8_t(element_int(b, ET_BOOLEAN, i));
    release_slot(slot);
    *slot = as_word(q);
}

// The value of element i of a simple numeric array, false when it is not a number.
bool number_at(pocket* p, uint64_t i, double* out) {
    // Integers are widened to double, which is exact up to 2 to the 53rd. A type not listed, such
    // as characters, gives false and leaves *out alone. The caller must make sure that element i
    // exists.
    const void* d = pocket_data(p);
    switch (pocket_type(p)) {
    case ET_BOOLEAN: *out = double(element_int(d, ET_BOOLEAN, i)); return true;
    case ET_INT8: *out = static_cast<const int8_t*>(d)[i]; return true;
    case ET_INT16: *out = static_cast<const int16_t*>(d)[i]; return true;
    case ET_INT32: *out = static_cast<const int32_t*>(d)[i]; return true;
    case ET_FLOAT64: *out = static_cast<const double*>(d)[i]; return true;
    case ET_INT64: *out = double(static_cast<const int64_t*>(d)[i]); return true;
    default: return false;
    }
}

// The left argument of 219⌶ and 2194⌶: the method and an optional number.
int left_method(int lowest, bool* has_number, int64_t* number) {
    // `lowest` decides whether decompression by a named method is allowed: 219⌶ passes ¯3, 2194⌶
    // passes 0. A left argument of 2 9 gives method 2 and number 9 (a level); ¯2 1000 gives method
    // ¯2 and number 1000 (the expected size). With one element, *has_number is false and *number
    // is ¯1.
    if (!is_pocket_word(Larg.pocket)) signal_error(ERR_DOMAIN, M_LEFT, 0, SRC, __LINE__);
    pocket* l = as_pocket(Larg.pocket);
    if (pocket_kind_of(l) != KIND_SIMPLE_ARRAY && pocket_kind_of(l) != KIND_NESTED_ARRAY)
        signal_error(ERR_DOMAIN, M_LEFT, 0, SRC, __LINE__);
    if (pocket_rank(l) > 1) signal_error(ERR_RANK, M_LEFT, 0, SRC, __LINE__);
    uint64_t n = pocket_element_count(l);
    if (n != 1 && n != 2) signal_error(ERR_LENGTH, M_LEFT, 0, SRC, __LINE__);
    double m = 0, v = 0;
    // The kind is tested first because number_at reads raw numeric data, which a nested array does
    // not hold. Comparing with floor refuses fractions such as 1.5 before the cast to int.
    if (pocket_kind_of(l) != KIND_SIMPLE_ARRAY || !number_at(l, 0, &m) || m != std::floor(m) || m < lowest ||
        m > 3)
        signal_error(ERR_DOMAIN, M_LIBRARY, 0, SRC, __LINE__);
    *has_number = n == 2;
    *number = -1;
    if (n == 2) {
        if (m == 0) signal_error(ERR_LENGTH, M_LEFT, 0, SRC, __LINE__);
        if (m == 1) signal_error(ERR_LENGTH, M_NO_LEVEL, 0, SRC, __LINE__);
        // The ceiling 9.2e18 lies just below the largest int64_t (about 9.223e18), so the cast
        // below stays in range. The tighter limits, 9 for a level and ONE_SHOT_LIMIT for a size,
        // are applied by compress_value and decompress_value.
        if (!number_at(l, 1, &v) || v != std::floor(v) || v < 0 || v > 9.2e18)
            signal_error(ERR_DOMAIN, M_LEVEL, 0, SRC, __LINE__);
        *number = int64_t(v);
    }
    return int(m);
}

// Serialises the value in *slot into a new byte vector: `lead` bytes given,
// the architecture byte, the stream header, then the stream.
pocket* serialise(word* slot, const uint8_t* lead, unsigned lead_count) {
    // Works in two passes: measure, allocate exactly that much, then write. With one lead byte and
    // a 16-byte header, the architecture byte is at offset 1, the header at 2 and the stream at
    // 18. The caller owns the returned pocket, and *slot keeps its value.
    array_stream_size size{};
    array_stream_measure(&size, slot);
    uint8_t header[48];
    uint64_t h = array_stream_header_for(header, &size);
    uint64_t total;
    if (__builtin_add_overflow(size.bytes, h + lead_count + 1, &total) || total > (uint64_t(1) << 62))
        signal_error(ERR_LIMIT, 83, 0, SRC, __LINE__);
    temps_node out;
    temps_push(&out, byte_vector(total));
    uint8_t* o = bytes_of(out.pocket);
    if (lead_count) memcpy(o, lead, lead_count);
    o[lead_count] = ARCH_THIS_BUILD;
    memcpy(o + lead_count + 1, header, h);
    // The cursor refers to the slot out.pocket, not to a data address, and starts just after the
    // header.
    stream_memory_cursor c{&out.pocket, lead_count + 1 + h, total};
    array_stream_write(slot, reinterpret_cast<word>(&c), stream_memory_write, stream_signal_domain);
    // Measuring and writing must agree to the byte; otherwise the tail of the vector would be
    // unwritten and the value unreadable.
    if (c.position != total) signal_error(ERR_INTERNAL, 92, 0, SRC, __LINE__);
    temps_pop(&out);
    return as_pocket(out.pocket);
}

// Reads the value serialised in bytes [from, end) of the byte vector in
// *slot into *result; false when the stream is not one whole value.
bool deserialise(word* slot, uint64_t from, word* result, uint8_t arch) {
    // `from` is the offset just after the architecture byte: 1 for a compressed value, 2 for 220⌶,
    // which has a mark in front. The stream must end exactly at the end of the vector, so trailing
    // bytes make it fail. Callers pass a slot held by a temps_node as result, so whatever was
    // built before a failure can still be released.
    architecture_differences opts;
    decode_format_flags(&opts, arch);
    stream_memory_cursor c{slot, from, length_of(*slot)};
    int r = array_stream_read(result, reinterpret_cast<word>(&c), stream_memory_read, stream_signal_domain, &opts);
    return r == 0 && c.position == c.end && is_pocket_word(*result);
}

// The first byte is the header's own length, and the last four hold n, the length before
// compression, high byte first: 1000 becomes 0 0 3 232. compress_value refuses n above
// ONE_SHOT_LIMIT before calling this, so four bytes are enough.
void put_header(uint8_t* h, int method, bool serialised, uint64_t n) {
    h[0] = 8;
    h[1] = COMPRESSED_MARK;
    h[2] = uint8_t(method);
    h[3] = serialised ? 1 : 0;
    h[4] = uint8_t(n >> 24);
    h[5] = uint8_t(n >> 16);
    h[6] = uint8_t(n >> 8);
    h[7] = uint8_t(n);
}

// Output bound of one compression call.
uint64_t compress_bound(int method, uint64_t n) {
    // Integer divisions throughout: 1000 bytes give 1000 + 3 + 16 = 1019 for LZ4; 10000 bytes give
    // 10000 + 0 + 0 + 2 + 13 = 10015 for zlib and 10039 for gzip. The 24 extra leave space for
    // gzip's larger wrapper.
    if (method == CM_LZ4) return n + n / 255 + 16;
    return n + n / 16384 + n / 33554432 + n / 4096 + 13 + (method == CM_GZIP ? 24 : 0);
}

// One-shot compression of n bytes into out (room bytes); the compressed length.
uint64_t compress_bytes(int method, int level, const uint8_t* in, uint64_t n, uint8_t* out, uint64_t room) {
    if (method == CM_LZ4) {
        int r = LZ4_compress_default(reinterpret_cast<const char*>(in), reinterpret_cast<char*>(out), int(n),
                                     int(room > ONE_SHOT_LIMIT ? ONE_SHOT_LIMIT : room));
        // LZ4 returns 0 when the output does not fit. As room comes from compress_bound, that is
        // an internal failure here and not something the user can correct.
        if (r <= 0 && n > 0) signal_error(ERR_INTERNAL, M_UNEXPECTED, 0, SRC, __LINE__);
        if (n == 0 && r <= 0) {
            // the block form of nothing is one zero token
            out[0] = 0;
            return 1;
        }
        return uint64_t(r);
    }
    z_stream z{};
    // In zlib, 15 is the largest window with a zlib wrapper, and adding 16 (31) selects the gzip
    // wrapper instead. Level ¯1 is zlib's own default level.
    int rc = deflateInit2(&z, level, Z_DEFLATED, method == CM_GZIP ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    if (rc == Z_MEM_ERROR) signal_error(ERR_WS_FULL, M_NO_MEMORY, 0, SRC, __LINE__);
    if (rc != Z_OK) signal_error(ERR_INTERNAL, M_UNEXPECTED, 0, SRC, __LINE__);
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(n);
    z.next_out = out;
    z.avail_out = uInt(room > ONE_SHOT_LIMIT ? ONE_SHOT_LIMIT : room);
    rc = deflate(&z, Z_FINISH);
    uint64_t done = z.total_out;
    // The stream is ended before rc is examined, because signal_error leaves this function and
    // zlib's memory would otherwise stay allocated.
    deflateEnd(&z);
    if (rc == Z_MEM_ERROR) signal_error(ERR_WS_FULL, M_NO_MEMORY, 0, SRC, __LINE__);
    // With Z_FINISH and all the input given, Z_STREAM_END alone means that the whole stream was
    // written; Z_OK would mean that the output ran out.
    if (rc != Z_STREAM_END) signal_error(ERR_INTERNAL, M_UNEXPECTED, 0, SRC, __LINE__);
    return done;
}

// Outcome of one decompression attempt.
enum inflate_outcome { IO_DONE, IO_GROW, IO_BAD, IO_NO_MEMORY };

// *done is meaningful to the caller only with IO_DONE. Bad data and short room are returned, not
// signalled, because decompress_value decides whether to retry and which message fits.
inflate_outcome decompress_bytes(int method, const uint8_t* in, uint64_t n, uint8_t* out, uint64_t room,
                                 uint64_t* done) {
    if (method == CM_LZ4) {
        int r = LZ4_decompress_safe(reinterpret_cast<const char*>(in), reinterpret_cast<char*>(out), int(n),
                                    int(room));
        if (r < 0) {
            // LZ4 cannot tell short room from damage: more room can only help
            // below the format's largest ratio
            return room < n * 255 + 16 ? IO_GROW : IO_BAD;
        }
        *done = uint64_t(r);
        return IO_DONE;
    }
    z_stream z{};
    int rc = inflateInit2(&z, method == CM_GZIP ? 31 : 15);
    if (rc == Z_MEM_ERROR) return IO_NO_MEMORY;
    if (rc != Z_OK) signal_error(ERR_INTERNAL, M_UNEXPECTED, 0, SRC, __LINE__);
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(n);
    z.next_out = out;
    z.avail_out = uInt(room);
    rc = inflate(&z, Z_FINISH);
    *done = z.total_out;
    // Tells apart the two reasons inflate can stop early, as its return code alone does not.
    bool out_full = z.avail_out == 0;
    inflateEnd(&z);
    switch (rc) {
    case Z_STREAM_END: return IO_DONE;
    case Z_MEM_ERROR: return IO_NO_MEMORY;
    case Z_BUF_ERROR:
    case Z_OK:
        // out of room asks for more; out of input is damage
        return out_full ? IO_GROW : IO_BAD;
    case Z_DATA_ERROR:
    case Z_NEED_DICT: return IO_BAD;
    default: signal_error(ERR_INTERNAL, M_UNEXPECTED, 0, SRC, __LINE__);
    }
}

// Checks a header at the start of the byte vector v: its length in bytes.
uint64_t read_header(word v, int* method, bool* serialised, uint64_t* size) {
    uint64_t n = length_of(v);
    const uint8_t* h = bytes_of(v);
    // The order of the tests matters: n < 4 comes first so that h[0] to h[3] exist, and h[0] > n
    // ensures that the vector holds as many bytes as the header claims. Once the next test has
    // required 8, the size bytes h[4] to h[7] can be read.
    if (n < 4 || h[0] < 4 || h[1] != COMPRESSED_MARK || h[3] > 1 || h[0] > n)
        signal_error(ERR_DOMAIN, M_DATA, 0, SRC, __LINE__);
    if (h[0] != 8) signal_error(ERR_DOMAIN, M_RIGHT, 0, SRC, __LINE__);
    *method = h[2];
    *serialised = h[3] == 1;
    *size = (uint64_t(h[4]) << 24) | (uint64_t(h[5]) << 16) | (uint64_t(h[6]) << 8) | h[7];
    return h[0];
}
}  // namespace

// A method of 0 or below means decompression and is passed on. *result is released only when the
// new value is complete, so an error leaves it as it was. The node `in` holds its own count on the
// source, so source and result may be the same slot.
void compress_value(word* source, word* result, int method, int mode, bool has_number, int64_t number) {
    if (method <= 0) {
        decompress_value(source, result, method, mode, has_number, number);
        return;
    }
    temps_node in;
    temps_push(&in, nullptr);
    in.pocket = *source;
    if (is_pocket_word(in.pocket)) add_ref(as_pocket(in.pocket));
    bool serialised = false;
    if (!is_byte_vector(in.pocket)) {
        // Raw output has no header to record that the value was serialised, so only a byte vector
        // can be compressed that way.
        if (mode == CMODE_RAW) signal_error(ERR_DOMAIN, M_RIGHT, 0, SRC, __LINE__);
        pocket* s = serialise(&in.pocket, nullptr, 0);
        release_slot(&in.pocket);
        in.pocket = as_word(s);
        serialised = true;
    }
    int level = -1;
    if (method == CM_LZ4) {
        if (has_number) signal_error(ERR_DOMAIN, M_NO_LEVEL, 0, SRC, __LINE__);
    } else if (method == CM_ZLIB || method == CM_GZIP) {
        if (has_number && (number > 9 || number < 0)) signal_error(ERR_DOMAIN, M_LEVEL, 0, SRC, __LINE__);
        if (has_number) level = int(number);
    } else {
        signal_error(ERR_DOMAIN, M_LIBRARY, 0, SRC, __LINE__);
    }
    uint64_t n = length_of(in.pocket);
    uint64_t bound = compress_bound(method, n);
    // Tested before the allocation and before lengths are narrowed to int or uInt for the
    // libraries. The bound counts too: an input slightly under the limit can still be refused
    // because its worst-case output is over it.
    if (n > ONE_SHOT_LIMIT || bound > ONE_SHOT_LIMIT) signal_error(ERR_LIMIT, M_TOO_LONG, 0, SRC, __LINE__);
    uint64_t skip = mode == CMODE_HEADER ? 8 : 0;
    temps_node out;
    temps_push(&out, byte_vector(bound + skip));
    uint8_t hdr[8];
    put_header(hdr, method, serialised, n);
    if (mode == CMODE_HEADER) memcpy(bytes_of(out.pocket), hdr, 8);
    uint64_t c = compress_bytes(method, level, bytes_of(in.pocket), n, bytes_of(out.pocket) + skip, bound);
    // The vector was allocated for the worst case; this cuts it to the bytes written plus the
    // header, if there is one.
    pocket_shrink_to(as_pocket(out.pocket), c + skip);
    if (mode == CMODE_TWO_PART) {
        temps_node pair;
        temps_push(&pair, pocket_alloc(ET_NESTED, 1, 2));
        pocket* h = byte_vector(8);
        memcpy(pocket_data(h), hdr, 8);
        word* items = static_cast<word*>(pocket_data(as_pocket(pair.pocket)));
        items[0] = as_word(h);
        items[1] = out.pocket;
        // The compressed vector now belongs to the pair, so the slot is emptied to leave a single
        // owner for that count.
        out.pocket = 0;
        temps_pop(&pair);
        temps_pop(&out);
        release_slot(result);
        *result = pair.pocket;
    } else {
        // Keeps the result a byte vector. Without the flag, bytes that happen to be all 0 and 1
        // could be squeezed to Boolean and no longer pass is_byte_vector; prepare clears the flag
        // when it does want squeezing.
        as_pocket(out.pocket)->flags |= FLAG_NO_SQUEEZE;
        temps_pop(&out);
        release_slot(result);
        *result = out.pocket;
    }
    temps_pop(&in);
    release_slot(&in.pocket);
}

// Method 0 takes the method, serialised mark and size from a header; a negative method names the
// library itself, with `number` as the optional exact size. In two-part mode the header is the
// first item and the data the second. As in compress_value, *result changes only after everything
// has succeeded.
void decompress_value(word* source, word* result, int method, int mode, bool has_number, int64_t number) {
    temps_node head, data;
    temps_push(&head, nullptr);
    temps_push(&data, nullptr);
    word v = *source;
    if (mode == CMODE_TWO_PART) {
        if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v))) signal_error(ERR_DOMAIN, M_DATA, 0, SRC, __LINE__);
        pocket* p = as_pocket(v);
        if (pocket_rank(p) != 1) signal_error(ERR_RANK, M_DATA, 0, SRC, __LINE__);
        if (p->w[0] != 2) signal_error(ERR_LENGTH, M_DATA, 0, SRC, __LINE__);
        if (pocket_kind_of(p) != KIND_NESTED_ARRAY) signal_error(ERR_DOMAIN, M_DATA, 0, SRC, __LINE__);
        const word* items = static_cast<const word*>(pocket_data(p));
        if (!is_byte_vector(items[0]) || !is_byte_vector(items[1]))
            signal_error(ERR_DOMAIN, M_DATA, 0, SRC, __LINE__);
        head.pocket = as_word(add_ref(as_pocket(items[0])));
        data.pocket = as_word(add_ref(as_pocket(items[1])));
    } else {
        if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v))) signal_error(ERR_DOMAIN, M_DATA, 0, SRC, __LINE__);
        if (pocket_rank(as_pocket(v)) != 1) signal_error(ERR_RANK, M_DATA, 0, SRC, __LINE__);
        if (!is_byte_vector(v)) signal_error(ERR_DOMAIN, M_DATA, 0, SRC, __LINE__);
        data.pocket = as_word(add_ref(as_pocket(v)));
    }
    bool from_header = method == 0;
    bool serialised = false, exact = false;
    uint64_t size = 0, offset = 0;
    if (from_header) {
        word h = mode == CMODE_TWO_PART ? head.pocket : data.pocket;
        uint64_t hl = read_header(h, &method, &serialised, &size);
        // With a separate header item the data starts at offset 0; otherwise the header's 8 bytes
        // must be skipped.
        if (mode != CMODE_TWO_PART) offset = hl;
        exact = true;
        if (method != CM_LZ4 && method != CM_ZLIB && method != CM_GZIP)
            signal_error(ERR_DOMAIN, M_DATA, 0, SRC, __LINE__);
    } else {
        method = -method;
        if (method != CM_LZ4 && method != CM_ZLIB && method != CM_GZIP)
            signal_error(ERR_DOMAIN, M_LIBRARY, 0, SRC, __LINE__);
        if (has_number) {
            size = uint64_t(number);
            exact = true;
        }
    }
    // With a header, a failure means that the data contradicts itself; without one, the likelier
    // cause is a method or size that does not match the data, so the message differs.
    int32_t bad = from_header ? M_DATA : M_MISMATCH;
    uint64_t n = length_of(data.pocket) - offset;
    if (n > ONE_SHOT_LIMIT) signal_error(ERR_LIMIT, M_TOO_LONG, 0, SRC, __LINE__);
    // A size given on the left can be as large as 9.2e18, so it is refused here before it becomes
    // an allocation.
    if (exact && size > ONE_SHOT_LIMIT) signal_error(ERR_DOMAIN, bad, 0, SRC, __LINE__);
    // With no known size the room is a guess that doubles on IO_GROW: 10 bytes of input try 20,
    // 40, 80 and so on. Empty input starts at 1, since doubling 0 would never grow.
    uint64_t room = exact ? size : (n ? 2 * n : 1);
    if (room > ONE_SHOT_LIMIT) room = ONE_SHOT_LIMIT;
    temps_node out;
    temps_push(&out, nullptr);
    uint64_t done = 0;
    for (;;) {
        // The previous attempt is released first, so two output buffers are never held at once.
        // Each attempt decompresses again from the start.
        release_slot(&out.pocket);
        // one more byte than wanted shows a stream that runs past an exact size
        out.pocket = as_word(byte_vector(exact ? room + 1 : room));
        inflate_outcome r = decompress_bytes(method, bytes_of(data.pocket) + offset, n, bytes_of(out.pocket),
                                             exact ? room + 1 : room, &done);
        if (r == IO_NO_MEMORY) signal_error(ERR_WS_FULL, M_NO_MEMORY, 0, SRC, __LINE__);
        if (r == IO_DONE) break;
        // With an exact size, IO_GROW means that even the spare byte was filled, so the stream is
        // longer than stated and a retry would not help.
        if (r == IO_BAD || exact) signal_error(ERR_DOMAIN, bad, 0, SRC, __LINE__);
        if (room >= ONE_SHOT_LIMIT) signal_error(ERR_DOMAIN, M_MISMATCH, 0, SRC, __LINE__);
        // Above half the limit the room goes straight to the limit: 1200000000 becomes 2147483647,
        // not 2400000000. The test before this line ends the loop if that is still too small.
        room = room > ONE_SHOT_LIMIT / 2 ? ONE_SHOT_LIMIT : 2 * room;
    }
    if (exact && done != size) signal_error(ERR_DOMAIN, bad, 0, SRC, __LINE__);
    pocket_shrink_to(as_pocket(out.pocket), done);
    if (serialised) {
        // A serialised value starts with its architecture byte, so an empty output has nothing to
        // read at index 0.
        if (done == 0) signal_error(ERR_DOMAIN, M_DATA, 0, SRC, __LINE__);
        temps_node value;
        temps_push(&value, nullptr);
        uint8_t arch = bytes_of(out.pocket)[0];
        if (!deserialise(&out.pocket, 1, &value.pocket, arch)) signal_error(ERR_DOMAIN, M_DATA, 0, SRC, __LINE__);
        temps_pop(&value);
        release_slot(&out.pocket);
        out.pocket = value.pocket;
    } else {
        as_pocket(out.pocket)->flags |= FLAG_NO_SQUEEZE;
    }
    temps_pop(&out);
    temps_pop(&data);
    temps_pop(&head);
    release_slot(&data.pocket);
    release_slot(&head.pocket);
    release_slot(result);
    *result = out.pocket;
}

namespace {
// The protected call in progress: where to return, and what stood below it.
jmp_buf* protected_point = nullptr;
// Temporaries pushed after this node belong to the protected call; those below it belong to its
// callers and must survive the jump.
temps_node* protected_mark = nullptr;
int protected_heap = WORKSPACE_HEAP;
uint32_t protected_code = 0;

// Installed as the error hook while compress_value_protected runs. The walk must finish before
// longjmp, since the nodes are locals of frames that the jump discards. It stops at
// protected_mark, which the landing code pops itself.
void protected_failed(uint32_t n) {
    protected_code = n;
    if (current_heap_number() != protected_heap) heap_switch(protected_heap);
    // the failed call's temporaries live in frames the jump leaves
    while (g_temps_head && g_temps_head != protected_mark) {
        release_slot(&g_temps_head->pocket);
        g_temps_head = g_temps_head->link;
    }
    // the walk of the array stream keeps frames on the state indicator
    si_cut_back(as_pocket(protected_mark->pocket));
    longjmp(*protected_point, 1);
}
}  // namespace

// Returns 0 on success, otherwise the number given to the hook, with *result unchanged. A positive
// method compresses with a header; other methods decompress by the header. The globals are saved
// in locals and put back, so calls can nest. Those locals are set before setjmp and must not be
// changed after it, because C leaves such changes undefined after longjmp.
int compress_value_protected(word* source, word* result, int method) {
    jmp_buf point;
    jmp_buf* saved_point = protected_point;
    temps_node* saved_mark = protected_mark;
    int saved_heap = protected_heap;
    error_hook_fn saved_hook = one_shot_error_hook;
    temps_node top;
    // The counted reference keeps the current top of the state indicator in existence, so
    // protected_failed can cut back to it. It is null when the indicator is empty.
    temps_push(&top, si_top() ? add_ref(si_top()) : nullptr);
    protected_point = &point;
    protected_mark = &top;
    protected_heap = current_heap_number();
    protected_code = 0;
    one_shot_error_hook = protected_failed;
    if (!setjmp(point)) {
        if (method > 0) compress_value(source, result, method, CMODE_HEADER, false, 0);
        else decompress_value(source, result, 0, CMODE_HEADER, false, 0);
        one_shot_error_hook = saved_hook;
    } else {
        one_shot_error_hook = saved_hook;
    }
    uint32_t code = protected_code;
    protected_point = saved_point;
    protected_mark = saved_mark;
    protected_heap = saved_heap;
    temps_pop(&top);
    release_slot(&top.pocket);
    return int(code);
}

// A positive method gives a header and data pair, a negative one takes raw compressed bytes, and 0
// takes such a pair. Booleans are widened to bytes here because the result is meant to be bytes;
// ibeam_compress_value serialises them instead.
void ibeam_compress() {
    bool has_number;
    int64_t number;
    int method = left_method(-3, &has_number, &number);
    if (method == 0) {
        if (has_number) signal_error(ERR_LENGTH, M_LEFT, 0, SRC, __LINE__);
        pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
        if (!r || !pocket_is_array(r)) signal_error(ERR_DOMAIN, M_RIGHT, 0, SRC, __LINE__);
        if (pocket_rank(r) != 1) signal_error(ERR_RANK, M_RIGHT, 0, SRC, __LINE__);
        if (r->w[0] != 2) signal_error(ERR_LENGTH, M_RIGHT, 0, SRC, __LINE__);
        if (pocket_kind_of(r) != KIND_NESTED_ARRAY) signal_error(ERR_DOMAIN, M_RIGHT, 0, SRC, __LINE__);
        // the items may be Boolean or narrower than bytes: make a pair of byte vectors
        temps_node pair;
        temps_push(&pair, pocket_alloc(ET_NESTED, 1, 2));
        for (int i = 0; i < 2; i++) {
            temps_node item;
            temps_push(&item, nullptr);
            item.pocket = static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[i];
            add_ref(as_pocket(item.pocket));
            pocket* q = as_pocket(item.pocket);
            if (pocket_kind_of(q) != KIND_SIMPLE_ARRAY || pocket_rank(q) != 1)
                signal_error(ERR_DOMAIN, M_RIGHT, 0, SRC, __LINE__);
            if (!is_byte_vector(item.pocket)) {
                // Squeezing changes the pocket, and this item still belongs to the right argument,
                // so it is worked on as a copy.
                array_unshare(&item.pocket);
                as_pocket(item.pocket)->flags &= ~FLAG_NO_SQUEEZE;
                squeeze_array(as_pocket(item.pocket));
                unsigned t = pocket_type(as_pocket(item.pocket));
                // Only the data item may be Boolean: compressed bytes can happen to be all 0 and
                // 1, but a header starts with 8, so a Boolean first item cannot be one.
                if (t == ET_BOOLEAN && i == 1) booleans_to_bytes(&item.pocket);
                else if (t == ET_BOOLEAN || (t != ET_INT8 && as_pocket(item.pocket)->w[0] > 0))
                    signal_error(ERR_DOMAIN, M_RIGHT, 0, SRC, __LINE__);
                // What is left here is an empty vector of another type, such as empty text, which
                // counts as no bytes. In first place it then fails read_header's length test.
                if (!is_byte_vector(item.pocket)) {
                    release_slot(&item.pocket);
                    item.pocket = as_word(byte_vector(0));
                }
            }
            temps_pop(&item);
            // The item's count moves into the pair; nothing between the pop and this store can
            // signal, so it is not lost.
            static_cast<word*>(pocket_data(as_pocket(pair.pocket)))[i] = item.pocket;
        }
        decompress_value(&pair.pocket, &Rslt.pocket, 0, CMODE_TWO_PART, false, 0);
        temps_pop(&pair);
        release_slot(&pair.pocket);
        return;
    }
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!r || !pocket_is_array(r)) signal_error(ERR_DOMAIN, M_RIGHT, 0, SRC, __LINE__);
    if (pocket_rank(r) != 1) signal_error(ERR_RANK, M_RIGHT, 0, SRC, __LINE__);
    if (pocket_kind_of(r) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, M_RIGHT, 0, SRC, __LINE__);
    temps_node in;
    temps_push(&in, add_ref(r));
    if (!is_byte_vector(in.pocket)) {
        prepare(&in.pocket);
        unsigned t = pocket_type(as_pocket(in.pocket));
        if (t == ET_BOOLEAN) booleans_to_bytes(&in.pocket);
        else if (!is_byte_vector(in.pocket)) {
            if (as_pocket(in.pocket)->w[0] > 0) signal_error(ERR_DOMAIN, M_RIGHT, 0, SRC, __LINE__);
            release_slot(&in.pocket);
            in.pocket = as_word(byte_vector(0));
        }
    }
    if (method > 0) compress_value(&in.pocket, &Rslt.pocket, method, CMODE_TWO_PART, has_number, number);
    else decompress_value(&in.pocket, &Rslt.pocket, method, CMODE_RAW, has_number, number);
    temps_pop(&in);
    release_slot(&in.pocket);
}

// After prepare, a vector of small integers is compressed as plain bytes, while other values,
// Booleans included, are serialised by compress_value and regain their type and shape on the way
// back.
void ibeam_compress_value() {
    bool has_number;
    int64_t number;
    int method = left_method(0, &has_number, &number);
    temps_node in;
    temps_push(&in, nullptr);
    in.pocket = Rarg.pocket;
    if (is_pocket_word(in.pocket)) add_ref(as_pocket(in.pocket));
    prepare(&in.pocket);
    if (method > 0) {
        compress_value(&in.pocket, &Rslt.pocket, method, CMODE_HEADER, has_number, number);
    } else {
        if (has_number) signal_error(ERR_LENGTH, M_LEFT, 0, SRC, __LINE__);
        decompress_value(&in.pocket, &Rslt.pocket, 0, CMODE_HEADER, false, 0);
    }
    temps_pop(&in);
    release_slot(&in.pocket);
}

// Left 1 serialises and 0 reads back. The bytes are the mark, the architecture byte, the stream
// header and the stream. Serialising skips prepare, so the argument is not squeezed here first.
void ibeam_serialise() {
    pocket* l = is_pocket_word(Larg.pocket) ? as_pocket(Larg.pocket) : nullptr;
    if (!l || !pocket_is_array(l)) signal_error(ERR_DOMAIN, M_BAD_LEFT, 0, SRC, __LINE__);
    if (pocket_rank(l) > 1) signal_error(ERR_RANK, M_BAD_LEFT, 0, SRC, __LINE__);
    if (pocket_element_count(l) != 1) signal_error(ERR_LENGTH, M_BAD_LEFT, 0, SRC, __LINE__);
    double f = -1;
    if (pocket_kind_of(l) != KIND_SIMPLE_ARRAY || !number_at(l, 0, &f) || (f != 0 && f != 1))
        signal_error(ERR_DOMAIN, M_BAD_LEFT, 0, SRC, __LINE__);
    temps_node in;
    temps_push(&in, nullptr);
    in.pocket = Rarg.pocket;
    if (is_pocket_word(in.pocket)) add_ref(as_pocket(in.pocket));
    if (f == 1) {
        const uint8_t lead = SERIALISED_MARK;
        pocket* s = serialise(&in.pocket, &lead, 1);
        release_slot(&Rslt.pocket);
        Rslt.pocket = as_word(s);
    } else {
        prepare(&in.pocket);
        pocket* r = is_pocket_word(in.pocket) ? as_pocket(in.pocket) : nullptr;
        if (!r || !pocket_is_array(r)) signal_error(ERR_DOMAIN, M_STREAM_INVALID, 0, SRC, __LINE__);
        if (pocket_rank(r) != 1) signal_error(ERR_RANK, M_STREAM_INVALID, 0, SRC, __LINE__);
        if (!is_byte_vector(in.pocket)) signal_error(ERR_DOMAIN, M_STREAM_INVALID, 0, SRC, __LINE__);
        // The length is tested first: the mark is at index 0 and the architecture byte, read just
        // below, at index 1.
        if (length_of(in.pocket) < 2 || bytes_of(in.pocket)[0] != SERIALISED_MARK)
            signal_error(ERR_DOMAIN, M_STREAM_INVALID, 0, SRC, __LINE__);
        temps_node value;
        temps_push(&value, nullptr);
        if (!deserialise(&in.pocket, 2, &value.pocket, bytes_of(in.pocket)[1]))
            signal_error(ERR_INTERNAL, M_STREAM_INVALID, 0, SRC, __LINE__);
        temps_pop(&value);
        release_slot(&Rslt.pocket);
        Rslt.pocket = value.pocket;
    }
    temps_pop(&in);
    release_slot(&in.pocket);
}

void zip_ibeams_install() {
    ibeam_install(219, ibeam_compress);
    ibeam_install(220, ibeam_serialise);
    ibeam_install(2194, ibeam_compress_value);
}
