// The two handler tables indexed by token code, the six filler handlers, the
// small wrappers that choose an implementation, and the token name, glyph and
// class tables.
#include <cstring>
#include "oo.h"
#include "cfile.h"
#include "error.h"
#include "evaluator.h"
#include "fncall.h"
#include "fnbody.h"
#include "host.h"
#include "names.h"
#include "arith.h"
#include "structural.h"
#include "enclose.h"
#include "replicate.h"
#include "catenate.h"
#include "sysvars.h"
#include "random.h"
#include "take.h"
#include "index.h"
#include "indexassign.h"
#include "match.h"
#include "find.h"
#include "quaddr.h"
#include "nspath.h"
#include "trap.h"
#include "op.h"
#include "quadat.h"
#include "quaducs.h"
#include "quadvfi.h"
#include "quadfmt.h"
#include "mapped.h"
#include "selassign.h"
#include "linemarks.h"
#include "profile.h"
#include "matalg.h"
#include "textenc.h"
#include "xml.h"
#include "grade.h"
#include "nameclass.h"
#include "search.h"
#include "shell.h"
#include "native_hooks.h"
#include "ap.h"
#include "aplio.h"
#include "thread.h"
#include "nfile_fns.h"
#include "idiom.h"
#include "ws_load.h"
#include "xvar.h"
#include "quad_ed.h"
#include <initializer_list>
#include <utility>

// One entry per token code for the form without a left argument; the table below holds the form
// with one. Both are zero until fill_handler_tables has run, which lays fillers over whole ranges
// first and then replaces single entries.
token_handler monadic_handler_table[TK_HANDLER_CODES];
token_handler dyadic_handler_table[TK_HANDLER_CODES];

// ---- fillers: each never returns ----
void handler_value_error() { signal_error(ERR_VALUE, 0, 0, "parse", __LINE__); }
// The evaluator consumes these tokens itself; reaching one is an internal fault.
void handler_internal_error() { system_error(11); }
// Fills the monadic slot of a function that has a dyadic form alone, such as ∨ or ⍷.
void handler_needs_left() { signal_error(ERR_SYNTAX, 23, 0, "parse", __LINE__); }
// This and the next are declared here for their entries at codes 120 and 141 in
// fill_handler_tables.
void quad_kl();
void quad_sr();
// Fills the dyadic slot of a function that takes no left argument, such as ⎕DL.
void handler_no_left() { signal_error(ERR_SYNTAX, 24, 0, "parse", __LINE__); }
// The starting entry for codes from ≡ to ⌷ and for system functions marked F or N; it stays
// wherever no later line puts a handler.
void handler_nonce_error() { signal_error(ERR_NONCE, 0, 0, "parse", __LINE__); }
// Reached through the letter S in system_function_forms.
void handler_syntax_error() { signal_error(ERR_SYNTAX, 0, 0, "parse", __LINE__); }

// ⎕ML as the wrappers read it, at the time of each call.
int current_migration_level() { return current_ml(); }

// ---- wrappers ----
// Monadic +: an array that holds no complex numbers is its own conjugate.
void conjugate() {
    word r = Rarg.pocket;
    // A word that is no pocket skips the shortcut and goes to the general scalar code, as nested
    // and complex arrays do.
    if (is_pocket_word(r)) {
        pocket* p = as_pocket(r);
        if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_type(p) != ET_CMPX) {
            // The old result is released before its slot is overwritten, or its reference would be
            // lost.
            release_register(Rslt);
            Rslt.pocket = r;
            // The reference moves from Rarg to Rslt with no copy and no change of count. Emptying
            // Rarg is what keeps the array from being released twice.
            Rarg.pocket = 0;
            Rarg.accessor = 0;
            return;
        }
    }
    scalar_monadic_handler();
}

// Hands a register's reference over to Rslt and leaves the register empty, so the count stays
// right without add_ref. The identity functions below return their argument this way, uncopied.
static void move_to_result(reg_slot& from) {
    release_register(Rslt);
    Rslt.pocket = from.pocket;
    from.pocket = 0;
    from.accessor = 0;
}
// Serves both tacks without a left argument, and ⊢ with one. In that last case Larg is left as it
// was.
static void right_tack() { move_to_result(Rarg); }
// ⎕DL lets other APL threads run while it waits.
static void delay_handler() { delay_seconds(1); }
// Moves the left argument alone; Rarg keeps its contents.
static void left_tack_dyadic() { move_to_result(Larg); }

// ---- names ----
static const char16_t* const primitive_names[112] = {
    u"", u"0x01", u"plus", u"minus", u"times", u"divide", u"upstile", u"downstile", u"star", u"log",
    u"stile", u"bang", u"circle", u"(lamp uni)", u"tilde", u"or", u"and", u"nor", u"nand", u"less",
    u"less eq", u"equal", u"great eq", u"greater", u"not equal", u"(ooatt morvane)", u"(ooatt uni)",
    u"(idiom)", u"(ndot)", u"(nics)", u"match", u"not match", u"rho", u"comma", u"comma bar", u"iota",
    u"up arrow", u"down arrow", u"query", u"down grade", u"up grade", u"transpose", u"circle stile",
    u"circle bar", u"epsilon", u"decode", u"encode", u"execute", u"format", u"domino", u"left shoe",
    u"right shoe", u"down shoe", u"up shoe", u"epsilon underbar", u"squad", u"jot", u"right arrow",
    u"left arrow", u"quad", u"quote quad", u"(qsf)", u"(qsv)", u"(qsc)", u"slash", u"slash bar",
    u"slope", u"slope bar", u"dot", u"nsref", u"nsxref", u"each", u"power op", u"ampersand",
    u"commute", u"ibeam", u"metatoken", u"(pspace)", u"(rspace)", u"(ics)", u"(scalar morvane)",
    u"(err uni)", u"left tack", u"right tack", u"(scalar long)", u"(scalar doub)", u"(constant)",
    u"(primconst)", u"(vector morvane)", u"(vector bool)", u"(vector sint)", u"(vector intg)",
    u"(vector long)", u"(vector doub)", u"(white)", u"(lv tok)", u"left paren", u"right paren",
    u"axis", u"right bracket", u"semicolon", u"lamp morvane", u"diamond", u"eol", u"nop",
    u"err morvane", u"colon", u"zilde", u"left brace", u"right brace", u"del", u"keyword",
};

// Entry i names code 112 + i, so the order is fixed: []DL at index 5 is code 117, the code that
// delay_handler is set for. A new name belongs at the end, together with its two letters in
// system_function_forms.
static const char16_t* const system_function_names[111] = {
    u"[]ARBIN", u"[]ARBOUT", u"[]CATCH", u"[]CR", u"[]CY", u"[]DL", u"[]EM", u"[]EX", u"[]KL",
    u"[]PFKEY", u"[]FMT", u"[]FX", u"[]NR", u"[]OR", u"[]LOAD", u"[]LOCK", u"[]MONITOR", u"[]NC",
    u"[]NL", u"[]REFS", u"[]SAVE", u"[]SH", u"[]SHADOW", u"[]STATE", u"[]SIGNAL", u"[]STOP",
    u"[]NS", u"[]TRACE", u"[]CS", u"[]SR", u"[]VR", u"[]THRD", u"[]SIZE", u"[]VFI", u"[]XT",
    u"[]HOLD", u"[]FAPPEND", u"[]FCREATE", u"[]FDROP", u"[]FERASE", u"[]FHOLD", u"[]FLIB",
    u"[]FRDAC", u"[]FRENAME", u"[]FRDCI", u"[]FREAD", u"[]FREPLACE", u"[]FRESIZE", u"[]FSIZE",
    u"[]FSTAC", u"[]FSTIE", u"[]FTIE", u"[]FUNTIE", u"[]CMD", u"[]ED", u"[]WC", u"[]WD", u"[]WG",
    u"[]WS", u"[]DQ", u"[]WN", u"[]NQ", u"[]NM", u"[]SVC", u"[]SVO", u"[]SVQ", u"[]SVR", u"[]SVS",
    u"[]NA", u"[]NAPPEND", u"[]NCREATE", u"[]NERASE", u"[]NREAD", u"[]NRENAME", u"[]NREPLACE",
    u"[]NRESIZE", u"[]NSIZE", u"[]NTIE", u"[]NUNTIE", u"[]NXLATE", u"[]DR", u"[]EXPORT", u"[]AT",
    u"[]TCNUMS", u"[]TKILL", u"[]TSYNC", u"[]NLOCK", u"[]MAP", u"[]TGET", u"[]TPUT", u"[]TREQ",
    u"[]NEW", u"[]FIX", u"[]OOINSTANCES", u"[]OOCLASS", u"[]OOSRC", u"[]DF", u"[]UCS", u"[]FPROPS",
    u"[]FCOPY", u"[]FCHK", u"[]XML", u"[]PROFILE", u"[]FHIST", u"[]NINFO", u"[]NDELETE",
    u"[]MKDIR", u"[]NPARTS", u"[]NEXISTS", u"[]NGET", u"[]NPUT",
};

// Monadic and dyadic forms of each system function, two letters per code
// from 112: F its own handler, L needs a left argument, R takes none, N
// NONCE ERROR, S SYNTAX ERROR.
static const char system_function_forms[] =
    "FFFFLNFRFFFRFRFRFRFFFFFRFRFRFRFFFFFRFFFRFFFFFRFRFFFFFFFFFFFFFRNNFRFFFFNNLFLFFRLFFRFRFRLFFRFRLFFFF"
    "RLFLFLFFRFFFFFFSSFFFFFRFFFFLRFFFFFRFRFRFFLFLFLFFRLFLFLFFRLFFRFFFFFFFFFRFFFRLFFFFFFFFFFRFFFRFFFRFF"
    "FFLFLFFFFFFFFRFFFFFFFFFRFFLF";
// Two letters for each of 111 codes and the closing zero make 223. This catches a lost or extra
// letter but not two that have changed places. Code 117 reads letters 10 and 11, F and R: a
// handler of its own, and no left argument.
static_assert(sizeof system_function_forms == 2 * 111 + 1);

// Five units hold "0x", two digits and the closing zero; the sixth stays zero.
static char16_t hex_names[256][6];

// Finds the name by range of code, lowest range first, so each test may rely on the ones above it
// having failed. Code 5 gives "divide" and code 117 gives "[]DL".
const char16_t* token_name(unsigned code) {
    if (code < 112) return primitive_names[code];
    if (code <= TK_LAST_SYSFN) return system_function_names[code - 112];
    // These two single codes are tested before the wider ranges below, which would otherwise
    // answer for them.
    if (code == TK_QUAD_R) return u"[]R";
    if (code == TK_QUAD_S) return u"[]S";
    // Codes below 256 that have no name of their own come out as hex, so 225 would read "0xe1".
    if (code < 256) return hex_names[code];
    if (code < TK_IDIOM_BASE + IDIOM_COUNT) return idiom_record_get(code - TK_IDIOM_BASE).name;
    // Past the last idiom the name is empty and not null, so a caller can use the result as a
    // string without a test.
    return u"";
}

// Indexed by the same codes as primitive_names, so the two must stay in step: code 10 is "stile"
// there and | here. A 0 marks a code without a glyph. The way back from glyph to code is not
// unique, as ⎕ stands at 59 and again at 61 to 63.
const char16_t token_glyph_table[112] = {
    u'0', u'1', u'+', u'-', u'×', u'÷', u'⌈', u'⌊', u'*', u'⍟', u'|', u'!', u'○', 0, u'~', u'∨', u'∧',
    u'⍱', u'⍲', u'<', u'≤', u'=', u'≥', u'>', u'≠', u' ', 0, 0, u'.', u'@', u'≡', u'≢', u'⍴', u',', u'⍪',
    u'⍳', u'↑', u'↓', u'?', u'⍒', u'⍋', u'⍉', u'⌽', u'⊖', u'∊', u'⊥', u'⊤', u'⍎', u'⍕', u'⌹',
    u'⊂', u'⊃', u'∪', u'∩', u'⍷', u'⌷', u'∘', u'→', u'←', u'⎕', u'⍞', u'⎕', u'⎕', u'⎕', u'/',
    u'⌿', u'\\', u'⍀', u'.', u'⎕', u'À', u'¨', u'⍣', u'&', u'⍨', u'⌶', 0, u'#', u'#', u'@', 0,
    0, u'⊣', u'⊢', u'⍠', u'⍤', 0, 0, 0, u'⌸', 0, 0, 0, 0, u' ', 0, u'(', u')', u'[', u']', u';',
    u'⍝', u'⋄', u':', 0, 0, u':', u'⍬', u'{', u'}', u'∇', u':',
};

// One row for each one-byte code, filled by fill_class_table before main. The codes there are
// written as plain numbers, so renumbering a token means changing those lists as well.
token_class_row token_class_table[256];

// The length is passed as sizeof of the list, which equals the number of entries only because they
// are single bytes.
static bool in_list(unsigned c, const uint8_t* list, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (list[i] == c) return true;
    return false;
}
// Both ends of a range belong to it: {2, 12} takes in 2 and 12.
static bool in_ranges(unsigned c, std::initializer_list<std::pair<unsigned, unsigned>> r) {
    for (auto& p : r)
        if (c >= p.first && c <= p.second) return true;
    return false;
}

// Gives each code three independent properties: its operand class, whether it may stand left of a
// product's dot, and its class inside a dotted name.
static void fill_class_table() {
    for (unsigned c = 0; c < 256; c++) {
        token_class_row& row = token_class_table[c];
        // operand class
        static const uint8_t two_byte[] = {61, 62, 63, 69, 80, 86, 87, 94, 105};
        static const uint8_t five[] = {88, 90, 101};
        // A code that no test names gets class 0, as + (code 2) does. The tests name separate
        // codes, so their order does not matter, but a code added to two of them would take the
        // first.
        if (in_list(c, two_byte, sizeof two_byte)) row.operand_class = 1;
        else if (c == 28 || c == 29) row.operand_class = 2;
        else if (in_list(c, five, sizeof five)) row.operand_class = 5;
        else if (c == 89) row.operand_class = 6;
        else if (c == 91) row.operand_class = 7;
        else if (c == 92) row.operand_class = 8;
        else if (c == 93) row.operand_class = 9;
        else if (c == 111) row.operand_class = 10;
        else if (c == 95) row.operand_class = 11;
        else if (c == 102) row.operand_class = 12;
        else if (c == 103) row.operand_class = 13;
        else row.operand_class = 0;
        // may stand left of an inner or outer product's dot
        static const uint8_t product_left[] = {69, 71, 74, 75};
        // For +.× the left function is code 2, inside the first range, so it is admitted. The dot
        // itself, 68, lies between two ranges and is not; nothing above 85 is.
        row.product_left = in_ranges(c, {{2, 12}, {14, 24}, {30, 61}, {64, 67}, {82, 85}}) ||
                           in_list(c, product_left, sizeof product_left);
        // item class inside a dotted name
        static const uint8_t invalid[] = {0, 1, 13, 25, 26, 27, 80, 81, 105, 108, 109, 110};
        static const uint8_t wrapped_operator[] = {69, 71, 73, 74, 75, 89};
        int k;
        // System functions and the codes above them share class 1 and are settled first, so the
        // tests that follow deal with codes below 112.
        if (c >= 112) k = 1;
        else if (in_list(c, invalid, sizeof invalid)) k = 0;
        else if (in_ranges(c, {{2, 12}, {14, 24}, {30, 55}, {82, 83}})) k = 2;
        else if (in_list(c, wrapped_operator, sizeof wrapped_operator)) k = 3;
        else if (c >= 64 && c <= 67) k = 4;
        else if (c == 96) k = 5;
        else if (c == 98) k = 6;
        else if (c == 97) k = 7;
        else if (c == 99) k = 8;
        else if (c == 78) k = 9;
        else if (c == 77) k = 10;
        else if (c == 61) k = 11;
        else if (c == 62) k = 12;
        else if (c == 95) k = 13;
        else if (c == 63) k = 14;
        else k = 15;
        row.dotted_item = k;
    }
}

// ---- the tables ----
static void set(unsigned code, token_handler monadic, token_handler dyadic) {
    // Writes both forms at once. A line that assigns to one table directly leaves the other form
    // as an earlier line set it, so after such a line the other slot still needs a look.
    monadic_handler_table[code] = monadic;
    dyadic_handler_table[code] = dyadic;
}

static void fill_handler_tables() {
    // The base layer for the codes below 112: what no later line sets is a token that should not
    // reach a handler. It has to come first, since a later set overwrites an earlier one without
    // notice.
    for (unsigned c = 0; c < 112; c++) set(c, handler_internal_error, handler_internal_error);
    set(TK_NONE, handler_value_error, handler_value_error);
    // scalar functions: the single-element entry first where there is one
    set(TK_PLUS, conjugate, scalarscalar_entry);
    // These four have the fast single-element entry in their dyadic form, whereas ⌈ and ⌊ below
    // have it in their monadic one.
    for (unsigned c : {TK_MINUS, TK_TIMES, TK_DIVIDE, TK_STILE}) set(c, scalar_monadic_handler, scalarscalar_entry);
    set(TK_UPSTILE, scalarscalar_monadic_entry, scalar_dyadic_handler);
    set(TK_DOWNSTILE, scalarscalar_monadic_entry, scalar_dyadic_handler);
    for (unsigned c : {TK_STAR, TK_LOG, TK_BANG, TK_CIRCLE}) set(c, scalar_monadic_handler, scalar_dyadic_handler);
    // ∨ and ∧ have no monadic form. They differ from ⍱ and ⍲ on the next line only in starting
    // with the single-element entry.
    for (unsigned c : {TK_OR, TK_AND}) set(c, handler_needs_left, scalarscalar_entry);
    for (unsigned c : {TK_NOR, TK_NAND}) set(c, handler_needs_left, scalar_dyadic_handler);
    // Counts on the comparisons having consecutive codes, from < to ≠.
    for (unsigned c = TK_LESS; c <= TK_NOT_EQUAL; c++) set(c, handler_needs_left, scalarscalar_entry);
    // a code of this range that no line below sets answers NONCE
    for (unsigned c = TK_MATCH; c <= TK_SQUAD; c++) set(c, handler_nonce_error, handler_nonce_error);
    set(TK_DOMINO, matrix_divide, matrix_divide);
    set(TK_MATCH, prim_depth, prim_match);
    set(TK_NOT_MATCH, prim_tally, prim_not_match);
    set(TK_TRANSPOSE, prim_transpose, prim_transpose);
    set(TK_RHO, shape_of, reshape_handler);
    set(TK_UP_GRADE, grade_up_handler, grade_up_dyadic_handler);
    set(TK_DOWN_GRADE, grade_down_handler, grade_down_dyadic_handler);
    // Sets the dyadic form of ↑ alone. The monadic slot holds NONCE ERROR from the loop above
    // until its own line further down replaces it; the same goes for ↓.
    dyadic_handler_table[TK_UP_ARROW] = dyadic_take;
    dyadic_handler_table[TK_DOWN_ARROW] = dyadic_drop;
    set(TK_CIRCLE_STILE, reverse_last, rotate_last);
    set(TK_CIRCLE_BAR, reverse_first, rotate_first);
    set(TK_COMMA, prim_ravel, prim_catenate);
    set(TK_COMMA_BAR, prim_table, prim_catenate_first);
    set(TK_LEFT_SHOE, enclose_handler, dyadic_partition);
    // Monadic and dyadic ⊃ are assigned one by one, which together does the same as a call of set.
    monadic_handler_table[TK_RIGHT_SHOE] = selassi_monadic_right_shoe;
    dyadic_handler_table[TK_RIGHT_SHOE] = selassi_dyadic_pick;
    set(TK_SQUAD, squad_monadic, squad_dyadic);
    monadic_handler_table[TK_UP_ARROW] = selassi_monadic_up_arrow;
    monadic_handler_table[TK_DOWN_ARROW] = split_array;
    set(TK_FORMAT, format_monadic_handler, format_dyadic_handler);
    set(TK_EXECUTE, execute_monadic, execute_dyadic);
    set(TK_QUERY, roll_entry, deal_entry);
    set(TK_EPSILON_UNDERBAR, handler_needs_left, prim_find);
    set(TK_DECODE, handler_needs_left, decode);
    set(TK_IOTA, index_generator, prim_index_of), set(TK_EPSILON, monadic_epsilon, prim_membership);
    set(TK_DOWN_SHOE, prim_unique, prim_union), set(TK_UP_SHOE, handler_needs_left, prim_intersection);
    set(TK_TILDE, scalar_monadic_handler, prim_without);
    set(TK_ENCODE, handler_needs_left, encode);
    set(TK_JOT, handler_needs_left, handler_no_left);
    set(TK_RIGHT_ARROW, branch_to_line, handler_no_left);
    set(TK_LEFT_ARROW, modified_assign_handler, assign_handler);
    // Gives the four slash tokens a shared monadic handler and a NONCE filler for the dyadic form.
    // The four lines after it replace that filler, so the loop must stay ahead of them.
    for (unsigned c = TK_SLASH; c <= TK_SLOPE_BAR; c++) set(c, slash_operator_handler, handler_nonce_error);
    dyadic_handler_table[TK_SLASH] = replicate_last_handler;
    dyadic_handler_table[TK_SLASH_BAR] = replicate_first_handler;
    dyadic_handler_table[TK_SLOPE] = expand_last_handler;
    dyadic_handler_table[TK_SLOPE_BAR] = expand_first_handler;
    set(TK_DOT, handler_needs_left, handler_internal_error);
    set(TK_LEFT_TACK, right_tack, left_tack_dyadic);
    set(TK_RIGHT_TACK, right_tack, right_tack);
    set(TK_AXIS, axis_operator_handler, bracket_index_handler);
    // system functions
    for (unsigned c = TK_FIRST_SYSFN; c <= TK_LAST_SYSFN; c++) {
        // h[0] is for the monadic form and h[1] for the dyadic, in the order of the two letters.
        token_handler h[2];
        for (int v = 0; v < 2; v++) {
            // The letters give fillers, never a real handler. Code 114 reads L and N: without a
            // left argument it asks for one, with one it answers NONCE ERROR.
            switch (system_function_forms[2 * (c - TK_FIRST_SYSFN) + v]) {
                case 'L': h[v] = handler_needs_left; break;
                case 'R': h[v] = handler_no_left; break;
                case 'S': h[v] = handler_syntax_error; break;
                // F and N both come here, so a system function marked F answers NONCE ERROR until
                // one of the lines after this loop gives it a handler. Those lines must therefore
                // stay below the loop.
                default: h[v] = handler_nonce_error; break;
            }
        }
        set(c, h[0], h[1]);
    }
    set(118, quad_em, handler_no_left);  // ⎕EM
    set(117, delay_handler, handler_no_left);  // ⎕DL
    // Codes 133 and 165 share one pair of handlers, so ⎕SH and ⎕CMD behave alike.
    monadic_handler_table[133] = quad_cmd_monadic;  // ⎕SH
    monadic_handler_table[165] = quad_cmd_monadic;  // ⎕CMD
    dyadic_handler_table[133] = quad_cmd_dyadic;  // name ⎕SH args
    dyadic_handler_table[165] = quad_cmd_dyadic;  // name ⎕CMD args
    set(112, quad_arbin, quad_arbin_dyadic);  // ⎕ARBIN
    set(113, quad_arbout, quad_arbout_dyadic);  // ⎕ARBOUT
    set(195, quad_tcnums, handler_no_left);  // ⎕TCNUMS
    set(196, quad_tkill, quad_tkill_dyadic);  // ⎕TKILL
    set(197, quad_tsync, handler_no_left);  // ⎕TSYNC
    set(200, quad_tget_monadic, quad_tget_dyadic);  // ⎕TGET
    set(201, quad_tput_monadic, quad_tput_dyadic);  // ⎕TPUT
    set(202, quad_treq, handler_no_left);  // ⎕TREQ
    set(115, quad_cr, handler_no_left);  // ⎕CR
    set(123, quad_fx, handler_no_left);  // ⎕FX
    set(124, quad_nr, handler_no_left);  // ⎕NR
    set(125, quad_or, handler_no_left);  // ⎕OR
    set(142, quad_vr, handler_no_left);  // ⎕VR
    set(138, quad_ns_monadic, quad_ns_dyadic);  // ⎕NS
    set(140, quad_cs_monadic, quad_cs_dyadic);  // ⎕CS
    set(193, quad_export_monadic, quad_export_dyadic);  // ⎕EXPORT
    set(208, quad_df_monadic, quad_df_dyadic);  // ⎕DF
    set(194, quad_at_monadic, quad_at_dyadic);  // ⎕AT
    set(209, quad_ucs, quad_ucs);  // ⎕UCS
    // The monadic slot alone; the dyadic one is set a little further down, and the two lines
    // belong together.
    monadic_handler_table[192] = quad_dr_monadic;  // ⎕DR
    set(145, quad_vfi_monadic, quad_vfi_dyadic);  // ⎕VFI
    set(122, quad_fmt_monadic, quad_fmt_dyadic);  // ⎕FMT
    set(135, quad_state, handler_no_left);  // ⎕STATE
    set(214, quad_profile, quad_profile);  // ⎕PROFILE
    set(213, quad_xml, quad_xml);  // ⎕XML
    set(221, quad_nget, quad_nget);  // ⎕NGET
    set(222, handler_needs_left, quad_nput);  // ⎕NPUT
    set(189, handler_needs_left, quad_ntie); set(182, handler_needs_left, quad_ncreate);  // ⎕NTIE ⎕NCREATE
    set(190, quad_nuntie, handler_no_left); set(184, quad_nread, handler_no_left);  // ⎕NUNTIE ⎕NREAD
    set(181, handler_needs_left, quad_nappend); set(186, handler_needs_left, quad_nreplace);  // ⎕NAPPEND ⎕NREPLACE
    set(188, quad_nsize, handler_no_left); set(187, handler_needs_left, quad_nresize);  // ⎕NSIZE ⎕NRESIZE
    set(191, quad_nxlate, quad_nxlate); set(198, handler_needs_left, quad_nlock);  // ⎕NXLATE ⎕NLOCK
    set(185, handler_needs_left, quad_nrename); set(183, handler_needs_left, quad_nerase);  // ⎕NRENAME ⎕NERASE
    dyadic_handler_table[192] = quad_dr_dyadic;  // ⎕DR
    set(216, quad_ninfo, quad_ninfo); set(217, quad_ndelete, quad_ndelete);  // ⎕NINFO ⎕NDELETE
    set(218, quad_mkdir, quad_mkdir); set(219, quad_nparts, quad_nparts);  // ⎕MKDIR ⎕NPARTS
    set(220, quad_nexists, handler_no_left);  // ⎕NEXISTS
    set(180, quad_na, quad_na);  // ⎕NA
    set(129, quad_nc, handler_no_left); set(119, quad_ex, handler_no_left);  // ⎕NC ⎕EX
    set(144, quad_size, handler_no_left); set(131, quad_refs, handler_no_left);  // ⎕SIZE ⎕REFS
    set(130, quad_nl_monadic, quad_nl_dyadic);  // ⎕NL
    set(136, quad_signal_monadic, quad_signal_dyadic); set(134, quad_shadow, handler_no_left);  // ⎕SIGNAL ⎕SHADOW
    set(137, quad_stop_monadic, quad_stop_dyadic); set(139, quad_trace_monadic, quad_trace_dyadic);  // ⎕STOP ⎕TRACE
    set(128, quad_monitor_monadic, quad_monitor_dyadic); set(127, quad_lock_monadic, quad_lock_dyadic);  // ⎕MONITOR ⎕LOCK
    set(203, quad_new, handler_no_left); set(204, quad_fix_monadic, quad_fix_dyadic);  // ⎕NEW ⎕FIX
    set(205, quad_instances, handler_no_left); set(206, quad_class_monadic, quad_class_dyadic);  // ⎕INSTANCES ⎕CLASS
    set(207, quad_src, handler_no_left);  // ⎕SRC
    set(120, quad_kl, handler_no_left); set(141, quad_sr, quad_sr);  // ⎕KL ⎕SR
    set(173, quad_nq_monadic, quad_nq_dyadic);  // ⎕NQ
    // component files
    set(148, handler_needs_left, quad_fappend); set(149, handler_needs_left, quad_fcreate);
    set(150, quad_fdrop, handler_no_left); set(151, handler_needs_left, quad_ferase);
    set(152, quad_fhold, handler_no_left); set(153, quad_flib, handler_no_left);
    set(154, quad_frdac, handler_no_left); set(155, handler_needs_left, quad_frename);
    set(156, quad_frdci, handler_no_left); set(157, quad_fread, handler_no_left);
    set(158, handler_needs_left, quad_freplace); set(159, quad_fresize, quad_fresize);
    set(160, quad_fsize, handler_no_left); set(161, handler_needs_left, quad_fstac);
    set(162, handler_needs_left, quad_fstie); set(163, handler_needs_left, quad_ftie);
    set(164, quad_funtie, handler_no_left); set(210, handler_needs_left, quad_fprops);
    set(211, handler_needs_left, quad_fcopy); set(212, quad_fchk, quad_fchk);
    set(215, quad_fhist, handler_no_left);
    set(199, quad_map_monadic, quad_map_dyadic);  // ⎕MAP
    set(126, quad_load, handler_no_left); set(132, quad_save, quad_save);  // ⎕LOAD ⎕SAVE
    set(116, quad_cy, quad_cy);  // ⎕CY
    set(146, quad_xt_monadic, quad_xt_dyadic);  // ⎕XT
    set(166, quad_ed_monadic, quad_ed_dyadic); set(121, quad_pfkey_monadic, quad_pfkey_dyadic);  // ⎕ED ⎕PFKEY
}

// Writes the names into static storage, so the pointers that token_name returns stay valid for the
// whole run.
static void fill_hex_names() {
    for (unsigned c = 0; c < 256; c++) {
        static const char digits[] = "0123456789abcdef";
        char16_t* s = hex_names[c];
        // The high four bits give the first digit and the low four the second: 225 is 14 and 1, so
        // e and 1. The explicit zero ends the string.
        s[0] = u'0', s[1] = u'x', s[2] = char16_t(digits[c >> 4]), s[3] = char16_t(digits[c & 15]), s[4] = 0;
    }
}

// The tables are complete before main runs: nothing can apply a function
// earlier.
static struct handler_tables_init {
    // Runs as the static object below is constructed. The order of such constructors across source
    // files is not fixed, so another file's static initialiser must not use these tables: it could
    // find them still zero.
    handler_tables_init() {
        // The three fills are independent, as none reads what another writes, so their order is
        // free; within fill_handler_tables the order of the lines does matter.
        fill_hex_names();
        fill_class_table();
        fill_handler_tables();
    }
} handler_tables_init_instance;
