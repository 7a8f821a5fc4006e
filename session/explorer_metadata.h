// The "MetaData" branch of the workspace explorer: .NET assembly metadata
// loaded for browsing, kept in the workspace, and the tree items that show
// assemblies, modules, namespaces, classes, enums and their members.
#pragma once
#include <cstdint>
#include "explorer_tree.h"

struct pocket;

// Item kinds of the branch (the provider owns 512 to 767).
enum : uint32_t {
    MD_ROOT = 512, MD_LOADED = 513, MD_ASSEMBLY = 514, MD_MODULES = 515, MD_MODULE = 516, MD_CLASSES = 517,
    MD_CLASS = 518, MD_NAMESPACES = 519, MD_NAMESPACE = 520, MD_ENUMS = 521, MD_ENUM = 522, MD_METHODS = 523,
    MD_METHOD = 524, MD_CONSTRUCTORS = 525, MD_CONSTRUCTOR = 526, MD_ENUM_FIELDS = 527, MD_ENUM_FIELD = 528,
    MD_FIELDS = 529, MD_FIELD = 530, MD_PROPERTIES = 531, MD_PROPERTY = 532, MD_EVENTS = 533, MD_EVENT = 534,
    MD_BASE = 535, MD_LAST = 767,
};

// The records are nested vectors in the workspace; lists are nested vectors
// of records (or an empty vector), names character vectors.
//   assembly:  name, next assembly (empty at the end), modules
//   module:    name, first namespace (empty when none)
//   namespace: name, classes, enums, next namespace
//   class:     name, methods, fields, properties, events, constructors, base class name (empty when none)
//   enum:      name, fields
// Members are names.
enum : int { MDA_NAME = 0, MDA_NEXT = 1, MDA_MODULES = 2 };
enum : int { MDM_NAME = 0, MDM_NAMESPACES = 1 };
enum : int { MDN_NAME = 0, MDN_CLASSES = 1, MDN_ENUMS = 2, MDN_NEXT = 3 };
enum : int { MDC_NAME = 0, MDC_METHODS = 1, MDC_FIELDS = 2, MDC_PROPERTIES = 3, MDC_EVENTS = 4,
             MDC_CONSTRUCTORS = 5, MDC_BASE = 6 };
enum : int { MDE_NAME = 0, MDE_FIELDS = 1 };

// The loaded assembly of that name (exact), or null.
pocket* metadata_assembly_find(const char16_t* name);
// Whether the record is on the loaded list.
bool metadata_assembly_linked(pocket* assembly);
// Puts the record (its reference taken over) at the head of the loaded list.
void metadata_assembly_add(pocket* assembly);
// Takes the named assembly out of the list and releases it; false when none.
bool metadata_unload(const char16_t* name);
// The namespace of that name in the module ("" is the unnamed one), made at
// the head of the module's list when missing; with one more reference. The
// module is held on the temporaries stack while the namespace is made.
pocket* metadata_namespace_get(pocket* module, const char16_t* name);

// Loading an assembly's metadata is the .NET bridge's: it fills the list
// through the calls above. 0 on success, else the error text in `error`.
extern int (*metadata_load_hook)(const char16_t* path, char16_t* error, uint32_t error_units);
int metadata_load(HWND tree, const char16_t* path, char16_t* error, uint32_t error_units);
// The bridge's dialog that chooses an assembly file and loads it (through
// metadata_load), reporting a failure itself; non-zero when a file was chosen.
extern int (*metadata_browse_hook)(HWND owner);

// Adds or updates the "MetaData" item under the tree's root.
void metadata_insert_root(HWND tree);
// Adds the children of an item by its kind.
int metadata_expand(HWND tree, HTREEITEM item);
// Brings "Loaded Metadata" in step with the loaded list.
int metadata_refresh_loaded(HWND tree, HTREEITEM item, uint32_t kind);
// Refreshes every visible "MetaData" item of the host's tree.
void metadata_refresh_branch(HWND host);
// Command 256 on "MetaData" (add): choose a file and load it; 257 on an
// assembly: unload it. The branch is refreshed after either.
void metadata_item_command(HWND tree, HTREEITEM item, bool add);
// The "MetaViewPopup" menu at a screen position.
void metadata_popup(HWND tree, HTREEITEM item, int x, int y);

extern const node_provider metadata_provider;
