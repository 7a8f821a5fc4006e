// Selective assignment (f A)←V: the parser's hooks. The target name inside
// the parenthesis yields an array of its ravel positions; the structural
// functions rearrange it like any array, while pick, first and enlist record
// paths into the items; the group's closing wraps the result into the
// reference the store takes.
#pragma once
#include <cstdint>
#include "elemread.h"
#include "pocket.h"

// Bits of a reference's flags word.
constexpr word SEL_WHOLE = 0x10;   // the value replaces the item at the path
constexpr word SEL_PATHS = 0x100;  // positions count inside the item at the path, or are paths
constexpr word SEL_GROUP = 0x200;  // made by a selection group, (f A)←, not a bracket

inline bool is_reference_word(word v) { return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_ASSIGN_REF; }

// Bits of an evaluation frame's cell word: the group is a selective target;
// the parenthesis holds the selection itself (not a left argument in it).
constexpr word SELASSI_GROUP_CELL = 16;
constexpr word SELASSI_CHAIN_CELL = 32;

// Offset + 1 (from the token base) of the cursor just before the target
// name's token while a selective group is open; 0 when none.
extern word selassi_target_offset;

// Whether the name or chain end whose cursor is at offset off (+ 1) is the
// pending target of a group open in this line: a line suspended with its
// target pending leaves the offset behind, and a later line may hold a name
// at the same offset.
bool selassi_target_at(word off);

// After frames were cut back past an open group: the pending target is the
// innermost group's still open, none when none is.
void selassi_after_cut_back();

// The pending target, kept by each APL thread while another runs.
struct selassi_pending {
    word offset;
    uint8_t marks;
};
selassi_pending selassi_pending_take();
void selassi_pending_put(selassi_pending p);

// At the right parenthesis of an assignment target that is not a plain list
// of names; rp is the cursor (the byte below the parenthesis). 1: a selective
// group (the caller marks its frame); 0: refused, the parenthesis is an
// ordinary expression. Forms not served yet are NONCE ERROR.
int selassi_begin(const uint8_t* rp, const uint8_t* first, const uint8_t* base);

// A dotted name of names (ns.x, #.a.x, r.x) whose chain-end token is at q:
// its first byte, and in *node what its last item names in the namespace the
// path reaches (nullptr when that namespace has no such name). nullptr when
// an item is not a name, #, ##, ⎕THIS or a dfn's ⍺ or ⍵ first, or a step
// reaches no namespace. Nothing is evaluated or created.
// space: the namespace the last name is read in.
// named: the line's own node of the last name (its text), when it is a name.
// late: given, a step the evaluation reads (a property, a member of a GUI
// object) is taken: the items after it are names, *late is set, and *node
// and *space are nullptr, the spaces being known only when the chain runs.
const uint8_t* selassi_name_path(const uint8_t* q, const uint8_t* first, pocket** node, pocket** space = nullptr,
                                 pocket** named = nullptr, bool* late = nullptr);
// The pre-scan's view of a dotted name in a parenthesised target: its first
// byte when it names a place a list of names may assign, else nullptr.
const uint8_t* selassi_name_list_path(const uint8_t* q, const uint8_t* first);
// The same for a dotted name whose last item is a parenthesised list of
// names (ns.(a b), ⎕THIS.(a b)) and whose items before it are names, #, ##
// or ⎕THIS: the chain assigns the list in the space it reaches.
const uint8_t* selassi_group_list_path(const uint8_t* q, const uint8_t* first);

// The target name's value inside the group: its positions array, the name
// kept in the group's frame. 0 when no selective group is open.
word selassi_target_positions(pocket* node);

// At the left parenthesis, before the group's frame is discarded: a marked
// group with a value turns it into a reference.
void selassi_close_group();

// The open selective group when the function now applied has the selection
// on its right (the target was read and only groups holding it lie between);
// nullptr otherwise.
pocket* selassi_chain_group();

// The array the selection's positions count in (not counted): the target's
// value, or the item a pick descended to.
word selassi_chain_value(pocket* group);

// Handlers of ⊃ and monadic ↑: on a selection, pick and first descend into
// the target and record the path; elsewhere the ordinary primitives.
void selassi_dyadic_pick();
void selassi_monadic_right_shoe();
void selassi_monadic_up_arrow();

// The store at the arrow: a reference reached through a pick or holding
// paths goes through the path store, any other through the indexed store.
void selassi_store();

// Modified assignment through a reference holding paths (a pick or first
// ended the selection, or ran before it, or enlist made the positions paths).
// It reads each place, applies its function and puts the result back, one
// place at a time, in a working copy of the target's value.
struct temps_node;
// The reference selects places reached by paths.
int selassi_has_paths(word ref);
// The value goes whole to the one place a pick or first reached.
int selassi_paths_whole(word ref);
// Every check before the first store: the value's shape against the
// selection (unless it goes whole) and every path against the target's
// current value. Returns the number of paths; nothing is changed or made.
uint64_t selassi_paths_check(word ref, word target_value, word value);
// The item at path i of root, counted, into the empty *out; 0 when the path
// goes through a fill position (nothing is read there).
int selassi_path_fetch(word ref, word root, uint64_t i, word* out);
// Puts v's counted word at path i of the array in root (v is emptied); every
// container on the way is first made one only root holds.
void selassi_path_put(word ref, temps_node* root, uint64_t i, temps_node* v);
// After the last put: the containers the paths run through, innermost first,
// and then root take their normal form.
void selassi_paths_normalise(word ref, temps_node* root);

// f¨ over a selection: the places that f, applied to the positions of the
// item the selection's item (a position or a path) stands for, selects
// there, as paths from the selection's array. Larg holds f's left argument
// for this item, or nothing; operand is a selection function (⊃ and first
// descend). Returns the counted contribution: a path for pick and first,
// otherwise a group (a nested array of paths in the shape of f's result).
word selassi_each_item(word item, unsigned operand);
// The store's first step when f¨ made groups: the positions become one path
// per place and the value one item per place, each group's value checked
// against the group's shape. 0 when there are no groups (nothing changed).
struct temps_node;
int selassi_expand_groups(temps_node* p, temps_node* val);
// The functions a selection may apply to the places at its group's level
// (token codes): the structural primitives, replicate and expand.
bool is_selection_function(unsigned t);
