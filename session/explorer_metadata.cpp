// The "MetaData" branch: the loaded-metadata list in root slot 42, its
// lookups and edits for the .NET bridge, and the tree provider for kinds
// 512 to 767 that shows it.
#include "explorer_metadata.h"
#include <cstring>
#include <string>
#include <string_view>
#include "root.h"

// Chains assembly records through their next fields from a root slot and builds tree items from
// them one level at a time, as items are expanded. A tree item carries just a kind and a text, so
// an expansion climbs to the root, collects the ancestors' texts and finds the records again by
// name, from assembly down to class. Reads go through helpers that turn a word of the wrong shape
// into null or 0, which shows as an empty level. Edits to the chain move references from one slot
// to another, so the order of the stores matters. The item commands end in a refresh that matches
// the shown assemblies to the chain.
int (*metadata_load_hook)(const char16_t* path, char16_t* error, uint32_t error_units) = nullptr;
int (*metadata_browse_hook)(HWND owner) = nullptr;

namespace {

constexpr int RS_LOADED_METADATA = 42;
constexpr int METADATA_IMAGE = 9;
constexpr uint32_t NAME_UNITS = 256;   // item texts longer than this are cut
constexpr int CMD_LOAD = 256, CMD_UNLOAD = 257;

// ---- reading the records ----

pocket* record(word w) {
    // An end marker, the shared empty numeric vector, is a pocket but not a nested array. It
    // therefore comes back as null, and that is what ends the walks.
    return is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_NESTED_ARRAY ? as_pocket(w) : nullptr;
}

word field(pocket* r, int i) {
    // A null record or one with too few elements reads as 0, which record() turns into null again.
    // Lookups can thus be chained without a test at each step. The word returned is borrowed, not
    // counted.
    return r && pocket_element_count(r) > uint64_t(i) ? static_cast<word*>(pocket_data(r))[i] : 0;
}

uint64_t list_count(word list) {
    pocket* l = record(list);
    return l ? pocket_element_count(l) : 0;
}

// Nothing is checked here: i must be below list_count of the same word, which also proves that the
// word is a nested array.
word list_item(word list, uint64_t i) { return static_cast<word*>(pocket_data(as_pocket(list)))[i]; }

// A character vector's text, cut to room units; empty for anything else.
void text_of(word v, char16_t* out, uint32_t room) {
    // Set before the tests so that each early return leaves an empty string. The buffer needs room
    // for at least this one unit.
    out[0] = 0;
    if (!is_pocket_word(v)) return;
    pocket* p = as_pocket(v);
    unsigned t = pocket_type(p);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY || (t != ET_WCHAR8 && t != ET_WCHAR16 && t != ET_WCHAR32)) return;
    uint64_t n = pocket_element_count(p), k = 0;
    const void* d = pocket_data(p);
    // One unit stays free for the null: with a room of 256, at most 255 units are copied.
    for (; k < n && k + 1 < room; k++) {
        char32_t c = t == ET_WCHAR8    ? static_cast<const uint8_t*>(d)[k]
                     : t == ET_WCHAR16 ? static_cast<const char16_t*>(d)[k]
                                       : static_cast<const char32_t*>(d)[k];
        // A character beyond 16 bits becomes one "?" and not a surrogate pair, so k can index both
        // the source and the output.
        out[k] = c < 0x10000 ? char16_t(c) : u'?';
    }
    out[k] = 0;
}

// The record's name is cut to 255 units before it is compared. A longer name therefore matches the
// cut text its tree item shows, but not its own full text.
bool named(word v, const char16_t* name) {
    char16_t t[NAME_UNITS];
    text_of(field(record(v), 0), t, NAME_UNITS);
    // text_of also gives an empty text for a word that is no record. Without the record test such
    // a word would match the empty name of the unnamed namespace.
    return record(v) && std::u16string_view(t) == name;
}

// The record of that name in a nested list, or null.
pocket* find_in_list(word list, const char16_t* name) {
    // The first match wins, so a later record with the same name cannot be reached this way.
    for (uint64_t i = 0; i < list_count(list); i++)
        if (named(list_item(list, i), name)) return record(list_item(list, i));
    return nullptr;
}

pocket* first_assembly() { return record(root_slot(RS_LOADED_METADATA)); }
// The walks of the loaded list stop after this many records, so a list
// linked into a ring (a workspace from elsewhere) cannot hold them for ever
// (tuned: far more assemblies than a session loads).
constexpr uint64_t LOADED_WALK_LIMIT = 1u << 16;
// Also makes the step from a module to its first namespace, since that field holds a record in the
// same way as a next field.
pocket* next_of(pocket* r, int next_field) { return record(field(r, next_field)); }

pocket* namespace_in(pocket* module, const char16_t* name) {
    for (pocket* n = next_of(module, MDM_NAMESPACES); n; n = next_of(n, MDN_NEXT))
        if (named(as_word(n), name)) return n;
    return nullptr;
}

// ---- the tree ----

struct item_spec {
    uint32_t kind;
    const char16_t* text;
};

bool has_children(uint32_t kind) {
    switch (kind) {
        case MD_METHOD: case MD_CONSTRUCTOR: case MD_ENUM_FIELD: case MD_FIELD: case MD_PROPERTY: case MD_EVENT:
            return false;
        default: return true;
    }
}

// With children left at -1 the kind decides whether an expand button is shown. The button has to
// be there before the children are, because they are added when the item is expanded.
HTREEITEM add_item(HWND tree, HTREEITEM parent, uint32_t kind, const char16_t* text, int children = -1) {
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    in.item.pszText = const_cast<char16_t*>(text);
    in.item.iImage = in.item.iSelectedImage = METADATA_IMAGE;
    in.item.cChildren = children >= 0 ? children : has_children(kind) ? 1 : 0;
    return tree_item_set_data(tree, &in, kind, nullptr, 0);
}

void add_named(HWND tree, HTREEITEM parent, uint32_t kind, word r) {
    char16_t t[NAME_UNITS];
    text_of(field(record(r), 0), t, NAME_UNITS);
    add_item(tree, parent, kind, t);
}

// The records an item stands under: the nearest assembly, module, namespace
// and class or enum items on its way to the root, each found by name in
// its parent record.
struct place {
    // Borrowed pointers, good while the loaded list stays unchanged. A missing assembly leaves
    // module and space null as well, but a class may still be found through class_anywhere.
    pocket *assembly, *module, *space, *type;
};

// Matches the bare class name in the loaded assemblies, whatever the namespace. The list is
// searched from its head, so a class in the assembly added last is found before one of the same
// name added earlier.
pocket* class_anywhere(const char16_t* name) {
    uint64_t walked = 0;
    for (pocket* a = first_assembly(); a && walked++ < LOADED_WALK_LIMIT; a = next_of(a, MDA_NEXT))
        for (uint64_t m = 0; m < list_count(field(a, MDA_MODULES)); m++)
            for (pocket* n = next_of(record(list_item(field(a, MDA_MODULES), m)), MDM_NAMESPACES); n;
                 n = next_of(n, MDN_NEXT))
                if (pocket* c = find_in_list(field(n, MDN_CLASSES), name)) return c;
    return nullptr;
}

place place_of(HWND tree, HTREEITEM item) {
    HTREEITEM assembly = 0, module = 0, space = 0, type = 0;
    uint32_t type_kind = 0;
    for (HTREEITEM i = item; i; i = tree_item_parent(tree, i)) {
        uint32_t k = tree_item_id(tree, i);
        // The first hit on the way up is the nearest, and later ones are passed over. For an item
        // below class B, shown under the Base Class item of class C, the type is B and not C.
        if (k == MD_ASSEMBLY && !assembly) assembly = i;
        else if (k == MD_MODULE && !module) module = i;
        else if (k == MD_NAMESPACE && !space) space = i;
        else if ((k == MD_CLASS || k == MD_ENUM || k == MD_BASE) && !type) type = i, type_kind = k;
    }
    place p{};
    if (assembly) p.assembly = metadata_assembly_find(tree_item_text(tree, assembly));
    if (p.assembly && module) p.module = find_in_list(field(p.assembly, MDA_MODULES), tree_item_text(tree, module));
    if (p.module && space) {
        const char16_t* t = tree_item_text(tree, space);
        // The tree shows a label for the namespace without a name. It is turned back here into the
        // empty text that the record holds.
        p.space = namespace_in(p.module, std::u16string_view(t) == u"[Unnamed]" ? u"" : t);
    }
    if (type) {
        const char16_t* name = tree_item_text(tree, type);
        if (type_kind == MD_ENUM) {
            p.type = p.space ? find_in_list(field(p.space, MDN_ENUMS), name) : nullptr;
        } else {
            // A class shown under a Base Class item may live outside the namespace its ancestors
            // name, so that namespace is tried first and then everything loaded. For a Base Class
            // item itself the type stays null; base_of resolves those.
            p.type = p.space && type_kind == MD_CLASS ? find_in_list(field(p.space, MDN_CLASSES), name) : nullptr;
            if (!p.type && type_kind == MD_CLASS) p.type = class_anywhere(name);
        }
    }
    return p;
}

// A base-class item shows the class its parent class names.
pocket* base_of(HWND tree, HTREEITEM item) {
    // Starts from the parent because place_of gives a Base Class item no type, and the item's own
    // text is a fixed label rather than a class name.
    place p = place_of(tree, tree_item_parent(tree, item));
    char16_t name[NAME_UNITS];
    text_of(field(p.type, MDC_BASE), name, NAME_UNITS);
    return name[0] ? class_anywhere(name) : nullptr;
}

void add_members(HWND tree, HTREEITEM item, word list, uint32_t kind) {
    // a text already present is not repeated: overloads appear once
    for (uint64_t i = 0; i < list_count(list); i++) {
        char16_t t[NAME_UNITS];
        text_of(list_item(list, i), t, NAME_UNITS);
        // Checks the tree rather than the list, so members named Add, Add, Close give two items,
        // and a second run over the same list adds none.
        if (!tree_find_child_exact(tree, item, t)) add_item(tree, item, kind, t);
    }
}

void add_group(HWND tree, HTREEITEM item, word list, uint32_t kind, const char16_t* text) {
    if (list_count(list)) add_item(tree, item, kind, text);
}

void expand_class(HWND tree, HTREEITEM item, pocket* c) {
    if (!c) return;
    add_group(tree, item, field(c, MDC_CONSTRUCTORS), MD_CONSTRUCTORS, u"Constructors");
    add_group(tree, item, field(c, MDC_METHODS), MD_METHODS, u"Methods");
    add_group(tree, item, field(c, MDC_FIELDS), MD_FIELDS, u"Fields");
    add_group(tree, item, field(c, MDC_PROPERTIES), MD_PROPERTIES, u"Properties");
    add_group(tree, item, field(c, MDC_EVENTS), MD_EVENTS, u"Events");
    char16_t base[NAME_UNITS];
    text_of(field(c, MDC_BASE), base, NAME_UNITS);
    // Shown whenever a base is named, loaded or not. If the class is not found at expansion, the
    // item simply gets no child.
    if (base[0]) add_item(tree, item, MD_BASE, u"Base Class");
}

void add_assemblies(HWND tree, HTREEITEM item) {
    uint64_t walked = 0;
    for (pocket* a = first_assembly(); a && walked++ < LOADED_WALK_LIMIT; a = next_of(a, MDA_NEXT)) add_named(tree, item, MD_ASSEMBLY, as_word(a));
}

// Loads in progress: the outermost one disables the tree on 0 to 1 and enables it on 1 to 0, so an
// inner load does not enable it too early.
int wait_nesting = 0;

HWND host_of(HWND tree) { return GetParent(tree); }

}  // namespace

// ---- the model ----

pocket* metadata_assembly_find(const char16_t* name) {
    uint64_t walked = 0;
    for (pocket* a = first_assembly(); a && walked++ < LOADED_WALK_LIMIT; a = next_of(a, MDA_NEXT))
        if (named(as_word(a), name)) return a;
    return nullptr;
}

// Compares addresses, so another record with the same name does not count as linked.
bool metadata_assembly_linked(pocket* assembly) {
    uint64_t walked = 0;
    for (pocket* a = first_assembly(); a && walked++ < LOADED_WALK_LIMIT; a = next_of(a, MDA_NEXT))
        if (a == assembly) return true;
    return false;
}

void metadata_assembly_add(pocket* assembly) {
    word* next = &static_cast<word*>(pocket_data(assembly))[MDA_NEXT];
    release_slot(next);
    // The root's reference to the old head moves into the new record, and the caller's reference
    // moves into the root slot, so no count changes. An empty list gives the record the end marker
    // instead. Names are not compared: a second assembly of one name hides the first from lookups.
    word head = root_slot(RS_LOADED_METADATA);
    *next = is_pocket_word(head) ? head : as_word(add_ref(shared_empty_numeric()));
    root_slot(RS_LOADED_METADATA) = as_word(assembly);
}

bool metadata_unload(const char16_t* name) {
    // Points at the word that refers to the current record, first the root slot and then a next
    // field, so the head and later records are unlinked by the same store.
    word* link = &root_slot(RS_LOADED_METADATA);
    for (uint64_t walked = 0; walked < LOADED_WALK_LIMIT; walked++) {
        pocket* a = record(*link);
        if (!a) break;
        if (named(*link, name)) {
            word* next = &static_cast<word*>(pocket_data(a))[MDA_NEXT];
            bool at_root = link == &root_slot(RS_LOADED_METADATA);
            // With A, B, C in the list and B unloaded, link is A's next field and rest is C. When
            // the last record goes, its predecessor gets the end marker, and the root slot gets 0.
            word rest = record(*next) ? *next : at_root ? 0 : as_word(add_ref(shared_empty_numeric()));
            // The reference to the following record has moved to rest. If it also stayed here,
            // releasing this record would release the remainder of the list with it.
            if (record(*next)) *next = as_word(add_ref(shared_empty_numeric()));
            word gone = *link;
            *link = rest;
            // Released last, when the list is already whole again without the record.
            release_slot(&gone);
            return true;
        }
        link = &static_cast<word*>(pocket_data(a))[MDA_NEXT];
    }
    return false;
}

pocket* metadata_namespace_get(pocket* module, const char16_t* name) {
    if (pocket* n = namespace_in(module, name)) return add_ref(n);
    temps_node held, made;
    // Allocations below may move pockets, so both records are held on the temporaries stack and
    // their addresses are read from there again at each use.
    temps_push(&held, add_ref(module));
    temps_push(&made, pocket_alloc(ET_NESTED, 1, 4));
    // The fields are cleared before the next allocation, so the half-built record holds no stray
    // words meanwhile.
    for (int i = 0; i < 4; i++) static_cast<word*>(pocket_data(as_pocket(made.pocket)))[i] = 0;
    // each item is made while the record is held, so nothing moves under it
    word text = as_word(wide_string_array(name));
    static_cast<word*>(pocket_data(as_pocket(made.pocket)))[MDN_NAME] = text;
    for (int i : {MDN_CLASSES, MDN_ENUMS})
        static_cast<word*>(pocket_data(as_pocket(made.pocket)))[i] = as_word(add_ref(shared_empty_numeric()));
    word* head = &static_cast<word*>(pocket_data(as_pocket(held.pocket)))[MDM_NAMESPACES];
    // The old head's reference moves into the new record's next field without being counted.
    static_cast<word*>(pocket_data(as_pocket(made.pocket)))[MDN_NEXT] =
        record(*head) ? *head : as_word(add_ref(shared_empty_numeric()));
    // An old head that was a record has been moved, not copied, and must not be released. An end
    // marker was not moved, so its reference is given up here.
    if (!record(*head)) release_slot(head);
    *head = as_word(add_ref(as_pocket(made.pocket)));
    pocket* result = as_pocket(made.pocket);   // the list's reference and the caller's
    temps_pop(&made);
    temps_pop(&held);
    release_slot(&held.pocket);
    return result;
}

int metadata_load(HWND tree, const char16_t* path, char16_t* error, uint32_t error_units) {
    // With error_units of 0 the buffer is not touched at all.
    if (error_units) error[0] = 0;
    explorer_wait_cursor(true);
    if (wait_nesting++ == 0) EnableWindow(tree, 0);
    // Stays 1, a failure, when no bridge has installed its hook.
    int r = 1;
    if (metadata_load_hook) r = metadata_load_hook(path, error, error_units);
    else if (error_units) {
        const char16_t* none = u"The .NET bridge is not available";
        uint32_t k = 0;
        for (; none[k] && k + 1 < error_units; k++) error[k] = none[k];
        error[k] = 0;
    }
    if (--wait_nesting == 0) EnableWindow(tree, 1);
    explorer_wait_cursor(false);
    return r;
}

// ---- the tree ----

void metadata_insert_root(HWND tree) { add_item(tree, TVI_ROOT, MD_ROOT, u"MetaData", 1); }

// Adds the one level below the item and returns 1 even when there was nothing to add or the kind
// is unknown.
int metadata_expand(HWND tree, HTREEITEM item) {
    uint32_t kind = tree_item_id(tree, item);
    switch (kind) {
        case MD_ROOT: add_item(tree, item, MD_LOADED, u"Loaded Metadata", first_assembly() ? 1 : 0); break;
        case MD_LOADED: add_assemblies(tree, item); break;
        case MD_ASSEMBLY: {
            place p = place_of(tree, item);
            add_group(tree, item, field(p.assembly, MDA_MODULES), MD_MODULES, u"Modules");
            break;
        }
        case MD_MODULES: {
            place p = place_of(tree, item);
            word list = field(p.assembly, MDA_MODULES);
            for (uint64_t i = 0; i < list_count(list); i++) add_named(tree, item, MD_MODULE, list_item(list, i));
            break;
        }
        case MD_MODULE: {
            place p = place_of(tree, item);
            if (next_of(p.module, MDM_NAMESPACES)) add_item(tree, item, MD_NAMESPACES, u"Namespaces");
            break;
        }
        case MD_NAMESPACES: {
            place p = place_of(tree, item);
            for (pocket* n = next_of(p.module, MDM_NAMESPACES); n; n = next_of(n, MDN_NEXT)) {
                char16_t t[NAME_UNITS];
                text_of(field(n, MDN_NAME), t, NAME_UNITS);
                // This label must stay the same as the one place_of turns back into an empty name,
                // or the namespace's children would not be found.
                add_item(tree, item, MD_NAMESPACE, t[0] ? t : u"[Unnamed]");
            }
            break;
        }
        case MD_NAMESPACE: {
            place p = place_of(tree, item);
            add_group(tree, item, field(p.space, MDN_CLASSES), MD_CLASSES, u"Classes");
            add_group(tree, item, field(p.space, MDN_ENUMS), MD_ENUMS, u"Enums");
            break;
        }
        case MD_CLASSES: case MD_ENUMS: {
            place p = place_of(tree, item);
            word list = field(p.space, kind == MD_CLASSES ? MDN_CLASSES : MDN_ENUMS);
            for (uint64_t i = 0; i < list_count(list); i++)
                add_named(tree, item, kind == MD_CLASSES ? MD_CLASS : MD_ENUM, list_item(list, i));
            break;
        }
        case MD_CLASS: expand_class(tree, item, place_of(tree, item).type); break;
        case MD_BASE: {
            pocket* base = base_of(tree, item);
            // Added as an ordinary class item, so it expands like any other and can lead on to its
            // own base.
            if (base) add_named(tree, item, MD_CLASS, as_word(base));
            break;
        }
        case MD_ENUM: add_group(tree, item, field(place_of(tree, item).type, MDE_FIELDS), MD_ENUM_FIELDS, u"Fields"); break;
        case MD_METHODS: case MD_CONSTRUCTORS: case MD_FIELDS: case MD_PROPERTIES: case MD_EVENTS:
        case MD_ENUM_FIELDS: {
            place p = place_of(tree, item);
            int f = kind == MD_METHODS ? int(MDC_METHODS) : kind == MD_CONSTRUCTORS ? int(MDC_CONSTRUCTORS)
                    : kind == MD_FIELDS ? MDC_FIELDS : kind == MD_PROPERTIES ? MDC_PROPERTIES
                    : kind == MD_EVENTS ? MDC_EVENTS : int(MDE_FIELDS);
            // A member's kind is its group's kind plus one: MD_METHODS 523 gives MD_METHOD 524,
            // MD_ENUM_FIELDS 527 gives MD_ENUM_FIELD 528. New pairs must keep this numbering.
            add_members(tree, item, field(p.type, f), kind + 1);
            break;
        }
        default: break;
    }
    return 1;
}

int metadata_refresh_loaded(HWND tree, HTREEITEM item, uint32_t kind) {
    if (kind == MD_ROOT) {
        // A root item that was not expanded yet has no such child, and then there is nothing to
        // bring up to date.
        if (HTREEITEM loaded = tree_find_child_exact(tree, item, u"Loaded Metadata"))
            return metadata_refresh_loaded(tree, loaded, MD_LOADED);
        return 0;
    }
    if (kind != MD_LOADED) return 0;
    tree_set_children(tree, item, first_assembly() ? 1 : 0);
    add_assemblies(tree, item);
    for (HTREEITEM c = tree_first_child(tree, item); c;) {
        // Read before the deletion, because a deleted item can no longer be asked for its sibling.
        HTREEITEM next = tree_next_sibling(tree, c);
        if (!metadata_assembly_find(tree_item_text(tree, c))) tree_delete_item(host_of(tree), c);
        c = next;
    }
    return 0;
}

void metadata_refresh_branch(HWND host) { wstree_refresh_range(host, MD_ROOT); }

void metadata_item_command(HWND tree, HTREEITEM item, bool add) {
    uint32_t kind = tree_item_id(tree, item);
    if (add && kind == MD_ROOT) {
        if (metadata_browse_hook) metadata_browse_hook(tree);
    } else if (!add && kind == MD_ASSEMBLY) {
        metadata_unload(tree_item_text(tree, item));
    } else {
        // Any other pairing of command and kind changes nothing, so it leaves without a refresh.
        return;
    }
    metadata_refresh_branch(host_of(tree));
}

void metadata_popup(HWND tree, HTREEITEM item, int x, int y) {
    uint32_t kind = tree_item_id(tree, item);
    HMENU m = CreatePopupMenu();
    AppendMenuW(m, MF_STRING | (kind == MD_ROOT ? 0 : MF_GRAYED), CMD_LOAD, u"&Load Assembly...");
    AppendMenuW(m, MF_STRING | (kind == MD_ASSEMBLY ? 0 : MF_GRAYED), CMD_UNLOAD, u"&Unload Assembly");
    // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, instead
    // of posting a command message.
    int chosen = TrackPopupMenu(m, TPM_RIGHTBUTTON | TPM_RETURNCMD, x, y, 0, tree, nullptr);
    DestroyMenu(m);
    if (chosen == CMD_LOAD || chosen == CMD_UNLOAD) metadata_item_command(tree, item, chosen == CMD_LOAD);
}

namespace {
// Paths in the branch use "/" between item texts.
char16_t separator(HWND, HTREEITEM) { return u'/'; }
int refresh(HWND tree, HTREEITEM item, uint32_t id, const node_provider*) {
    return metadata_refresh_loaded(tree, item, id);
}
void init(HWND tree, const char16_t*, void*) { metadata_insert_root(tree); }
}  // namespace

// The entries are matched by position, so their order must follow node_provider.
const node_provider metadata_provider = {
    MD_ROOT, MD_LAST, separator, refresh, init, metadata_expand, nullptr, nullptr, metadata_popup, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};
