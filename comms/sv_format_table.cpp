// The format table and its two APL array stream formats: with the 8-byte
// platform header, and the stream alone.
#include <cstdlib>
#include <cstring>
#include "error.h"
#include "iosys.h"
#include "root.h"
#include "sv_formats.h"
#include "xmlspreadsheet.h"
#include "../platform/clipboard/clipboard.h"

// Each row pairs a format number and name with four functions: measure and build for reading a
// block, measure and write for producing one. Scans stop at the SV_FORMAT_END row, so it must stay
// last. Registered rows start with number 0 until register_clipboard_formats fills them in, while
// the standard rows carry fixed numbers. A row with null output functions can only be read, so
// test them before calling.
sv_format sv_format_table[SV_FORMAT_COUNT + 1] = {
    {0, u"Tavrel2011", SV_FORMAT_REGISTERED, stream_headed_measure_in, stream_headed_build_in,
     stream_headed_measure_out, stream_headed_write_out},
    {0, u"Tavrel", SV_FORMAT_REGISTERED, stream_measure_in, stream_build_in, stream_measure_out, stream_write_out},
    {0, u"Wk3", SV_FORMAT_REGISTERED, wk3_measure_in, wk3_build_in, wk3_measure_out, wk3_write_out},
    {0, u"XlTable", SV_FORMAT_REGISTERED, xlt_measure_in, xlt_build_in, xlt_measure_out, xlt_write_out},
    {0, u"Xml Spreadsheet", SV_FORMAT_REGISTERED, xmlss_measure_in, xmlss_build_in, nullptr, nullptr},
    {CF_UNICODETEXT, u"", SV_FORMAT_STANDARD, text16_measure_in, text16_build_in, text16_measure_out,
     text16_write_out},
    {CF_TEXT, u"", SV_FORMAT_STANDARD, text8_measure_in, text8_build_in, text8_measure_out, text8_write_out},
    {0, nullptr, SV_FORMAT_END, nullptr, nullptr, nullptr, nullptr},
};

bool register_clipboard_formats() {
    for (sv_format* f = sv_format_table; f->kind != SV_FORMAT_END; f++) {
        // Rows that already have a number are skipped, so a repeated call after a failure resumes
        // with the rows still at 0.
        if (f->kind != SV_FORMAT_REGISTERED || f->number) continue;
        f->number = RegisterClipboardFormatW(f->name);
        if (!f->number) return false;
    }
    return true;
}

const sv_format* sv_format_of(uint32_t number) {
    // Zero marks a row not yet registered, so without this test it would match the first such row.
    if (!number) return nullptr;
    for (const sv_format* f = sv_format_table; f->kind != SV_FORMAT_END; f++)
        if (f->number == number) return f;
    return nullptr;
}

namespace {

const char SRC[] = "svformat";
constexpr uint32_t PLATFORM_CODE = ARCH_THIS_BUILD;  // the header's number: 164
constexpr int HEADER_BYTES = 8;

// Older platform codes (bit 3 set) stand for these.
uint8_t translate_old_code(uint8_t c) {
    static const uint8_t old_codes[8] = {0x02, 0x12, 0x02, 0x12, 0x80, 0x90, 0x82, 0x92};
    // Only codes 8 to 15 are mapped: 9 takes entry 1 and gives 0x12, while 24 also has bit 3 set
    // but passes through unchanged.
    return (c & 8) && c < 16 ? old_codes[c - 8] : c;
}

// Travels through the stream routines as their user word; at and left move together, so at + left
// stays the end of the block.
struct byte_cursor {
    uint8_t* at;
    uint64_t left;
};

int64_t to_buffer(word user, const void* bytes, uint64_t length) {
    auto* c = reinterpret_cast<byte_cursor*>(user);
    // A request larger than the remainder copies nothing and leaves the cursor where it was.
    if (length > c->left) return -1;
    memcpy(c->at, bytes, length);
    c->at += length;
    c->left -= length;
    return int64_t(length);
}

int64_t from_buffer(word user, void* buffer, uint64_t length) {
    auto* c = reinterpret_cast<byte_cursor*>(user);
    if (length > c->left) return -1;
    memcpy(buffer, c->at, length);
    c->at += length;
    c->left -= length;
    return int64_t(length);
}

// An error number of 0 becomes ERR_DOMAIN, so a failure is never signalled with number 0.
[[noreturn]] void write_failed(uint32_t error_number, int32_t message_id) {
    signal_error(error_number ? error_number : ERR_DOMAIN, message_id, 0, SRC, __LINE__);
}

// Whatever the reader reports, the caller sees a plain ERR_DOMAIN.
[[noreturn]] void read_failed(uint32_t, int32_t) { signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__); }

// Fills header and its length as well as returning the total, so write_stream can use it to
// produce the header it copies out.
uint64_t measure(word* slot, uint8_t header[48], uint64_t* header_bytes) {
    array_stream_size size{};
    array_stream_measure(&size, slot);
    *header_bytes = array_stream_header_for(header, &size);
    uint64_t total;
    if (__builtin_add_overflow(size.bytes, *header_bytes, &total)) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    return total;
}

void write_stream(word* slot, uint8_t* out, uint64_t size) {
    uint8_t header[48];
    uint64_t h = 0;
    measure(slot, header, &h);
    // Must precede the copy: it keeps the header inside the block and stops size - h from wrapping
    // round to a huge count.
    if (h > size) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    memcpy(out, header, h);
    byte_cursor c{out + h, size - h};
    array_stream_write(slot, reinterpret_cast<word>(&c), to_buffer, write_failed);
}

pocket* read_stream(const uint8_t* data, uint64_t size, uint8_t platform) {
    architecture_differences options;
    decode_format_flags(&options, platform);
    // The const_cast only satisfies the shared cursor type; from_buffer reads through the pointer
    // and never writes.
    byte_cursor c{const_cast<uint8_t*>(data), size};
    temps_node v;
    temps_push(&v, nullptr);
    // A zero status is not enough: the result must also be a pocket word, since as_pocket is
    // applied to it below.
    if (array_stream_read(&v.pocket, reinterpret_cast<word>(&c), from_buffer, read_failed, &options) != 0 ||
        !is_pocket_word(v.pocket))
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    temps_pop(&v);
    return as_pocket(v.pocket);
}

}  // namespace

void stream_headed_measure_in(sv_descriptor* d, const uint8_t*, uint64_t size) {
    *d = {};
    // Eight bytes or fewer hold no stream and give 0, matching the sizes that
    // stream_headed_build_in rejects.
    d->words = size > HEADER_BYTES ? 3 : 0;
}

pocket* stream_headed_build_in(const uint8_t* data, uint64_t size, const sv_descriptor*) {
    if (size <= HEADER_BYTES) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    // Byte 7, the last of the header, holds the writer's platform code. The size test above
    // guarantees that it exists and that the subtraction leaves at least 1.
    return read_stream(data + HEADER_BYTES, size - HEADER_BYTES, translate_old_code(data[7]));
}

uint64_t stream_headed_measure_out(word* slot) {
    uint8_t header[48];
    uint64_t h;
    return measure(slot, header, &h) + HEADER_BYTES;
}

void stream_headed_write_out(word* slot, uint8_t* out, uint64_t size) {
    if (size < HEADER_BYTES) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    const uint8_t header[HEADER_BYTES] = {0, 0, 0, 0, 0, 0, 0, uint8_t(PLATFORM_CODE)};
    memcpy(out, header, HEADER_BYTES);
    // The stream gets what remains after the header: for a 100-byte array stream, measure_out
    // gives 108 and 100 is passed on here.
    write_stream(slot, out + HEADER_BYTES, size - HEADER_BYTES);
}

void stream_measure_in(sv_descriptor* d, const uint8_t*, uint64_t size) {
    *d = {};
    d->words = size ? 3 : 0;
}

pocket* stream_build_in(const uint8_t* data, uint64_t size, const sv_descriptor*) {
    // With no header to name a platform, the data is decoded as this build's own.
    return read_stream(data, size, uint8_t(PLATFORM_CODE));
}

uint64_t stream_measure_out(word* slot) {
    uint8_t header[48];
    uint64_t h;
    return measure(slot, header, &h);
}

void stream_write_out(word* slot, uint8_t* out, uint64_t size) { write_stream(slot, out, size); }

// The spreadsheet's XML is read by the ⎕XML reader, which wants a
// terminated text: the block is copied with a NUL after it (kept until the
// next read, so that an error in the reader leaves nothing behind).
void xmlss_measure_in(sv_descriptor* d, const uint8_t*, uint64_t size) {
    *d = {};
    d->words = size ? 3 : 0;
}

pocket* xmlss_build_in(const uint8_t* data, uint64_t size, const sv_descriptor*) {
    static uint8_t* copy = nullptr;
    // On the first call this frees null, which does nothing. Later calls release the previous
    // text, so no pointer into it may be kept across reads.
    free(copy);
    copy = static_cast<uint8_t*>(malloc(size + 1));
    if (!copy) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    memcpy(copy, data, size);
    copy[size] = 0;
    return xmlss_convert(copy);
}
