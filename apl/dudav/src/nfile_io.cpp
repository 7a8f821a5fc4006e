// Native-file data: ⎕NREAD, ⎕NAPPEND, ⎕NREPLACE, ⎕NSIZE, ⎕NRESIZE and ⎕NXLATE,
// with the conversion codes and the ⎕AV translation of 8-bit characters.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>
#include "nfile.h"
#include "accessor.h"
#include "elemread.h"
#include "error.h"
#include "fdio.h"
#include "fdwait.h"
#include "heap.h"
#include "quadavu.h"
#include "root.h"

namespace {
// Moves data between APL arrays and tied files, keeping the position and size in each tie entry in
// step with the descriptor. Reading and writing functions first check the tie number, then take
// code, count or offset from the same right accessor, so the order of those calls is part of the
// argument format. Writers convert the left argument completely before they move or touch the
// file, and then share native_write. Characters of type 82 pass through two mappings, the tie's
// byte table and ⎕AVU, in opposite orders for reading and writing.
const char SRC[] = "qnfiles";

[[noreturn]] void io_error(uint32_t n, int32_t message, int line) { signal_error(n, message, 0, SRC, line); }

bool is_char_type(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }

// Bytes that n elements of the type fill.
uint64_t native_bytes_for(uint64_t n, unsigned t) {
    unsigned b = element_type_table[t].log2_bits;
    if (b == 3) return n;
    // Types smaller than a byte round up to whole bytes: 10 Booleans take (10 + 7) >> 3 = 2.
    if (b < 3) return (n + (uint64_t(1) << (3 - b)) - 1) >> (3 - b);
    unsigned s = b - 3;
    // Tested before the shift, which would silently drop high bits of a huge count. With 32-bit
    // elements s is 2, so 10 elements take 40 bytes.
    if (n > (UINT64_MAX >> s)) io_error(ERR_DOMAIN, NM_TOO_LARGE, __LINE__);
    return n << s;
}

uint64_t native_elements_for(uint64_t bytes, unsigned t) {
    unsigned b = element_type_table[t].log2_bits;
    // Rounds down for wide types: 10 bytes hold 2 whole 32-bit elements, and the odd 2 bytes do
    // not count.
    return b < 3 ? bytes << (3 - b) : bytes >> (b - 3);
}

}  // namespace

// Writes all bytes at the tie's position.
void native_write(native_tie_entry* e, const void* data, uint64_t bytes) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint64_t done = 0;
    // Marked before the first write, so that data written before a later error is flushed as well.
    fd_mark_written(e->descriptor);
    files_written_flag = 1;
    while (done < bytes) {
        // write may accept fewer bytes than asked, so the loop continues from done until
        // everything is out, with no piece above FD_LARGE_PIECE.
        uint64_t piece = bytes - done < FD_LARGE_PIECE ? bytes - done : FD_LARGE_PIECE;
        ssize_t k = ::write(e->descriptor, p + done, size_t(piece));
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && errno == EAGAIN) {
            // a pipe whose reader is slow: wait for room, open to a Ctrl-C
            fd_wait_interruptible(e->descriptor, POLLOUT);
            continue;
        }
        if (k < 0) {
            int err = errno;
            // Counts what earlier passes did write, so that the position still agrees with the
            // file pointer: after 8192 of 10000 bytes it moves by 8192. errno was saved before any
            // other call could change it.
            e->position += int64_t(done);
            if (e->position > e->size) e->size = e->position;
            signal_os_file_error(err, NM_WRITE, SRC, __LINE__);
        }
        if (k == 0) {
            // the device is full: position and size are the file's own again
            off_t end = lseek(e->descriptor, 0, SEEK_END);
            // When the descriptor cannot seek, the position falls back to the bytes written so
            // far.
            e->size = e->position = end < 0 ? e->position + int64_t(done) : int64_t(end);
            io_error(ERR_FILE_NO_SPACE, NM_WRITE, __LINE__);
        }
        done += uint64_t(k);
    }
    e->position += int64_t(bytes);
    // Overwriting inside the file leaves the size alone: with size 100, 30 bytes written at 20
    // move the position to 50 only.
    if (e->position > e->size) e->size = e->position;
}

namespace {

// The type a conversion code names (82 is the caller's).
unsigned code_type_or_error(int64_t code) {
    // The range is tested on the 64-bit value, so an oversized code is refused before any lookup.
    if (code < 0 || code > UINT32_MAX) io_error(ERR_DOMAIN, NM_CODE, __LINE__);
    // conversion_code_type answers -1 for 82, so it has to be caught before that call.
    if (code == 82) return ET_CHAR8;
    int t = conversion_code_type(code);
    if (t < 0) io_error(ERR_DOMAIN, NM_CODE, __LINE__);
    return unsigned(t);
}

uint8_t* entry_write_table(native_tie_entry* e) {
    build_default_tables();
    // The tie's own table wins; without one the default table serves, also for entry 0.
    return e->write_table ? e->write_table : default_write_table;
}

// The left argument made ready to write as type t: its data and byte count.
// The converted array replaces Larg.
const void* native_prepare_data(native_tie_entry* e, bool code_given, uint64_t* bytes) {
    pocket* l = is_pocket_word(Larg.pocket) ? as_pocket(Larg.pocket) : nullptr;
    if (!l || pocket_kind_of(l) != KIND_SIMPLE_ARRAY) io_error(ERR_DOMAIN, NM_LEFT, __LINE__);
    unsigned s = pocket_type(l), t = s;
    // Takes the next element of the right argument as the code. The caller must therefore have
    // read the tie number, and for ⎕NREPLACE the offset, beforehand.
    if (code_given) t = code_type_or_error(native_next_arg());
    else if (s == ET_WCHAR16 || s == ET_WCHAR32) io_error(ERR_DOMAIN, NM_CONVERT, __LINE__);
    if (t == ET_CHAR8) {
        if (s != ET_CHAR8) {
            if (!is_char_type(s)) io_error(ERR_DOMAIN, NM_CHAR_LEFT, __LINE__);
            chars_to_av_indices(&Larg.pocket);
        }
        if (e->translate_state) {
            // The translation overwrites the characters in place, so the array must belong to Larg
            // alone; otherwise other holders of it would see file bytes.
            array_unshare(&Larg.pocket);
            pocket* p = as_pocket(Larg.pocket);
            const uint8_t* table = entry_write_table(e);
            uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
            uint64_t n = pocket_element_count(p);
            for (uint64_t k = 0; k < n; k++) d[k] = table[d[k]];
        }
    } else if (s != t) {
        if (is_char_type(s) != is_char_type(t)) io_error(ERR_DOMAIN, NM_CONVERT, __LINE__);
        // Going to a lower type is allowed only when squeezing shows that the values fit. The test
        // relies on the type numbers rising with the range they can hold.
        if (t < s) {
            squeeze_array(l);
            // Squeezing may have changed the type, possibly to below t, in which case the loop
            // that follows widens it again.
            s = pocket_type(l);
            if (t < s && !(t == ET_BOOLEAN && pocket_element_count(l) == 1))
                io_error(ERR_DOMAIN, NM_CONVERT, __LINE__);
        }
        if (s != t) {
            // element by element through the accessor's converters
            pocket* src = as_pocket(Larg.pocket);
            uint64_t n = pocket_element_count(src);
            pocket* r = pocket_alloc_shaped(t, pocket_rank(src), pocket_shape(src));
            temps_node hold;
            // The new array is guarded while the accessor is set up, and its address is taken from
            // the node only after that.
            temps_push(&hold, r);
            accessor& a = left_accessor;
            acc_init_target_msg(&a, &Larg.pocket, t, NM_CONVERT);
            r = as_pocket(hold.pocket);
            uint8_t* d = static_cast<uint8_t*>(pocket_data(r));
            unsigned size = element_type_table[t].bytes;
            for (uint64_t k = 0; k < n; k++) {
                if (n > 1) a.routine(&a);
                if (t == ET_BOOLEAN) {
                    // Bits fill each byte from the high end: element 10 is 0x80 >> 2 = 0x20 in
                    // byte 1.
                    if (a.value.u8) d[k >> 3] |= uint8_t(0x80 >> (k & 7));
                } else {
                    memcpy(d + k * size, &a.value, size);
                }
            }
            temps_pop(&hold);
            // The accessor reads from Larg, so the old array can go only after the last element is
            // converted.
            release_register(Larg);
            Larg.pocket = as_word(r);
        }
    }
    pocket* p = as_pocket(Larg.pocket);
    uint64_t n = pocket_element_count(p);
    if (t == ET_BOOLEAN && n % 8) {
        // the bits after the last element of a Boolean array are not kept clear
        array_unshare(&Larg.pocket);
        p = as_pocket(Larg.pocket);
        // For 10 elements n % 8 is 2 and 0xFF00 >> 2 gives 0xC0 in its low byte, which keeps the
        // two used bits of byte 1 and clears the other six, so the file gets zeros there.
        static_cast<uint8_t*>(pocket_data(p))[n / 8] &= uint8_t(0xFF00 >> (n % 8));
    }
    *bytes = native_bytes_for(n, t);
    return pocket_data(p);
}

native_tie_entry* tie_of_right(uint64_t min_count, uint64_t max_count) {
    return native_tie_find(native_tie_check(min_count, max_count, false), true);
}

pocket* position_result(native_tie_entry* e) {
    // A double holds positions exactly up to 2^53; squeezing then looks for a smaller type.
    pocket* r = float_scalar(double(e->position));
    squeeze_array(r);
    return r;
}
}  // namespace

int conversion_code_type(int64_t code) {
    switch (code) {
        case 11: return ET_BOOLEAN;
        case 80: return ET_WCHAR8;
        case 160: return ET_WCHAR16;
        case 320: return ET_WCHAR32;
        case 83: return ET_INT8;
        case 163: return ET_INT16;
        case 323: return ET_INT32;
        case 645: return ET_FLOAT64;
        case 1289: return ET_CMPX;
        case 1287: return ET_DECF_DPD;
        default: return -1;
    }
}

void av_indices_to_chars(word* slot) {
    pocket* src = as_pocket(*slot);
    pocket* r = pocket_alloc_shaped(ET_WCHAR32, pocket_rank(src), pocket_shape(src));
    // src is fetched again from its slot because the allocation came in between.
    src = as_pocket(*slot);
    uint64_t n = pocket_element_count(src);
    const uint8_t* s = static_cast<const uint8_t*>(pocket_data(src));
    uint32_t* d = static_cast<uint32_t*>(pocket_data(r));
    const avu_table_record* t = avu_stack_push();
    for (uint64_t k = 0; k < n; k++) d[k] = t->codes[s[k]];
    avu_stack_pop();
    release_slot(slot);
    squeeze_array(r);
    *slot = as_word(r);
}

void chars_to_av_indices(word* slot) {
    pocket* src = as_pocket(*slot);
    unsigned st = pocket_type(src);
    if (pocket_kind_of(src) != KIND_SIMPLE_ARRAY || (st != ET_WCHAR8 && st != ET_WCHAR16 && st != ET_WCHAR32))
        io_error(ERR_DOMAIN, NM_CHAR_LEFT, __LINE__);
    pocket* r = pocket_alloc_shaped(ET_CHAR8, pocket_rank(src), pocket_shape(src));
    temps_node hold;
    temps_push(&hold, r);
    src = as_pocket(*slot);
    uint64_t n = pocket_element_count(src);
    const avu_table_record* t = avu_stack_push();
    for (uint64_t k = 0; k < n; k++) {
        // Source and result are reached through slot and temps node again for every element, so no
        // address is carried across the lookup.
        uint32_t c = pocket_char(as_pocket(*slot), k);
        static_cast<uint8_t*>(pocket_data(as_pocket(hold.pocket)))[k] = uint8_t(avu_lookup_code(t, c));
    }
    avu_stack_pop();
    temps_pop(&hold);
    release_slot(slot);
    *slot = hold.pocket;
}

void quad_nread() {
    native_tie_entry* e = tie_of_right(3, 4);
    int64_t code = native_next_arg();
    unsigned t = code_type_or_error(code);
    int64_t count = native_next_arg();
    // A count of -1 asks for everything from the start position to the end of the file.
    if (count < -1) io_error(ERR_DOMAIN, NM_COUNT, __LINE__);
    int64_t start = -1;
    if (right_accessor.count == 4) {
        start = native_next_arg();
        if (start < -1) io_error(ERR_DOMAIN, NM_OFFSET, __LINE__);
    }
    // Both a missing offset and -1 mean the tie's current position.
    if (start == -1) start = e->position;
    if (count == -1) {
        int64_t size = native_current_size(e);
        // A start beyond the end is taken as the end, giving 0 bytes instead of a negative number.
        // With size 100, start 90 and code 323, 10 bytes are left and count becomes 2.
        uint64_t left = uint64_t(size - (start < size ? start : size));
        count = t == ET_BOOLEAN ? int64_t(left) : int64_t(left / element_type_table[t].bytes);
    }
    native_seek(e, start);
    // a pipe's bytes are awaited before the result is made: a Ctrl-C leaves nothing behind
    bool stream = count != 0 && native_is_stream(e);
    if (stream) fd_wait_interruptible(e->descriptor, POLLIN);
    uint64_t bytes, elements;
    if (t == ET_BOOLEAN) {
        // For Booleans the count is in bytes, each giving 8 elements; the limit keeps that product
        // within 64 bits.
        bytes = uint64_t(count);
        if (bytes > (UINT64_MAX >> 3)) io_error(ERR_DOMAIN, NM_TOO_LARGE, __LINE__);
        elements = bytes * 8;
    } else {
        elements = uint64_t(count);
        bytes = native_bytes_for(elements, t);
    }
    pocket* r = pocket_alloc(t, 1, elements);
    int64_t got = bytes ? fd_read_large(e->descriptor, pocket_data(r), bytes) : 0;
    if (got < 0 && stream && errno == EAGAIN) got = 0;  // another reader took them first
    if (got < 0) {
        // errno is kept before the result array is released, as releasing may change it.
        int err = errno;
        word w = as_word(r);
        release_slot(&w);
        signal_os_file_error(err, NM_READ, SRC, __LINE__);
    }
    e->position += got;
    // At the end of the file fewer bytes arrive: 10 of 40 for 32-bit integers shrink the result to
    // 2 elements, while the position has moved by all 10.
    if (uint64_t(got) < bytes) pocket_shrink_to(r, native_elements_for(uint64_t(got), t));
    temps_node hold;
    temps_push(&hold, r);
    if (t == ET_CHAR8) {
        if (e->translate_state) {
            const uint8_t* table = e->read_table ? e->read_table : default_read_table;
            uint8_t* d = static_cast<uint8_t*>(pocket_data(r));
            uint64_t n = pocket_element_count(r);
            // The first of two steps: file byte to ⎕AV index here, then index to character through
            // ⎕AVU.
            for (uint64_t k = 0; k < n; k++) d[k] = table[d[k]];
        }
        av_indices_to_chars(&hold.pocket);
    } else if (t == ET_FLOAT64) {
        const double* d = static_cast<const double*>(pocket_data(r));
        uint64_t n = pocket_element_count(r);
        for (uint64_t k = 0; k < n; k++)
            if (!std::isfinite(d[k])) {
                // Infinities and NaNs are refused as APL numbers. The array is dropped before the
                // error, but the tie's position has already moved past the data.
                temps_pop(&hold);
                release_slot(&hold.pocket);
                io_error(ERR_DOMAIN, 0, __LINE__);
            }
    }
    temps_pop(&hold);
    nfile_set_result(as_pocket(hold.pocket));
}

void quad_nappend() {
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (r && pocket_kind_of(r) != KIND_SIMPLE_ARRAY) io_error(ERR_DOMAIN, NM_RIGHT, __LINE__);
    native_tie_entry* e = tie_of_right(1, 2);
    uint64_t bytes;
    // Done before any seek, so a left argument that cannot be converted leaves file and position
    // as they were.
    const void* data = native_prepare_data(e, right_accessor.count == 2, &bytes);
    // a pipe has no end to move to: its bytes simply follow
    int64_t offset = native_is_stream(e) ? e->position : native_current_size(e);
    // The seek is skipped when the pointer already stands at the end; for a pipe offset equals
    // position, so it is never sought.
    if (offset != e->position) {
        if (lseek(e->descriptor, offset, SEEK_SET) < 0) signal_os_file_error(errno, NM_SEEK, SRC, __LINE__);
    }
    e->position = e->size = offset;
    native_write(e, data, bytes);
    if (nfile_result_wanted()) nfile_set_result(position_result(e));
}

void quad_nreplace() {
    native_tie_entry* e = tie_of_right(2, 3);
    // The offset has to be read before native_prepare_data, which takes the next element for the
    // conversion code.
    int64_t start = native_next_arg();
    if (start < -1) io_error(ERR_DOMAIN, NM_OFFSET, __LINE__);
    if (start == -1) start = e->position;
    uint64_t bytes;
    const void* data = native_prepare_data(e, right_accessor.count == 3, &bytes);
    native_seek(e, start);
    native_write(e, data, bytes);
    if (nfile_result_wanted()) nfile_set_result(position_result(e));
}

void quad_nsize() {
    native_tie_entry* e = tie_of_right(1, 1);
    pocket* r = float_scalar(double(native_current_size(e)));
    squeeze_array(r);
    nfile_set_result(r);
}

void quad_nresize() {
    int64_t size = 0;
    pocket* l = is_pocket_word(Larg.pocket) ? as_pocket(Larg.pocket) : nullptr;
    // A missing or empty left argument leaves size at 0 and so empties the file.
    if (l && pocket_element_count(l)) {
        acc_init_target_msg(&left_accessor, &Larg.pocket, TARGET_INTEGER, NM_LENGTH);
        size = left_accessor.value.i64;
    }
    if (size < 0) io_error(ERR_DOMAIN, NM_LENGTH, __LINE__);
    native_tie_entry* e = tie_of_right(1, 1);
    if (ftruncate(e->descriptor, off_t(size)) != 0) signal_os_file_error(errno, NM_TRUNCATE, SRC, __LINE__);
    // Only the size changes; ftruncate leaves the file pointer where it was, so after shrinking
    // the position can lie beyond the end.
    e->size = size;
    if (nfile_result_wanted()) nfile_set_result(scalar_int_array(e->tie_number));
}

void quad_nxlate() {
    accessor& a = right_accessor;
    acc_init_target_msg(&a, &Rarg.pocket, ET_INT32, NM_RIGHT);
    if (a.rank > 1) io_error(ERR_RANK, NM_RIGHT, __LINE__);
    if (a.count != 1) io_error(ERR_LENGTH, NM_RIGHT, __LINE__);
    int32_t tie = a.value.i32;
    build_default_tables();
    native_tie_entry* e = tie == 0 ? &native_tie_table[0] : native_tie_find(tie, true);
    bool dyadic = is_pocket_word(Larg.pocket);
    // The old table is copied out before anything is replaced, so setting a new one returns the
    // previous one. Without translation that is simply 0 to 255.
    if (!dyadic || nfile_result_wanted()) {
        pocket* r = pocket_alloc(ET_INT16, 1, 256);
        int16_t* d = static_cast<int16_t*>(pocket_data(r));
        for (int k = 0; k < 256; k++) d[k] = int16_t(e->translate_state ? entry_write_table(e)[k] : k);
        nfile_set_result(r);
    }
    if (!dyadic) return;
    pocket* l = as_pocket(Larg.pocket);
    if (pocket_kind_of(l) != KIND_SIMPLE_ARRAY) io_error(ERR_DOMAIN, NM_LEFT, __LINE__);
    if (pocket_rank(l) != 1) io_error(ERR_RANK, NM_LEFT, __LINE__);
    if (pocket_element_count(l) != 256) io_error(ERR_LENGTH, NM_XLATE_LENGTH, __LINE__);
    accessor& x = left_accessor;
    acc_init_target_msg(&x, &Larg.pocket, TARGET_INTEGER, NM_XLATE_RANGE);
    // Values are gathered and checked here first, so a bad element, even the last, leaves the
    // tie's present tables untouched.
    uint8_t v[256];
    bool identity = true;
    for (int k = 0; k < 256; k++) {
        x.routine(&x);
        int64_t b = x.value.i64;
        if (b < 0 || b > 255) io_error(ERR_DOMAIN, NM_XLATE_RANGE, __LINE__);
        v[k] = uint8_t(b);
        identity = identity && b == k;
    }
    // An identity table needs no memory, being stored as no translation at all. Otherwise both
    // tables are obtained before the old ones are freed, so running out of memory changes nothing.
    uint8_t* w = identity ? nullptr : static_cast<uint8_t*>(malloc(256));
    uint8_t* r = identity ? nullptr : static_cast<uint8_t*>(calloc(256, 1));
    if (!identity && (!w || !r)) {
        free(w);
        free(r);
        io_error(ERR_LIMIT, NM_OUT_OF_MEMORY, __LINE__);
    }
    // Only state 2 owns its tables; the default tables are shared between ties and must not be
    // freed.
    if (e->translate_state == 2) {
        free(e->read_table);
        free(e->write_table);
    }
    e->read_table = e->write_table = nullptr;
    e->translate_state = 0;
    if (identity) return;
    memcpy(w, v, 256);
    // Builds the inverse. Counting down lets the lowest index win when values repeat: if v[3] and
    // v[7] are both 65, r[65] is set to 7 and then to 3. Bytes that no index maps to stay 0 from
    // calloc.
    for (int k = 255; k >= 0; k--) r[v[k]] = uint8_t(k);
    e->write_table = w;
    e->read_table = r;
    e->translate_state = 2;
}
