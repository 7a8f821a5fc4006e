// What the parts of the compiler of traditional functions share while one function is
// compiled: the limits, the expression nodes, the compiler's state and the steps each part
// lends the others.
#pragma once
#include <cstdint>
#include "heap.h"
#include "root.h"
#include "tokens.h"
#include "bc_compile_shared.h"

namespace fn_compiler {

// Tuned limits: a function beyond them is not compiled (LIMIT ERROR in check
// mode). Static pools, so an abandoned compilation leaves nothing to free.
constexpr unsigned MAX_CODE = 16384;
constexpr unsigned MAX_NODES = 2048;
constexpr unsigned MAX_TOKENS = 1024;
constexpr unsigned MAX_BLOCKS = 64;
constexpr unsigned MAX_FIXUPS = 1024;
constexpr unsigned MAX_SLOTS = 32;
constexpr unsigned MAX_DIAGNOSTICS = 64;
// Tuned: constants folding may add to one function, and the largest
// folded value (elements) kept as a constant.
constexpr unsigned MAX_ADDED = 64;
constexpr uint64_t MAX_FOLDED = 1000;

// X_IDIOM: a phrase the tokeniser recognised, applied by its own routine
// (index: its number in the idiom table) as X_APP applies a primitive.
// X_CALL: a defined function named outside the function (index: its name)
// applied as X_APP applies a primitive. X_DCALL: a derived function (index:
// its X_DERIVED node) applied the same way. X_DERIVED: fn the operator, left
// and right its operands (right -1 for a monadic operator), each an
// X_PRIMFN (fn its code), an X_CONST or another X_DERIVED.
enum xkind : uint8_t {
    X_CONST, X_ZERO_ONE, X_NAME, X_APP, X_ASSIGN, X_STRAND, X_SYSVAR, X_INDEX, X_CALL,
    X_DCALL, X_DERIVED, X_PRIMFN, X_IDIOM, X_SETSYS,
    // a store through the interpreter's own assignment: fn the function of
    // a modified assignment (0: ← alone), right the value, order the target's
    // form; pos the arrow, at the target's first token
    X_STORE,
    // function values: X_FNNAME a defined function a name holds (index the
    // name); X_DFN a dfn written here (index its closing keyword byte, right
    // the name-list entry of its compiled unit or -1, pos its opening brace);
    // X_NILADIC a niladic defined function applied (index the name);
    // X_FNASSIGN name index←function right
    X_FNNAME, X_DFN, X_NILADIC, X_FNASSIGN,
    // X_QUADCONS a niladic system name read (index its id)
    X_QUADCONS,
};
// Targets of X_STORE: a name (index its name-list index); a list of names
// (its left names from strand_items[index]); a name indexed (strand_items
// [index] the name, then its left parts, last first).
// T_IDIOM: a name (index) stored by the assignment phrase numbered left.
// T_SELECT: a selective target (index the selection's node, left the
// token of its closing parenthesis, at its opening one).
constexpr uint8_t T_NAME = 0, T_LIST = 1, T_INDEX = 2, T_IDIOM = 3, T_SELECT = 4;
struct xnode {
    uint8_t kind;
    uint8_t fn;
    int left, right;  // node indexes; -1 none (a strand: its item count in left;
                      // an index: the object in left, the part count in right)
    uint32_t index;   // name-list index, 0/1 for X_ZERO_ONE, a strand's or index's first item
    uint32_t pos;     // token byte of the function or name
    uint32_t at;      // a call: where the walk's cursor stands meanwhile (the
                      // token left of the application), which a missing
                      // result is reported at
    uint8_t order;    // X_APP made by a rewrite: LEFT_FIRST when its left
                      // argument is written right of its right one (A f⍨ B),
                      // SELF when the right argument is also the left (f⍨ B)
    uint32_t member;  // an X_CALL of obj.Member: the member's name-list index + 1
};
constexpr uint8_t LEFT_FIRST = 1, SELF = 2;
// X_DERIVED of a dfn operator written in the line: its X_DFN node in index.
constexpr uint8_t DFN_OPERATOR = 0;

struct token {
    uint32_t pos;
    uint8_t code;  // token byte; names have code >= 112
    uint8_t kw;    // keyword code for TK_KEYWORD
};

struct block {
    uint8_t kind;        // keyword that opened it: KW_IF, KW_WHILE, KW_REPEAT, or one the walk keeps
    int false_list;      // chain of words jumping to the next clause
    int end_list;        // chain of words jumping past the block
    uint32_t head;       // loop head (code index)
};

struct compiler {
    // the function (body, names and bytes are read again from hold after
    // anything that may allocate)
    temps_node* hold;
    // constants folding made that the name list lacks: a list of their
    // own, appended to the name list when the code is kept
    temps_node added;
    pocket* body;
    pocket* names;
    uint8_t* bytes;
    unsigned lines;
    uint64_t name_count;
    int check;
    int name_source;
    int fatal;
    // a selective target's expression is being read
    int selecting;
    // diagnostics: error, line, message
    unsigned diag_count;
    unsigned soft_count;  // of them, about lines handed to the walk: they keep nothing from compiling
    int diag_error[MAX_DIAGNOSTICS];
    unsigned diag_line[MAX_DIAGNOSTICS];
    char diag_text[MAX_DIAGNOSTICS][100];
    unsigned current_line;
    // locals by name-list index
    uint8_t local[4096];
    // locals an assignment may give a function: read only by the walk,
    // unless every assignment gives one (FN_LOCAL), and once one has been
    // read in order (FN_ASSIGNED) they are called
    uint8_t maybe_function[4096];
    uint8_t fn_local[4096];
    // locals every assignment gives a monadic dfn operator (h←{⍺⍺ ⍵}), and
    // once one has been made in order, read as that operator
    uint8_t op_local[4096];
    uint8_t op_assigned[4096];
    // code
    uint32_t code[MAX_CODE];
    unsigned n;
    xnode nodes[MAX_NODES];
    unsigned node_count;
    // the items of strands, rightmost first, each run indexed by its node
    int strand_items[MAX_NODES];
    unsigned strand_count;
    token toks[MAX_TOKENS];
    unsigned tok_count;
    block blocks[MAX_BLOCKS];
    unsigned depth;
    unsigned slots;
    unsigned slot_top;
    // jumps to a line (→N): word index, line
    unsigned fix_word[MAX_FIXUPS], fix_line[MAX_FIXUPS], fix_count;
    int exit_list;
    uint32_t line_code[4096];
    // ⎕IO as a constant store earlier in this line left it (-1: not known);
    // a line may be entered afresh, and a call may set it
    int known_io;
};

extern compiler C;

// A local that every assignment gives a function is called once an
// assignment before it (in order) has given it one.
constexpr uint8_t FN_LOCAL = 1, FN_ASSIGNED = 2;

// compile_fn.cpp
void diagnose(int error, const char* text, const char* arg = nullptr);
bool emit(uint32_t w);
void emit_chained(unsigned op, int* list);
void patch_list(int list, unsigned target);
int join_lists(int a, int b);
int new_node(uint8_t kind);
int item_constant(int64_t k);
const char* system_text(unsigned code, int32_t cls);
const char* name_text(unsigned index);

// compile_fn_tokens.cpp
bool is_name(const token& t);
unsigned name_index(const token& t);
bool read_line_tokens(unsigned line);
bool read_line_statements(unsigned i);

// compile_fn_fold.cpp
void refresh_function();
pocket* constant_array(int x);
bool constant_kind(int x);
bool small_int_items(pocket* a, int64_t* out, unsigned& n);
bool evaluate_constant(unsigned f, pocket* left, pocket* right, word* out);
int64_t entry_index(temps_node* hold);
int64_t constant_index(word* value);
int64_t prebuilt_derived(int x);
int fold_application(int x);

// compile_fn_parse.cpp
unsigned source_class(unsigned k, pocket* e);
unsigned source_function_class(unsigned k, pocket* e);
bool function_name(const token& t);
bool dfn_close(const token& t);
unsigned dfn_operator_close(const token& t);
bool dfn_open(const token& t);
bool dfn_keyword(const token& t);
unsigned named_operator(unsigned c);
bool operand_end(const token& t);
bool monadic_operator(unsigned c);
bool dyadic_operator(unsigned c);
bool constant_token(const token& t);
bool primitive_token(const token& t);
bool operand_of_operator(int pos, int lo);
int primitive_node(unsigned code);
int matching_open(int pos, int lo, unsigned close, unsigned open);
bool paren_function(int pos, int lo);
bool left_argument_at(int pos, int lo);
int dfn_open_at(int pos, int lo);
int dfn_node(int& pos, int lo, bool unit = true);
bool read_left_argument(int x, int& pos, int lo, uint32_t otherwise);
int parse_function(int& pos, int lo);
int parse_index(int& pos, int lo);
int parse_value(int& pos, int lo);
int parse_system_call(int& pos, int lo, int right);
int parse_idiom(int& pos, int lo, int right);

// compile_fn_rewrite.cpp
bool static_function(int y);
int parse(int lo, int hi);

// compile_fn_code.cpp
bool simple_operand(int x);
bool function_expression(int lo, int hi, bool ahead);
bool line(unsigned i);

// compile_fn_locals.cpp
void header_names();
void refuse_localised_system_variables();
uint32_t localised_system_variables();
bool reads_unassigned_local();
unsigned dfn_operator_alone(int lo, int hi);
void find_function_locals();

}  // namespace fn_compiler
