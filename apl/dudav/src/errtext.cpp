// Error numbers and their texts: error_message_text fills one static buffer
// and leaves the length beside it; callers copy what they need at once.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include "error.h"

namespace {

// Turns an error number into UTF-16 text and, for ⎕EM, into character vectors in the result
// register. A lookup tries the special number 76, then the table, then the range 101 to 199, and
// last a plain numbered text. Each of these routes ends in store, which puts the text in
// text_buffer and its length in error_message_length. quad_em reads its numbers through
// right_accessor and has text_vector copy each text into the heap before the next lookup
// overwrites the buffer.
struct text_row {
    uint16_t number;
    const char16_t* text;
};

// Searched from the top by number. A row with an empty text still counts as a match, so 1001 gives
// a text of length 0 and not "ERROR 1001".
const text_row error_texts[] = {
    {1, u"WS FULL"},
    {2, u"SYNTAX ERROR"},
    {3, u"INDEX ERROR"},
    {4, u"RANK ERROR"},
    {5, u"LENGTH ERROR"},
    {6, u"VALUE ERROR"},
    {7, u"FORMAT ERROR"},
    {10, u"LIMIT ERROR"},
    {11, u"DOMAIN ERROR"},
    {12, u"HOLD ERROR"},
    {13, u"OPTION ERROR"},
    {15, u"LST FULL"},
    {16, u"NONCE ERROR"},
    {17, u"ACCESS ERROR"},
    {18, u"FILE TIE ERROR"},
    {19, u"FILE ACCESS ERROR"},
    {20, u"FILE INDEX ERROR"},
    {21, u"FILE FULL"},
    {22, u"FILE NAME ERROR"},
    {23, u"FILE DAMAGED"},
    {24, u"FILE TIED"},
    {25, u"FILE TIED REMOTELY"},
    {26, u"FILE SYSTEM ERROR"},
    {28, u"FILE SYSTEM NOT AVAILABLE"},
    {30, u"FILE SYSTEM TIES USED UP"},
    {31, u"FILE TIE QUOTA USED UP"},
    {32, u"FILE NAME QUOTA USED UP"},
    {34, u"FILE SYSTEM NO SPACE"},
    {35, u"FILE ACCESS ERROR - CONVERTING FILE"},
    {36, u"INCOMPATIBLE ARRAY"},
    {38, u"FILE COMPONENT DAMAGED"},
    {52, u"FIELD CONTENTS RANK ERROR"},
    {53, u"FIELD CONTENTS TOO MANY COLUMNS"},
    {54, u"FIELD POSITION ERROR"},
    {55, u"FIELD SIZE ERROR"},
    {56, u"FIELD CONTENTS/TYPE MISMATCH"},
    {57, u"FIELD TYPE/BEHAVIOUR UNRECOGNISED"},
    {58, u"FIELD ATTRIBUTES RANK ERROR"},
    {59, u"FIELD ATTRIBUTES LENGTH ERROR"},
    {60, u"FULL-SCREEN ERROR"},
    {61, u"KEY CODE UNRECOGNISED"},
    {62, u"KEY CODE RANK ERROR"},
    {63, u"KEY CODE TYPE ERROR"},
    {70, u"FORMAT FILE ACCESS ERROR"},
    {71, u"FORMAT FILE ERROR"},
    {72, u"NO PIPES"},
    {73, u"LOST SLAVE"},
    {84, u"TRAP ERROR"},
    {86, u"FUTURE ERROR"},
    {90, u"EXCEPTION"},
    {91, u"EXTERNAL DLL EXCEPTION"},
    {92, u"TRANSLATION ERROR"},
    {93, u"UNACCEPTABLE CHARACTER"},
    {94, u"CHARACTER NOT REPRESENTABLE IN MORVANE"},
    {98, u"AFFIRM ERROR"},
    {99, u"INTERNAL ERROR"},
    {1001, u""},
    {1002, u""},
    {1003, u"INTERRUPT"},
    {1004, u"INPUT INTERRUPT"},
    {1005, u"EOF INTERRUPT"},
    {1006, u"TIMEOUT"},
    {1007, u"RESIZE"},
    {1008, u"DEADLOCK"},
    {32772, u""},
    {32774, u"DEBUG CUTSTACK"},
    {32775, u"DEBUG RESET"},
};

// Room for 127 characters and the terminating zero; longer texts are cut. Numbered texts are
// composed in format_buffer and then copied by store, so source and target never overlap.
constexpr size_t TEXT_CELLS = 128;
char16_t text_buffer[TEXT_CELLS];
char16_t format_buffer[TEXT_CELLS];

// Appends 8-bit text to format_buffer at *at, never past its last cell.
void put_narrow(size_t* at, const char* s) {
    while (*s && *at < TEXT_CELLS - 1) format_buffer[(*at)++] = char16_t(uint8_t(*s++));
}

// Formats "ERROR %u" or "FILE ERROR %u %ls" into format_buffer, which is
// terminated at its last cell whatever the length.
void format_numbered(const char* prefix, uint32_t n, const char* tail) {
    // The largest 32-bit number has ten digits, so it fits with its terminator.
    char digits[16];
    snprintf(digits, sizeof digits, "%u", n);
    size_t at = 0;
    put_narrow(&at, prefix);
    put_narrow(&at, digits);
    if (tail) {
        put_narrow(&at, " ");
        put_narrow(&at, tail);
    }
    // put_narrow stops at index 127 at the latest, so this write stays inside the buffer.
    format_buffer[at] = 0;
    format_buffer[TEXT_CELLS - 1] = 0;
}

const char16_t* store(const char16_t* s) {
    size_t n = 0;
    while (s[n] && n < TEXT_CELLS - 1) {
        text_buffer[n] = s[n];
        n++;
    }
    text_buffer[n] = 0;
    // The length leaves out the terminating zero: "INDEX ERROR" gives 11.
    error_message_length = uint32_t(n);
    return text_buffer;
}

}  // namespace

uint32_t error_message_length = 0;

const char16_t* error_message_text(uint32_t n) {
    if (n == 76) {
        // The text for 76 depends on errno as the failed call left it, so nothing that may change
        // errno can run before this read. On Linux 11 is EAGAIN and 12 is ENOMEM.
        int e = errno;
        return store(e == 11 ? u"PROCESSOR TABLE FULL" : e == 12 ? u"INSUFFICIENT SWAP SPACE"
                                                                 : u"UNABLE TO FORK PROCESS");
    }
    for (const text_row& r : error_texts)
        if (r.number == n) return store(r.text);
    // These numbers carry a system error number plus 100: 102 becomes "FILE ERROR 2 " followed by
    // the strerror text for 2.
    if (n >= 101 && n <= 199) {
        format_numbered("FILE ERROR ", n - 100, strerror(int(n - 100)));
        return store(format_buffer);
    }
    format_numbered("ERROR ", n, nullptr);
    return store(format_buffer);
}

// ⎕EM: the texts of a scalar or vector of error numbers, each a vector of
// 16-bit characters.
#include "accessor.h"
#include "root.h"

static pocket* text_vector(uint32_t n) {
    const char16_t* t = error_message_text(n);
    uint32_t len = error_message_length;
    pocket* v = pocket_alloc(ET_WCHAR16, 1, len);
    // The static buffer is not touched by an allocation: copy after it.
    memcpy(pocket_data(v), t, len * 2);
    return v;
}

void quad_em() {
    pocket* r = as_pocket(Rarg.pocket);
    if (is_pocket_word(Rarg.pocket) && pocket_is_array(r) && pocket_rank(r) > 1)
        signal_error(ERR_RANK, 0, 0, "errtext.cpp", __LINE__);
    // Elements are delivered as 16-bit integers, which is why both branches below read value.i16.
    acc_init_target(&right_accessor, &Rarg.pocket, ET_INT16);
    // A placeholder's value is seen only now.
    if (right_accessor.rank > 1) signal_error(ERR_RANK, 0, 0, "errtext.cpp", __LINE__);
    uint64_t count = right_accessor.count;
    bool scalar = right_accessor.rank == 0;
    release_register(Rslt);
    if (scalar) {
        // A scalar's value is read straight after the accessor is set up, without a call of its
        // routine.
        int16_t v = right_accessor.value.i16;
        if (v < 0) signal_error(ERR_DOMAIN, 0, 0, "errtext.cpp", __LINE__);
        Rslt.pocket = as_word(text_vector(uint32_t(v)));
        return;
    }
    Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, count));
    // This pointer holds only until the next allocation, so the filling loop fetches the data
    // address again for each store.
    word* items = static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)));
    // An empty argument gives an empty nested vector whose first cell still receives a counted
    // reference to the shared empty character vector.
    if (count == 0) {
        items[0] = as_word(add_ref(shared_empty_char()));
        return;
    }
    // The result is already in Rslt while the loop below allocates and may signal an error, so
    // unfilled items must hold 0 and not leftover memory.
    for (uint64_t i = 0; i < count; i++) items[i] = 0;
    for (uint64_t i = 0; i < count; i++) {
        // The routine runs once before each read to bring the next element into value.
        right_accessor.routine(&right_accessor);
        int16_t v = right_accessor.value.i16;
        if (v < 0) signal_error(ERR_DOMAIN, 0, 0, "errtext.cpp", __LINE__);
        pocket* t = text_vector(uint32_t(v));
        // The result may have moved while the text was allocated.
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[i] = as_word(t);
    }
}
