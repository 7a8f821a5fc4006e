// Namespace paths (#.a.b, ##.x, ⎕SE.y): stepping through them, looking up
// names given as text, and writing a namespace's display path; the namespace
// system functions and execute (⍎) that use them.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"

// Longest path text the walks take (tuned: 255 levels of ordinary names).
constexpr uint64_t PATH_TEXT_MAX = 8192;

// What a path element resolved to.
enum path_element_kind : int { PE_NODE = 0, PE_ROOT = 1, PE_PARENT = 2, PE_SESSION = 3 };

// The namespace slots of the workspace.
pocket* root_namespace();
pocket* session_namespace();   // nullptr when there is no session namespace
bool is_session_name(const void* text, unsigned type);

// Resolves one element (blanks at both ends ignored). PE_NODE gives the
// node of the current namespace, created undefined when missing. strict:
// the element must be a name. Errors are signalled.
int resolve_path_element(const char32_t* text, uint64_t length, int strict, pocket** node);
// The element must be a name: #, ## and ⎕SE are a DOMAIN ERROR.
inline pocket* resolve_path_element_strict(const char32_t* text, uint64_t length) {
    pocket* node;
    resolve_path_element(text, length, 1, &node);
    return node;
}
// One step of a walk: makes the namespace an element designates current.
// create: an undefined name, a variable or a property that designates no
// namespace becomes a new namespace. False when the step fails (an undefined
// node met is expunged unless the tokeniser keeps it).
bool path_step(int kind, pocket* node, int create);
// Steps through the elements of a dotted text. all: every element, else all
// but the last, whose span is returned in last/last_length. The number of
// elements, or -1 when a step failed. The text must not lie in the heap.
int64_t walk_path_text(const char32_t* text, uint64_t length, int all, int create, const char32_t** last,
                       uint64_t* last_length);
// Copies a character array (scalar or vector) into buffer as 32-bit text.
// DOMAIN ERROR for a non-character array, RANK ERROR above rank 1.
uint64_t path_text_of(pocket* array, char32_t* buffer, uint64_t capacity);

// The path text in Rarg, stepped through under a space frame (the current
// namespace is as before afterwards). resolve_object_path: all elements but
// the last; *space is the namespace reached and *node the last element's
// node (⎕SE's system-name node for a final ⎕SE); answers the node's name
// class, or 0 with no node when a step fails or the last element is # or ##.
// resolve_gui_path: the whole path first: 9 with *space the namespace
// reached and *node its parent (254 when no namespace is current); else all
// but the last: 0 with *space the namespace reached, or 255 when that fails
// too. The pockets are not counted: use them before anything allocates.
int resolve_object_path(pocket** space, pocket** node);
int resolve_gui_path(pocket** space, pocket** node);

// A kind-2 list of symbol nodes for the names in Rarg (a name, a vector of
// names, or a matrix of names); each node passes check first. Rarg is
// replaced by the list.
using name_check_fn = void (*)(pocket* node);
void resolve_name_list(name_check_fn check);

// Lookup by text: nullptr when the text names nothing (it never signals for
// a missing name). create: a missing last name is created undefined.
pocket* lookup_name_text(const void* text, uint64_t length, unsigned type, int create,
                         bool* path_failed = nullptr);
pocket* lookup_name_item(word cell, int create);

// Display paths.
uint64_t space_path_length(pocket* ns);
uint64_t write_space_path(pocket* ns, char16_t* end);   // writes backwards before end
pocket* space_path_vector(pocket* ns);                  // counted wchar16 vector
pocket* current_space_path();
uint64_t write_qualified_name(pocket* node, char16_t* buffer, uint64_t size);
bool strip_space_prefix(word* cell);

// ---- namespace system functions (⎕NS ⎕CS ⎕EXPORT ⎕DF) ----
// ⎕NS: with has_left the names in Rarg (or a copy of the namespace in Rarg)
// go into the namespace named by Larg, else into a new unnamed one.
void space_copy_names(bool has_left);
void quad_ns_monadic();
void quad_ns_dyadic();
void quad_cs_monadic();
void quad_cs_dyadic();
// :With and :EndWith: the namespace ns (a reference) becomes current as ⎕CS
// makes it, the running function's localised names following it and the
// function's return or cut-back restoring its caller's.
void cs_change_space(word ns);
void quad_export_monadic();
void quad_export_dyadic();
void quad_df_monadic();
void quad_df_dyadic();
// mode COPY_FROM_IMAGE: the source is a saved image being copied, which is
// garbage afterwards: classes, interfaces and instances inside namespaces it
// owns move into the copy whole.
constexpr int COPY_FROM_IMAGE = 4;
void copy_name_into_space(pocket* node, int mode);
pocket* innermost_function_frame(pocket* frame);
bool syscmd_si_check();
uint32_t syscmd_refusal(const char16_t* command, int print);
// Bits of external calls that stop the workspace commands (no external call
// layer in this build: always 0 until one installs it).
extern uint32_t (*external_call_state_hook)();

// ---- execute ----
void execute_monadic();
void execute_dyadic();
void execute_text(int mode);
void execute_install();
// True while the assignment ending an executed text or a ⎕ input line must
// keep its (shy) value because the caller uses it: y←⍎'x←3', y←⎕ with x←3.
bool execute_keeps_shy_value();
// A function bound to a namespace, running now, was called at its statement's end.
bool bound_call_at_statement_end();

// ---- dotted names in the walk ----
// The chain frame kind on the state indicator.
constexpr unsigned MK_CHAIN = 70;
int dotted_walk(int mode);
// Called by the walk's "(" when a parenthesised chain item ended.
int dotted_item_done();
bool chain_frame_on_top();
// ⎕IO where the expression that names a member stands: a chain's named
// item is read in the item's namespace, but counts in the origin of where
// the chain starts, as its brackets do; anywhere else the current one.
int member_site_origin();
// A system variable named as an assignment target inside a parenthesised
// item of a dotted chain (ns.(⎕IO ⎕PP)←v): the target that carries the
// namespace the item is read in when that is not the one the chain started
// in, else the name node itself. Takes the node's reference.
word system_variable_target(pocket* node);
// True (once) when the walk resumes with the value of a niladic function
// that an item of the chain on top called: the value is that item's.
bool dotted_niladic_returned();
bool dotted_function_returned();
// The isolate's name that is the chain's selective target holds its value
// now: the chain takes the item again, through the machine.
[[noreturn]] void dotted_selection_read();
bool dotted_niladic_returned_nothing();
// Functions found through a chain carry their namespace (token code 69).
bool is_space_bound_function(word f);
[[noreturn]] void call_space_bound_function();
// The operator a function slot holds when it is one found in another
// namespace and still waiting for its operands (h←a.op), else 0.
word bound_operator_of(word f);
// Reading such a name: the operator takes its operands afresh in a new
// binding, as read through the chain. -1 when next_token_register holds none.
int named_bound_operator_step();
// A new namespace (named by name_node, or unnamed) becomes current; the
// current namespace then holds it.
void enter_new_namespace(pocket* name_node);

