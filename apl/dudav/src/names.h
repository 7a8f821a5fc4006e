// Names: symbol trees (threaded search trees of symbol nodes), the line name
// table, namespaces, namespace references and the current-space stack.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"

// Releases one counted reference held in a plain word (not a register slot).
inline void release_word(word w) {
    if (is_pocket_word(w)) _relpref(&w);
}

// Stores a counted value into a cell, releasing what it held.
inline void store_counted(word* cell, word v) {
    if (is_pocket_word(v)) as_pocket(v)->ref_count++;
    word old = *cell;
    *cell = v;
    release_word(old);
}

// ===================== symbol nodes =====================
// Word layout of a symbol node (pocket kind 1).
constexpr int SN_LEFT = 3;    // left child or 0; never a thread
constexpr int SN_RIGHT = 4;   // right child, or a thread (SN_THREAD) to the successor
constexpr int SN_VALUE = 5;   // counted value, or 0
constexpr int SN_OWNER = 6;   // counted owner reference, present when SN_HAS_OWNER
constexpr int SN_FIXED_WORDS = 8;

constexpr uint64_t SN_SYSVAR_SHIFT = 4;           // bits 4-9: system-variable id (class 15)
constexpr uint64_t SN_SYSVAR_MASK = 0x3F0;
constexpr uint64_t SN_THREAD = 0x800;
constexpr uint64_t SN_CLASS_SHIFT = 12;
constexpr uint64_t SN_CLASS_MASK = 0xF000;
constexpr uint64_t SN_KEEP_FLAGS = 0xFF0000;      // bits 16-23: kept by the tokeniser and system names
constexpr uint64_t SN_WIDE = 1ull << 27;          // name stored in 16-bit characters
constexpr uint64_t SN_ATTR28 = 1ull << 28;        // class-member attribute
constexpr uint64_t SN_LOCALISED = 1ull << 29;
constexpr uint64_t SN_ATTR30 = 1ull << 30;        // member visible from outside its class
constexpr uint64_t SN_HAS_OWNER = 1ull << 31;

enum name_class : unsigned {
    NC_UNDEFINED = 0,
    NC_LABEL = 1,
    NC_VARIABLE = 2,
    NC_FUNCTION = 3,
    NC_OPERATOR = 4,
    NC_METHOD = 7,
    NC_PROPERTY = 8,
    NC_NAMESPACE = 9,
    NC_SPACE_LIKE = 10,
    NC_LINK = 13,
    NC_SPACE_LIKE2 = 14,
    NC_SYSTEM = 15,
};
extern const char16_t* const name_class_table[16];

inline word* sn(pocket* n) { return pw(n); }
inline unsigned sn_class(const pocket* n) { return unsigned((n->flags >> SN_CLASS_SHIFT) & 0xF); }
inline void sn_set_class(pocket* n, unsigned c) {
    n->flags = (n->flags & ~SN_CLASS_MASK) | (uint64_t(c & 0xF) << SN_CLASS_SHIFT);
}
inline unsigned sn_sysvar_id(const pocket* n) { return unsigned((n->flags & SN_SYSVAR_MASK) >> SN_SYSVAR_SHIFT); }
inline bool sn_is_thread(const pocket* n) { return (n->flags & SN_THREAD) != 0; }
inline pocket* sn_left(pocket* n) { return as_pocket(pword(n, SN_LEFT)); }
inline pocket* sn_right(pocket* n) { return as_pocket(pword(n, SN_RIGHT)); }
inline word& sn_value(pocket* n) { return pword(n, SN_VALUE); }
inline bool sn_is_header(pocket* n) { return pword(n, SN_RIGHT) == 0; }
inline char16_t* sn_name(pocket* n) {
    return reinterpret_cast<char16_t*>(pw(n) + ((n->flags & SN_HAS_OWNER) ? 7 : 6));
}
inline pocket* sn_owner_ref(pocket* n) {
    return (n->flags & SN_HAS_OWNER) ? as_pocket(pword(n, SN_OWNER)) : nullptr;
}
// The node's own non-empty links: what its tree alone holds on it.
inline uint64_t sn_own_links(pocket* n) { return (pword(n, SN_LEFT) != 0) + (pword(n, SN_RIGHT) != 0); }

// ===================== lookup =====================
// on_miss (parent, direction, context, text, length, element type): parent is the
// last node compared; direction -1 means the name belongs in its empty left
// link, +1 in place of its right thread.
using on_miss_fn = pocket* (*)(pocket* parent, int direction, word context, const void* text,
                               uint64_t length, unsigned type);

extern pocket* last_found_node;

// Search the tree of root slot 3. The text has element type char8, wchar8,
// wchar16 or wchar32; context is the pocket that contains the text, or 0.
pocket* symbol_lookup(const void* text, uint64_t length, unsigned type, on_miss_fn on_miss, word context);
pocket* new_symbol_node(pocket* parent, int direction, word context, const void* text,
                        uint64_t length, unsigned type);
pocket* lookup_no_insert(pocket* parent, int direction, word context, const void* text,
                         uint64_t length, unsigned type);
pocket* symbol_lookup_in_tree(pocket* header, const void* text, uint64_t length, unsigned type,
                              bool any_member);
// The node of another tree named as node is (any member), or nullptr.
pocket* lookup_node_name_in_tree(pocket* header, pocket* node);
pocket* lookup_name_array(on_miss_fn on_miss, pocket* array);
pocket* lookup_trimmed_name(const char16_t* text, uint64_t length);
pocket* lookup_node_name(on_miss_fn on_miss, pocket* node);
pocket* intern_node_name(pocket* node);
pocket* intern_name_text(bool wide, const void* text, pocket* context, unsigned bit30, unsigned bit28,
                         bool copy_attributes, const char16_t* translate);
pocket* follow_links(pocket* node);

// ===================== tree shape =====================
pocket* new_tree_header();
pocket* symtree_next(pocket* node);            // nullptr: the first node of root slot 3
pocket* symtree_next_in(pocket* header, pocket* node);  // the same in any tree; nothing allocates
uint64_t symtree_node_count(pocket* node);     // nodes after node (all when nullptr)
extern uint64_t symtree_words;                 // words of the tree measured by the last flattening
uint64_t symtree_to_vine(pocket* header);      // returns the node count
void symtree_rebalance(pocket* header);
void symtree_sort_names(word* header_cell);
void symtree_remove_node(pocket* node);
void symbol_node_release(pocket* node);        // kind-1 release handler (not the six-word nodes)
// Depth at which a search stops and rebalances the tree (tuned).
constexpr int SYMTREE_MAX_DESCENT = 64;

// ===================== line name table =====================
// Kind-2 pocket in name_table_register; each listed name's value cell holds a
// marker (kind 10, subtype 1) with the previous value and the name's index.
constexpr uint64_t LINE_NAME_MARKER_FLAGS = 0x1A;
inline bool is_line_name_marker(word v) {
    return is_pocket_word(v) && (as_pocket(v)->flags & 0xFFFF) == LINE_NAME_MARKER_FLAGS;
}
uint64_t line_name_index(pocket* node);
void push_line_name_marker();
void trim_line_name_table();
void release_name_temporaries();
void discard_line_name_table();

// ===================== namespaces =====================
// namespace_pocket: class-5 record 0x58D5 of 14 words.
constexpr uint64_t NS_RECORD_FLAGS = 0x58D5;
constexpr uint64_t NS_OLD_RECORD_FLAGS = 0x58B5;
constexpr uint64_t NS_REF_FLAGS = 0x50F5;
constexpr uint64_t NS_DEAD_REF_FLAGS = 0x5005;
constexpr int NS_WORDS = 14;
constexpr int NS_REF_WORDS = 5;
constexpr int NS_PARENT = 3;      // the parent's namespace_ref
constexpr int NS_COUNT = 4;       // payload count, NS_COUNTED_WORDS
constexpr uint64_t NS_COUNTED_WORDS = 8;
constexpr int NS_TREE = 5;
constexpr int NS_SYSVARS = 6;
constexpr int NS_NAME = 7;
constexpr int NS_OWN_REF = 8;
constexpr int NS_GUI = 9;
// ⎕NS's copy of a namespace that is a GUI object (the GUI fills it): the
// copy becomes an object made as the source is, with its child objects.
extern void (*gui_space_cloned_hook)(pocket* source, pocket* copy);
// ⎕OR of a GUI object: the copy carries the records of the object and of
// the objects below it, so that ⎕NS and ⎕WC of it make them again.
extern void (*gui_state_capture_hook)(pocket* source, pocket* copy);
// The namespace (or reference) in the slot, which must be held where the
// compactor updates it, replaced by an unattached copy of its graph that can
// be handed on as a value (⎕OR, streams, instances of exported objects);
// GUI objects come with their state. Errors as ⎕OR signals them.
void graph_prepare_for_export(word* slot);
constexpr int NS_CLASS = 10;
constexpr int NS_DISPLAY = 11;
constexpr int NS_QUEUE_LINK = 12;
constexpr int NS_FLAGS = 13;
constexpr int REF_TARGET = 3;

constexpr uint64_t NSF_UNATTACHED = 0x1;
constexpr uint64_t NSF_ROOT = 0x2;
constexpr uint64_t NSF_SESSION = 0x4;
constexpr uint64_t NSF_CLASS = 0x8;
constexpr uint64_t NSF_NULL = 0x100;
constexpr uint64_t NSF_DMX = 0x800;
constexpr uint64_t NSF_WEAK_REFS = 0x1000;
constexpr uint64_t NSF_INTERFACE = 0x10000;
constexpr uint64_t NSF_INSTANCE = 0x20000;
constexpr uint64_t NSF_LINK_KEEPERS = 0x30008;   // classes, interfaces, instances
constexpr uint64_t NSF_NEEDS_DESTRUCTOR = 0x100000;
constexpr uint64_t NSF_DESTRUCTOR_QUEUED = 0x200000;

// Member-reference placeholders (kind 10).
constexpr unsigned PH_MEMBER = 0x11;
constexpr unsigned PH_MEMBER_REF = 0x1A;
inline unsigned placeholder_subtype(const pocket* p) { return unsigned((p->flags >> 4) & 0xFFF); }

// Deepest nesting: a namespace is made only while the current one has fewer
// ancestors than this.
constexpr int MAX_SPACE_ANCESTORS = 256;

inline bool is_namespace_pocket(const pocket* p) { return (p->flags & 0xFFFF) == NS_RECORD_FLAGS; }
inline bool is_namespace_ref(const pocket* p) { return (p->flags & 0xFFFF) == NS_REF_FLAGS; }
inline word& ns_cell(pocket* ns, int i) { return pword(ns, i); }
inline uint64_t& ns_flags(pocket* ns) { return reinterpret_cast<uint64_t&>(pword(ns, NS_FLAGS)); }
inline pocket* current_space() { return as_pocket(root_slot(RS_CURRENT_SPACE)); }

// Making a namespace current and coming back.
void set_current_space(word value);
// As set_current_space for a namespace record ns, quicker: the slots' old
// counts are lowered in place where their release would do no more.
// left_is_held: the caller holds the namespace being left for the switch.
void switch_current_space(pocket* ns, bool left_is_held);
// The node of system name id in the system-name list (root slot 4).
pocket* system_name_node(unsigned id);
void push_space_frame();
void pop_space_frame();
void restore_space_frame(pocket* frame);
// The same two values as a space frame, kept on the temporaries stack.
struct space_save_record {
    temps_node space;
    temps_node instance;
};
void save_current_space(space_save_record* record);
void restore_saved_space(space_save_record* record);
void set_space_and_slot47(word space, word object);
void switch_space_and_slot47(pocket* space, word object);   // space a namespace record

// Creation.
pocket* new_namespace(pocket* node);          // counted for the caller
void space_import_symbol(pocket* ns, pocket* node, bool assign);
pocket* import_symbol(pocket* node);
void create_root_space();
void create_session_space();

// Queries.
pocket* space_of_ref(word value);
bool is_space_value(word value);
bool is_null_space(word value);
bool is_space_ancestor(pocket* a, pocket* b);
bool is_on_space_chain(pocket* a);
bool current_space_flag4();
pocket* node_owner_space(pocket* node);
pocket* space_parent(pocket* ns);             // nullptr for # and ⎕SE
int space_ancestor_count(pocket* ns);

// Release handlers for the class-5 finaliser: 1 keeps the record, 0 lets the
// release code free it (and release its cells).
int namespace_release(pocket* ns);            // sub-kind 0x8D
int namespace_ref_release(pocket* ref);       // sub-kind 0x0F
int old_namespace_release(pocket* ns);        // sub-kind 0x8B

// Services of later subsystems; each is empty until its owner installs it.
extern void (*oo_process_pending_instance_hook)();   // classes: finish a pending instance
extern void (*gui_object_detach_hook)(pocket* ns);   // GUI: detach the object a namespace is
// GUI: the counts an unnamed object's record holds on the namespace's own
// reference. They keep the object's way back to it, not the namespace.
extern int (*gui_object_space_holds_hook)(pocket* ns);
extern void (*weak_ref_forget_hook)(pocket* ns);     // threads: clear weak references
// Cell that holds system variable id (class-15 names); nullptr when unknown.
extern word* (*system_variable_cell_hook)(unsigned id);
// System-variable id of the characters after ⎕, or -1 (tokeniser).
extern int (*system_variable_id_hook)(const void* text, unsigned type, uint64_t length);
constexpr unsigned SYSVAR_SE = 13;
