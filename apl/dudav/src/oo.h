// Classes and objects: the class information vector of classes, interfaces
// and instances, member flags on name nodes, and the services the scripts,
// ⎕NEW and the member search share.
#pragma once
#include "ref_pocket.h"
#include <cstdint>
#include "elemread.h"
#include "names.h"

// The first element of a simple numeric array (the flags and counts the
// class records keep) as an integer: float64 truncated, anything else other.
inline int64_t oo_first_int(word v, int64_t other = 0) {
    if (!is_pocket_word(v)) return other;
    pocket* p = as_pocket(v);
    unsigned t = pocket_type(p);
    if (t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64)
        return element_int(pocket_data(p), t, 0);
    if (t == ET_FLOAT64) return int64_t(static_cast<double*>(pocket_data(p))[0]);
    return other;
}

// class_info: an 11-item nested vector in a namespace's class word (10).
enum class_info_item : int {
    CI_CLASS = 0,         // instance: its class
    CI_BASE = 1,          // class: its base class
    CI_SOURCE = 2,        // scripted definition: (lines first count)
    CI_CONSTRUCTORS = 3,  // class: vector of (constructor base-argument-function) pairs
    CI_DESTRUCTOR = 4,    // class: the destructor function
    CI_CAST = 5,          // cast view: the cast record (class-viewed-as instance)
    CI_PROPERTIES = 5,    // class: vector of property definitions (a cast view has none)
    CI_LEVELS = 6,        // the first class level (oo_levels.cpp)
    CI_INTERFACES = 7,    // class: vector of interfaces it implements
    CI_ATTRIBUTES = 8,    // :Attribute records
    CI_IMPLEMENTATIONS = 9,  // class: (target member function-name) entries, newest first:
                             // :Implements Method (target an interface) and Override
                             // (target a base class whose Overridable member it replaces)
    CI_PRAGMA_FILE = 10,  // the file a line-end pragma names
    CI_ITEMS = 11,
};

// Node flags that only the class members use (bits of a symbol node's flags
// word that no other name carries).
constexpr uint64_t SN_READONLY = 1ull << 24;        // a ReadOnly field
constexpr uint64_t SN_NOT_BY_NAME = 1ull << 25;     // a constructor or destructor
constexpr uint64_t SN_OVERRIDE = 1ull << 26;        // an Override member (class_info item 9 says what it replaces)
constexpr uint64_t SN_PUBLIC = SN_ATTR30;
// A property: a function node that is ReadOnly and not callable by name; its
// value gives the property's value, an assignment calls its set function.
constexpr uint64_t SN_PROPERTY_MARKS = SN_READONLY | SN_NOT_BY_NAME;
inline bool is_property_node(const pocket* n) { return (n->flags & SN_PROPERTY_MARKS) == SN_PROPERTY_MARKS; }
// A field with triggers: a variable node that is not assigned by name alone.
inline bool is_triggered_field(const pocket* n) {
    // a field that has no value yet is a name without one
    unsigned c = (n->flags >> 12) & 0xF;
    return (n->flags & SN_PROPERTY_MARKS) == SN_NOT_BY_NAME && (c == 2 || c == 0);
}
constexpr uint64_t SN_SHARED = SN_ATTR28;

// member_flags
constexpr uint32_t MF_PUBLIC = 0x1, MF_CONSTRUCTOR = 0x2, MF_PROPERTY_SET = 0x8, MF_PROPERTY_GET = 0x10,
                   MF_INSTANCE = 0x20, MF_SHARED = 0x40, MF_OVERRIDE = 0x1000, MF_PRIVATE = 0x2000,
                   MF_READONLY = 0x4000, MF_OVERRIDABLE = 0x8000, MF_BASE_CALL = 0x10000,
                   MF_DESTRUCTOR = 0x20000, MF_TRIGGER = 0x80000, MF_PROPERTY_SHAPE = 0x100000,
                   MF_INDEXER = 0x800, MF_METHOD = 0x200000;
// The .NET attributes a typed field is described with beyond Public and
// Static, kept in its definition for the assembly export.
constexpr uint32_t MF_NET_VIRTUAL = 0x400000, MF_NET_PROTECTED = 0x800000, MF_NET_FINAL = 0x1000000;

// The hidden name beside a shared field that holds its definition: the
// prefix, then the field's name; its value (.NET type text, member_flags).
constexpr char16_t SHARED_FIELD_PREFIX[] = u" NetSharedField ";
constexpr uint64_t SHARED_FIELD_PREFIX_UNITS = 16;

// Placeholder sub-kinds held as member values.
constexpr unsigned PH_FIELD_DEF = 0x11;   // an instance field seen from its class
// initial value, the .NET type named for it (a text, or 0), member_flags
enum field_def_word : int { FD_VALUE = 3, FD_TYPE = 4, FD_FLAGS = 7 };
constexpr unsigned PH_PROPERTY = 0x0C;    // a property

constexpr uint64_t NSF_CAST_VIEW = 0x40000;  // with NSF_INSTANCE: made by dyadic ⎕CLASS
constexpr uint64_t NSF_INCLUDED = 0x20000000;  // a class :Include'd the namespace

inline bool is_oo_space(const pocket* ns) { return ns && (ns_flags(const_cast<pocket*>(ns)) & 0x30008); }
inline bool is_class_space(pocket* ns) { return ns && (ns_flags(ns) & (NSF_CLASS | NSF_INTERFACE)); }
inline bool is_instance_space(pocket* ns) { return ns && (ns_flags(ns) & NSF_INSTANCE); }

// The class information of a namespace (nullptr when none) and its items.
pocket* class_info_of(pocket* ns);
word class_info_item(pocket* ns, int item);
// Stores v (counted here) as item of the namespace held in hold; makes the
// vector first when the namespace has none.
void class_info_store(word* ns_hold, int item, word v);
// The class of a space: an instance's class, a class itself, else nullptr.
pocket* class_of_space(pocket* ns);
pocket* base_class_of(pocket* cls);
// The .NET type the class or a class down its chain derives from, or nullptr.
pocket* oo_net_base_of(pocket* cls);
// An instance of the class with its fields and levels and no constructor
// run, for a .NET object of the class's exported type (counted).
pocket* oo_instance_for_bridge(word cls);
// A member of the class chain of the space by name (instance fields are in the
// instance's own tree): the node, or nullptr. Starts at the base of `from`
// when from_base is set.
pocket* class_member_node(pocket* cls, const char16_t* name, uint64_t length);
// The node of the innermost running function's definition (nullptr at the
// session): its owner is the class that defines it.
pocket* running_function_class();
// The function of the class chain that implements the interface's member
// named like the node (:Implements Method), or nullptr.
pocket* oo_implementing_member(pocket* cls, pocket* iface, pocket* like);
// The Override of the most derived class of the chain from cls down to (not
// including) target that replaces target's member named like the node, or
// nullptr: what code of target and of the classes between reaches.
pocket* oo_override_of(pocket* cls, pocket* target, pocket* like);
// The class whose own member named like the node the code of class from
// reaches first: from or the first class down its base chain defining it.
pocket* oo_defining_class(pocket* from, pocket* like);

// ⎕BASE raised its flag: the next member search starts at the base class.
extern int oo_base_flag;

// The function an assignment to the property or triggered field of the node
// calls instead (⍺ the object, ⍵ the value), or 0.
word oo_assignment_function(pocket* node);
// Item of the property entry (name getter setter flags bracket-getter
// bracket-setter reader bracket-reader) of the node's property, or 0.
word oo_property_entry_item(pocket* node, unsigned item);
// A numbered or keyed property read through brackets: the bracket items
// (the first in Rarg or the chain frame's slot, the others in the item frames) are copied into
// the object for the bracket getter with the caller's ⎕IO, which the caller then calls; 0 when the
// property takes its brackets as plain indexing.
word oo_property_bracket(pocket* node, bool in_chain, int origin);
// An assignment through brackets to a numbered or keyed property: the
// bracket items wait in the object and the name is the target (true); the
// assignment then calls the bracket setter.
bool oo_property_bracket_target();
// The same for a member of an outside object (a COM property): its store
// goes to the object with the bracket's items.
bool oo_gui_bracket_target(int origin);
extern int oo_bracket_assign_pending;
// The bracket items waiting in the space (counted), taken out; 0 when none.
word oo_take_bracket_stash(pocket* space);
// Brackets on a name whose value is an instance with a default property:
// the getter that reads the property through the object (the caller calls
// it), or 0.
word oo_default_bracket(pocket* symbol);
// The same for an instance value just read as a bracket's object (in
// parentheses, ⍵, the end of a dotted name): the slot is emptied when the
// getter is returned.
word oo_default_bracket_value(word* slot);
// ⌷ on an instance with a default property (the instance in Rarg, any
// indices in Larg, their axes origin 0 when axis): 0 for any other value;
// 1 when Rarg now holds the property's whole value for the squad to
// index; 2 when a numbered or keyed property's getter selected (in Rslt).
int oo_squad_default(const uint64_t* axes, uint64_t naxes, bool axis);
// true when value is an instance whose class chain has a default property.
bool oo_has_default_property(word value);
// The same for compiled code, where no bracket frame stands: the items are
// Rarg and the item frames on top; selected is set when the getter selects
// with them (numbered, keyed), clear when it gives the whole value.
word oo_default_bracket_compiled(word value, bool* selected);
// Puts the bracket items back in the space (the count moves in).
void oo_put_bracket_stash(pocket* space, word stash);
// Set in a bracket frame's cells when the getter has done the selection.
constexpr word OO_BRACKET_DONE_CELL = 64;
// Runs it in place of the assignment (does not return) or, for a triggered
// field whose class has no caller, returns to assign as usual.
void oo_assign_member(pocket* node);

// A class fixed again: the new class takes the old one's place everywhere.
void oo_replace_class(pocket* old_class, pocket* new_class);
// A namespace that classes include, fixed again: each class's copy of one of
// its old functions becomes the new function of that name, or goes when the
// new namespace has none.
void oo_refresh_includes(pocket* old_space, pocket* new_space);

// ---- class levels (oo_levels.cpp) ----
// A level record: tag 0x5A55, link word the next level of its list; payload
// the class (its own reference), the tree of the names it contributes, the
// system-variable block in force there, and the class's include list.
constexpr unsigned OO_LEVEL_KIND = 0xA5;
constexpr uint64_t OO_LEVEL_TAG = 0x5A55, OO_SET_ASIDE_TAG = 0x5BB5;
enum level_word : int { LV_CLASS = 5, LV_TREE = 6, LV_SYSVARS = 7, LV_EXTRA = 8 };
pocket* oo_first_level(pocket* space);
pocket* oo_level_next(pocket* level);
pocket* oo_level_class(pocket* level);
// The first level from this one on whose class is not an interface.
pocket* oo_next_class_level(pocket* level);
// The level of the space's list that belongs to the class, or nullptr.
pocket* oo_find_instance_class(pocket* space, pocket* cls);
// Appends a level for the class to the space's list (a class already there:
// its level takes the class's block only).
void oo_make_level(word* space_hold, word* class_hold);
// The level a class or interface keeps for itself.
void oo_make_own_level(word* class_hold);
// An instance's list from its class: each class's interfaces, then the
// class, from the most derived down the base chain.
void oo_build_instance_levels(word* instance_hold);
// The tree of the class's level in the space (nullptr: no such level).
pocket* oo_level_tree(pocket* space, pocket* cls);
// The name of node like in the tree of the class's level of the space (the
// space's own tree when it has no such level); inserted when asked.
pocket* oo_level_node(pocket* space, pocket* cls, pocket* like, bool insert);
// The class at whose level of its space the node lives (a property or
// field of an instance); the space's class when it has one level.
pocket* oo_node_level_class(pocket* node);
// A replacement sets the old class's own levels aside (tag 0x5BB5) while it
// walks the heap, and gives them their tag back after, or when an error
// leaves it midway. The hold must outlive the restore.
void oo_set_levels_aside(temps_node* class_hold);
void oo_restore_levels();
// Called once per instance a replacement brings in line: a test's way to
// fail it midway.
extern void (*oo_replace_step_hook)();

// The name nodes (counted) of the class's own tree that define instance
// fields: a nested vector, empty when none.
pocket* oo_field_definitions(pocket* cls);

// Defines name (UTF-16) as a field of the current namespace, as :Field
// does, with member flags (MF_PUBLIC, MF_SHARED) and, for an instance field,
// the type text held in *type (0: none) kept in its definition; false when
// the name is already taken by other than a variable.
bool oo_define_field(const char16_t* name, uint64_t length, uint32_t flags, temps_node* type);

// The name text (a character vector) is the node's name.
bool same_name(pocket* text, pocket* node);


// System functions.
void quad_fix_monadic();
void quad_fix_dyadic();
void quad_src();
void quad_new();
void quad_class_monadic();
void quad_class_dyadic();
void quad_instances();
void quad_nq_monadic();
void quad_nq_dyadic();
// An event member's value; the function assigned to it as its handler
// (VALUE ERROR without one), and the assignment of one.
bool oo_is_event_value(word v);
pocket* oo_event_member_make(pocket* node);  // counted; the node may have moved
word oo_event_handler(word v);
void oo_event_set_handler(pocket* node, word fn);

// )CLEAR: queues every live instance that has a destructor; false when none.
bool oo_queue_all_destructors();
// What follows the destructors that oo_queue_all_destructors queued, in
// place of the clear (a load); empty: the clear.
extern void (*after_destructors_hook)();

// Continuation frame kinds (operator_resume dispatches on them).
constexpr unsigned OO_CONSTRUCT_KIND = 147;
constexpr unsigned OO_DESTRUCT_KIND = 153;
constexpr unsigned OO_FIX_KIND = 146;
constexpr unsigned OO_PROPERTY_KIND = 154;
constexpr unsigned OO_TRIGGER_KIND = 155;
void oo_trigger_resume(int resuming);
// Queues the call of the field's trigger function fn in the space that holds
// the field, hearing the field's name, its old value (0: it had none) and
// the new one.
void oo_queue_trigger(word fn, pocket* field, word old_value, word new_value);
// A function defined again in the current space (target its name node,
// previous the old definition): the space's fields whose trigger it was
// hear the new definition.
void oo_trigger_function_bound(temps_node* target, temps_node* previous);
// The class chain's member search of a plain name and of a name reached by a
// dotted chain (set by the class code itself).
extern pocket* (*oo_member_search_hook)(pocket* symbol);
extern pocket* (*oo_dotted_member_hook)(pocket* symbol, pocket* from, bool start);
void oo_construct_resume(int resuming);
void oo_destruct_resume(int resuming);
void oo_fix_resume(int resuming);
void oo_property_resume(int resuming);

// ---- classes based on GUI classes (oo_gui.cpp) ----
// What the GUI offers the classes; every entry stays empty until it installs them.
struct oo_gui_services {
    int (*class_code)(const char32_t* text, uint64_t n);            // -1: no GUI class
    const char16_t* (*class_name)(int code);
    bool (*is_property)(int cls, const char32_t* text, uint64_t n);  // names ignoring case
    // Makes the object of class cls on the namespace from the phrases (a
    // nested vector of (name value) pairs), owned by the nearest object
    // around owner; signals as ⎕WC does.
    void (*create)(pocket* ns, int cls, word phrases, pocket* owner);
    pocket* (*get)(pocket* ns, pocket* node);   // counted; nullptr: no property by that name
    bool (*set)(pocket* ns, pocket* node);      // from Rarg; false: no property by that name
    // The member under brackets: items as oo_bracket_items gives them;
    // counted; nullptr: no such member.
    pocket* (*index)(pocket* ns, pocket* node, word items);
    // A store through brackets into the member, the value in Rarg; with
    // items 0 only whether the member takes such stores. false: it does not.
    bool (*index_set)(pocket* ns, pocket* node, word items);
    // Whether the name is a member, without reading it (a method that runs
    // where its name stands is not run).
    bool (*has)(pocket* ns, pocket* node);
};
extern oo_gui_services oo_gui;
// A namespace that stands for a .NET type (found through ⎕USING).
constexpr uint64_t NSF_NET_TYPE = 0x10;
// A class derived from a .NET type gets the GUI object of a NetType, which
// holds the .NET object its instances stand for.
void oo_attach_net_type_object(word* space_hold);
// The .NET part of an instance whose class derives from a .NET type: its
// base type's constructor run with the argument its :Base gave (0: none).
extern void (*oo_net_base_construct)(word instance, word arg, word base);
// The class standing for GUI class code (counted).
pocket* oo_gui_base_class(int code);
// The GUI class a class stands for, else -1; and the first down its chain.
int oo_gui_class_code(pocket* cls);
int oo_gui_base_code(pocket* cls);
// The object of an instance of a class based on a GUI class is made from the
// argument its base received.
void oo_gui_construct(word instance, word arg, word owner, int code);
// A GUI property read or assigned as a member of the object a namespace is.
pocket* oo_gui_member_value(pocket* symbol);
bool oo_gui_member_assign(pocket* node);
// A member of an outside object under the brackets being read: the
// selection (counted), which then stands as the bracket's value; nullptr
// when the name is no such member.
pocket* oo_gui_member_bracket(pocket* symbol, bool in_chain, int origin);
// Brackets being read on the namespace of an outside object itself, held by
// the name (alone, or last in a chain): the selection its default indexer
// gives (counted); nullptr when the object has none.
pocket* oo_gui_default_bracket(pocket* symbol, bool in_chain, int origin);
// The outside objects' default indexer (items as oo_bracket_items gives
// them): the selection (counted), nullptr when the namespace's object has none.
extern pocket* (*oo_outside_default_index)(pocket* ns, word items);
// Its store of the value in Rarg through the indexer (items 0: whether the
// object takes such stores); false when it does not.
extern bool (*oo_outside_default_index_set)(pocket* ns, word items);
// Brackets read on a value that refers to an outside object (not held by a
// name: (obj)[I], ⍵[I]): the selection its default indexer gives (counted);
// nullptr when the value is no such reference or the object has none.
pocket* oo_gui_value_bracket(word ref, int origin);
// An assignment through brackets to a name that holds an outside object:
// the object's indexer stores (true); false when the name is no such target.
bool oo_gui_default_assign(pocket* node);
// A modified assignment through brackets: whether the target name reaches
// an outside object's indexer, and the selection it reads there now
// (counted; the items as the bracket left them); nullptr for a member with
// no indexer of its own.
bool oo_gui_outside_target(pocket* node);
pocket* oo_gui_outside_target_read(pocket* node, word items);
bool oo_gui_member_exists(pocket* ns, pocket* symbol);
// ⎕WC with a class: the instance made by ⎕NEW goes under the name (text,
// counted as the holder is: both counts move in) in
// the holder namespace; the right argument is ⎕NEW's. Wanted: ⎕WC's value
// (the name's path) is used.
void oo_new_named_instance(word holder, word name, bool wanted);
