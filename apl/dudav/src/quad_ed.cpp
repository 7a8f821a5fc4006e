// ⎕ED and ⎕PFKEY: argument checks, the type letters, the wait of a ⎕ED
// called from running code, and the programmable keys with their playing.
// Without a session ⎕ED refuses after its checks and ⎕PFKEY stores nothing.
#include "quad_ed.h"
#include <cstdlib>
#include <cstring>
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "heap.h"
#include "keycodes.h"
#include "names.h"
#include "pocket.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "syscmd.h"
#include "text.h"
#include "variant.h"
#include "elemread.h"

// Runs editor openings and programmable keys on shared state: the argument and result registers,
// the wait mark and options the editor can see, and one table of 256 key records. An opening call
// parses its options, letter and names, opens the names from last to first, then, if it has to
// wait, waits on its mark and builds a result from the names fixed under it. Key definitions are
// fully checked and measured before they replace a record. Playing walks a chain of records
// through their return links, so a key started during another hands control back when its codes
// run out.
const edit_type_row edit_type_table[17] = {
    {u"Unknown", U'?', 0, 0},
    {u"Function", U'∇', U'∇', 0x3A},
    {u"Character Array", U'-', U'-', 0x10},
    {u"Numeric Array", U'~', 0, 0x10},
    {u"Mixed Array", U'+', 0, 0x10},
    {u"Nested Array", U'∊', U'∊', 0x10},
    {u"OR", U'∇', 0, 0x10},
    {u"Native File", U'$', 0, 0x10},
    {u"Character Vector", U'→', U'→', 0x10},
    {u"Namespace", U'⍟', U'⍟', 0x17A},
    {u"Class", U'○', U'○', 0x17A},
    {u"Interface", U'∘', U'∘', 0x17A},
    {u"Session", 0, 0, 0},
    {u"Function Signature", 0, 0, 0x10},
    {u"Source File", 0, U'/', 0},
    {u"Multiple Objects", 0, 0, 0x17A},
    {nullptr, 0, 0, 0},
};

// Turns a one-bit kind into its table row: the bit position plus one. 16 is shifted four times and
// gives row 5, the nested array; 1024 gives row 11. Zero, several bits at once, or a bit past row
// 15 give row 0, so the closing null row is not returned.
int edit_type_row_of(uint32_t kind) {
    if (!kind || (kind & (kind - 1))) return 0;
    int r = 1;
    while (!(kind & 1)) kind >>= 1, r++;
    return r < 16 ? r : 0;
}

editor_service_table editor_services = {};
// Nonzero just while a waiting call is opening its names. Zero means no caller waits, which is why
// marks are counted from 1.
int editor_open_wait_mark = 0;
uint32_t editor_open_options = 0;

namespace {

constexpr const char* SRC = "quad_ed";
constexpr int32_t MSG_NO_SESSION = 443;  // The editor can only be used within a Session
constexpr uint32_t ERR_KEY_CODE_UNRECOGNISED = 61, ERR_KEY_CODE_RANK = 62, ERR_KEY_CODE_TYPE = 63;
constexpr size_t NAME_LIMIT = 4096;  // longer names are no names

// A hook that was not installed counts as no session.
bool session_present() { return session_window_exists_hook && session_window_exists_hook(); }

bool simple_chars(pocket* p) { return p && pocket_kind_of(p) == KIND_SIMPLE_ARRAY && is_simple_char_array(p); }

word* items(pocket* p) { return static_cast<word*>(pocket_data(p)); }

// ---- ⎕ED ----

struct ed_options {
    uint32_t bits;
};

// The middle number is the length of the name, and the null row ends the table; a new entry needs
// both right.
const variant_option_entry ed_option_names[] = {
    {1, 8, U"ReadOnly"}, {2, 8, U"EditName"}, {0, 0, nullptr},
};
const variant_option_entry edit_name_words[] = {
    {1, 7, U"Default"}, {2, 5, U"Allow"}, {3, 8, U"Disallow"}, {0, 0, nullptr},
};

// Called with the id found in ed_option_names; context is the caller's ed_options. Each option
// clears its own bits before setting them, so if one is given twice the later value holds and the
// other option is untouched.
void ed_option(int32_t id, word* value, void* context) {
    auto* o = static_cast<ed_options*>(context);
    pocket* p = is_pocket_word(*value) ? as_pocket(*value) : nullptr;
    if (id == 1) {
        if (!p || pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_element_count(p) != 1 ||
            (pocket_type(p) != ET_BOOLEAN && pocket_type(p) != ET_INT8 && pocket_type(p) != ET_INT16 &&
             pocket_type(p) != ET_INT32))
            signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        // Booleans are packed from the high bit down, so the first item is bit 7 of the first
        // byte. The wider types are read directly, and just 0 and 1 pass the next test.
        int64_t v = pocket_type(p) == ET_BOOLEAN ? (static_cast<uint8_t*>(pocket_data(p))[0] >> 7) & 1
                    : pocket_type(p) == ET_INT8  ? static_cast<int8_t*>(pocket_data(p))[0]
                    : pocket_type(p) == ET_INT16 ? static_cast<int16_t*>(pocket_data(p))[0]
                                                 : static_cast<int32_t*>(pocket_data(p))[0];
        if (v != 0 && v != 1) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        if (v) o->bits |= ED_OPT_READ_ONLY;
        else o->bits &= ~ED_OPT_READ_ONLY;
    } else if (id == 2) {
        // "Default" leaves both name bits clear, so the editor sees neither an allow nor a
        // disallow.
        int32_t w = variant_value_lookup(edit_name_words, *value);
        o->bits &= ~(ED_OPT_NAME_ALLOW | ED_OPT_NAME_DISALLOW);
        if (w == 2) o->bits |= ED_OPT_NAME_ALLOW;
        else if (w == 3) o->bits |= ED_OPT_NAME_DISALLOW;
        else if (w != 1) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    } else {
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    }
}

// The result is the one-bit kind that edit_type_row_of maps back to a row: ∊ gives 16, row 5. No
// left argument gives 0, the unspecified kind. The letter must be a scalar; a one-item vector is a
// RANK ERROR.
uint32_t kind_of_letter() {
    pocket* l = is_pocket_word(Larg.pocket) ? as_pocket(Larg.pocket) : nullptr;
    if (!l) return 0;
    if (!simple_chars(l)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (pocket_rank(l) != 0) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    switch (char_array_item_code(l, 0)) {
        case U'∇': return 1;
        case U'-': return 2;
        case U'∊': return 16;
        case U'→': return 128;
        case U'⍟': return 256;
        case U'○': return 512;
        case U'∘': return 1024;
        // These letters stand in the type table but cannot be asked for here, so they get their
        // own error instead of DOMAIN.
        case U'$': case U'+': case U'~': signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
        default: signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    }
}

// The shape of the right argument; it decides both how names are cut out of it and what shape the
// fixed names are returned in.
enum arg_form { FORM_ONE, FORM_MATRIX, FORM_NESTED };

arg_form check_names() {
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!r) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (simple_chars(r)) {
        if (pocket_rank(r) <= 1) return FORM_ONE;
        if (pocket_rank(r) == 2) return FORM_MATRIX;
        signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    }
    // The items themselves are not checked here; open_names passes over those that are not
    // character scalars or vectors.
    if (pocket_kind_of(r) == KIND_NESTED_ARRAY) {
        if (pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
        return FORM_NESTED;
    }
    signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
}

// Static, so the 16 KB stay off the stack. Its contents are copied into a pocket before the editor
// is called, so a further opening may overwrite it.
char32_t name_buffer[NAME_LIMIT];

// Opens one name, given as characters [from, from+n) of the simple
// character array a (blanks dropped when strip is set): the name goes to
// the editor through edit_name. 1 when a window was opened.
int open_name(pocket* a, uint64_t from, uint64_t n, bool strip, uint32_t kind, uint32_t options) {
    uint64_t k = 0;
    for (uint64_t i = 0; i < n && k < NAME_LIMIT; i++) {
        char32_t c = char32_t(char_array_item_code(a, from + i));
        if (strip && c == U' ') continue;
        name_buffer[k++] = c;
    }
    // An empty or all-blank name opens nothing and leaves the name register as it was.
    if (k == 0) return 0;
    release_register(reg(REG_EDIT_NAME));
    pocket* v = pocket_alloc(ET_WCHAR32, 1, k);
    memcpy(pocket_data(v), name_buffer, k * sizeof(char32_t));
    reg(REG_EDIT_NAME).pocket = as_word(v);
    // edit_name works in the argument registers: ours wait in the temporaries
    temps_node hold_right, hold_left;
    temps_push(&hold_right, nullptr);
    temps_push(&hold_left, nullptr);
    hold_right.pocket = Rarg.pocket;
    hold_left.pocket = Larg.pocket;
    // Cleared without a release, because the references now belong to the two holders. Releasing
    // here would drop arguments the caller still needs.
    Rarg.pocket = Larg.pocket = 0;
    Rarg.cursor = Rarg.accessor = Larg.cursor = Larg.accessor = 0;
    int key = edit_name(nullptr, int(options), int(kind), 1);
    // Whatever edit_name left in the registers is released first; then the caller's arguments
    // return, read from the holders since the pockets may have moved meanwhile.
    release_register(Rarg);
    release_register(Larg);
    Rarg.pocket = hold_right.pocket;
    Larg.pocket = hold_left.pocket;
    temps_pop(&hold_left);
    temps_pop(&hold_right);
    return key > 0 ? 1 : 0;
}

int open_names(arg_form form, uint32_t kind, uint32_t options) {
    int opened = 0;
    if (form == FORM_ONE) {
        pocket* r = as_pocket(Rarg.pocket);
        return open_name(r, 0, pocket_element_count(r), false, kind, options);
    }
    if (form == FORM_MATRIX) {
        pocket* r = as_pocket(Rarg.pocket);
        uint64_t rows = pocket_shape(r)[0], cols = pocket_shape(r)[1];
        // Counts down on an unsigned index: 3 rows give 2, 1, 0, and no rows skip the loop. Row i
        // starts at item i × cols, as the matrix is stored row by row.
        for (uint64_t i = rows; i-- > 0;) {
            r = as_pocket(Rarg.pocket);  // an opening may have moved it
            opened += open_name(r, i * cols, cols, true, kind, options);
        }
        return opened;
    }
    uint64_t n = pocket_element_count(as_pocket(Rarg.pocket));
    for (uint64_t i = n; i-- > 0;) {
        word w = items(as_pocket(Rarg.pocket))[i];
        pocket* item = is_pocket_word(w) ? as_pocket(w) : nullptr;
        // An unsuitable item is skipped without an error, and the rest are still opened.
        if (!simple_chars(item) || pocket_rank(item) > 1) continue;
        temps_node hold;
        // The extra reference keeps the item alive while the editor runs, even if the right
        // argument changes; releasing above hold.link drops it again.
        temps_push(&hold, add_ref(item));
        opened += open_name(item, 0, pocket_element_count(item), true, kind, options);
        temps_release_above(hold.link);
    }
    return opened;
}

pocket* char_vector(const char32_t* s, size_t n) {
    pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
    memcpy(pocket_data(v), s, n * sizeof(char32_t));
    return v;
}

// The fixed names in the shape the argument asks for.
pocket* fixed_names_result(arg_form form, int mark) {
    size_t n = editor_services.fixed_count ? editor_services.fixed_count(mark) : 0;
    if (form == FORM_NESTED) {
        if (n == 0) {
            pocket* v = pocket_alloc(ET_NESTED, 1, 0);
            return v;
        }
        temps_node hold;
        temps_push(&hold, pocket_alloc(ET_NESTED, 1, n));
        for (size_t i = 0; i < n; i++) {
            size_t len;
            const char32_t* s = editor_services.fixed_name(mark, i, &len);
            pocket* item = char_vector(s, len);
            // The list is fetched from the holder after the item is allocated, so the store goes
            // to where the list is then.
            items(as_pocket(hold.pocket))[i] = as_word(item);
        }
        temps_pop(&hold);
        return as_pocket(hold.pocket);
    }
    // A scalar or vector argument gets a vector for no name or one name, but a matrix for more. A
    // matrix argument gets a matrix even for one name.
    if (form == FORM_ONE && n <= 1) {
        size_t len = 0;
        const char32_t* s = n ? editor_services.fixed_name(mark, 0, &len) : U"";
        return char_vector(s, len);
    }
    // Two passes: the widest name sets the columns, then shorter ones are padded with blanks. "ab"
    // and "cde" give 2 rows of 3, the first being "ab" and one blank.
    size_t width = 0;
    for (size_t i = 0; i < n; i++) {
        size_t len;
        editor_services.fixed_name(mark, i, &len);
        if (len > width) width = len;
    }
    pocket* m = pocket_alloc_matrix(ET_WCHAR32, n, width);
    char32_t* d = static_cast<char32_t*>(pocket_data(m));
    for (size_t i = 0; i < n; i++) {
        size_t len;
        const char32_t* s = editor_services.fixed_name(mark, i, &len);
        for (size_t c = 0; c < width; c++) d[i * width + c] = c < len ? s[c] : U' ';
    }
    return m;
}

int next_wait_mark = 0;

void quad_ed_common() {
    ed_options o{0};
    // Options, letter and names are all checked before the session test and before any window
    // opens, so a bad argument leaves the editor untouched.
    variant_apply_options(si_top(), ed_option_names, 0, ed_option, &o);
    uint32_t kind = kind_of_letter();
    arg_form form = check_names();
    if (!session_present()) signal_error(ERR_DOMAIN, MSG_NO_SESSION, 0, SRC, __LINE__);
    int waits = quad_ed_should_wait();
    int mark = 0;
    if (waits) mark = ++next_wait_mark;
    // The outer values are kept and put back, since a call made while names are being opened would
    // set its own mark and options.
    int saved_mark = editor_open_wait_mark;
    uint32_t saved_options = editor_open_options;
    editor_open_wait_mark = mark;
    editor_open_options = o.bits;
    int opened = open_names(form, kind, o.bits);
    editor_open_wait_mark = saved_mark;
    editor_open_options = saved_options;
    // With no window opened there is nothing to wait for, and the call goes straight on to its
    // result.
    if (mark && opened && editor_services.wait) editor_services.wait(mark);
    if (shy_result_wanted()) {
        pocket* r = mark ? fixed_names_result(form, mark) : char_vector(U"", 0);
        release_register(Rslt);
        Rslt.pocket = as_word(r);
    }
    // Must follow the result, which reads the names stored under this mark.
    if (mark && editor_services.fixed_clear) editor_services.fixed_clear(mark);
}

// ---- ⎕PFKEY ----

// One programmable key: its codes (ending with 0), where playing stands,
// and the key that was playing when it started (−1 none).
struct pfkey_record {
    // Owned by the record and allocated with malloc. Null means the key is undefined; a key
    // defined with no codes still has a block holding just the final 0.
    int32_t* codes;
    size_t count;
    size_t position;
    int return_link;
};
pfkey_record pfkeys[256];
int playing_key = -1;

// The keys share the session's function-key buffer ("PFKEY_SIZE"): each
// record takes its header, return link, play position and key number, then
// its codes as 32-bit integers ending with 0, in 8-byte words; the buffer's
// last word is its end mark.
constexpr uint64_t PFKEY_RECORD_WORDS = 8;

// Adding 2 before halving counts the closing 0 and rounds up: 3 codes make 4 integers, 2 words, 10
// in all; 4 codes make 5 integers, 3 words, 11 in all.
uint64_t pfkey_record_words(uint64_t codes) { return PFKEY_RECORD_WORDS + (codes + 2) / 2; }

// LIMIT ERROR unless a definition of n codes for the key fits beside the
// other keys' records (the key's own old record gives way to it). Without
// a session nothing is kept, so only the definition itself must fit.
void pfkey_check_room(int key, uint64_t n, bool others) {
    uint64_t capacity = session_buffer_bytes[1] / 8;
    // One word goes to the end mark. The test keeps a zero capacity from wrapping round to a huge
    // one, so an absent buffer refuses every definition.
    capacity = capacity ? capacity - 1 : 0;
    uint64_t used = pfkey_record_words(n);
    if (others)
        for (int k = 0; k < 256; k++)
            if (k != key && pfkeys[k].codes) used += pfkey_record_words(pfkeys[k].count);
    if (used > capacity) signal_error(ERR_LIMIT, 0, 0, "sm", __LINE__);
}

// Gives a character its own code and a longer text the code of the key it names. A one-item vector
// counts as a character, and an empty item, numeric ones included, becomes INPUT_EMPTY_NAME.
int32_t key_code_from_item(word w) {
    pocket* p = is_pocket_word(w) ? as_pocket(w) : nullptr;
    if (!p || !simple_chars(p)) {
        if (p && pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_element_count(p) == 0) return INPUT_EMPTY_NAME;
        signal_error(ERR_KEY_CODE_TYPE, 0, 0, SRC, __LINE__);
    }
    if (pocket_rank(p) > 1) signal_error(ERR_KEY_CODE_RANK, 0, 0, SRC, __LINE__);
    uint64_t n = pocket_element_count(p);
    if (n == 0) return INPUT_EMPTY_NAME;
    if (pocket_rank(p) == 0) return int32_t(char_array_item_code(p, 0));
    if (n > 7) signal_error(ERR_KEY_CODE_UNRECOGNISED, 0, 0, SRC, __LINE__);
    char32_t t[8];
    for (uint64_t i = 0; i < n; i++) t[i] = char32_t(char_array_item_code(p, i));
    if (n == 1) return int32_t(t[0]);
    size_t end = 0;
    int error = 0;
    int32_t code = key_code_from_name(t, n, &end, &error);
    // The name must use up the whole text: a valid name followed by more characters is refused.
    if (error || end != n) signal_error(ERR_KEY_CODE_UNRECOGNISED, 0, 0, SRC, __LINE__);
    return code;
}

// The reverse of key_code_from_item: negative codes are looked up as names, others are characters.
// One-character results are scalars, longer ones vectors.
pocket* key_text(int32_t code) {
    if (code == INPUT_EMPTY_NAME || code == INPUT_NO_CODE) return char_vector(U"", 0);
    const char32_t* t = code >= 0 ? nullptr : key_name_of_code(code);
    if (!t) {
        pocket* s = pocket_alloc(ET_WCHAR32, 0, 1);
        static_cast<char32_t*>(pocket_data(s))[0] = char32_t(code);
        return s;
    }
    size_t n = 0;
    while (t[n]) n++;
    if (n == 1) {
        pocket* s = pocket_alloc(ET_WCHAR32, 0, 1);
        static_cast<char32_t*>(pocket_data(s))[0] = t[0];
        return s;
    }
    return char_vector(t, n);
}

// Takes any one-item numeric array, whatever its rank, with a whole value from 0 to 255, so the
// result can index pfkeys unchecked.
int key_number() {
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!r || pocket_kind_of(r) != KIND_SIMPLE_ARRAY || is_simple_char_array(r))
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (pocket_element_count(r) != 1) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
    int64_t v;
    if (!single_whole_number(r, &v) || v < 0 || v > 255) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    return int(v);
}

// Drops the whole chain, not just the current key; the definitions and play positions stay.
void stop_playing() {
    for (pfkey_record& k : pfkeys) k.return_link = -1;
    playing_key = -1;
}

void pfkey_result(int key) {
    const pfkey_record& k = pfkeys[key];
    pocket* r;
    // An undefined key gives an empty character vector, while a key defined with no codes gives an
    // empty nested one.
    if (!k.codes) {
        r = char_vector(U"", 0);
    } else {
        temps_node hold;
        temps_push(&hold, pocket_alloc(ET_NESTED, 1, k.count));
        for (size_t i = 0; i < k.count; i++) {
            pocket* t = key_text(pfkeys[key].codes[i]);
            items(as_pocket(hold.pocket))[i] = as_word(t);
        }
        temps_pop(&hold);
        r = as_pocket(hold.pocket);
    }
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}

}  // namespace

// Walks the stack from the top, and the first frame that decides wins: a running dfn or pendent
// frame means wait, a suspended or thread frame means do not. Suspended dfns and unlisted frames
// are passed over; an exhausted stack means no wait.
int quad_ed_should_wait() {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        unsigned c = frame_class_of(f), k = frame_kind(f);
        if (is_dfn_frame(f)) {
            if (!(dfn_flags(f) & DFN_SUSPENDED)) return 1;
            continue;
        }
        if (c == FC_CONTEXT && k == CK_PENDENT) return 1;
        if (c == FC_MISC && k == 6) return 1;
        if (c == FC_CONTEXT && k == CK_SUSPENDED) return 0;
        if (c == FC_MISC && k == MK_THREAD) return 0;
    }
    return 0;
}

void quad_ed_monadic() {
    // kind_of_letter reads the left register, so anything left in it would be taken for a type
    // letter.
    release_register(Larg);
    quad_ed_common();
}

void quad_ed_dyadic() { quad_ed_common(); }

void quad_pfkey_monadic() {
    int key = key_number();
    if (!session_present()) {
        release_register(Rslt);
        Rslt.pocket = as_word(char_vector(U"", 0));
        return;
    }
    pfkey_result(key);
}

void quad_pfkey_dyadic() {
    int key = key_number();
    pocket* l = is_pocket_word(Larg.pocket) ? as_pocket(Larg.pocket) : nullptr;
    if (!l) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (pocket_rank(l) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    // every item is checked before anything is stored
    uint64_t n = pocket_element_count(l);
    int32_t* codes = static_cast<int32_t*>(malloc((n + 1) * sizeof(int32_t)));
    if (!codes) signal_error(ERR_WS_FULL, 0, 0, SRC, __LINE__);
    // the codes block must not leak when an item is refused: it is taken
    // over by a temporary holder the error path frees
    static int32_t* pending = nullptr;
    // A call that ended in an error left its block in pending; it is freed here by the next call.
    free(pending);
    pending = codes;
    for (uint64_t i = 0; i < n; i++) {
        l = as_pocket(Larg.pocket);
        if (pocket_kind_of(l) == KIND_NESTED_ARRAY) {
            codes[i] = key_code_from_item(items(l)[i]);
        } else if (is_simple_char_array(l)) {
            codes[i] = int32_t(char_array_item_code(l, i));
        } else if (n == 0) {
            break;
        } else {
            signal_error(ERR_KEY_CODE_TYPE, 0, 0, SRC, __LINE__);
        }
    }
    codes[n] = 0;
    pfkey_check_room(key, n, session_present());
    // Past the last check that can refuse, the block leaves pending; otherwise the next call would
    // free codes the key record owns.
    pending = nullptr;
    if (!session_present()) {
        free(codes);
        release_register(Rslt);
        Rslt.pocket = as_word(char_vector(U"", 0));
        return;
    }
    // Comes before the free, so playing does not go on from the old position in a replaced
    // definition.
    if (playing_key == key) stop_playing();
    free(pfkeys[key].codes);
    pfkeys[key] = {codes, size_t(n), 0, -1};
    pfkey_result(key);
}

// With op 1, starts a key (1 if started, 0 if not) or, for a negative key, stops all playing. Any
// other op fetches the next code, or 0 when nothing is playing.
int32_t pfkey_next_code(int op, int key) {
    if (op == 1) {
        if (key < 0) {
            stop_playing();
            return 0;
        }
        if (key > 255 || !pfkeys[key].codes) return 0;
        // Searching the whole chain also stops two keys from starting each other in turn, and
        // keeps the links free of cycles. A key whose last code was just fetched is still in the
        // chain until the next fetch.
        for (int k = playing_key; k >= 0; k = pfkeys[k].return_link)
            if (k == key) return 0;  // a key never plays itself again
        pfkeys[key].return_link = playing_key;
        pfkeys[key].position = 0;
        playing_key = key;
        return 1;
    }
    // Finished keys are unlinked here. If key 1 started key 2 after its first code, key 2's codes
    // come next, then key 1 goes on from position 1. The loop also passes over keys with no codes.
    while (playing_key >= 0) {
        pfkey_record& k = pfkeys[playing_key];
        if (k.position < k.count) return k.codes[k.position++];
        int back = k.return_link;
        k.return_link = -1;
        playing_key = back;
    }
    return 0;
}
