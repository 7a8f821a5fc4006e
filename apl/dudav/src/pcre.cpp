// ⎕R and ⎕S on PCRE: the call with its options, the cache of compiled
// patterns, the replacement language, the blocks of the input, the matching
// and the results. Every piece of a call's state lives in this C frame or in
// workspace arrays held on the temporaries stack, so a transformation
// function that itself searches, or fails, leaves the outer call intact, and
// an error frees everything with the temporaries.
#include "pcre_search.h"
#include <pcre.h>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include "callline.h"
#include "casemap.h"
#include "elemread.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "heap.h"
#include "interrupt_poll.h"
#include "names.h"
#include "op.h"
#include "root.h"
#include "si.h"
#include "structural.h"
#include "textenc.h"
#include "tokens.h"
#include "utf8form.h"
#include "variant.h"
#include "wrapcall.h"

namespace {

const char SRC[] = "pcre";
constexpr unsigned RS_REGEX_CACHE = 54;   // root slot of the compiled-pattern cache
// These are slots 1 to 16 of the cache vector, kept most recently used first; slot 0 holds a
// format number, which makes 17 items.
constexpr uint64_t CACHE_ENTRIES = 16;
// The count includes group 0, the whole match, so a replacement can name groups 0 to 63.
constexpr int MAX_GROUPS = 64;
constexpr uint32_t ERR_FILE_TIE = 18;

enum : int32_t {
    MSG_ESCAPE = 160, MSG_COMPILE = 161, MSG_STUDY = 162, MSG_OPTION_VALUE = 163, MSG_ONLY_SEARCH = 164,
    MSG_ONLY_REPLACE = 165, MSG_LINE_MODE = 166, MSG_INTERNAL = 167, MSG_GROUP_NAME = 168, MSG_TOO_LONG = 169,
    MSG_INPUT_TIE = 170, MSG_OUTPUT_TIE = 171, MSG_PATTERN_FORMAT = 174, MSG_TRANSFORMATION = 175,
    MSG_DESTINATION = 176, MSG_INPUT = 177, MSG_UNICODE_TO_UTF8 = 179, MSG_UNTERMINATED = 183,
    MSG_GROUP_RANGE = 184, MSG_NUMERIC = 185, MSG_NAME_EXPECTED = 186, MSG_NAME_INVALID = 187,
    MSG_TOO_MANY_PATTERNS = 189, MSG_TOO_MANY_BLOCKS = 190, MSG_SUBPATTERNS = 191, MSG_FN_VALUE = 192,
    MSG_FN_TEXT = 193, MSG_HEX = 196, MSG_OUTPUT_ARRAY = 173,
};

// ---- small helpers ----
bool is_char_type(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }
bool is_simple_char(pocket* p) { return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && is_char_type(pocket_type(p)); }
bool is_simple_num(pocket* p) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return false;
    unsigned t = pocket_type(p);
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64 || t == ET_FLOAT64;
}

// ---- byte vectors in temporaries nodes: the shape is the room ----
void room_for(temps_node* v, uint64_t need) {
    // Growth at least doubles the room once it is 64 or more. With room 64 and need 300, add goes
    // 64, 128, 256 and the new room is 320. pocket_resize takes the increase in 8-byte words, here
    // 32.
    uint64_t room = as_pocket(v->pocket)->w[0];
    if (need <= room) return;
    uint64_t add = room < 64 ? 64 : room;
    while (room + add < need) add *= 2;
    // The array may move when it grows, so a pointer taken from bytes_of before a call of room_for
    // has to be taken again after it.
    pocket_resize(&v->pocket, (add + 7) / 8);
    as_pocket(v->pocket)->w[0] = room + add;
}
inline uint8_t* bytes_of(temps_node* v) { return static_cast<uint8_t*>(pocket_data(as_pocket(v->pocket))); }
void bytes_put(temps_node* v, uint64_t* len, const uint8_t* b, uint64_t n) {
    // b must not point into v's own array, because the growth here may move that array before the
    // copy is made.
    room_for(v, *len + n);
    memcpy(bytes_of(v) + *len, b, n);
    *len += n;
}
void bytes_copy_within(temps_node* to, uint64_t* len, temps_node* from, uint64_t a, uint64_t b) {
    // An empty or reversed range adds nothing. Both addresses are taken after room_for, and the
    // two nodes must be different ones since memcpy does not allow overlap.
    if (b <= a) return;
    room_for(to, *len + (b - a));
    memcpy(bytes_of(to) + *len, bytes_of(from) + a, b - a);
    *len += b - a;
}
// Text reaches PCRE only as valid UTF-8: surrogates and code points above
// U+10FFFF have no UTF-8 form and are refused.
inline void check_encodable(uint32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) signal_error(ERR_DOMAIN, MSG_UNICODE_TO_UTF8, 0, SRC, __LINE__);
}
// The input must be valid UTF-8 with p on a first byte: the length comes from that byte alone and
// no end is checked. E2 82 AC gives 2 << 12 | 2 << 6 | 0x2C = 0x20AC with used = 3.
inline uint32_t utf8_decode(const uint8_t* p, int* used) {
    uint8_t b = p[0];
    if (b < 0x80) { *used = 1; return b; }
    if ((b & 0xE0) == 0xC0) { *used = 2; return uint32_t(b & 0x1F) << 6 | (p[1] & 0x3F); }
    if ((b & 0xF0) == 0xE0) { *used = 3; return uint32_t(b & 0x0F) << 12 | uint32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F); }
    *used = 4;
    return uint32_t(b & 0x07) << 18 | uint32_t(p[1] & 0x3F) << 12 | uint32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
}
// Characters in UTF-8 bytes [a, b).
inline uint64_t char_count(const uint8_t* d, uint64_t a, uint64_t b) {
    uint64_t n = 0;
    // Bytes of the form 10xxxxxx continue a character, so counting the others counts characters.
    // Both a and b must lie on character boundaries.
    for (uint64_t k = a; k < b; k++) n += (d[k] & 0xC0) != 0x80;
    return n;
}
// A character vector of the narrowest type from UTF-8 bytes [a, b) of the
// vector in the node.
pocket* chars_from_utf8(temps_node* v, uint64_t a, uint64_t b) {
    const uint8_t* d = bytes_of(v);
    uint64_t n = 0;
    uint32_t bits = 0;
    for (uint64_t k = a; k < b;) {
        // the text is held: an interrupt before the copy leaves nothing behind
        interrupt_poll_every(n, SRC, __LINE__);
        int used;
        // The OR of the code points has the same highest bit as the largest of them, which is
        // enough to pick the width: 0x41 with 0x20AC gives 0x20ED, so 16 bits.
        bits |= utf8_decode(d + k, &used);
        k += uint64_t(used);
        n++;
    }
    unsigned type = bits >= 0x10000 ? ET_WCHAR32 : bits >= 0x100 ? ET_WCHAR16 : ET_WCHAR8;
    pocket* p = pocket_alloc(type, 1, n);
    // The allocation may have moved the source, so its address is taken again before the second
    // pass.
    d = bytes_of(v);
    void* o = pocket_data(p);
    uint64_t i = 0;
    for (uint64_t k = a; k < b; i++) {
        int used;
        uint32_t c = utf8_decode(d + k, &used);
        k += uint64_t(used);
        if (type == ET_WCHAR8) static_cast<uint8_t*>(o)[i] = uint8_t(c);
        else if (type == ET_WCHAR16) static_cast<uint16_t*>(o)[i] = uint16_t(c);
        else static_cast<uint32_t*>(o)[i] = c;
    }
    return p;
}

// ---- options ----
const variant_option_entry option_table[] = {
    {1, 4, U"Mode"}, {2, 6, U"DotAll"}, {3, 3, U"EOL"}, {4, 4, U"NEOL"}, {5, 2, U"ML"}, {6, 6, U"Greedy"},
    {7, 2, U"IC"}, {8, 2, U"OM"}, {9, 5, U"InEnc"}, {10, 6, U"OutEnc"}, {11, 3, U"Enc"},
    {12, 10, U"ResultText"}, {13, 8, U"Optimise"}, {0, 0, nullptr},
};
// Indexed by option id. Entry 0 names IC when it is set by the implied option, so that an error
// tells the two ways of giving it apart.
const char16_t* const option_names[14] = {u"IC (implied)", u"Mode", u"DotAll", u"EOL", u"NEOL", u"ML", u"Greedy",
                                          u"IC", u"OM", u"InEnc", u"OutEnc", u"Enc", u"ResultText", u"Optimise"};
[[noreturn]] void bad_option(int32_t id) {
    signal_error(ERR_DOMAIN, MSG_OPTION_VALUE, 0, SRC, __LINE__, option_names[id]);
}
bool text_is(pocket* p, const char* t) {
    uint64_t n = pocket_element_count(p);
    // The length test comes first, which keeps t[k] inside the word; the comparison is exact, case
    // included.
    if (strlen(t) != n) return false;
    for (uint64_t k = 0; k < n; k++)
        if (pocket_char(p, k) != uint8_t(t[k])) return false;
    return true;
}
// Returns the index of the word, which callers use to look up their own value, so the order of a
// word list and of the values beside it must change together.
int text_choice(pocket* p, const char* const* words, int count, int32_t id) {
    if (!pocket_is_array(p) || !is_simple_char(p) || pocket_rank(p) > 1) bad_option(id);
    for (int k = 0; k < count; k++)
        if (text_is(p, words[k])) return k;
    bad_option(id);
}
int64_t number_choice(pocket* p, int32_t id, int64_t low, int64_t high) {
    int64_t v;
    if (!pocket_is_array(p) || pocket_rank(p) != 0 || !single_whole_number(p, &v) || v < low || v > high) bad_option(id);
    return v;
}
// The index serves to tell Implied (0) from a named encoding; the encoding code itself is got by
// the callers from encoding_code_of. Implied is refused where there is nothing to take it from.
int encoding_choice(pocket* p, int32_t id, bool implied_allowed) {
    static const char* const names[] = {
        "Implied", "UTF-8", "UTF-8-BOM", "UTF-8-NOBOM", "UTF-16LE", "UTF-16LE-BOM", "UTF-16LE-NOBOM", "UTF-16BE",
        "UTF-16BE-BOM", "UTF-16BE-NOBOM", "UTF-16", "UTF-16-BOM", "UTF-16-NOBOM", "UTF-32LE", "UTF-32LE-BOM",
        "UTF-32LE-NOBOM", "UTF-32BE", "UTF-32BE-BOM", "UTF-32BE-NOBOM", "UTF-32", "UTF-32-BOM", "UTF-32-NOBOM",
        "ASCII", "Windows-1252", "ANSI", "UTF8", "UTF8-BOM", "UTF16LE", "UTF16LE-BOM", "UTF16BE", "UTF16BE-BOM"};
    int k = text_choice(p, names, int(sizeof names / sizeof names[0]), id);
    if (k == 0 && !implied_allowed) bad_option(id);
    return k;
}

void option_callback(int32_t id, word* value, void* context) {
    // The context is the search_options of the current call, already filled with defaults by
    // search_apply, so an option that is not given keeps its default.
    search_options& o = *static_cast<search_options*>(context);
    pocket* v = as_pocket(*value);
    static const char* const modes[] = {"L", "D", "M"};
    static const char* const eols[] = {"CR", "LF", "CRLF", "VT", "NEL", "FF", "LS", "PS"};
    // The values are the line-end kinds of newline_bytes and line_end_at, in the order of eols: VT
    // is at index 3 and has kind 9.
    static const int eol_kinds[] = {2, 3, 4, 9, 5, 6, 7, 8};
    static const char* const results[] = {"Simple", "Nested", "Implied"};
    switch (id) {
        case 0: o.caseless = int(number_choice(v, 0, 0, 1)); break;
        case 1: o.mode = "LDM"[text_choice(v, modes, 3, id)]; break;
        case 2: o.dotall = int(number_choice(v, id, 0, 1)); break;
        case 3: o.eol = eol_kinds[text_choice(v, eols, 8, id)]; break;
        case 4: o.neol = int(number_choice(v, id, 0, 1)); break;
        case 5: o.ml = number_choice(v, id, -2147483647, 2147483647); break;
        case 6: o.greedy = int(number_choice(v, id, 0, 1)); break;
        case 7: o.caseless = int(number_choice(v, id, 0, 1)); break;
        case 8:
            if (o.replace) signal_error(ERR_DOMAIN, MSG_ONLY_SEARCH, 0, SRC, __LINE__, option_names[id]);
            o.om = int(number_choice(v, id, 0, 1));
            break;
        // The low four bits of the code are what is kept for input; the output side keeps the
        // whole code.
        case 9: encoding_choice(v, id, false); o.in_enc = encoding_code_of(v) & 15; break;
        // Implied is stored as 0, which search_apply later replaces by the input file's encoding
        // or UTF-8.
        case 10: o.out_enc = encoding_choice(v, id, true) ? encoding_code_of(v) : 0; break;
        case 11:
            encoding_choice(v, id, false);
            o.out_enc = encoding_code_of(v);
            o.in_enc = o.out_enc & 15;
            break;
        case 12:
            if (!o.replace) signal_error(ERR_DOMAIN, MSG_ONLY_REPLACE, 0, SRC, __LINE__, option_names[id]);
            o.result_text = text_choice(v, results, 3, id);
            o.result_text_given = 1;
            break;
        case 13: o.optimise = int(number_choice(v, id, 0, 2)); break;
        default: break;
    }
}

// ---- the compiled-pattern cache ----
// Entries compiled by another PCRE (a workspace saved elsewhere) are not
// trusted: every entry carries the library's version and the word size.
pocket* library_stamp() {
    // The same text is built in stamp_matches; if one format changes the other has to follow, or
    // no cached entry would match.
    char text[96];
    snprintf(text, sizeof text, "%s/%zu", pcre_version(), sizeof(void*));
    return narrow_string_array(text);
}
bool stamp_matches(word w) {
    if (!is_pocket_word(w)) return false;
    pocket* p = as_pocket(w);
    if (!pocket_is_array(p) || !is_simple_char(p) || pocket_rank(p) != 1) return false;
    char text[96];
    snprintf(text, sizeof text, "%s/%zu", pcre_version(), sizeof(void*));
    return text_is(p, text);
}

// The positions of the parts inside a cache entry. CE_ITEMS is the number of parts and doubles as
// the length test for an entry found in the cache.
enum { CE_HASH, CE_TEXT, CE_OPTIONS, CE_STAMP, CE_CODE, CE_STUDY, CE_STUDIED, CE_NAMES, CE_ITEMS };

// The pointer leads into the array itself, so it must be fetched again after anything that
// allocates and may move the array.
inline word* items(word w) { return static_cast<word*>(pocket_data(as_pocket(w))); }

void cache_validate() {
    word& c = root_slot(RS_REGEX_CACHE);
    if (!is_pocket_word(c)) return;
    pocket* p = as_pocket(c);
    int64_t stamp;
    // A usable cache is a nested vector of 17 whose first item is the number 19. Anything else is
    // released, and pattern_compile then builds a new one.
    bool ok = pocket_kind_of(p) == KIND_NESTED_ARRAY && pocket_rank(p) == 1 && p->w[0] == 17 &&
              is_pocket_word(items(c)[0]) && single_whole_number(as_pocket(items(c)[0]), &stamp) && stamp == 19;
    if (!ok) release_slot(&c);
}

// The UTF-8 bytes of the pattern in the slot (a NUL character as \x{0}),
// ended by a NUL, into a new byte vector; its shape is the length.
pocket* pattern_bytes(word* slot) {
    // The first pass measures and refuses characters without a UTF-8 form, the second writes.
    // Refusing before the allocation means that an error leaves no unheld array behind.
    pocket* p = as_pocket(*slot);
    uint64_t n = pocket_element_count(p), len = 0;
    for (uint64_t k = 0; k < n; k++) {
        uint32_t c = pocket_char(p, k);
        check_encodable(c);
        // A NUL takes the five characters of \x{0}, because pcre_compile stops at a NUL byte. The
        // characters a, é and € take 1 + 2 + 3 = 6 bytes.
        len += c == 0 ? 5 : c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    pocket* b = pocket_alloc(ET_CHAR8, 1, len + 1);
    p = as_pocket(*slot);
    uint8_t* o = static_cast<uint8_t*>(pocket_data(b));
    for (uint64_t k = 0; k < n; k++) {
        uint32_t c = pocket_char(p, k);
        if (c == 0) { memcpy(o, "\\x{0}", 5); o += 5; }
        else o += utf8_encode_char(c, o);
    }
    *o = 0;
    // The array has room for len + 1 bytes; the shape leaves out the closing NUL, which is still
    // there for pcre_compile.
    b->w[0] = len;
    return b;
}

// The cache entry of pattern j (the text in the slot), compiled when absent.
pocket* pattern_compile(word* slot, int options, uint64_t j) {
    // The slot must be held by the caller, as the work below allocates. The entry returned carries
    // a reference of its own for the caller, whether it was found or built.
    if (!is_pocket_word(*slot) || !pocket_is_array(as_pocket(*slot)))
        signal_error(ERR_SYNTAX, MSG_PATTERN_FORMAT, 0, SRC, __LINE__);
    pocket* p = as_pocket(*slot);
    if (!is_simple_char(p)) signal_error(ERR_DOMAIN, MSG_PATTERN_FORMAT, 0, SRC, __LINE__);
    if (pocket_rank(p) > 1) signal_error(ERR_RANK, MSG_PATTERN_FORMAT, 0, SRC, __LINE__);
    temps_node text;
    temps_push(&text, pattern_bytes(slot));
    uint64_t len = as_pocket(text.pocket)->w[0];
    // The hash folds the options and the text into one byte. It merely rules entries out quickly;
    // options, stamp and text are still compared.
    uint8_t hash = uint8_t(options ^ (options >> 8) ^ (options >> 16) ^ (options >> 24));
    for (uint64_t k = 0; k < len; k++) hash ^= bytes_of(&text)[k];
    cache_validate();
    word cache = root_slot(RS_REGEX_CACHE);
    if (is_pocket_word(cache)) {
        for (uint64_t w = 1; w <= CACHE_ENTRIES; w++) {
            word e = items(cache)[w];
            // Unused slots hold a shared zero, which is not nested, so they are passed over here.
            if (!is_pocket_word(e) || pocket_kind_of(as_pocket(e)) != KIND_NESTED_ARRAY || as_pocket(e)->w[0] != CE_ITEMS) continue;
            int64_t h, opt;
            if (!single_whole_number(as_pocket(items(e)[CE_HASH]), &h) || h != hash) continue;
            if (!single_whole_number(as_pocket(items(e)[CE_OPTIONS]), &opt) || opt != options) continue;
            if (!stamp_matches(items(e)[CE_STAMP])) continue;
            pocket* t = as_pocket(items(e)[CE_TEXT]);
            // compare as UTF-8: the entry's text converted again
            temps_node other;
            // Converting the entry's text allocates, so the text is held by a reference of its own
            // meanwhile.
            temps_push(&other, add_ref(t));
            temps_node ob;
            temps_push(&ob, pattern_bytes(&other.pocket));
            bool same = as_pocket(ob.pocket)->w[0] == len && memcmp(bytes_of(&ob), bytes_of(&text), len) == 0;
            temps_pop(&ob); release_slot(&ob.pocket);
            temps_pop(&other); release_slot(&other.pocket);
            // The conversions may have moved the cache, so it and then the entry are read again
            // through the root slot.
            cache = root_slot(RS_REGEX_CACHE);
            if (!same) continue;
            e = items(cache)[w];
            // most recently used first
            for (uint64_t k = w; k > 1; k--) items(cache)[k] = items(cache)[k - 1];
            // The references change places and none is added or dropped, so no counts change. A
            // hit in slot 4 moves slots 1 to 3 to 2 to 4 and goes to slot 1.
            items(cache)[1] = e;
            temps_pop(&text);
            release_slot(&text.pocket);
            return add_ref(as_pocket(e));
        }
    } else {
        // The new cache goes into its root slot before the stamp is allocated, and is then read
        // back through that slot, since the second allocation may move it.
        root_slot(RS_REGEX_CACHE) = as_word(pocket_alloc(ET_NESTED, 1, 17));
        pocket* stamp = scalar_int_array(19);
        word* c = items(root_slot(RS_REGEX_CACHE));
        c[0] = as_word(stamp);
        // Each slot gets its own reference to the shared zero, as the slots are released one by
        // one when entries drop out.
        for (int k = 1; k < 17; k++) c[k] = as_word(add_ref(shared_zero()));
    }
    const char* error = nullptr;
    int offset = 0;
    pcre* code = pcre_compile(reinterpret_cast<const char*>(bytes_of(&text)), options, &error, &offset, nullptr);
    if (!code) {
        // PCRE gives the error position in bytes; the user's text is in characters. An error at
        // byte 3 after é( is reported as 2.
        int chars = int(char_count(bytes_of(&text), 0, uint64_t(offset)));
        char16_t message[256];
        size_t k = 0;
        for (; error && error[k] && k < 255; k++) message[k] = char16_t(uint8_t(error[k]));
        message[k] = 0;
        signal_error(ERR_DOMAIN, MSG_COMPILE, 0, SRC, __LINE__, int(j), chars, message);
    }
    size_t size = 0;
    pcre_fullinfo(code, nullptr, PCRE_INFO_SIZE, &size);
    temps_node entry;
    temps_push(&entry, pocket_alloc(ET_NESTED, 1, CE_ITEMS));
    pocket* bytes = pocket_alloc(ET_CHAR8, 1, size);
    // A compiled pattern is one relocatable block, so its bytes can be copied into a workspace
    // array and used there, and PCRE's own copy freed.
    memcpy(pocket_data(bytes), code, size);
    pcre_free(code);
    items(entry.pocket)[CE_CODE] = as_word(bytes);
    // the study data goes with the entry; PCRE's own block is freed at once
    pcre_extra* extra = pcre_study(reinterpret_cast<const pcre*>(pocket_data(as_pocket(items(entry.pocket)[CE_CODE]))), 0, &error);
    size_t study = 0;
    if (extra) {
        pcre_fullinfo(reinterpret_cast<const pcre*>(pocket_data(as_pocket(items(entry.pocket)[CE_CODE]))), extra,
                      PCRE_INFO_STUDYSIZE, &study);
    }
    // pcre_study gives null when it finds nothing that would help, which is no error. The entry
    // then stores a zero, and run_pattern leaves the study data out.
    pocket* sd = extra && study ? pocket_alloc(ET_CHAR8, 1, study) : nullptr;
    if (sd) memcpy(pocket_data(sd), extra->study_data, study);
    if (extra) pcre_free_study(extra);
    // The test stands after the study block has been freed, so signalling the error does not
    // strand it.
    if (error) signal_error(ERR_DOMAIN, MSG_STUDY, 0, SRC, __LINE__, u"");
    items(entry.pocket)[CE_STUDY] = sd ? as_word(sd) : as_word(add_ref(shared_zero()));
    items(entry.pocket)[CE_STUDIED] = as_word(add_ref(sd ? shared_one() : shared_zero()));
    items(entry.pocket)[CE_HASH] = as_word(scalar_int_array(hash));
    items(entry.pocket)[CE_OPTIONS] = as_word(scalar_int_array(options));
    pocket* st = library_stamp();
    items(entry.pocket)[CE_STAMP] = as_word(st);
    // The entry keeps the user's array and not the UTF-8 form. The lookup converts it again, and
    // call_function hands it to the function as Pattern.
    items(entry.pocket)[CE_TEXT] = as_word(add_ref(as_pocket(*slot)));
    items(entry.pocket)[CE_NAMES] = as_word(add_ref(shared_zero()));
    cache = root_slot(RS_REGEX_CACHE);
    // Slot 16 is the least recently used. It is released first, then slots 1 to 15 move down one
    // and the new entry takes slot 1.
    release_slot(&items(cache)[CACHE_ENTRIES]);
    for (uint64_t k = CACHE_ENTRIES; k > 1; k--) items(cache)[k] = items(cache)[k - 1];
    // The cache gets a reference of its own. The one the node holds goes to the caller in the
    // return below.
    items(cache)[1] = as_word(add_ref(as_pocket(entry.pocket)));
    temps_pop(&entry);
    temps_pop(&text);
    release_slot(&text.pocket);
    return as_pocket(entry.pocket);
}

// The recursion limit of a match: PCRE recurses on the machine stack, so the
// depth is bounded by what the stack holds (bytes per level, tuned).
unsigned long recursion_limit() {
    static unsigned long limit = 0;
    if (limit) return limit;
    struct rlimit r;
    // Eight megabytes is assumed when the limit is unknown or unlimited. That gives 8388608 / 2 /
    // 1024 = 4096 levels; the cap of 256 megabytes gives 131072.
    unsigned long stack = 8ul << 20;
    if (getrlimit(RLIMIT_STACK, &r) == 0 && r.rlim_cur != RLIM_INFINITY) stack = r.rlim_cur;
    if (stack > (256ul << 20)) stack = 256ul << 20;
    limit = stack / 2 / 1024;  // half the stack, at most 1 KB a level
    if (limit < 1000) limit = 1000;
    return limit;
}

// ---- the replacement language ----
// A program: plain UTF-8 bytes; a NUL starts an escape whose next byte holds
// the operation (bits 0-4) and case folding (32 upper, 64 lower).
enum { OP_NUL = 0, OP_GROUP = 1, OP_NAMED = 2, OP_BLOCK = 4, FOLD_UPPER = 32, FOLD_LOWER = 64 };

pocket* transformation_compile(word* slot) {
    // The slot's text is turned into the program that expand runs once for each match, so errors
    // in the syntax come up before any searching. The text is read through the slot each time
    // because growing the program may move it.
    temps_node prog;
    temps_push(&prog, pocket_alloc(ET_CHAR8, 1, 64));
    uint64_t len = 0;
    pocket* p = as_pocket(*slot);
    uint64_t n = pocket_element_count(p);
    int fold = 0;
    bool escape = false;
    for (uint64_t k = 0; k < n; k++) {
        uint32_t c = pocket_char(as_pocket(*slot), k);
        uint8_t b[8];
        if (!escape) {
            // A literal NUL has to be written as an operation, since a 0 byte marks the start of
            // one.
            if (c == 0) { b[0] = 0; b[1] = OP_NUL; bytes_put(&prog, &len, b, 2); }
            else if (c == '%') { b[0] = 0; b[1] = OP_BLOCK; bytes_put(&prog, &len, b, 2); }
            else if (c == '&') { b[0] = 0; b[1] = OP_GROUP; b[2] = 0; bytes_put(&prog, &len, b, 3); }
            else if (c == '\\') escape = true;
            else { check_encodable(c); bytes_put(&prog, &len, b, uint64_t(utf8_encode_char(c, b))); }
            continue;
        }
        if (c >= '0' && c <= '9') {
            // One digit is taken, so \12 means group 1 followed by the character 2; larger numbers
            // need the form \(12).
            b[0] = 0; b[1] = uint8_t(OP_GROUP | fold); b[2] = uint8_t(c - '0');
            bytes_put(&prog, &len, b, 3);
        } else if (c == '&' || c == '%') {
            if (fold) {
                b[0] = 0; b[1] = uint8_t((c == '&' ? OP_GROUP : OP_BLOCK) | fold); b[2] = 0;
                bytes_put(&prog, &len, b, c == '&' ? 3 : 2);
            } else {
                b[0] = uint8_t(c);
                bytes_put(&prog, &len, b, 1);
            }
        } else if (c == '(') {
            uint64_t v = 0, digits = 0;
            for (k++;; k++) {
                if (k >= n) signal_error(ERR_DOMAIN, MSG_UNTERMINATED, 0, SRC, __LINE__);
                uint32_t d = pocket_char(as_pocket(*slot), k);
                if (d == ')') break;
                if (d < '0' || d > '9') signal_error(ERR_DOMAIN, MSG_NUMERIC, 0, SRC, __LINE__);
                v = v * 10 + (d - '0');
                // Testing at each digit keeps v small however many digits there are, and the
                // result fits the one byte of the program. Whether the pattern has such a group is
                // known only at the match, in expand.
                if (v >= MAX_GROUPS) signal_error(ERR_DOMAIN, MSG_GROUP_RANGE, 0, SRC, __LINE__);
                digits++;
            }
            if (!digits) signal_error(ERR_DOMAIN, MSG_NUMERIC, 0, SRC, __LINE__);
            b[0] = 0; b[1] = uint8_t(OP_GROUP | fold); b[2] = uint8_t(v);
            bytes_put(&prog, &len, b, 3);
        } else if (c == '<') {
            uint8_t name[40];
            int m = 0;
            for (k++;; k++) {
                if (k >= n) signal_error(ERR_DOMAIN, MSG_UNTERMINATED, 0, SRC, __LINE__);
                uint32_t d = pocket_char(as_pocket(*slot), k);
                if (d == '>') break;
                bool ok = (d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z') || (d >= '0' && d <= '9') || d == '_';
                // At most 31 characters are taken, so the name with its NUL fits the buffer here
                // and the one expand uses for its error message.
                if (!ok || m >= 31) signal_error(ERR_DOMAIN, MSG_NAME_INVALID, 0, SRC, __LINE__);
                name[m++] = uint8_t(d);
            }
            if (!m) signal_error(ERR_DOMAIN, MSG_NAME_EXPECTED, 0, SRC, __LINE__);
            b[0] = 0; b[1] = uint8_t(OP_NAMED | fold);
            bytes_put(&prog, &len, b, 2);
            // The NUL is stored with the name so that expand can pass the name to PCRE straight
            // from the program.
            name[m] = 0;
            bytes_put(&prog, &len, name, uint64_t(m) + 1);
        } else if (c == '\\') {
            if (fold) continue;  // \u and \l prefix the next escape
            b[0] = '\\';
            bytes_put(&prog, &len, b, 1);
        } else if (c == 'u' || c == 'l') {
            if (fold) signal_error(ERR_DOMAIN, MSG_ESCAPE, 0, SRC, __LINE__);
            fold = c == 'u' ? FOLD_UPPER : FOLD_LOWER;
            continue;  // still in the escape
        } else if (c == 'n' || c == 'r') {
            b[0] = c == 'n' ? 10 : 13;
            bytes_put(&prog, &len, b, 1);
        } else if (c == 'x') {
            if (k + 1 >= n || pocket_char(as_pocket(*slot), k + 1) != '{') signal_error(ERR_DOMAIN, MSG_ESCAPE, 0, SRC, __LINE__);
            uint64_t v = 0, digits = 0;
            // k stands on the x, so adding 2 passes the brace and reaches the first digit.
            for (k += 2;; k++) {
                if (k >= n) signal_error(ERR_DOMAIN, MSG_UNTERMINATED, 0, SRC, __LINE__);
                uint32_t d = pocket_char(as_pocket(*slot), k);
                if (d == '}') break;
                int h = d >= '0' && d <= '9' ? int(d - '0') : d >= 'a' && d <= 'f' ? int(d - 'a' + 10)
                      : d >= 'A' && d <= 'F' ? int(d - 'A' + 10) : -1;
                if (h < 0) signal_error(ERR_DOMAIN, MSG_HEX, 0, SRC, __LINE__);
                v = v * 16 + uint64_t(h);
                if (v >= 0x110000) signal_error(ERR_DOMAIN, MSG_HEX, 0, SRC, __LINE__);
                digits++;
            }
            // Zero is refused because a 0 byte in the program would be read as the start of an
            // operation.
            if (!digits || v == 0) signal_error(ERR_DOMAIN, MSG_HEX, 0, SRC, __LINE__);
            check_encodable(uint32_t(v));
            bytes_put(&prog, &len, b, uint64_t(utf8_encode_char(uint32_t(v), b)));
        } else {
            signal_error(ERR_DOMAIN, MSG_ESCAPE, 0, SRC, __LINE__);
        }
        // Reached when an escape is complete; the continue lines for the prefixes pass it by. A
        // fold set before \n, \r or \x{...} is dropped here without effect.
        escape = false;
        fold = 0;
    }
    if (escape) signal_error(ERR_DOMAIN, MSG_UNTERMINATED, 0, SRC, __LINE__);
    temps_pop(&prog);
    // The shape becomes the number of program bytes, which is where expand stops. The reference
    // passes from the node to the caller.
    as_pocket(prog.pocket)->w[0] = len;
    return as_pocket(prog.pocket);
}

// ---- the call ----
struct search_call {
    search_options o;
    int options;          // PCRE compile options
    uint64_t patterns;
    int state;            // 0 strings, 1 codes, 2 function
    int form;             // 0 Simple, 1 Nested, 2 ⎕S results, 3 to a file
    int64_t out_tie;      // the output file's tie (negative), 0 none
    int out_code;         // its encoding code
    temps_node entries;   // nested: the cache entry of each pattern
    temps_node programs;  // nested: the program of each pattern
    temps_node codes;     // the transformation codes
    temps_node function;  // the transformation function
    temps_node info;      // the match-information namespace
    temps_node input;
    temps_node results;   // nested result list (shape: room)
    uint64_t result_count;
    temps_node numbers;   // int64 results of a single code
    uint64_t number_count;
    bool single_code;
    temps_node block;     // UTF-8 bytes of the current block
    // The number of bytes in use; the shape of the block array is its room. The other pairs of a
    // node and a length or count work the same way.
    uint64_t block_length;
    // True while the block holds no byte of 0x80 or more. Byte offsets are then character offsets,
    // and the counting passes over the block are spared.
    bool block_ascii;
    int block_kind;
    uint64_t block_number;
    temps_node out;       // ⎕R: the block's output
    uint64_t out_length;
    temps_node table;     // int32: per pattern 128 offsets, the count, the empty-match position
    temps_node text;      // ⎕R Simple: the whole output text (UTF-8)
    uint64_t text_length;
    // The call's nodes in the order pushed: while a transformation function
    // runs they wait in a frame on the state indicator, where an error
    // trapped inside the function leaves them alone.
    temps_node* held[20];
    // The deepest use is 14: the 13 nodes of search_apply and one item of a nested input. A
    // further hold has to fit the 20 places.
    unsigned held_count;
    unsigned code;
};

void hold(search_call& c, temps_node* n, pocket* p) {
    // The node goes on the temporaries stack and into held together. A node that must outlive a
    // call of the transformation function has to be put up this way, since park_nodes moves the
    // nodes in held and no others.
    temps_push(n, p);
    c.held[c.held_count++] = n;
}
void unhold(search_call& c, temps_node* n) {
    // The temporaries are a stack, so the nodes have to come off in reverse order; anything else
    // stops with a system error. The node keeps its reference, which the caller must release or
    // pass on.
    if (c.held_count == 0 || c.held[c.held_count - 1] != n) system_error(11);
    c.held_count--;
    temps_pop(n);
}

void park_nodes(search_call& c) {
    pocket* f = operator_frame_push(c.code, c.held_count, 0);
    // Taken from the last to the first, as the stack requires. Clearing n->pocket after the move
    // leaves one owner for each reference, the frame.
    for (unsigned k = c.held_count; k-- > 0;) {
        temps_node* n = c.held[k];
        of_ref(f, k + 1) = n->pocket;  // the reference moves in
        n->pocket = 0;
        temps_pop(n);
    }
}
void unpark_nodes(search_call& c) {
    pocket* f = operator_frame_top(c.code);
    // The nodes go back in their first order, so a later unhold finds the same top as before. The
    // frame's references are cleared before it is popped, or they would be released with it.
    for (unsigned k = 0; k < c.held_count; k++) {
        temps_node* n = c.held[k];
        temps_push(n, as_pocket(of_ref(f, k + 1)));
        of_ref(f, k + 1) = 0;
    }
    operator_frame_pop();
}
// 128 offsets, then the number of pairs at index 128 and the empty-match position at index 129,
// which is 130 words for each pattern.
constexpr uint64_t TABLE_WORDS = 2 * MAX_GROUPS + 2;

inline int32_t* table_of(search_call& c, uint64_t j) {
    return static_cast<int32_t*>(pocket_data(as_pocket(c.table.pocket))) + j * TABLE_WORDS;
}

void result_append(search_call& c, word value) {
    temps_node v;
    // The value is held while the list grows, and v.pocket is stored afterwards instead of value,
    // because the array may have moved. The list takes over the caller's reference.
    temps_push(&v, as_pocket(value));
    uint64_t room = as_pocket(c.results.pocket)->w[0];
    if (c.result_count >= room) {
        // The room grows by itself or by 16, whichever is more: 16, 32, 64 and so on. The items
        // are one word each, so the increase is passed as it is.
        pocket_resize(&c.results.pocket, room < 16 ? 16 : room);
        as_pocket(c.results.pocket)->w[0] = room + (room < 16 ? 16 : room);
    }
    temps_pop(&v);
    items(c.results.pocket)[c.result_count++] = v.pocket;
}
void number_append(search_call& c, int64_t x) {
    uint64_t room = as_pocket(c.numbers.pocket)->w[0];
    if (c.number_count >= room) {
        pocket_resize(&c.numbers.pocket, room < 16 ? 16 : room);
        as_pocket(c.numbers.pocket)->w[0] = room + (room < 16 ? 16 : room);
    }
    static_cast<int64_t*>(pocket_data(as_pocket(c.numbers.pocket)))[c.number_count++] = x;
}

// Runs pattern j from byte p; the pairs go to the table.
int run_pattern(search_call& c, uint64_t j, uint64_t p, int retry) {
    word e = items(c.entries.pocket)[j];
    const pcre* code = reinterpret_cast<const pcre*>(pocket_data(as_pocket(items(e)[CE_CODE])));
    pcre_extra extra{};
    word sd = items(e)[CE_STUDY];
    // The study slot holds a byte vector or a shared zero; the data is passed on in the first
    // case.
    if (is_pocket_word(sd) && pocket_is_array(as_pocket(sd)) && pocket_type(as_pocket(sd)) == ET_CHAR8 &&
        as_pocket(sd)->w[0] > 0) {
        extra.flags |= PCRE_EXTRA_STUDY_DATA;
        extra.study_data = pocket_data(as_pocket(sd));
    }
    // PCRE stops with a negative code when the limit is reached, which becomes the internal error
    // below and not an overrun of the machine stack.
    extra.flags |= PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    extra.match_limit_recursion = recursion_limit();
    // pcre_exec takes lengths and offsets as int, and the table stores them in 32 bits.
    if (c.block_length > 2147483647u) signal_error(ERR_LIMIT, MSG_TOO_LONG, 0, SRC, __LINE__);
    // PCRE returns pairs in the first two thirds and uses the last third as working room, so 192
    // ints serve 64 groups.
    int ovector[3 * MAX_GROUPS];
    int rc = pcre_exec(code, &extra, reinterpret_cast<const char*>(bytes_of(&c.block)), int(c.block_length), int(p),
                       PCRE_NO_UTF8_CHECK | retry, ovector, 3 * MAX_GROUPS);
    interrupt_poll(SRC, __LINE__);
    int32_t* t = table_of(c, j);
    if (rc == PCRE_ERROR_NOMATCH) {
        // An end of -1 tells find_next that this pattern has nothing more in the block, so it is
        // not run again.
        t[0] = -1;
        t[1] = -1;
        t[TABLE_WORDS - 2] = 0;
        return 0;
    }
    // Zero means that there were more groups than the vector has room for.
    if (rc == 0) signal_error(ERR_DOMAIN, MSG_SUBPATTERNS, 0, SRC, __LINE__);
    if (rc < 0) signal_error(ERR_DOMAIN, MSG_INTERNAL, 0, SRC, __LINE__, rc);
    // rc is one more than the highest group that was set. With rc = 2 the first four words are
    // copied and the remaining ones become -1, the mark of a group without a match.
    for (int k = 0; k < 2 * MAX_GROUPS; k++) t[k] = k < 2 * rc ? ovector[k] : -1;
    t[TABLE_WORDS - 2] = rc;
    return rc;
}

// The bytes of one character at p (two for CR LF when the pattern's newline
// convention takes CR LF as one).
uint64_t step_one(search_call& c, uint64_t p) {
    const uint8_t* d = bytes_of(&c.block);
    // A start between CR and LF is avoided by passing both. p must be below the block length, as
    // the byte at p is read; both callers test that.
    if (p + 1 < c.block_length && d[p] == 13 && d[p + 1] == 10) return 2;
    int used;
    utf8_decode(d + p, &used);
    return uint64_t(used);
}

// The next match: the chosen pattern, or -1.
int64_t find_next(search_call& c, uint64_t p) {
    // The table remembers the next match of each pattern. A pattern is run again when its
    // remembered match starts before p; a match further on stays good, so several patterns do not
    // search the same stretch repeatedly.
    int64_t best = -1;
    int64_t best_start = 0;
    for (uint64_t j = 0; j < c.patterns; j++) {
        int32_t* t = table_of(c, j);
        // The pattern's last match was empty and lies at p, so the same search would find it
        // again. A match that is not empty is tried at p first, then the search moves on one
        // character. x* on ab thus gives empty matches at 0, 1 and 2, and then ends.
        if (t[TABLE_WORDS - 1] == int32_t(p) && t[0] == int32_t(p) && t[1] == int32_t(p)) {
            if (!run_pattern(c, j, p, PCRE_NOTEMPTY_ATSTART | PCRE_ANCHORED)) {
                if (p < c.block_length) run_pattern(c, j, p + step_one(c, p), 0);
            }
        } else if (t[1] == -1) {
            // no match from here on
        } else if (t[0] < int32_t(p)) {
            run_pattern(c, j, p, 0);
        }
        t = table_of(c, j);
        // The strict comparison lets the earlier pattern win when two matches start at the same
        // place.
        if (t[0] >= 0 && (best < 0 || t[0] < best_start)) {
            best = int64_t(j);
            best_start = t[0];
        }
    }
    return best;
}

// Appends the expansion of pattern j's program to the node's bytes.
void expand(search_call& c, uint64_t j, temps_node* to, uint64_t* len) {
    word prog = items(c.programs.pocket)[j];
    uint64_t n = as_pocket(prog)->w[0];
    for (uint64_t k = 0; k < n;) {
        const uint8_t* d = static_cast<const uint8_t*>(pocket_data(as_pocket(items(c.programs.pocket)[j])));
        // Plain bytes up to the next 0 are copied in one piece.
        if (d[k] != 0) {
            uint64_t e = k;
            while (e < n && d[e] != 0) e++;
            room_for(to, *len + (e - k));
            // Growing the target may move the program, so its address is taken again; the offsets
            // k and e stay good.
            d = static_cast<const uint8_t*>(pocket_data(as_pocket(items(c.programs.pocket)[j])));
            memcpy(bytes_of(to) + *len, d + k, e - k);
            *len += e - k;
            k = e;
            continue;
        }
        // The low five bits are the operation; 96 is 32 + 64, the two fold bits.
        int op = d[k + 1] & 31, fold = d[k + 1] & 96;
        k += 2;
        int32_t* t = table_of(c, j);
        int rc = t[TABLE_WORDS - 2];
        uint64_t a = 0, b = 0;
        bool have = false;
        if (op == OP_NUL) {
            uint8_t z = 0;
            bytes_put(to, len, &z, 1);
            continue;
        } else if (op == OP_BLOCK) {
            a = 0, b = c.block_length, have = true;
        } else if (op == OP_GROUP) {
            int g = d[k++];
            if (g >= rc) signal_error(ERR_DOMAIN, MSG_GROUP_RANGE, 0, SRC, __LINE__);
            // A group below rc that took no part in the match has a start of -1. have then stays
            // false and the group adds nothing.
            if (t[2 * g] >= 0) a = uint64_t(t[2 * g]), b = uint64_t(t[2 * g + 1]), have = true;
        } else {
            const char* name = reinterpret_cast<const char*>(d + k);
            size_t nl = strlen(name);
            word e = items(c.entries.pocket)[j];
            // The name is resolved against the compiled pattern at each match, since the program
            // knows the name and not the number.
            int g = pcre_get_stringnumber(reinterpret_cast<const pcre*>(pocket_data(as_pocket(items(e)[CE_CODE]))), name);
            if (g < 0 || g >= rc) {
                char16_t wide[40];
                for (size_t q = 0; q <= nl; q++) wide[q] = char16_t(uint8_t(name[q]));
                signal_error(ERR_DOMAIN, MSG_GROUP_NAME, 0, SRC, __LINE__, wide);
            }
            // The name and its NUL are passed over only now, after the last use of the name.
            k += nl + 1;
            t = table_of(c, j);
            if (t[2 * g] >= 0) a = uint64_t(t[2 * g]), b = uint64_t(t[2 * g + 1]), have = true;
        }
        if (!have) continue;
        if (!fold) {
            bytes_copy_within(to, len, &c.block, a, b);
            continue;
        }
        // Folding can change the number of bytes a character takes. Four bytes for each source
        // byte cover the longest form, so the target does not grow, and does not move, inside the
        // loop.
        room_for(to, *len + 4 * (b - a));
        for (uint64_t q = a; q < b;) {
            int used;
            uint32_t ch = utf8_decode(bytes_of(&c.block) + q, &used);
            q += uint64_t(used);
            ch = fold == FOLD_UPPER ? char_to_upper(ch) : char_to_lower(ch);
            *len += uint64_t(utf8_encode_char(ch, bytes_of(to) + *len));
        }
    }
}

// Binds name to value (counted, taken over) in the current namespace.
void bind_name(const char16_t* name, pocket* value) {
    temps_node v;
    // The value is held while the name is looked up, as a new symbol may have to be made. The old
    // value is released last, when the name already has its new one.
    temps_push(&v, value);
    uint64_t n = 0;
    while (name[n]) n++;
    pocket* node = symbol_lookup(name, n, ET_WCHAR16, new_symbol_node, 0);
    word old = sn_value(node);
    sn_value(node) = v.pocket;
    sn_set_class(node, NC_VARIABLE);
    temps_pop(&v);
    release_slot(&old);
}

// A simple integer vector of the numbers in the node: 32-bit, or float where
// a value needs more; squeezed.
pocket* int64_result(temps_node* v, uint64_t n) {
    const int64_t* d = static_cast<const int64_t*>(pocket_data(as_pocket(v->pocket)));
    bool wide = false;
    // One value out of range turns the whole result to float: 12 and 3000000000 come back as two
    // doubles before squeezing.
    for (uint64_t k = 0; k < n; k++) wide |= d[k] > 2147483647 || d[k] < -2147483647;
    pocket* p = pocket_alloc(wide ? ET_FLOAT64 : ET_INT32, 1, n);
    d = static_cast<const int64_t*>(pocket_data(as_pocket(v->pocket)));
    for (uint64_t k = 0; k < n; k++) {
        if (wide) static_cast<double*>(pocket_data(p))[k] = double(d[k]);
        else static_cast<int32_t*>(pocket_data(p))[k] = int32_t(d[k]);
    }
    squeeze_array(p);
    return p;
}

pocket* int_vector(const int64_t* v, uint64_t n) {
    pocket* p = pocket_alloc(ET_INT32, 1, n);
    // Values are cut to 32 bits, so callers must pass numbers in that range. Offsets are, because
    // run_pattern refuses blocks longer than 2147483647 bytes.
    for (uint64_t k = 0; k < n; k++) static_cast<int32_t*>(pocket_data(p))[k] = int32_t(v[k]);
    return p;
}

// The transformation function applied to the match information; its result
// (counted, or 0 when it gave none).
word call_function(search_call& c, uint64_t j) {
    // The namespace is made at the first match and used again for the later ones, whose values
    // replace the old. A function that keeps a reference to it sees them change.
    if (!is_pocket_word(c.info.pocket)) {
        push_space_frame();
        temps_node ns;
        temps_push(&ns, new_namespace(nullptr));
        set_current_space(ns.pocket);
        const char16_t* label = c.o.replace ? u"[⎕R match info]" : u"[⎕S match info]";
        uint64_t n = 0;
        while (label[n]) n++;
        pocket* node = symbol_lookup(label, n, ET_WCHAR16, new_symbol_node, 0);
        store_counted(&pword(as_pocket(ns.pocket), NS_NAME), as_word(node));
        pop_space_frame();
        temps_pop(&ns);
        // The reference moves to c.info, a node that search_apply put on the stack empty, so the
        // order of the held nodes is not disturbed.
        c.info.pocket = ns.pocket;
    }
    push_space_frame();
    set_current_space(c.info.pocket);
    int32_t* t = table_of(c, j);
    int rc = t[TABLE_WORDS - 2];
    int64_t offs[MAX_GROUPS], lens[MAX_GROUPS];
    const uint8_t* d = bytes_of(&c.block);
    for (int g = 0; g < rc; g++) {
        if (t[2 * g] < 0) { offs[g] = lens[g] = -1; continue; }
        // The function gets positions in characters. In the block é=1 the match 1 starts at byte
        // 3, since é takes two bytes, and its offset is given as 2.
        offs[g] = int64_t(c.block_ascii ? uint64_t(t[2 * g]) : char_count(d, 0, uint64_t(t[2 * g])));
        lens[g] = int64_t(c.block_ascii ? uint64_t(t[2 * g + 1] - t[2 * g]) : char_count(d, uint64_t(t[2 * g]), uint64_t(t[2 * g + 1])));
    }
    // The positions are copied out before the first bind_name, since making the values may move
    // the table that t points into.
    uint64_t ms = uint64_t(t[0]), me = uint64_t(t[1]);
    bind_name(u"Block", chars_from_utf8(&c.block, 0, c.block_length));
    bind_name(u"Pattern", add_ref(as_pocket(items(items(c.entries.pocket)[j])[CE_TEXT])));
    bind_name(u"Match", chars_from_utf8(&c.block, ms, me));
    bind_name(u"Offsets", int_vector(offs, uint64_t(rc)));
    bind_name(u"Lengths", int_vector(lens, uint64_t(rc)));
    {
        // group names by slot
        word e = items(c.entries.pocket)[j];
        const pcre* code = reinterpret_cast<const pcre*>(pocket_data(as_pocket(items(e)[CE_CODE])));
        int count = 0, size = 0;
        pcre_fullinfo(code, nullptr, PCRE_INFO_NAMECOUNT, &count);
        pcre_fullinfo(code, nullptr, PCRE_INFO_NAMEENTRYSIZE, &size);
        temps_node names;
        temps_push(&names, pocket_alloc(ET_NESTED, 1, uint64_t(rc)));
        // Groups without a name keep an empty text, so Names has one item for each of the rc
        // groups, like Offsets and Lengths.
        for (int g = 0; g < rc; g++) items(names.pocket)[g] = as_word(add_ref(shared_empty_char()));
        for (int k = 0; k < count; k++) {
            // Making a name allocates and may move the entry, so the code and its name table are
            // found again in each round.
            e = items(c.entries.pocket)[j];
            code = reinterpret_cast<const pcre*>(pocket_data(as_pocket(items(e)[CE_CODE])));
            const unsigned char* table = nullptr;
            pcre_fullinfo(code, nullptr, PCRE_INFO_NAMETABLE, &table);
            const unsigned char* row = table + k * size;
            // A row of PCRE's name table starts with the group number in two bytes, high byte
            // first, then the name ended by a NUL: 0 2 y 0 names group 2.
            int g = row[0] << 8 | row[1];
            // Names has rc items, so a named group beyond the last one set is left out.
            if (g >= rc) continue;
            char16_t wide[64];
            int q = 0;
            for (; row[2 + q] && q < 63; q++) wide[q] = char16_t(row[2 + q]);
            wide[q] = 0;
            pocket* nm = wide_string_array(wide);
            release_slot(&items(names.pocket)[g]);
            items(names.pocket)[g] = as_word(nm);
        }
        temps_pop(&names);
        bind_name(u"Names", as_pocket(names.pocket));
    }
    bind_name(u"ReplaceMode", scalar_int_array(c.o.replace));
    // 1 tells the function that text is required of it: for ⎕R and for output to a file the result
    // goes through function_text.
    bind_name(u"TextOnly", scalar_int_array(c.o.replace || c.form == 3));
    bind_name(u"PatternNum", scalar_int_array(int32_t(j)));
    bind_name(u"BlockNum", scalar_int_array(int32_t(c.block_number)));
    pop_space_frame();
    // the call runs as ordinary APL code and comes back here
    release_register(Larg);
    release_register(Rarg);
    release_register(Rslt);
    // The function's argument is a second reference to the namespace; c.info keeps the first for
    // the next match.
    Rarg.pocket = as_word(add_ref(as_pocket(c.info.pocket)));
    release_slot(&PFUNCTION);
    PFUNCTION = counted_word(c.function.pocket);  // a primitive or idiom is a code
    calling_line_keep(c.code);
    // From here to unpark_nodes the nodes of c are empty and must not be used, so everything that
    // needs them has been done above.
    park_nodes(c);
    int64_t depth = si_frame_count;
    int error = run_now_protected(CALLER_SEARCH);
    calling_line_check_kept(depth, error);
    // The nodes come back before the error is looked at. If it is signalled they are on the
    // temporaries stack and are freed with it.
    unpark_nodes(c);
    // An error the function did not trap: its frames are cut back, and it
    // becomes the error of this call, for the traps around it to see.
    if (error) {
        calling_line_restore(c.code);
        signal_uncaught_error(error, SRC, __LINE__, true);
    }
    operator_frame_pop();
    // The reference is moved out of Rslt, which is then cleared so that releasing the register
    // later does not free the caller's value. It stays 0 when the function returned nothing.
    word r = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    release_slot(&PFUNCTION);
    release_register(Rarg);
    return r;
}

// The function's result as ⎕R output: it must be text.
void function_text(search_call& c, word r, temps_node* to, uint64_t* len) {
    // For text output a missing result is an error, unlike in report_match, which lets a match
    // without a result pass.
    if (!is_pocket_word(r)) signal_error(ERR_VALUE, MSG_FN_VALUE, 0, SRC, __LINE__);
    temps_node h;
    temps_push(&h, as_pocket(r));
    pocket* p = as_pocket(h.pocket);
    if (!pocket_is_array(p) || !is_simple_char(p)) signal_error(ERR_DOMAIN, MSG_FN_TEXT, 0, SRC, __LINE__);
    if (pocket_rank(p) > 1) signal_error(ERR_RANK, MSG_FN_TEXT, 0, SRC, __LINE__);
    uint64_t n = pocket_element_count(p);
    // Four bytes for each character is the most UTF-8 needs, so one pointer can run through the
    // loop without the target moving.
    room_for(to, *len + 4 * n);
    p = as_pocket(h.pocket);
    uint8_t* o = bytes_of(to) + *len;
    for (uint64_t k = 0; k < n; k++) {
        uint32_t ch = pocket_char(p, k);
        check_encodable(ch);
        o += utf8_encode_char(ch, o);
    }
    *len = uint64_t(o - bytes_of(to));
    temps_pop(&h);
    release_slot(&h.pocket);
    (void)c;
}

// Output to the file: the UTF-8 bytes [0, len) of the node as one text.
void file_write_bytes(search_call& c, temps_node* v, uint64_t len) {
    temps_node t;
    temps_push(&t, chars_from_utf8(v, 0, len));
    search_output_write(c.out_tie, c.out_code, c.o.eol, &t.pocket);
    temps_pop(&t);
    release_slot(&t.pocket);
}

// ⎕S: one result for the match of pattern j.
void report_match(search_call& c, uint64_t j) {
    int32_t* t = table_of(c, j);
    // Codes give numbers, which cannot be written to a text file.
    if (c.state == 1 && c.form == 3) signal_error(ERR_DOMAIN, MSG_OUTPUT_ARRAY, 0, SRC, __LINE__);
    if (c.state == 1) {
        const uint8_t* d = bytes_of(&c.block);
        uint64_t ms = uint64_t(t[0]), me = uint64_t(t[1]);
        uint64_t n = as_pocket(c.codes.pocket)->w[0];
        int64_t v[4];
        for (uint64_t k = 0; k < n; k++) {
            int code = int(static_cast<const int64_t*>(pocket_data(as_pocket(c.codes.pocket)))[k]);
            switch (code) {
                // Code 0 is the start and 1 the length of the match, both in characters; 2 is the
                // block number and 3 the pattern number, both counted from 0.
                case 0: v[k] = int64_t(c.block_ascii ? ms : char_count(d, 0, ms)); break;
                case 1: v[k] = int64_t(c.block_ascii ? me - ms : char_count(d, ms, me)); break;
                case 2: v[k] = int64_t(c.block_number); break;
                default: v[k] = int64_t(j); break;
            }
        }
        // One code gives a plain number for each match, gathered in numbers as a simple vector.
        // Otherwise each match adds a vector as one item of the nested result.
        if (c.single_code) {
            number_append(c, v[0]);
        } else {
            result_append(c, as_word(int_vector(v, n)));
        }
        return;
    }
    if (c.state == 0) {
        // The expansion is built in a node of its own, released on both ways out. With file output
        // each match is written as a separate text.
        temps_node e;
        temps_push(&e, pocket_alloc(ET_CHAR8, 1, 64));
        uint64_t len = 0;
        expand(c, j, &e, &len);
        if (c.form == 3) {
            file_write_bytes(c, &e, len);
            temps_pop(&e);
            release_slot(&e.pocket);
            return;
        }
        pocket* text = chars_from_utf8(&e, 0, len);
        temps_pop(&e);
        release_slot(&e.pocket);
        result_append(c, as_word(text));
        return;
    }
    word r = call_function(c, j);
    if (c.form == 3) {
        // ⎕S leaves the output buffer free; the result is held at once
        uint64_t len = 0;
        function_text(c, r, &c.out, &len);
        file_write_bytes(c, &c.out, len);
        return;
    }
    if (!is_pocket_word(r)) return;  // no value: nothing to add
    // The list takes over the reference that call_function returned.
    result_append(c, r);
}

// ⎕R Nested: the output text cut into lines.
void text_to_lines(search_call& c, temps_node* v, uint64_t len) {
    uint64_t a = 0;
    const uint8_t* d;
    // The loop below would give nothing for an empty text; one empty line is the result wanted.
    if (len == 0) {
        result_append(c, as_word(add_ref(shared_empty_char())));
        return;
    }
    while (a < len) {
        // Appending a line allocates, so the address is taken again for each line.
        d = bytes_of(v);
        uint64_t b = a, next;
        for (;;) {
            if (b >= len) { next = b; break; }
            uint8_t x = d[b];
            if (x == 10 || x == 12) { next = b + 1; break; }
            // CR LF is one line end, so a CR LF b gives the two lines a and b. A line end that
            // closes the text adds no empty line after it, because the loop stops when a reaches
            // len.
            if (x == 13) { next = b + 1 < len && d[b + 1] == 10 ? b + 2 : b + 1; break; }
            if (x == 0xC2 && b + 1 < len && d[b + 1] == 0x85) { next = b + 2; break; }
            if (x == 0xE2 && b + 2 < len && d[b + 1] == 0x80 && (d[b + 2] == 0xA8 || d[b + 2] == 0xA9)) { next = b + 3; break; }
            b++;
        }
        result_append(c, as_word(chars_from_utf8(v, a, b)));
        a = next;
    }
}

// The kinds are the numbers that line_end_at returns and the EOL option selects. The default
// covers kind 1, a block ended by the end of the input, which has no bytes. b needs room for
// three.
void newline_bytes(int kind, uint8_t* b, int* n) {
    switch (kind) {
        case 2: b[0] = 13; *n = 1; break;
        case 3: b[0] = 10; *n = 1; break;
        case 4: b[0] = 13; b[1] = 10; *n = 2; break;
        case 5: b[0] = 0xC2; b[1] = 0x85; *n = 2; break;
        case 6: b[0] = 12; *n = 1; break;
        case 7: b[0] = 0xE2; b[1] = 0x80; b[2] = 0xA8; *n = 3; break;
        case 8: b[0] = 0xE2; b[1] = 0x80; b[2] = 0xA9; *n = 3; break;
        case 9: b[0] = 11; *n = 1; break;
        default: *n = 0; break;
    }
}

// Searches the current block and writes its output.
void search_block(search_call& c) {
    for (uint64_t j = 0; j < c.patterns; j++) {
        int32_t* t = table_of(c, j);
        for (uint64_t k = 0; k < TABLE_WORDS; k++) t[k] = -1;
        // A start of -1 with an end of 0 means not yet run, so find_next runs the pattern at the
        // first position; an end of -1 would mean no match in this block.
        t[1] = 0;
        t[TABLE_WORDS - 2] = 0;
    }
    // p is where the search goes on, copy the first byte of the block not yet passed to the ⎕R
    // output. m numbers the matches from 1.
    uint64_t p = 0, copy = 0;
    int64_t m = 1, chosen = -1;
    c.out_length = 0;
    int64_t ml = c.o.ml;
    for (;;) {
        int64_t j = chosen >= 0 ? chosen : find_next(c, p);
        chosen = -1;
        if (j < 0) break;
        int32_t* t = table_of(c, uint64_t(j));
        // Start and end are copied because expanding or calling the function may move the table
        // under t.
        uint64_t ms = uint64_t(t[0]), me = uint64_t(t[1]);
        // Records an empty match for find_next, which would otherwise find the same one at p again
        // and not advance.
        t[TABLE_WORDS - 1] = ms == me ? int32_t(ms) : -1;
        // A negative ML acts on one match: with -2 the first is passed over and the second is
        // acted on. Zero and positive values act on each match reached.
        bool act = ml >= 0 || m == -ml;
        if (c.o.replace) {
            // Before a replacement the copy ends at the start of the match; a match passed over is
            // copied along with the text before it.
            bytes_copy_within(&c.out, &c.out_length, &c.block, copy, act ? ms : me);
            if (act) {
                if (c.state == 0) {
                    expand(c, uint64_t(j), &c.out, &c.out_length);
                } else {
                    word r = call_function(c, uint64_t(j));
                    function_text(c, r, &c.out, &c.out_length);
                }
            }
            copy = me;
        } else if (act) {
            report_match(c, uint64_t(j));
        }
        if (!c.o.om) {
            p = me;
        } else {
            // overlapping: a later pattern matching at the same place comes
            // next, else the search goes on one character past this start
            for (uint64_t q = uint64_t(j) + 1; q < c.patterns && chosen < 0; q++)
                if (table_of(c, q)[0] == int32_t(ms)) chosen = int64_t(q);
            // At the end of the block there is no character to step over; adding 1 takes p past
            // the block length, which ends the loop below.
            if (chosen < 0) p = ms + (ms < c.block_length ? step_one(c, ms) : 1);
        }
        if (p > c.block_length) break;
        // With ML 3 the search ends after the third match, with -2 after the second; with 0 this
        // test does not end it.
        if ((ml < 0 && m == -ml) || (ml > 0 && m == ml)) break;
        m++;
    }
    if (!c.o.replace) return;
    // What follows the last match goes out unchanged, also when ML ended the search early.
    bytes_copy_within(&c.out, &c.out_length, &c.block, copy, c.block_length);
    if (c.form == 3) {
        file_write_bytes(c, &c.out, c.out_length);
    } else if (c.form == 0) {
        uint8_t b[4];
        int n;
        // The line end that closed the block is not part of the searched text in line mode, so it
        // is put back here. The last block has kind 1 and adds nothing.
        newline_bytes(c.block_kind, b, &n);
        bytes_put(&c.out, &c.out_length, b, uint64_t(n));
        bytes_copy_within(&c.text, &c.text_length, &c.out, 0, c.out_length);
    } else {
        text_to_lines(c, &c.out, c.out_length);
    }
}

// ---- blocks ----
// Appends the characters [a, b) of the array in the slot to the block.
void block_put_chars(search_call& c, word* slot, uint64_t a, uint64_t b) {
    // Room for the longest form of each character is made at once, so the write pointer stays good
    // through both loops.
    room_for(&c.block, c.block_length + 4 * (b - a));
    pocket* p = as_pocket(*slot);
    uint8_t* o = bytes_of(&c.block) + c.block_length;
    const void* d = pocket_data(p);
    unsigned type = pocket_type(p);
    if (type == ET_CHAR8 || type == ET_WCHAR8) {
        const uint8_t* s = static_cast<const uint8_t*>(d);
        for (uint64_t k = a; k < b; k++) {
            if (((k - a) & (POLL_ELEMENTS - 1)) == 0) interrupt_poll(SRC, __LINE__);
            uint8_t x = s[k];
            if (x < 0x80) *o++ = x;
            else { c.block_ascii = false; o += utf8_encode_char(x, o); }
        }
    } else {
        for (uint64_t k = a; k < b; k++) {
            interrupt_poll_every(k - a, SRC, __LINE__);
            uint32_t x = pocket_char(p, k);
            if (x >= 0x80) { c.block_ascii = false; check_encodable(x); }
            o += utf8_encode_char(x, o);
        }
    }
    // The length changes when the whole piece is written, so an error or interrupt in the loops
    // leaves the block at its former length.
    c.block_length = uint64_t(o - bytes_of(&c.block));
}
void block_put_line_end(search_call& c, int kind) {
    uint8_t b[4];
    int n;
    newline_bytes(kind, b, &n);
    // NEL, LS and PS take more than one byte in UTF-8, so byte and character offsets no longer
    // agree.
    if (kind == 5 || kind == 7 || kind == 8) c.block_ascii = false;
    bytes_put(&c.block, &c.block_length, b, uint64_t(n));
}
void block_done(search_call& c, int kind) {
    // search_block reads the kind to write the line end after the block. Afterwards the number
    // goes up and the block is emptied; its array is kept for the next one.
    c.block_kind = kind;
    search_block(c);
    // The test before the increment keeps block numbers within 32 bits, the width in which they
    // are reported.
    if (c.block_number >= 2147483647u) signal_error(ERR_LIMIT, MSG_TOO_MANY_BLOCKS, 0, SRC, __LINE__);
    c.block_number++;
    c.block_length = 0;
    c.block_ascii = true;
}

// The line end starting at character k of the array, its kind and length;
// kind 0 when there is none.
inline int line_end_at(pocket* p, uint64_t k, uint64_t n, uint64_t* len) {
    uint32_t x = pocket_char(p, k);
    *len = 1;
    switch (x) {
        case 10: return 3;
        case 11: return 9;
        case 12: return 6;
        case 13:
            // CR followed by LF is one line end of two characters; the caller must advance by len,
            // or the LF would count as a second one.
            if (k + 1 < n && pocket_char(p, k + 1) == 10) { *len = 2; return 4; }
            return 2;
        case 133: return 5;
        case 0x2028: return 7;
        case 0x2029: return 8;
        default: return 0;
    }
}

// Feeds one text (the array in the slot) to the blocks; returns whether any
// character was seen.
void feed_text(search_call& c, word* slot, bool* seen) {
    // a is the start of the line not yet passed on and k runs ahead of it. With ab LF cd in line
    // mode ab is searched as a block of kind 3, and cd stays in the block for run_input to finish.
    uint64_t n = pocket_element_count(as_pocket(*slot));
    uint64_t a = 0;
    for (uint64_t k = 0; k < n;) {
        // A search in the round before may have called a function and moved the array, so it is
        // reached through the slot again.
        pocket* p = as_pocket(*slot);
        uint64_t len;
        int kind = 0;
        // find the next line end quickly for narrow text
        if (pocket_type(p) == ET_CHAR8 || pocket_type(p) == ET_WCHAR8) {
            const uint8_t* d = static_cast<const uint8_t*>(pocket_data(p));
            while (k < n && !(d[k] >= 10 && d[k] <= 13) && d[k] != 133) k++;
            if (k >= n) break;
            kind = line_end_at(p, k, n, &len);
        } else {
            kind = line_end_at(p, k, n, &len);
            if (!kind) { k++; continue; }
        }
        if (k > a) *seen = true;
        block_put_chars(c, slot, a, k);
        // With NEOL set each line end found is replaced by the one the EOL option names, in the
        // blocks as well as in the output.
        if (c.o.neol) kind = c.o.eol;
        if (c.o.mode == 'L') {
            block_done(c, kind);
        } else {
            // In the other modes the lines collect in one block, with their line ends as part of
            // the searched text.
            block_put_line_end(c, kind);
        }
        k += len;
        a = k;
    }
    if (n > a) *seen = true;
    block_put_chars(c, slot, a, n);
}

void run_input(search_call& c) {
    pocket* in = as_pocket(c.input.pocket);
    bool seen = false;
    if (pocket_kind_of(in) == KIND_NESTED_ARRAY) {
        if (pocket_rank(in) > 1) signal_error(ERR_RANK, MSG_INPUT, 0, SRC, __LINE__);
        uint64_t n = pocket_element_count(in);
        for (uint64_t i = 0; i < n; i++) {
            word item = items(c.input.pocket)[i];
            pocket* p = as_pocket(item);
            if (!pocket_is_array(p) || !is_simple_char(p)) signal_error(ERR_DOMAIN, MSG_INPUT, 0, SRC, __LINE__);
            if (pocket_rank(p) != 1) signal_error(ERR_RANK, MSG_INPUT, 0, SRC, __LINE__);
            temps_node h;
            // hold is used and not temps_push because a transformation function may run during
            // feed_text, and park_nodes moves the nodes recorded in held.
            hold(c, &h, add_ref(p));
            feed_text(c, &h.pocket, &seen);
            unhold(c, &h);
            release_slot(&h.pocket);
            // The items of a nested input are lines without line ends, so the EOL option's kind is
            // put between them. None follows the last item, which the final block below takes care
            // of.
            if (i + 1 < n) {
                if (c.o.mode == 'L') block_done(c, c.o.eol);
                else block_put_line_end(c, c.o.eol);
                seen = true;
            }
        }
    } else {
        feed_text(c, &c.input.pocket, &seen);
    }
    // The rest of the input is the last block. An empty input still gives one empty block, so a
    // pattern that matches the empty text finds its match.
    if (c.block_length > 0 || !seen) block_done(c, 1);
}

// Fills either programs, one for each pattern, or codes, and sets state to match. A function
// operand does not come here; search_apply sets state 2 for it.
void check_transformation(search_call& c, word t) {
    if (!is_pocket_word(t) || !pocket_is_array(as_pocket(t)))
        signal_error(ERR_SYNTAX, MSG_TRANSFORMATION, 0, SRC, __LINE__);
    pocket* p = as_pocket(t);
    temps_node held;
    temps_push(&held, add_ref(p));
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        if (pocket_rank(p) > 1) signal_error(ERR_RANK, MSG_TRANSFORMATION, 0, SRC, __LINE__);
        uint64_t n = pocket_element_count(p);
        // One transformation serves all patterns, or there is one for each.
        if (n != 1 && n != c.patterns) signal_error(ERR_LENGTH, MSG_TRANSFORMATION, 0, SRC, __LINE__);
        for (uint64_t j = 0; j < c.patterns; j++) {
            word item = items(held.pocket)[n == 1 ? 0 : j];
            pocket* ip = as_pocket(item);
            // An empty item of another type counts as empty text, which makes a program that adds
            // nothing.
            if (!pocket_is_array(ip) || !(is_simple_char(ip) || pocket_element_count(ip) == 0))
                signal_error(ERR_DOMAIN, MSG_TRANSFORMATION, 0, SRC, __LINE__);
            if (pocket_rank(ip) > 1) signal_error(ERR_RANK, MSG_TRANSFORMATION, 0, SRC, __LINE__);
            temps_node it;
            temps_push(&it, add_ref(ip));
            pocket* prog = transformation_compile(&it.pocket);
            temps_pop(&it);
            release_slot(&it.pocket);
            items(c.programs.pocket)[j] = as_word(prog);
        }
        c.state = 0;
    } else if (is_simple_char(p)) {
        if (pocket_rank(p) > 1) signal_error(ERR_RANK, MSG_TRANSFORMATION, 0, SRC, __LINE__);
        pocket* prog = transformation_compile(&held.pocket);
        // The patterns share one program, each slot with its own reference. The reference from the
        // compilation is surplus then and is released below.
        for (uint64_t j = 0; j < c.patterns; j++) items(c.programs.pocket)[j] = as_word(add_ref(prog));
        word w = as_word(prog);
        release_slot(&w);
        c.state = 0;
    } else if (is_simple_num(p) || (pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_element_count(p) == 0)) {
        if (pocket_rank(p) > 1) signal_error(ERR_RANK, MSG_TRANSFORMATION, 0, SRC, __LINE__);
        if (c.o.replace) signal_error(ERR_DOMAIN, MSG_TRANSFORMATION, 0, SRC, __LINE__);
        uint64_t n = pocket_element_count(p);
        pocket* codes = pocket_alloc(ET_INT64, 1, n);
        p = as_pocket(held.pocket);
        for (uint64_t k = 0; k < n; k++) {
            double x = element_double(pocket_data(p), pocket_type(p), k, -1);
            if (!(x == 0 || x == 1 || x == 2 || x == 3)) {
                // codes is on no stack yet, so it has to be released by hand before the error is
                // signalled.
                word w = as_word(codes);
                release_slot(&w);
                signal_error(ERR_DOMAIN, MSG_TRANSFORMATION, 0, SRC, __LINE__);
            }
            static_cast<int64_t*>(pocket_data(codes))[k] = int64_t(x);
        }
        c.codes.pocket = as_word(codes);
        // A vector of one code gives the same simple result as a scalar code, since the count of
        // items decides and not the rank.
        c.single_code = n == 1;
        c.state = 1;
    } else {
        signal_error(ERR_DOMAIN, MSG_TRANSFORMATION, 0, SRC, __LINE__);
    }
    temps_pop(&held);
    release_slot(&held.pocket);
}

}  // namespace

// Runs one call from its registers to Rslt. The options come first, as they decide how the input
// is read and how patterns compile; then input, destination, patterns and transformation; the
// search starts when all of them are accepted.
void search_apply(int resuming, unsigned code) {
    (void)resuming;
    search_call c{};
    c.code = code;
    c.o.replace = code == TK_QUAD_R;
    c.o.mode = 'L';
    // Kind 4 is CR LF, and result_text 2 below stands for Implied. Defaults are set before the
    // options are applied, so that given options replace them.
    c.o.eol = 4;
    c.o.greedy = 1;
    c.o.result_text = 2;
    c.o.optimise = 1;
    c.o.in_enc = ENC_UTF8;
    c.o.out_enc = 0;
    variant_apply_options(si_top(), option_table, 1, option_callback, &c.o);
    // Tested after all options are in, since Mode and DotAll may be given in either order.
    if (c.o.dotall && c.o.mode == 'L') signal_error(ERR_DOMAIN, MSG_LINE_MODE, 0, SRC, __LINE__, u"DotAll");
    temps_node derived;  // the derived function: its operands are the patterns and the transformation
    // The node takes over the reference of PFUNCTION, which call_function overwrites for each
    // call. The operands read from the derived function stay alive through this node.
    hold(c, &derived, as_pocket(PFUNCTION));
    PFUNCTION = 0;
    word left = tp_word(derived.pocket, TP_LEFT), right = tp_word(derived.pocket, TP_RIGHT);
    bool is_function = operand_is_value(right, 0) == 0;
    // the input, and the output destination
    if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(as_pocket(Rarg.pocket)))
        signal_error(ERR_DOMAIN, MSG_INPUT, 0, SRC, __LINE__);
    if (is_pocket_word(Larg.pocket)) {
        int64_t tie;
        pocket* l = as_pocket(Larg.pocket);
        if (!pocket_is_array(l) || pocket_rank(l) != 0 || !single_whole_number(l, &tie))
            signal_error(ERR_DOMAIN, MSG_DESTINATION, 0, SRC, __LINE__);
        if (tie >= 0) signal_error(ERR_FILE_TIE, MSG_OUTPUT_TIE, 0, SRC, __LINE__);
        search_tie_check(tie, true);
        c.out_tie = tie;
        release_register(Larg);
    }
    pocket* in = as_pocket(Rarg.pocket);
    bool vector_input = pocket_kind_of(in) == KIND_NESTED_ARRAY;
    int in_code = ENC_UTF8;
    bool file_input = false;
    // Input that is neither nested nor characters has to be a single negative number, the tie of a
    // file, whose text then takes its place in Rarg.
    if (!vector_input && !is_simple_char(in)) {
        int64_t tie;
        if (!is_simple_num(in) || pocket_element_count(in) != 1) signal_error(ERR_DOMAIN, MSG_INPUT, 0, SRC, __LINE__);
        if (!single_whole_number(in, &tie) || tie >= 0) signal_error(ERR_FILE_TIE, MSG_INPUT_TIE, 0, SRC, __LINE__);
        pocket* text = search_file_text(tie, c.o.in_enc, &in_code);
        release_register(Rarg);
        Rarg.pocket = as_word(text);
        in = text;
        file_input = true;
    }
    if (!vector_input && pocket_rank(in) > 1) signal_error(ERR_DOMAIN, MSG_INPUT, 0, SRC, __LINE__);
    // An implied result follows the input: nested or file input gives a vector of lines, a simple
    // text gives a simple text. ⎕S has one form, 2, which the file output below replaces.
    c.form = c.o.replace ? (c.o.result_text == 2 ? (vector_input || file_input ? 1 : 0) : c.o.result_text) : 2;
    if (c.out_tie) {
        c.form = 3;
        // The encoding given by option comes first, then that of the input file, then UTF-8.
        c.out_code = c.o.out_enc ? c.o.out_enc : file_input ? in_code : ENC_UTF8;
        search_output_open(c.out_tie, c.out_code);
    }
    // reading the file may have moved the operands
    left = tp_word(derived.pocket, TP_LEFT);
    right = tp_word(derived.pocket, TP_RIGHT);
    // The shorter route is for text or codes on arrays in the workspace. A return of 2 means that
    // it did not take the case; otherwise the result is ready and nothing but the derived function
    // is held yet.
    if (c.o.optimise && !is_function && !c.out_tie && !file_input) {
        word result = 0;
        int r = search_fast_path(c.o, left, right, Rarg.pocket, &result);
        if (r != 2) {
            release_register(Rslt);
            Rslt.pocket = result;
            release_register(Larg);
            release_register(Rarg);
            unhold(c, &derived);
            release_slot(&derived.pocket);
            return;
        }
    }
    // The input gets a reference of its own because call_function releases Rarg.
    hold(c, &c.input, add_ref(as_pocket(Rarg.pocket)));
    hold(c, &c.function, nullptr);
    // Empty nodes are put up here and filled later, which fixes their place in the stack order;
    // the namespace is made only if a function is called.
    hold(c, &c.info, nullptr);
    c.function.pocket = counted_word(right);
    // the patterns
    if (!is_pocket_word(left) || !pocket_is_array(as_pocket(left))) signal_error(ERR_SYNTAX, MSG_PATTERN_FORMAT, 0, SRC, __LINE__);
    pocket* lp = as_pocket(left);
    c.patterns = pocket_kind_of(lp) == KIND_NESTED_ARRAY ? pocket_element_count(lp) : 1;
    if (pocket_kind_of(lp) == KIND_NESTED_ARRAY && pocket_rank(lp) > 1)
        signal_error(ERR_RANK, MSG_PATTERN_FORMAT, 0, SRC, __LINE__);
    if (c.patterns > 2147483647u) signal_error(ERR_LIMIT, MSG_TOO_MANY_PATTERNS, 0, SRC, __LINE__);
    // PCRE's own UTF-8 check is turned off because pattern_bytes has refused text without a UTF-8
    // form. The options are part of the cache key, so one text compiled in two modes has two
    // entries.
    c.options = PCRE_UTF8 | PCRE_NO_UTF8_CHECK | (c.o.mode == 'M' ? PCRE_MULTILINE : 0) |
                (c.o.dotall ? PCRE_DOTALL : 0) | (c.o.greedy ? 0 : PCRE_UNGREEDY) | (c.o.caseless ? PCRE_CASELESS : 0);
    hold(c, &c.entries, pocket_alloc(ET_NESTED, 1, c.patterns));
    hold(c, &c.programs, pocket_alloc(ET_NESTED, 1, c.patterns));
    hold(c, &c.codes, nullptr);
    temps_node pats;
    temps_push(&pats, add_ref(as_pocket(tp_word(derived.pocket, TP_LEFT))));
    for (uint64_t j = 0; j < c.patterns; j++) {
        temps_node one;
        pocket* lpp = as_pocket(pats.pocket);
        // Each pattern is held by its own reference while it compiles, since compiling allocates
        // and may move the operand.
        temps_push(&one, add_ref(pocket_kind_of(lpp) == KIND_NESTED_ARRAY ? as_pocket(items(pats.pocket)[j]) : lpp));
        pocket* e = pattern_compile(&one.pocket, c.options, j);
        temps_pop(&one);
        release_slot(&one.pocket);
        // The entry's reference goes to c.entries, so the pattern stays usable in this call even
        // if a nested search pushes it out of the cache.
        items(c.entries.pocket)[j] = as_word(e);
    }
    temps_pop(&pats);
    release_slot(&pats.pocket);
    if (is_function) {
        c.state = 2;
    } else {
        check_transformation(c, tp_word(derived.pocket, TP_RIGHT));
    }
    hold(c, &c.results, pocket_alloc(ET_NESTED, 1, 16));
    hold(c, &c.numbers, pocket_alloc(ET_INT64, 1, 16));
    hold(c, &c.block, pocket_alloc(ET_CHAR8, 1, 256));
    hold(c, &c.out, pocket_alloc(ET_CHAR8, 1, 256));
    hold(c, &c.text, pocket_alloc(ET_CHAR8, 1, 256));
    // The table needs no clearing here, as search_block sets it up anew for each block.
    hold(c, &c.table, pocket_alloc(ET_INT32, 1, c.patterns * TABLE_WORDS));
    c.block_ascii = true;
    run_input(c);
    // the result
    pocket* result;
    if (c.form == 3) {
        result = nullptr;   // the output went to the file
    } else if (c.o.replace && c.form == 0) {
        result = chars_from_utf8(&c.text, 0, c.text_length);
    } else if (c.state == 1 && c.single_code) {
        result = int64_result(&c.numbers, c.number_count);
    } else if (c.result_count == 0) {
        // Without a match, text output gives an empty character vector; codes and functions of ⎕S
        // give an empty numeric one.
        result = c.o.replace || c.state == 0 ? add_ref(shared_empty_char()) : add_ref(shared_empty_numeric());
    } else {
        pocket* r = as_pocket(c.results.pocket);
        pocket_shrink_to(r, c.result_count);
        r->w[0] = c.result_count;
        temps_node h;
        // The result has a second reference, so it outlives the release of c.results below.
        temps_push(&h, add_ref(r));
        nested_content_kind(&h.pocket);
        temps_pop(&h);
        result = as_pocket(h.pocket);
    }
    temps_node done;
    temps_push(&done, result);
    temps_pop(&done);
    if (!result) done.pocket = 0;
    // The nodes come off in the exact reverse of the order in which they were held, as unhold
    // demands. A new hold above needs its unhold at the matching place here.
    unhold(c, &c.table); release_slot(&c.table.pocket);
    unhold(c, &c.text); release_slot(&c.text.pocket);
    unhold(c, &c.out); release_slot(&c.out.pocket);
    unhold(c, &c.block); release_slot(&c.block.pocket);
    unhold(c, &c.numbers); release_slot(&c.numbers.pocket);
    unhold(c, &c.results); release_slot(&c.results.pocket);
    unhold(c, &c.codes); release_slot(&c.codes.pocket);
    unhold(c, &c.programs); release_slot(&c.programs.pocket);
    unhold(c, &c.entries); release_slot(&c.entries.pocket);
    unhold(c, &c.info); release_slot(&c.info.pocket);
    unhold(c, &c.function); release_slot(&c.function.pocket);
    unhold(c, &c.input); release_slot(&c.input.pocket);
    unhold(c, &derived); release_slot(&derived.pocket);
    // Rslt still may hold an older value, which is released before the new one goes in. With file
    // output done.pocket is 0, so the call leaves no result.
    release_register(Rslt);
    Rslt.pocket = done.pocket;
    release_register(Larg);
    release_register(Rarg);
}
