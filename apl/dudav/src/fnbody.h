// Defined functions as the fixing code builds them and the call code reads
// them: the function record, its code body with the line table, the header
// flags, and the entry points of fixing, binding and representing them.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"

// ---- header flags (the analysis of a header line; bits 4-18 of a record) ----
constexpr uint32_t HF_VALID = 0x1;
constexpr uint32_t HF_REPEATED = 0x2;        // a local repeats a name, or is out of order
constexpr uint32_t HF_RIGHT = 0x4;
constexpr uint32_t HF_LEFT = 0x8;
constexpr uint32_t HF_OPTIONAL_LEFT = 0x10;  // {A}
constexpr uint32_t HF_RESULT = 0x20;
constexpr uint32_t HF_SHY = 0x40;            // {R}←
constexpr uint32_t HF_LEFT_OPERAND = 0x80;   // an operator
constexpr uint32_t HF_RIGHT_OPERAND = 0x100; // a dyadic operator
constexpr uint32_t HF_DFN_LINE = 0x200;      // name←{...} on one line
constexpr uint32_t HF_ALWAYS = 0x400;
constexpr uint32_t HF_RIGHT_LIST = 0x800;    // R←F (A B C)
constexpr uint32_t HF_RESULT_LIST = 0x1000;  // (R S)←F
constexpr uint32_t HF_TRAILING_IDIOM = 0x2000;
// Header flags of direct-function records, by sub-kind.
constexpr uint32_t HF_DFN_FUNCTION = 0x63D, HF_DFN_MONADIC_OP = 0x6BD, HF_DFN_DYADIC_OP = 0x7BD;

struct header_descriptor {
    uint32_t flags;       // 0: not a header
    uint32_t name_token;  // 112 + name-list index of the function's name; 0 for a dfn line
                          // unless the dfn is kept as a trailing idiom
    uint32_t idiom;       // operand + 256 of a trailing idiom token, else 0
};

// ---- the code body: pocket kind KIND_CODE_BODY ----
// flags: the kind, line count (header included) in bits 4-15, bit 16 when every
// line's line-start byte is preceded by one indentation byte, bit 19
// BODY_GENERATED.
// From word 3 a line table of one 32-bit entry per line (line 0 the header):
//   bits 0-3   line marks (BL_STOP, BL_TRACE, BL_MONITOR)
//   bits 4-15  label code (entry 0: the function's name code; 0 for a dfn)
//   bits 16-31 position of the line's last token byte
// then the token bytes of each line in order: [indentation byte] 103 tokens...
// Every position, line ends and keyword links alike, counts bytes from the
// start of the body pocket (pw(body)), as links in a line stream count from
// the start of its record. The body never exceeds 65535 bytes.
constexpr uint64_t BODY_INDENT_FLAG = 0x10000;
// The body of a function a class fix writes (the record has FR_GENERATED):
// the dfns written in it are no levels the user sees either.
constexpr uint64_t BODY_GENERATED = 1ull << 19;
constexpr uint32_t BL_STOP = 0x1, BL_TRACE = 0x2, BL_MONITOR = 0x4;  // bit 2 also: tell the SI on a jump here
constexpr uint64_t BODY_MAX_BYTES = 65535;
constexpr uint64_t BODY_MAX_LINES = 4095;

inline unsigned body_line_count(const pocket* b) { return unsigned((b->flags >> 4) & 0xFFF); }
inline unsigned body_indent_bytes(const pocket* b) { return (b->flags & BODY_INDENT_FLAG) ? 1 : 0; }
inline uint32_t* body_line_table(pocket* b) { return reinterpret_cast<uint32_t*>(b->w); }
inline uint8_t* body_bytes(pocket* b) { return reinterpret_cast<uint8_t*>(b); }
// Position of the first byte after the line table.
inline uint64_t body_tokens_start(const pocket* b) { return 24 + 4 * uint64_t(body_line_count(b)); }
inline uint64_t body_line_last(pocket* b, unsigned i) { return body_line_table(b)[i] >> 16; }
// Position of line i's line-start byte (103).
inline uint64_t body_line_start(pocket* b, unsigned i) {
    uint64_t first = i == 0 ? body_tokens_start(b) : body_line_last(b, i - 1) + 1;
    return first + body_indent_bytes(b);
}
inline unsigned body_label_code(pocket* b, unsigned i) { return (body_line_table(b)[i] >> 4) & 0xFFF; }
inline uint32_t body_line_marks(pocket* b, unsigned i) { return body_line_table(b)[i] & 0xF; }

// Label codes: 112 + index for name-list indexes up to LABEL_DIRECT_MAX, else
// 4095 - index (codes 1-111 stand for the largest indexes); 0 is no label.
constexpr uint64_t LABEL_DIRECT_MAX = 4095 - 112;
inline unsigned label_code_of_index(uint64_t index) {
    return index <= LABEL_DIRECT_MAX ? unsigned(112 + index) : unsigned(4095 - index);
}
inline int64_t label_index_of_code(unsigned code) {
    if (code == 0) return -1;
    return code >= 112 ? int64_t(code - 112) : int64_t(4095 - code);
}

// ---- the function record: pocket kind 3, 13 words ----
// flags: kind 3, header flags in bits 4-18, FR_GENERATED (19), FR_LOCKED (bit 20, si.h's
// FN_LOCK_NO_SUSPEND), FR_HAS_STAMP (21), the inherited attribute in bits
// 22-23, the two permissions a lock keeps (24 FR_MAY_SHOW, 25 FR_MAY_SUSPEND),
// FR_HAS_ATTRIBUTES_WORD (26), layout version in bits 28-31.
// Words 3-6 and 8-12 are counted references (the heap walks them); word 7 is
// a plain number.
constexpr int FR_WORDS = 13;
constexpr int FR_NAME_LIST = 3;   // the name list of every line
constexpr int FR_BODY = 4;        // the code body (KIND_CODE_BODY)
constexpr int FR_FIXED_BY = 5;    // interned user name, or 0
constexpr int FR_PENDING = 6;     // value the fixing code left for the record, or 0
constexpr int FR_FIX_TIME = 7;    // seconds since 1970 (64-bit: no end in 2038)
constexpr int FR_ATTRIBUTES = 8;  // class attributes record, or 0
constexpr int FR_TEMPLATE = 9;    // localisation template (unlinked class-4 frame), or 0
constexpr int FR_BYTECODE = 10;   // compiled form, or 0
constexpr int FR_MONITOR = 11;   // ⎕MONITOR counters (int32, a row of 4 per monitored line), or 0
constexpr int FR_SOURCE = 12;    // where the lines came from (a source reference record), or 0
// Written by a class fix for its own services (constructor, property and
// trigger callers): never a level the user sees. No header sets it.
constexpr uint64_t FR_GENERATED = 1ull << 19;
constexpr uint64_t FR_NO_SUSPEND = 1ull << 20;
constexpr uint64_t FR_LOCKED = FR_NO_SUSPEND;
constexpr uint64_t FR_HAS_STAMP = 1ull << 21;
constexpr uint64_t FR_INHERITED_SHIFT = 22;
constexpr uint64_t FR_INHERITED_MASK = 3ull << 22;
// A locked function shows its lines and takes marks only with FR_MAY_SHOW,
// and suspends only with FR_MAY_SUSPEND; unlocked, both bits mean nothing.
constexpr uint64_t FR_MAY_SHOW = 1ull << 24;
constexpr uint64_t FR_MAY_SUSPEND = 1ull << 25;
constexpr uint64_t FR_HAS_ATTRIBUTES_WORD = 1ull << 26;
constexpr unsigned FR_VERSION = 5;
// The layout before the source word: images saved with it are brought to the
// current one by function_records_upgrade.
constexpr int FR_OLD_WORDS = 12;
constexpr unsigned FR_OLD_VERSION = 4;
inline unsigned record_layout_version(const pocket* p) { return unsigned((p->flags >> 28) & 0xF); }

inline bool is_function_record(const pocket* p) { return (p->flags & 0xF) == KIND_EIGHT_REF; }
inline uint32_t record_header_flags(const pocket* p) { return uint32_t((p->flags >> 4) & 0x7FFF); }
inline pocket* record_body(pocket* p) { return as_pocket(pword(p, FR_BODY)); }
inline pocket* record_name_list(pocket* p) { return as_pocket(pword(p, FR_NAME_LIST)); }
inline bool record_source_hidden(const pocket* p) { return (p->flags & FR_LOCKED) && !(p->flags & FR_MAY_SHOW); }
inline bool record_may_suspend(const pocket* p) { return !(p->flags & FR_LOCKED) || (p->flags & FR_MAY_SUSPEND); }

// Direct-function records (the dfn code's, built from text by a hook).
constexpr uint64_t DFN_RECORD_TAG = 0x5145;
inline bool is_dfn_record(const pocket* p) { return (p->flags & 0xFFFF) == DFN_RECORD_TAG; }

// ---- header analysis (fnheader) ----
// Reads the line stream (a tokenised line) against the name list in
// name_table_register; allocates nothing. names_before: the name-list count
// when the header line had just been tokenised (locals must be the newest
// names of the line); ~0 takes the list's present count.
void analyse_function_header(header_descriptor* out, pocket* stream, uint64_t names_before = ~uint64_t(0));

// ---- control-structure linking (ctrllink) ----
// base: the byte that positions count from; first: the first keyword of a
// chain already in source order (links lead forward, 0 after the last).
void ctl_link_function(uint8_t* base, uint64_t first);
void ctl_link_line(uint8_t* base, uint64_t first);
// For a line stream whose chain still runs back from its header's last keyword.
void ctl_link_line_reversed(pocket* stream);
// Depth of the structure being linked (written into keyword byte 0).
extern unsigned ctl_depth;

// ---- body assembly (fnbody) ----
// The nested vector of line streams in *lines (line 0 the header) and the
// name list in name_table_register; a counted record, or nullptr refused.
// A dfn line the tokeniser kept as an idiom (name←{⍵}) has no record: with
// idiom_value it becomes the idiom's function value, named (below).
pocket* function_body_assemble(word* lines, bool indent, bool idiom_value = false);
// The function value of an idiom fixed from text: a wrapper token pocket
// whose word 3 is the idiom's code and whose word 5 holds, until it is bound,
// the name node it was written under.
bool is_named_idiom_value(word w);
// After an image is read: every function record of the older layout becomes
// one of the current layout (an empty source word), and every reference to
// the old record leads to the new one.
void function_records_upgrade();
// Set by function_body_assemble when two lines carry the same label.
extern bool body_duplicate_label;
// The 0-based line a dfn definition was refused at for text after its closing brace.
extern uint64_t body_fault_line;
// The name-list count right after the header line was tokenised (the locals
// check of the header reads it); ~0 when unknown. Set by whoever tokenises.
extern uint64_t header_name_count;
// The localisation template of a new record (the call code fills the hook);
// empty: no template, the call localises from the header.
extern pocket* (*localisation_template_hook)(pocket* record);
// Told of every function record fixed from text (the slot holds it, counted;
// the hook may allocate). Empty until the compiler installs it.
extern void (*function_fixed_hook)(word* record_slot);
// Multi-line dfns fixed from text: the dfn code builds its record from the
// assembled body (first keyword's position, dfn sub-kind); empty: refused.
extern pocket* (*dfn_record_from_body_hook)(pocket* body, pocket* name_list, uint64_t first_keyword,
                                            unsigned sub_kind);
// Told of a function bound to a name again (the class code fills it).
extern void (*function_bound_hook)(temps_node* target, temps_node* previous);
// The name node of a dfn record (the dfn code fills it); empty: none.
extern pocket* (*dfn_record_name_node_hook)(pocket* record);

// ---- defining from text (fndefine) ----
// Rarg -> Rslt: a counted definition, or a scalar line index (⎕IO based).
// Rarg, name_table_register and token_register are as the caller left them.
constexpr uint64_t DEFN_STATE_QUAD_FX = 0x10000000000ull;
void defn_fix(uint64_t state, bool idiom_value = false);
void report_defn_error();
// While a definition is read its own name list and token streams are current:
// keep moves the caller's into the two temporaries nodes and installs a
// one-shot error hook that puts them back should an error leave half way;
// restore puts them back on the normal path (discard the definition's list
// first) and removes the hook.
void defn_registers_keep(temps_node* names, temps_node* tokens);
// The line just tokenised becomes item i of the lines in hold_lines, and its
// continuation state (open constructs) is carried into carry for the next.
void defn_take_line(temps_node* hold_lines, uint64_t i, uint8_t* carry);
void defn_registers_restore();
void report_pendent_warning();

// ---- binding (fx) ----
void quad_fx();
void fx_fix_and_bind(pocket* attributes, uint64_t state);
pocket* bind_definition(pocket* attributes);
// After a definition replaced old_slot's: suspended frames of the old one go
// on in the new one (both slots held where the compactor sees them).
void refix_live_function(word* old_slot, word* new_slot);
// Binds the definition in *definition (taken over on success) to its name in
// the current namespace: 0 bound (*bound the name node, not counted, or null
// when the attributes check refused), -1 the name holds something else.
// from_editor: a pendent definition replaced prints its warning.
int bind_new_definition(word* definition, pocket* attributes, bool from_editor, pocket** bound);
pocket* function_value_node(pocket* definition);
// The same, nullptr where the definition names no node.
pocket* function_value_node_or_null(pocket* definition);
uint32_t definition_header_flags(pocket* definition);
bool rarg_name_lookup(bool by_item);
void rarg_name_to_definition(bool by_item);
void rarg_function_or_null(bool by_item);

// ---- representations (fnrep) ----
void quad_nr();
void quad_or();
void quad_cr();
void quad_vr();
void nr_build();   // Rarg -> Rslt
void cr_build();
void vr_build();
// Text of line i of a body: a counted wchar32 vector. With level (the
// control-structure depth, carried from line to line) the line is indented
// as listings show it; without, it has only the blanks kept with it.
pocket* body_line_text(pocket* record, unsigned i, int* level = nullptr);
// The lines of a dfn, "name←" before the first when it is named (counted).
pocket* dfn_source_lines(pocket* d);
// The same text appended to t, outside the heap (allocates nothing).
struct render_text;
void body_line_render(render_text* t, pocket* record, unsigned i, int* level);
// ∇ listings of a defined function or a dfn, as the session shows one named
// alone, written to the session (mode 4: ⍞ output, no line end after).
void list_defined_function(pocket* record);
void list_dfn(pocket* d);
int write_function_listing(int mode);
int function_vr_text();
// Bounds of line i of code (a function body, or a token stream, which has
// only line 0): its first token byte and its last byte, read backwards from
// the last. Another line is SYSTEM ERROR 465, other code 466.
void code_line_cursor(pocket* code, unsigned i, uint64_t* start, uint64_t* last);
// The function value of an idiom's direct function as a name holds it
// (name←{⍵}): listed as its text, preceded by the name it is asked for by.
bool is_idiom_function_value(word v);
// The canonical matrix (⎕CR) and the visual text (⎕VR) of the definition in
// Rarg, into Rslt; Rarg is kept.
void cr_matrix();
void vr_text();
// The value in Rarg converted in place to its representation: a definition
// (or nothing) by the builder (nr_lines, cr_matrix or vr_text), a primitive
// or derived function to its display form.
void representation_item(void (*builder)());

// ---- line-mode editor (lineedit) ----
// The reader's entry for a session line that starts with ∇ (the line just
// read is in the reader's input buffer); returns when the definition closes.
void line_editor_open(int header_flags);
// The editing session for the text after the ∇ (n characters): load, edit,
// close.
void line_editor_run(const char32_t* text, size_t n);
// At the end of the input: reports a definition the editor still holds open.
void line_editor_report_open();
// The session reads a line of its own: no definition is open (an error may
// have left the editor without its closing ∇).
void line_editor_not_open();

// The name of the user fixing a definition (⎕AN), interned in the shared
// constants: a counted reference to the canonical array, or 0. Rslt is kept.
word interned_user_name();

