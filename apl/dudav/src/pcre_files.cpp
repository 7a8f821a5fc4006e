// ⎕R and ⎕S on tied native files: the input text read from a tie's position
// to its end in the encoding its byte-order mark or InEnc names, and output
// appended to a tie, one text at a time, each followed by the line end.
#include "pcre_search.h"
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include "error.h"
#include "heap.h"
#include "root.h"
#include "elemread.h"
#include "nfile.h"
#include "textenc.h"

namespace {

// Moves text between tied files and character arrays, converting by an encoding id. Reading takes
// the bytes from the tie's position to the end, lets a byte-order mark overrule the encoding asked
// for, and decodes them; the code handed back tells the encoding used and whether a mark was
// found. Output has to be opened first, which seeks to the end of the file, and is then written
// text by text. The tie's entry is looked up again by number after an allocation.
const char SRC[] = "pcre";
enum : int32_t {
    MSG_INPUT_TIE = 170, MSG_OUTPUT_TIE = 171, MSG_INPUT_ERROR = 172, MSG_OUTPUT_TRANSLATION = 181,
    MSG_INPUT_CHARACTER = 188,
};

native_tie_entry* tie_of(int64_t tie, int32_t message) {
    // The range is tested before the cast, so a number that does not fit int32 cannot be cut down
    // to that of another tie.
    native_tie_entry* e = tie < 0 && tie >= -2147483647 ? native_tie_find(int32_t(tie), false) : nullptr;
    if (!e) signal_error(ERR_FILE_TIE, message, 0, SRC, __LINE__);
    return e;
}

bool is_line_end(uint32_t c) { return (c >= 10 && c <= 13) || c == 133 || c == 0x2028 || c == 0x2029; }

}  // namespace

void search_tie_check(int64_t tie, bool output) { tie_of(tie, output ? MSG_OUTPUT_TIE : MSG_INPUT_TIE); }

pocket* search_file_text(int64_t tie, int in_enc, int* code) {
    native_tie_entry* e = tie_of(tie, MSG_INPUT_TIE);
    int64_t size = native_current_size(e), from = e->position;
    uint64_t n = size > from ? uint64_t(size - from) : 0;
    temps_node bytes;
    temps_push(&bytes, pocket_alloc(ET_CHAR8, 1, n));
    // A read may bring fewer bytes than asked for, so the loop goes on at done until n bytes are
    // in. An interrupted read is tried again, and the tie's position moves along with the bytes
    // taken.
    for (uint64_t done = 0; done < n;) {
        e = tie_of(tie, MSG_INPUT_TIE);
        uint8_t* d = static_cast<uint8_t*>(pocket_data(as_pocket(bytes.pocket)));
        ssize_t k = ::read(e->descriptor, d + done, size_t(n - done));
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) {
            int err = errno;
            signal_error(100 + uint32_t(err), MSG_INPUT_ERROR, uint64_t(err), SRC, __LINE__);
        }
        e->position += k;
        if (k == 0) {
            n = done;   // the file shrank meanwhile
            break;
        }
        done += uint64_t(k);
    }
    // A byte-order mark is looked for only at the start of the file.
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(as_pocket(bytes.pocket)));
    int id = in_enc & 15, skip = 0;
    *code = id;
    if (from == 0) {
        // The first entry that fits wins, so a mark that begins with another entry's whole mark
        // has to come earlier in the table.
        for (const text_encoding& t : text_encoding_table)
            if (t.bom_length > 0 && uint64_t(t.bom_length) <= n && memcmp(d, t.bom, size_t(t.bom_length)) == 0) {
                id = t.id;
                skip = t.bom_length;
                *code = id | ENC_BOM;
                break;
            }
    }
    // Characters first counted, then stored in the narrowest width.
    uint64_t count = 0;
    uint32_t widest = 0;
    // This pass finds the count and the width and reports characters that do not decode. The
    // second pass repeats the same steps over the same bytes, so it needs no check and fills
    // exactly count elements.
    for (uint64_t at = uint64_t(skip); at < n; count++) {
        uint32_t cp;
        int used = decode_char(id, d + at, d + n, &cp);
        if (used <= 0) signal_error(ERR_TRANSLATION, MSG_INPUT_CHARACTER, 0, SRC, __LINE__);
        if (cp > widest) widest = cp;
        at += uint64_t(used);
    }
    unsigned type = widest < 256 ? ET_WCHAR8 : widest < 65536 ? ET_WCHAR16 : ET_WCHAR32;
    pocket* text = pocket_alloc(type, 1, count);
    d = static_cast<const uint8_t*>(pocket_data(as_pocket(bytes.pocket)));
    void* o = pocket_data(text);
    uint64_t i = 0;
    for (uint64_t at = uint64_t(skip); at < n; i++) {
        uint32_t cp;
        at += uint64_t(decode_char(id, d + at, d + n, &cp));
        if (type == ET_WCHAR8) static_cast<uint8_t*>(o)[i] = uint8_t(cp);
        else if (type == ET_WCHAR16) static_cast<uint16_t*>(o)[i] = uint16_t(cp);
        else static_cast<uint32_t*>(o)[i] = cp;
    }
    temps_pop(&bytes);
    release_slot(&bytes.pocket);
    return text;
}

void search_output_open(int64_t tie, int code) {
    native_tie_entry* e = tie_of(tie, MSG_OUTPUT_TIE);
    int64_t size = native_current_size(e);
    native_seek(e, size);
    const text_encoding* t = encoding_find(code & 15);
    // The mark goes into an empty file; appended to existing text it would stand in the middle.
    if ((code & ENC_BOM) && size == 0 && t->bom_length > 0) native_write(e, t->bom, uint64_t(t->bom_length));
}

void search_output_write(int64_t tie, int code, int eol, word* text) {
    pocket* p = as_pocket(*text);
    uint64_t n = pocket_element_count(p);
    if (n == 0) return;
    static const uint32_t ends[10][2] = {{0, 0}, {0, 0}, {13, 0}, {10, 0}, {13, 10}, {133, 0}, {12, 0},
                                         {0x2028, 0}, {0x2029, 0}, {11, 0}};
    uint32_t last = pocket_char(p, n - 1);
    // Nothing is added when the text already ends in a line end or eol lies outside 2 to 9. With
    // eol 4, 'abc' gets the two characters 13 and 10.
    uint64_t extra = is_line_end(last) || eol < 2 || eol > 9 ? 0 : ends[eol][1] ? 2 : 1;
    temps_node bytes;
    // Leaves four bytes per character: 3 characters and a two-character line end get 20.
    temps_push(&bytes, pocket_alloc(ET_CHAR8, 1, 4 * (n + extra)));
    uint64_t len = 0;
    int id = code & 15;
    for (uint64_t k = 0; k < n + extra; k++) {
        uint32_t cp = k < n ? pocket_char(as_pocket(*text), k) : ends[eol][k - n];
        uint8_t* o = static_cast<uint8_t*>(pocket_data(as_pocket(bytes.pocket))) + len;
        int used = encode_char(id, cp, o);
        // The whole text is encoded before the write, so a character that fails leaves the file
        // without a part of this text.
        if (used <= 0) signal_error(ERR_TRANSLATION, MSG_OUTPUT_TRANSLATION, 0, SRC, __LINE__);
        len += uint64_t(used);
    }
    native_tie_entry* e = tie_of(tie, MSG_OUTPUT_TIE);
    native_write(e, pocket_data(as_pocket(bytes.pocket)), len);
    temps_pop(&bytes);
    release_slot(&bytes.pocket);
}
