// Data binding of variables and namespaces to .NET data sources: the table
// of binding entries (root slot 60), the records handed to the bridge, and
// the creators that the binding requests of .NET share with (2015⌶).
#pragma once
#include <cstddef>
#include <cstdint>
#include "pocket.h"

// The record that asks for a data source, and that .NET's requests come in.
constexpr size_t BINDING_MESSAGE_BYTES = 672;
enum binding_message_offset : size_t {
    BM_SIZE = 0, BM_INDEX = 8, BM_ID = 12, BM_KIND = 16, BM_OBJECT = 24, BM_PARENT_SOURCE = 32, BM_608 = 40,
    BM_ITEMS = 48, BM_COLUMNS = 52, BM_ITEM = 56, BM_LAST_COLUMN = 60, BM_TYPE = 64, BM_STATUS = 68,
    BM_PATH = 80, BM_PATH_LENGTH = 88, BM_VALUE = 96, BM_RESULT = 104, BM_MADE = 112, BM_NAME = 116,
    BM_SCHEMA = 648,
};
constexpr size_t BM_NAME_UNITS = 260;
enum binding_kind : int32_t { BK_LIST = 0, BK_VALUE = 2, BK_NAMESPACE = 3, BK_TABLE = 5 };
enum binding_status : int32_t { BS_DONE = 0, BS_NO_BINDING = -3, BS_NOT_CONVERTED = -4, BS_BIND_FAILED = -5 };

template <class T> inline T& bm_field(uint8_t* m, size_t offset) { return *reinterpret_cast<T*>(m + offset); }

// Bridge words of data binding and the conversions it uses.
constexpr int NW_TO_ARRAY = 65, NW_FROM_ARRAY = 69, NW_FROM_ARRAY_TYPED = 70, NW_CREATE_BINDING = 94,
              NW_BINDING_UPDATE = 95;

// The entry in slot index (1-based), or null.
pocket* binding_entry_at(int32_t index);
// The entry in slot index when it carries id, else null.
pocket* binding_entry_checked(int32_t index, int32_t id);
// The .NET object a handle holder (an entry's word 10 or 11) keeps, or null.
void* binding_holder_handle(word holder);

// A name as UTF-16 for the record: at most 255 units are taken.
struct binding_name {
    char16_t text[256];
    uint32_t length;
};
void binding_name_of_node(pocket* node, binding_name* out);

// The creators. value and left are temporaries slots (left 0 when none:
// a .NET type reference, or a schema matrix). The parent's index and id are
// 0 for a binding made from APL. The new binding's index; signals on failure
// with the entry removed.
int32_t databind_create(int32_t kind, word* value, word* left, const binding_name* name, int32_t parent_index,
                        int32_t parent_id);
// A namespace's binding: its data source (made when it has none).
void* databind_namespace(word* space, word* left, const binding_name* name, int32_t parent_index,
                         int32_t parent_id);
// A namespace .NET made as a new item: its entry (parent id given) holding
// the namespace, with the source .NET gave as its " DataSource"; the index.
int32_t databind_space_entry(word* space, void* source, int32_t parent_id);
// Makes the entry of slot index the value of the name.
void databind_attach(pocket* node, int32_t index);
// The bind of (2015⌶) with the name in Rarg and the left argument in left
// (or 0): the data source's handle (a duplicate, the caller's).
void* databind_bind_source(word* left);
// The kind-5 record of a part of a bound value (a matrix at a path): the
// data source the bridge makes, no entry. Signals the bridge's status.
void* databind_part_table(uint8_t* request, word* matrix, word* schema);
// The schema held for a member by its name, or 0 (not counted).
word binding_subschema_by_name(word schema, const char16_t* name, uint32_t length);
// The .NET type named in a schema row for the member, or null.
void* binding_schema_type(word schema, const char16_t* name, uint32_t length);

// The namespace behind a binding (a bound namespace, or the one holding a
// bound matrix's name), not counted; null for a stale index or id.
pocket* binding_context_space(int32_t index, int32_t id);

void net_binding_install();
void net_binding_requests_install();
