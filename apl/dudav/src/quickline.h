// The quick road through the commonest lines of a defined function, tried by
// the line loop before it hands a line to the execution machine, and by the
// compiled lines' executor for their scalar statements.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "tokens.h"

// quick_line's answers besides a statement index.
constexpr int QL_DONE = -1;    // every statement ran: the frame's line moved on by one
constexpr int QL_JUMPED = -2;  // a keyword set the frame's line
// Runs the line of the function frame `frame` (on top of the state indicator)
// whose last token byte is at `last`. Returns QL_DONE or QL_JUMPED, or the
// index of the statement the general walk must start from: the statements
// before it have run, that one is untouched (0: the whole line).
// `line` is the frame's line number. Lines are read once and kept, by body
// place, name list and space, while the heap's code epoch stands still, or
// until quick_lines_begin. The line loop calls quick_lines_enter whenever it
// is entered: the machine may have changed the space, ⎕IO or ⎕FR meanwhile.
int quick_line(pocket* frame, pocket* body, uint64_t line, uint8_t* last);
// The same from statement `first` of the line on, when the walk has run the
// ones before it, and not past the line's end: QL_DONE or QL_JUMPED, or the
// statement the walk goes on with (`first` when nothing ran). The cursor and
// the frame's line are written only when the line is done.
int quick_line_rest(pocket* frame, pocket* body, uint64_t line, uint8_t* last, unsigned first);
// Whether the statement quick_line last handed to the walk may be
// name←⎕NEW Class, the road oo_quick_new_statement tries (true when unknown).
extern bool quick_line_new_possible;
void quick_lines_begin();
void quick_lines_enter();

// The statement a ⋄ list starts with when the machine next builds one (the
// quick road ran the ones before it); read and cleared at the statement start.
extern uint64_t statement_list_first;

// The control-structure action of keyword `code` whose link points at a
// keyword of code `target` (ctrlrun's table; 0 when there is none). "Past"
// jumps to the line after the target keyword, "at" to the keyword itself.
enum ctl_action : uint8_t {
    CA_REFUSED = 0,            // SYNTAX ERROR
    CA_NOTHING = 1,
    CA_TRUE_EXIT = 2,          // the condition true leaves the structure
    CA_TRUE_PAST_RUN = 3,      // true: past the last of a run of :OrIf
    CA_FALSE_PAST = 4,
    CA_ANDIF_FALSE = 5,        // false: past the :AndIf run, to what ends it
    CA_FALSE_PAST_CLAUSE = 6,  // false: past the clause's end marker
    CA_FALSE_AT = 7,
    CA_FALSE_EXIT = 8,
    CA_FALSE_LOOP = 9,         // false: back to the :While or :Repeat
    CA_JUMP_AT = 10,
    CA_JUMP_PAST = 11,
    CA_SELECTOR_PAST = 12,     // the selector dropped, past the target
    CA_EXIT = 13,
    CA_FOR_STEP = 14, CA_IN = 15, CA_INEACH = 16, CA_END_FOR = 17,
    CA_END_SELECT = 18, CA_ELSE_END_SELECT = 19, CA_SELECT = 20, CA_CASE = 21, CA_CASELIST = 22,
    CA_RETURN = 23, CA_GOTO = 24, CA_CONTINUE = 25, CA_LEAVE = 26,
    CA_TRAP = 27, CA_END_TRAP = 28,
    CA_VIA_OPENER = 29,        // the structure's opener decides what to undo
    CA_HOLD = 30, CA_END_HOLD = 31, CA_WITH = 32, CA_END_WITH = 33, CA_DISPOSABLE = 34, CA_END_DISPOSABLE = 35,
};
constexpr unsigned CTL_ACTION_CODES = KW_CODE_COUNT;
extern const uint8_t* const ctl_action_rows;
inline int ctl_action_of(unsigned code, unsigned target) {
    return code < CTL_ACTION_CODES && target < CTL_ACTION_CODES ? ctl_action_rows[code * CTL_ACTION_CODES + target] : 0;
}

// The value of the one-line niladic method fn (r←expression) called on the
// current space, an instance or a namespace, when nothing of its run could be
// seen and its names are that space's plain variables; 0 to call it. Never
// allocates, signals or changes anything.
word quick_method_value(pocket* fn);

// A scalar number on its way through a statement. `source` is the pocket of
// an operand as it was read, while nothing has been applied to it (not
// counted): an assignment then stores that very pocket, as the walk does.
struct quick_value {
    double d;
    word source;
    int32_t i;
    uint8_t is_float;
    uint8_t is_truth;  // a comparison's answer: the shared 0 or 1
};

// The answer of the one-line defined function `function` (r←expression of its
// arguments and plain names) to the scalar arguments right and left (0 when
// monadic), when nothing of its run could be seen: true with the answer in
// out. False, nothing changed, when it must be called. Never allocates or
// signals.
bool quick_call_answer(word function, word left, word right, quick_value& out);
// The same for a monadic call from outside the workspace (a COM client's),
// which has no line of its own whose start would first let waiting work run
// or show the call: false also while any such work waits.
bool quick_outside_call_answer(word function, word right, quick_value& out);
// The same with the argument a number as read, not an array (its source 0):
// a client's number needs no scalar made for it.
bool quick_outside_call_value(word function, const quick_value& right, quick_value& out);
// The counted pocket of a scalar answer: a shared one where there is one,
// else a new one (which may move the heap).
pocket* quick_value_pocket(const quick_value& v);

// Statements of compiled lines on the quick road: from code[pc], loads of
// scalar operands (the names' nodes and constants in `names`, the compiled
// form's name list), the scalar functions and calls of one-line defined
// functions (niladic, monadic, dyadic) that the quick lines take, up to the
// last eval; the answer would be in Rslt at word `end`. Read once and kept by
// place while the heap stands still. False when the words are not such a
// statement.
bool quick_compiled_read(const uint32_t* code, uint32_t pc, const word* names, uint32_t& end);
// That statement's answer now, when nothing of its calls could be seen: false,
// nothing changed, when its words must run. fr: ⎕FR is 645 (1), is not (0),
// unread (-1), kept up to date. Never allocates or signals.
bool quick_compiled_value(const uint32_t* code, uint32_t pc, const word* names, int& fr, quick_value& out);
// name←v as the quick lines store a number; false, nothing changed, when the
// assignment must run.
bool quick_assign(pocket* node, const quick_value& v);
// name f←right for a variable holding a simple numeric scalar, f a scalar
// function the quick lines compute and right a simple numeric scalar, as
// the modified assignment would leave the name; false, nothing changed, when
// it must run. Never allocates or signals.
bool quick_modified_name(pocket* node, unsigned f, word right);
