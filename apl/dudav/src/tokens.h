// Token codes: the number of every primitive, syntax token and system function.
// Codes below 112 are written as one byte in a token stream; 112-222 are the
// system functions; 240-255 system operators; 256 up idiom records; a function
// register value of 512 or more is a function pocket, not a code.
#pragma once
#include <cstdint>

enum token_code : unsigned {
    TK_NONE = 0,
    TK_ROLL_SCALAR = 1,     // the scalar-function code of roll
    TK_PLUS = 2, TK_MINUS = 3, TK_TIMES = 4, TK_DIVIDE = 5,
    TK_UPSTILE = 6, TK_DOWNSTILE = 7, TK_STAR = 8, TK_LOG = 9,
    TK_STILE = 10, TK_BANG = 11, TK_CIRCLE = 12,
    TK_COMMENT = 13,
    TK_TILDE = 14, TK_OR = 15, TK_AND = 16, TK_NOR = 17, TK_NAND = 18,
    TK_LESS = 19, TK_LESS_EQ = 20, TK_EQUAL = 21, TK_GREAT_EQ = 22, TK_GREATER = 23, TK_NOT_EQUAL = 24,
    TK_OOATT_MORVANE = 25, TK_SCRIPT_ARG = 26, TK_IDIOM = 27, TK_NDOT = 28, TK_NICS = 29,
    TK_MATCH = 30, TK_NOT_MATCH = 31, TK_RHO = 32, TK_COMMA = 33, TK_COMMA_BAR = 34,
    TK_IOTA = 35, TK_UP_ARROW = 36, TK_DOWN_ARROW = 37, TK_QUERY = 38,
    TK_DOWN_GRADE = 39, TK_UP_GRADE = 40, TK_TRANSPOSE = 41,
    TK_CIRCLE_STILE = 42, TK_CIRCLE_BAR = 43, TK_EPSILON = 44,
    TK_DECODE = 45, TK_ENCODE = 46, TK_EXECUTE = 47, TK_FORMAT = 48, TK_DOMINO = 49,
    TK_LEFT_SHOE = 50, TK_RIGHT_SHOE = 51, TK_DOWN_SHOE = 52, TK_UP_SHOE = 53,
    TK_EPSILON_UNDERBAR = 54, TK_SQUAD = 55, TK_JOT = 56,
    TK_RIGHT_ARROW = 57, TK_LEFT_ARROW = 58,
    TK_QUAD = 59, TK_QUOTE_QUAD = 60,
    TK_SYSFN = 61, TK_SYSVAR = 62, TK_SYSNILADIC = 63,
    TK_SLASH = 64, TK_SLASH_BAR = 65, TK_SLOPE = 66, TK_SLOPE_BAR = 67,
    TK_DOT = 68, TK_NSREF = 69, TK_NSXREF = 70, TK_EACH = 71, TK_POWER_OP = 72,
    TK_AMPERSAND = 73, TK_COMMUTE = 74, TK_IBEAM = 75, TK_METATOKEN = 76,
    TK_PARENT_SPACE = 77, TK_ROOT_SPACE = 78, TK_ICS = 79,
    TK_SCALAR_MORVANE = 80, TK_ERR_UNI = 81,
    TK_LEFT_TACK = 82, TK_RIGHT_TACK = 83,
    TK_VARIANT = 84, TK_RANK = 85,
    TK_CONSTANT = 86,       // numeric constant of two or more numbers
    TK_PRIMCONST = 87,      // one number, or one character literal
    TK_VECTOR_MORVANE = 88,
    TK_KEY = 89,            // ⌸ in the token stream
    TK_VECTOR_SINT = 90, TK_VECTOR_INTG = 91, TK_VECTOR_LONG = 92, TK_VECTOR_DOUB = 93,
    TK_WHITE = 94, TK_LONG = 95,
    TK_LEFT_PAREN = 96, TK_RIGHT_PAREN = 97, TK_AXIS = 98, TK_RIGHT_BRACKET = 99,
    TK_SEMICOLON = 100, TK_LAMP_MORVANE = 101, TK_DIAMOND = 102, TK_EOL = 103,
    TK_NOP = 104, TK_ERR_MORVANE = 105, TK_COLON = 106, TK_ZILDE = 107,
    TK_LEFT_BRACE = 108, TK_RIGHT_BRACE = 109, TK_DEL = 110, TK_KEYWORD = 111,
    TK_FIRST_NAME = 112,    // token bytes 112-255 are names (index + 112)
    TK_FIRST_SYSFN = 112,   // system-function codes 112-222
    TK_LAST_SYSFN = 222,
    TK_HANDLER_CODES = 223, // entries of each handler table
    TK_SYSOP_BASE = 240,    // 240 + byte after the nsref token
    TK_QUAD_R = 249, TK_QUAD_S = 250, TK_VARIANT_OP = 252,
    TK_IDIOM_BASE = 256,
    TK_FUNCTION_POCKET = 512,  // function-register values from here up are pockets
};

// Handlers take no arguments: they read Larg, Rarg and PFUNCTION and leave Rslt.
using token_handler = void (*)();
extern token_handler monadic_handler_table[TK_HANDLER_CODES];
extern token_handler dyadic_handler_table[TK_HANDLER_CODES];

// ======================================================================
// Token streams: the one internal form of APL source text.
//
// A tokenised line is a rank-1 wchar8 array: a 16-byte line header, then the
// token bytes, the first always TK_EOL. Each token is written operand bytes
// first and token byte last, so readers walk from the last byte backwards.
// Token bytes below 112 are token codes; 112-255 are names (112 + index into
// the line's name list, or the long form 112, hi, lo, TK_LONG).
#include "root.h"

// The stream being built or just built: root word 36 (the line register).
#ifndef token_register
#define token_register (g_root[RW_TOKEN_VECTOR])
#endif

// Line header fields (byte offsets within the array's data).
constexpr unsigned LH_LABEL = 0;         // u16: name-list index of the label, 0xFFFF none
constexpr unsigned LH_LAST_KEYWORD = 2;  // u16: record position of the last keyword's code byte
constexpr unsigned LH_INDENT = 4;        // u32: leading blanks and tabs (0 when 256 or more)
constexpr unsigned LH_BRACE_DEPTH = 8;   // u32: dfn nesting at the end of the line
constexpr unsigned LH_PENDING = 12;      // u8: an :ElseIf/:Case/:CaseList clause still open
constexpr unsigned LH_SCRIPT_CHECK = 13; // u8: keywords obey the class-script rules
constexpr unsigned LH_CARRIED = 14;      // u16: passed through from the caller
constexpr unsigned LINE_HEADER_BYTES = 16;
constexpr unsigned LINE_CONTINUATION_BYTES = 8;  // header bytes 8-15: carried line to line
// Keyword links count from the start of the array record: 32 bytes of record
// header, then the line header, so the first token byte sits at 48.
constexpr unsigned STREAM_RECORD_HEADER = 32;
constexpr unsigned STREAM_FIRST_TOKEN = STREAM_RECORD_HEADER + LINE_HEADER_BYTES;

// Name lists: a kind-2 pocket, entry count in flags bits 4-15, entries from
// word 3: each a counted symbol node (a name), or a counted array that is the
// value held by the shared-constant table (numbers, strings, comments,
// unreadable text), so equal constants are one array.
constexpr unsigned NAME_LIST_FIRST_ROOM = 144;
constexpr unsigned NAME_LIST_MAX = 4095;
inline uint64_t name_list_count(const pocket* l) { return (l->flags >> 4) & 0xFFF; }
// The array of a constant entry; nullptr for a name (symbol node) entry.
inline pocket* name_list_constant(pocket* entry) {
    return (entry->flags & 0xF) == 1 ? nullptr : entry;
}

// Results of scan and tokenise_line.
constexpr int SCAN_OK = 0;
constexpr int SCAN_OPEN_CONSTRUCT = -1;  // the line leaves a dfn open (stream kept)
constexpr int SCAN_TOO_MANY_NAMES = -2;  // "too many names" (stream released)
constexpr int SCAN_OPEN_QUOTE = -3;      // "open quote error" (stream released)
constexpr int SCAN_SCRIPT_REFUSED = -4;  // keyword refused by the class-script rules

// Tokenises the text in Rarg (a character scalar or vector, left unchanged)
// into token_register, entering names and constants in the name list held in
// name_table_register. state: nullptr, or the 8 continuation bytes (header
// bytes 8-15) of the previous line; flags: nullptr, or the caller's 256-word
// dfn-flags array kept from line to line. Errors are signalled (LIMIT ERROR,
// DOMAIN ERROR, WS FULL, INTERRUPT).
int scan(const uint8_t* state, uint32_t* flags);
// scan with no continuation. When name_table_register is empty a fresh name
// list is made and trimmed afterwards; otherwise the caller trims its own
// (trim_line_name_table) once the last line of the function is scanned.
int tokenise_line();
// A fresh, empty name list in name_table_register (the old one, with its
// markers, is discarded first).
void line_name_table_new();
// Index of a symbol node in the current name list, adding it (and its marker)
// when new; NAME_LIST_MAX when the list is full.
uint64_t tokenise_name_index(pocket* node);

// Character classes: token codes for glyphs, 112+ for the handler classes
// ('p' digit, 'q' quote, 'r' ⎕, 's' name start, 't' colon, 'u' high minus,
// 'v' meta-name glyph, 'w' lamp, 'x' diamond, 'y' dot, 'z' #, '{' ←,
// '|' and '}' braces, '~' brackets), TK_ERR_UNI for anything unusable.
uint8_t char_token_class(uint32_t c);

// ---- stepping through streams ----
// Position of the last byte of the token before the one whose token byte is
// at q; w extra bytes stand before each TK_EOL inside function bodies.
int64_t token_step_back(const uint8_t* stream, int64_t q, unsigned w);
// Adds delta to every keyword link between start (the first TK_EOL) and last.
void token_scan_back(uint8_t* start, uint8_t* last, int delta, unsigned w);

// ---- names ----
// element-type codes of text: 0/7 one byte, 8 two, 9 four; others: no text.
uint64_t name_length(const void* text, unsigned type, uint64_t max_count);
// kind: 0 #, 1 ##, 2 ⎕SE, 3 a name followed by a dot, 4 the last name.
using name_path_step = const void* (*)(const void* start, uint64_t length, unsigned type, int kind,
                                       void* user);
uint64_t scan_name_path(const void* text, uint64_t length, unsigned type, name_path_step step, void* user);
uint64_t name_path_length(const void* text, unsigned type, uint64_t length);
int system_variable_id(const void* text, unsigned type, uint64_t length);
inline bool is_dot_char(uint32_t c) { return c == '.'; }
inline bool is_hash_char(uint32_t c) { return c == '#'; }

// ---- idiom recognition ----
// A tree of idiom symbol sequences, filled by the idiom code; empty (nullptr)
// until then. result: -3 a candidate starts here, -2 restart, -1 nothing,
// 0-255 an idiom ends here.
struct idiom_node {
    const idiom_node* first_child;
    const idiom_node* next_sibling;
    int result;
    uint32_t ch;
};
extern const idiom_node* idiom_trie;

// ---- control-structure keyword table ----
constexpr unsigned CTL_KEYWORD_COUNT = 64;
struct ctl_keyword_record {
    const char16_t* name;   // upper case; "dodgy" marks an internal entry
    const char16_t* typed;  // the form printed for the token; "" when none
    uint8_t code;
    int8_t level_line;      // indentation change of the keyword's own line
    int8_t level_after;     // indentation change of the lines after it
    uint8_t attr19, attr20, attr21;
    const char16_t* help;   // help topic, "" when none
};
extern const ctl_keyword_record ctl_keyword_table[CTL_KEYWORD_COUNT];
void ctl_keyword_index_init();
// By name when record->name is set (exact, upper case), else by record->code.
bool ctl_keyword_lookup(ctl_keyword_record* record);
unsigned ctl_keyword_typed_length(unsigned code);
const char16_t* ctl_keyword_typed_form(unsigned code);
void ctl_keyword_list();   // -> Rslt: the 54 typed forms that begin with a colon
// Control-structure keyword codes: the numbering of the keyword table
// (ctrlkw.cpp), which the tokeniser writes and the linker, the runner, the
// quick lines and the compiler read. Codes 20, 46, 58 and 59 have no keyword:
// 20 is the linker's reading of a line without one, and the linker's tables
// keep rows for a 58 … 59 pair that nothing produces.
enum ctl_keyword_code : unsigned {
    KW_IF = 0, KW_ANDIF = 1, KW_ORIF = 2, KW_ELSEIF = 3, KW_ELSE = 4, KW_ENDIF = 5,
    KW_WHILE = 6, KW_ENDWHILE = 7, KW_REPEAT = 8, KW_UNTIL = 9, KW_ENDREPEAT = 10,
    KW_FOR = 11, KW_IN = 12, KW_ENDFOR = 13,
    KW_SELECT = 14, KW_CASE = 15, KW_CASELIST = 16,
    KW_CLAUSE_END = 17,      // end of an :ElseIf, :Case or :CaseList expression
    KW_ENDSELECT = 18, KW_END = 19,
    KW_NONE = 20,
    KW_LOOP_ANDIF = 21, KW_LOOP_ORIF = 22,  // :AndIf and :OrIf of a :While or :Until condition
    KW_GOTO = 23, KW_RETURN = 24, KW_CONTINUE = 25, KW_LEAVE = 26,
    KW_DFN_OPEN_BRACE = 27,
    KW_GUARD = 28,           // a dfn guard's colon; an unknown :word outside dfns
    KW_DFN_DIAMOND = 29,
    KW_DFN_CLOSE = 30, KW_DFN_CLOSE_MONADIC_OP = 31, KW_DFN_CLOSE_DYADIC_OP = 32,
    KW_DEFAULT_ALPHA = 33,   // ⍺←
    KW_ERROR_GUARD = 34,     // ::
    KW_DFN_LINE_OPEN = 35,   // end of a line that leaves a dfn open
    KW_TRAP = 36, KW_ENDTRAP = 37, KW_HOLD = 38, KW_ENDHOLD = 39, KW_WITH = 40, KW_ENDWITH = 41,
    KW_INEACH = 42,
    KW_ACCESS = 43, KW_IMPLEMENTS = 44, KW_REQUIRE = 45, KW_UNNAMED_46 = 46, KW_PRAGMA = 47,
    KW_SIGNATURE = 48, KW_ATTRIBUTE = 49, KW_CLASS = 50, KW_ENDCLASS = 51, KW_INTERFACE = 52,
    KW_ENDINTERFACE = 53, KW_NAMESPACE = 54, KW_ENDNAMESPACE = 55, KW_PROPERTY = 56,
    KW_ENDPROPERTY = 57, KW_UNPRODUCED_OPEN = 58, KW_UNPRODUCED_CLOSE = 59, KW_FIELD = 60,
    KW_DEL = 61,             // a ∇ that opens or closes a function inside a script
    KW_INCLUDE = 62, KW_USING = 63, KW_SECTION = 64, KW_ENDSECTION = 65,
    KW_DISPOSABLE = 66, KW_ENDDISPOSABLE = 67,
    KW_CODE_COUNT = 68,
    KW_SCRIPT_FIRST = KW_ACCESS, KW_SCRIPT_LAST = KW_ENDSECTION,
};
