// The records a class keeps in its class information: the implementation
// records of item 9 (an interface member or an overridden base-class method
// and the function of the class that takes its place) and the cast record
// of a cast view's item 5.
#pragma once
#include "pocket.h"

// An implementation record: tag 0x5A75, link word the next record (the
// list is newest first); payload the target (the interface or the base
// class, counted; null when nothing is replaced), the name node of the
// member in the target's own tree (counted) and the implementing function
// (counted).
constexpr unsigned OO_IMPL_KIND = 0xA7;
constexpr uint64_t OO_IMPL_TAG = 0x5A75;
enum impl_word : int { IM_NEXT = 3, IM_TARGET = 5, IM_MEMBER = 6, IM_FUNCTION = 7 };

bool oo_is_impl_record(word w);
// The first record of the class's item 9 (nullptr for none or an instance).
pocket* oo_impl_first(pocket* cls);
pocket* oo_impl_next(pocket* rec);
pocket* oo_impl_target(pocket* rec);
// The record's member is named as the node is.
bool oo_impl_member_is(pocket* rec, pocket* like);
// The node of the class's own tree by the name of the record's function
// (its definition's name; an included function has it too), when that
// node holds a function or operator; else nullptr.
pocket* oo_impl_function_node(pocket* cls, pocket* rec);
// The record's function is named as the node is.
bool oo_impl_function_is(pocket* rec, pocket* like);
// A property implementing an interface's property has its name (a
// character vector, Interface.Member) in place of the function: that name,
// or nullptr for a record of a function.
pocket* oo_impl_property_name(pocket* rec);
// The node of the instance's property that implements the interface's
// member named like the node (at the level of the class that declares it,
// or in that class for a shared one), or nullptr.
pocket* oo_implementing_property(pocket* inst, pocket* iface, pocket* like);
// Whether the class or a base has a property implementing that member.
bool oo_implements_by_property(pocket* cls, pocket* iface, pocket* like);
// Puts a new record (each value counted here; the holds must not lie in
// the heap) in front of the class's item 9.
void oo_impl_add(word* cls_hold, word target, word member, word function);
// The records of the class whose function is named like the node go.
void oo_impl_drop_function(word* cls_hold, pocket* like);

// Two name nodes of the same name.
bool oo_same_node_name(pocket* a, pocket* b);

// The cast record: a token pocket of code 164, its left link the class
// viewed as, its right link the instance (both counted).
constexpr word OO_CAST_CODE = 164;
bool oo_is_cast_record(word w);
pocket* oo_cast_record_new(word as, word instance);
// The class viewed as and the instance of a cast view (nullptr when the
// space is not one).
pocket* oo_cast_class(pocket* view);
pocket* oo_cast_instance(pocket* view);
