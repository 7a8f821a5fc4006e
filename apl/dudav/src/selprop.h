// Selective and modified selective assignment to a property ((2↑i.P)←v,
// (1↓i.P)+←v): the property's whole value is read once through get into a
// holder beside it, the selection acts on the holder, and the merged value
// goes through set: once for a simple property, for each place reached for a
// numbered one, for each distinct key reached for a keyed one (whose value
// is what get gives for the keys in its brackets). The holder is emptied on
// every exit.
#pragma once
#include "pocket.h"

// true when node is a property the selection may target: a keyed one only
// under brackets (else NONCE ERROR); one without get or set SYNTAX ERROR.
bool selprop_target(pocket* node, bool bracketed = false);
// true while the target name being read has brackets of its own applied to it.
bool selprop_bracketed();
// The bracket items on a keyed property a selection targets, as (origin
// mask items), counted; marks the bracket done, the selection then being
// the whole value get gives for those keys. 0 when no bracket is applied.
word oo_keyed_selection_keys(bool in_chain, int origin);
// The bracket's items as (origin mask items), counted; null when no bracket
// is being read. oo_bracket_done: its value stands as the selection.
pocket* oo_bracket_items(bool in_chain, int origin);
void oo_bracket_done(bool in_chain);
// true when the name being read stands alone in parentheses that brackets
// follow, (n)[…] (under its chain's frames when in_chain).
bool oo_bracket_group_on_top(bool in_chain);
[[noreturn]] void not_served_property();
// Runs the property's get and returns the holder node (not counted) that
// now holds its value.
pocket* selprop_holder(pocket* node);
// A public property or field of an instance's class levels named as like,
// the most derived level first, then a shared one of its classes; nullptr
// when none.
pocket* selprop_level_member(pocket* space, pocket* like);
// The default property node of the instance a name holds (oo_props.cpp);
// nullptr when it has none that brackets assign.
pocket* oo_default_property_node(pocket* symbol);
// Makes the object of a property node current under a space frame, for
// the call of its bracket accessor that comes next: the accessor counts the
// items in the object's own origin. The call's return pops the frame.
void oo_enter_object_of(pocket* node);
// true for a holder's node, or the node keeping a keyed holder's keys: its
// name is a hidden prefix and a property's.
bool selprop_is_holder(pocket* node);
// The property whose holder node this is; nullptr for any other name.
pocket* selprop_property_of(pocket* holder);
// The node beside a holder whose name it carries, whatever that is; nullptr
// for a node that is no holder or has no such neighbour.
pocket* selprop_holder_twin(pocket* holder);
// A holder beside node, made when missing, given value (counted, taken over).
pocket* selprop_new_holder(pocket* node, word value);
// The store of the assignment whose reference (in Larg) names the holder:
// the selection's store, then set with the merged value. Rslt: the value given.
void selprop_store(pocket* property, pocket* holder);
// The places a selection reaches at the top level of the holder's value,
// as an int64 vector of distinct 1-based ravel positions (counted).
word selprop_places(word ref, uint64_t target_count);
// Takes the holder's value out and stores it through the property's set: a
// simple property's once, a numbered one's for each of the places, a keyed
// one's once for each distinct key the places stand for.
void selprop_commit(pocket* property, pocket* holder, word places);
// The end of a modified assignment whose reference names a holder: the
// holder's value goes through set. Nothing for any other reference.
void selprop_finish_modified(word ref);
// Calls a property accessor wrapper fn (⍺ left, ⍵ right; both counted and
// taken over) in the middle of a line; its result (counted; 0 when none).
// With failed, an error it does not trap is stored there, not signalled.
word selprop_call_accessor(word fn, word left, word right, int* failed = nullptr);
// A reference naming the holder alone (counted): while it is held on the
// temporaries stack an error empties the holder when it releases it.
word selprop_holder_guard(pocket* holder);
// Empties the holder and its keys (an assignment that does not reach set).
void selprop_drop(pocket* holder);
