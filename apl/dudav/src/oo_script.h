// The script reader shared by ⎕FIX: the lines of a script as 32-bit text, the
// statements found in them, and the diagnostics reported while reading.
#pragma once
#include <cstdint>
#include "pocket.h"

// Tuned limits of one script: text and lines beyond them are LIMIT ERROR.
constexpr uint64_t SCRIPT_TEXT_MAX = 1u << 22;
constexpr uint64_t SCRIPT_LINES_MAX = 1u << 16;
constexpr uint64_t SCRIPT_ITEMS_MAX = 1u << 14;
constexpr uint32_t SCRIPT_REQUIRES_MAX = 64;

enum script_item_type : uint8_t {
    SI_OPEN,       // :Namespace :Class :Interface
    SI_CLOSE,      // its end keyword
    SI_FUNCTION,   // between dels
    SI_DFN,        // name←{ … }
    SI_FIELD,      // :Field
    SI_STATEMENT,  // a namespace statement
    SI_INCLUDE,    // :Include name
    SI_PROPERTY,   // :Property … :EndProperty
    SI_ATTRIBUTE,  // :Attribute [<target>] type [field values]
};

struct text_span {
    uint32_t at = 0, length = 0;  // offset into the script text
};

struct script_item {
    script_item_type type;
    uint32_t kind = 0;        // SI_OPEN: 0 namespace, 8 class, 0x10000 interface;
                              // SI_ATTRIBUTE: 1 + the function item it stands in, 0 for a definition's
    uint32_t flags = 0;       // member flags
    int32_t parent = -1;      // the SI_OPEN item this belongs to
    int32_t close = -1;       // SI_OPEN: its SI_CLOSE item
    uint32_t first = 0, last = 0;  // lines
    text_span name, base, init, extra;  // extra: a constructor's :Base text,
                                        // a property's accessor lines' kinds,
                                        // an attribute's target
    uint32_t property_kind = 0;  // 0 simple, 1 numbered, 2 keyed
    text_span names;             // SI_PROPERTY: its names, from the first to the last
    text_span pragma_file;       // SI_OPEN: the file a line-end pragma names
    text_span implements;        // SI_FUNCTION: the Interface.Member it implements,
    uint32_t implements_line = 0, implements_col = 0;  // and where it stands
};

struct script_text {
    char32_t* text;
    uint32_t* line_start;
    uint32_t* line_length;
    uint32_t lines;
    script_item* items;
    uint32_t item_count;
    uint32_t errors;
    int quiet;
    // :Require lines at the head of the script: the file names (after the
    // "file://"), read once; a second reading of the script passes them over
    uint32_t require_count;
    text_span required[SCRIPT_REQUIRES_MAX];
    uint32_t require_line[SCRIPT_REQUIRES_MAX];
    int requires_done;
};
extern script_text g_script;

// Copies the lines of the nested vector into the script text (LIMIT ERROR
// when too long).
void script_load(pocket* lines);
// Reads the statements into items; diagnostics are counted in errors.
void script_scan(bool several);
// Reports diagnostic n (501-619) at line and column; warnings are not counted.
// The text's first %ls shows arg, a second one arg2.
void script_report(unsigned n, uint32_t line, uint32_t column, const char32_t* arg = nullptr,
                   uint32_t arg_length = 0, const char32_t* arg2 = nullptr, uint32_t arg2_length = 0);
// A new character vector of the text span.
pocket* script_span_text(text_span s);
// Applies the :Using lines of the header block after line header to the
// current space's ⎕USING.
void script_apply_usings(uint32_t header);
// Reports 601 for each target of a trigger function's :Implements Trigger
// line that holds what cannot be a trigger's target in the current space.
void script_check_trigger_targets(const script_item& it);
// Reports 602 when the function item's fixed value fn is a dfn.
bool script_dfn_between_dels(const script_item& it, word fn);
pocket* script_line_text(uint32_t line);

// A :Signature statement of line l, read from column col (after its
// keyword): the result type (empty without one), the exported name ("∇" or
// a dotted name) and, when capacity allows, the parameters' types and names
// (a name may be empty). The parameter count, or -1 after a fault (reported
// when report is set).
struct script_signature {
    text_span result, name;
};
int64_t script_read_signature(uint32_t line, uint32_t col, bool report, script_signature* sig, text_span* types,
                              text_span* names, uint64_t capacity);
// A line of another text (a function fixed outside the script) put after
// the script's own lines, which stay as they are, for the readers below:
// its index, or UINT32_MAX when it does not fit. The next call replaces it.
uint32_t script_extra_line(pocket* line);
// True when line l is a :Signature statement that does not read.
bool script_signature_line_invalid(uint32_t l);
// Tuned: parameters of one :Signature read for the check above.
constexpr uint64_t SIGNATURE_READ_MAX = 256;
// The column after the keyword when line l is the statement ":kw" (kw in
// capitals), else -1.
int64_t script_statement_column(uint32_t line, const char* kw);
// The length of a type name's dotted class path (its array marks and "&"
// left out).
uint32_t script_type_path_length(text_span type);
// The lines first..last as a nested vector of character vectors.
pocket* script_lines_vector(uint32_t first, uint32_t last);
