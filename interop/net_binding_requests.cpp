// Requests of .NET data sources on bound data (types 0 to 13): values and
// items read and set, items added, removed and found, rows fetched, inserted
// and removed, paths followed into nested matrices, further bindings made.
// Every index and path is checked against the bound data first: one outside
// it is answered "no such binding" (-3) and nothing changes.
#include <cstring>
#include "arrutil.h"
#include "callin.h"
#include "databind.h"
#include "error.h"
#include "evaluator.h"
#include "fnbody.h"
#include "heap.h"
#include "match.h"
#include "names.h"
#include "plugin_entries.h"
#include "nspath.h"
#include "net_binding.h"
#include "net_calls.h"
#include "net_library.h"
#include "net_objects.h"
#include "quadav.h"
#include "structural.h"
#include "text.h"
#include "trap.h"
#include "../gui/gui_model.h"

namespace {

constexpr const char* SRC = "databind";
constexpr int32_t FAILED_RUN = 1;   // the failure code of a path edit whose value does not fit
constexpr int32_t PATH_LIMIT = 64;  // pairs followed into nested matrices

// Reads the data area as words, so it fits nested arrays, whose items are pocket words. Items of
// an array that may be simple are fetched with item_into instead.
word* items_of(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }
bool is_array(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }
unsigned rank_of(word v) { return pocket_rank(as_pocket(v)); }
uint64_t shape_at(word v, unsigned k) { return pocket_shape(as_pocket(v))[k]; }

// The word must be a pocket, be a space value and lead to a namespace pocket; otherwise the result
// is null, so callers need a single test.
pocket* space_of_value(word v) {
    pocket* p = is_pocket_word(v) && is_space_value(v) ? space_of_ref(v) : nullptr;
    return p && is_namespace_pocket(p) ? p : nullptr;
}

// Items of the first axis (1 for a scalar, a namespace or a reference).
uint64_t item_count(word v) {
    // A word that is no pocket counts as empty, so a test such as item < item_count(b) fails for
    // it.
    if (!is_pocket_word(v)) return 0;
    if (!is_array(v)) return 1;
    return rank_of(v) == 0 ? 1 : shape_at(v, 0);
}

void push(temps_node* n, pocket* p) { temps_push(n, p); }
// Ends a temporary and gives up its reference. Nodes come off in the reverse order of their
// pushes, so functions here drop theirs last to first. A bare temps_pop leaves the reference in
// the slot, for handing it on.
void drop(temps_node* n) {
    temps_pop(n);
    release_slot(&n->pocket);
}

// Item i of the array in the slot, counted, into a new node.
void item_into(temps_node* out, word* array, uint64_t i) {
    // The node goes on the stack empty and is filled afterwards, so the item is held from the
    // moment it exists. The caller must pop or drop it.
    temps_push(out, nullptr);
    array_item_at(&out->pocket, as_pocket(*array), i);
}

// A nested copy of the array in the slot (same shape), counted.
pocket* nested_copy(word* src) {
    // Takes a slot rather than a pointer and reads the array through it again for each item,
    // because allocations happen in between.
    unsigned rank = rank_of(*src);
    uint64_t shape[16] = {};
    for (unsigned k = 0; k < rank && k < 16; k++) shape[k] = shape_at(*src, k);
    uint64_t n = pocket_element_count(as_pocket(*src));
    temps_node c;
    push(&c, pocket_alloc_shaped(ET_NESTED, rank, shape));
    // The slots are cleared before the first item is fetched, since the unfinished array is
    // already on the temporaries stack and must not show stray words as items. An empty array
    // still has one slot, for its prototype, hence the minimum of 1 here and in the loop.
    memset(pocket_data(as_pocket(c.pocket)), 0, (n ? n : 1) * sizeof(word));
    for (uint64_t i = 0; i < (n ? n : 1); i++) {
        temps_node it;
        item_into(&it, src, i);
        // Popped without a release: the reference moves from the temporary into the new array.
        temps_pop(&it);
        items_of(c.pocket)[i] = it.pocket;
    }
    temps_pop(&c);
    return as_pocket(c.pocket);
}

// Row r of a matrix as a nested vector, one item per column.
pocket* row_of(word* matrix, uint64_t r) {
    // The matrix must have rank 2 and r must be below its row count; callers check both.
    uint64_t cols = shape_at(*matrix, 1);
    temps_node v;
    push(&v, pocket_alloc(ET_NESTED, 1, cols));
    memset(pocket_data(as_pocket(v.pocket)), 0, (cols ? cols : 1) * sizeof(word));
    // With no columns the loop stores nothing, so the one slot an empty nested vector has gets an
    // empty numeric vector as prototype.
    if (!cols) items_of(v.pocket)[0] = as_word(add_ref(shared_empty_numeric()));
    for (uint64_t c = 0; c < cols; c++) {
        temps_node it;
        // Items are numbered row by row: row 2, column 1 of a matrix with 5 columns is item 2*5+1
        // = 11.
        item_into(&it, matrix, r * cols + c);
        temps_pop(&it);
        items_of(v.pocket)[c] = it.pocket;
    }
    temps_pop(&v);
    return as_pocket(v.pocket);
}

// ---- the request record ----
struct request {
    uint8_t* m;
    // The index and id name the binding entry. For most types item is a zero-based position, and a
    // negative item means the whole value in get and set, or a search by value in remove_item.
    int32_t index, id, type, item;
    // Points into the message itself, so it lasts as long as the record does.
    const char16_t* name;
    uint32_t name_length;
};

void status(request& r, int32_t s) { bm_field<int32_t>(r.m, BM_STATUS) = s; }
pocket* entry(request& r) { return binding_entry_at(r.index); }
// Needs a live entry, which dispatch has checked for the types that use it. The entry is looked up
// on each call, so use the pointer at once and ask again after anything that may change the table.
word* bound(request& r) { return &pword(entry(r), BE_VALUE); }

void** iface() { return net_interface(); }

// The request's value as an APL value (⎕NULL for none), counted.
pocket* request_value(request& r) {
    void* object = bm_field<void*>(r.m, BM_VALUE);
    temps_node v;
    push(&v, object ? net_call<pocket*>(net_domain_for(object), NW_TO_ARRAY, object, int32_t(0)) : nullptr);
    if (!is_pocket_word(v.pocket)) {
        temps_pop(&v);
        // quad_null leaves its value in Rslt, so the register is emptied first. The value is then
        // taken out and the register zeroed, which hands its reference to the caller.
        release_register(Rslt);
        quad_null();
        pocket* n = as_pocket(Rslt.pocket);
        Rslt.pocket = 0;
        return n;
    }
    if (pocket_kind_of(as_pocket(v.pocket)) == KIND_NESTED_ARRAY) nested_content_kind(&v.pocket);
    temps_pop(&v);
    return as_pocket(v.pocket);
}

// The value in the slot as a .NET object of the type (or none).
void* to_net(word* slot, void* type) {
    return net_call<void*>(iface(), NW_FROM_ARRAY, slot, type, int32_t(0));
}

// The value of a member of the bound namespace, not counted; null when the
// name is not there.
pocket* member_node(request& r) {
    // A bound value that is no namespace, or a namespace without a symbol tree, ends in null just
    // as an unknown name does.
    pocket* ns = space_of_value(*bound(r));
    word header = ns ? pword(ns, NS_TREE) : 0;
    if (!is_pocket_word(header)) return nullptr;
    pocket* node = symbol_lookup_in_tree(as_pocket(header), r.name, r.name_length, ET_WCHAR16, true);
    // A node can exist for a name that has no value; such a name counts as absent.
    return node && sn_class(node) != NC_UNDEFINED ? node : nullptr;
}

// Tells whether the request means a member of a bound namespace. For other kinds of entry a name
// does not select a member, and item decides.
bool member_form(request& r) {
    return r.name_length && pword(entry(r), BE_KIND) == word(BK_NAMESPACE);
}

// made is 1 for an object converted from an APL value during this request, and 0 for a data source
// or an object that a table already holds.
void result_object(request& r, void* object, int32_t made) {
    bm_field<void*>(r.m, BM_RESULT) = object;
    bm_field<int32_t>(r.m, BM_MADE) = made;
}

binding_name name_of(request& r) {
    binding_name n{};
    // dispatch accepts up to 259 units but binding_name has room for 256. Clipping to 255 in a
    // zeroed struct leaves a closing zero: a name of 258 units keeps its first 255.
    n.length = r.name_length > 255 ? 255 : r.name_length;
    memcpy(n.text, r.name, n.length * sizeof(char16_t));
    return n;
}

// ---- 0: get ----
int32_t get(request& r) {
    // Answers in one of three ways: a list member gets a binding of its own, a plain namespace or
    // a bound value gives its data source, and other values are converted to a .NET object.
    int32_t parent = r.index, parent_id = r.id;
    temps_node item;
    push(&item, nullptr);
    if (member_form(r)) {
        pocket* node = member_node(r);
        word v = node ? sn_value(node) : 0;
        // A simple character vector is left out because it is a text: it goes on to the conversion
        // below instead of becoming a list of characters.
        if (node && is_array(v) && rank_of(v) == 1 && !is_simple_char_array(as_pocket(v))) {
            // a list inside the namespace: a binding of its own, a part of this one
            temps_node value, sub;
            // Holds the list under its own reference while the binding is created, since attaching
            // the entry replaces the member's value.
            push(&value, add_ref(as_pocket(v)));
            push(&sub, nullptr);
            if (word s = binding_subschema_by_name(pword(entry(r), BE_SCHEMA), r.name, r.name_length))
                sub.pocket = as_word(add_ref(as_pocket(s)));
            binding_name n = name_of(r);
            int32_t index = databind_create(BK_LIST, &value.pocket, sub.pocket ? &sub.pocket : nullptr, &n, parent,
                                            parent_id);
            // The node is looked up again because creating a binding may have changed the
            // namespace. If the name is gone, the binding is still answered but attached to
            // nothing.
            pocket* again = member_node(r);
            if (again) databind_attach(again, index);
            result_object(r, binding_holder_handle(pword(binding_entry_at(index), BE_SOURCE)), 0);
            drop(&sub);
            drop(&value);
            drop(&item);
            return 0;
        }
        if (node && is_pocket_word(v)) item.pocket = as_word(add_ref(as_pocket(v)));
    } else if (r.item < 0) {
        // A negative item asks for the whole bound value.
        item.pocket = as_word(add_ref(as_pocket(*bound(r))));
    } else {
        word b = *bound(r);
        // A matrix gives a whole row and a vector a single item; a scalar has just item 0. Higher
        // ranks leave the slot empty and end as "no such binding".
        if (is_array(b) && uint64_t(r.item) < item_count(b) && rank_of(b) <= 2) {
            temps_node hb;
            push(&hb, add_ref(as_pocket(b)));
            pocket* x = nullptr;
            if (rank_of(b) == 2) x = row_of(&hb.pocket, uint64_t(r.item));
            else {
                temps_node it;
                item_into(&it, &hb.pocket, uint64_t(r.item));
                temps_pop(&it);
                x = as_pocket(it.pocket);
            }
            drop(&hb);
            item.pocket = as_word(x);
        }
    }
    // The slot is still empty when the name had no value or the item lay outside the bound value.
    if (!is_pocket_word(item.pocket)) {
        drop(&item);
        status(r, BS_NO_BINDING);
        return 0;
    }
    word x = item.pocket;
    pocket* ns = space_of_value(x);
    // The namespace of a GUI object is not bound as a data source; it goes to the conversion
    // below.
    if (ns && !is_array(x) && !gui_object_of_space(ns)) {
        // a plain namespace: bound as a part of this binding
        temps_node sub;
        push(&sub, nullptr);
        if (member_form(r))
            if (word s = binding_subschema_by_name(pword(entry(r), BE_SCHEMA), r.name, r.name_length))
                sub.pocket = as_word(add_ref(as_pocket(s)));
        binding_name n = name_of(r);
        void* source = databind_namespace(&item.pocket, sub.pocket ? &sub.pocket : nullptr, member_form(r) ? &n : nullptr,
                                          parent, parent_id);
        result_object(r, source, 0);
        drop(&sub);
    } else if (is_binding_entry(x)) {
        result_object(r, binding_holder_handle(pword(as_pocket(x), BE_SOURCE)), 0);
    } else {
        // A type named in the schema comes first. The entry's general item type is used only when
        // the entry has no schema at all, so a schema without a type for this name leaves the
        // choice to the bridge.
        void* type = binding_schema_type(pword(entry(r), BE_SCHEMA), r.name, r.name_length);
        if (!type && !is_pocket_word(pword(entry(r), BE_SCHEMA)))
            type = binding_holder_handle(pword(entry(r), BE_ITEM_TYPE));
        void* object = to_net(&item.pocket, type);
        result_object(r, object, 1);
        // The answer is still 1 when the conversion fails; the status is what tells the requester.
        if (!object) status(r, BS_NOT_CONVERTED);
    }
    drop(&item);
    return 1;
}

// ---- 1 to 4: items of a list ----
// A vector's (or scalar's) items as a nested vector with room for one more.
pocket* items_plus(word* b, uint64_t extra) {
    // Slots past the first n stay zero and the caller must fill them: with 3 items and extra 1,
    // slot 3 is left open.
    uint64_t n = item_count(*b);
    temps_node v;
    push(&v, pocket_alloc(ET_NESTED, 1, n + extra));
    memset(pocket_data(as_pocket(v.pocket)), 0, (n + extra ? n + extra : 1) * sizeof(word));
    if (!(n + extra)) items_of(v.pocket)[0] = as_word(add_ref(shared_empty_numeric()));
    for (uint64_t i = 0; i < n; i++) {
        temps_node it;
        item_into(&it, b, i);
        temps_pop(&it);
        items_of(v.pocket)[i] = it.pocket;
    }
    temps_pop(&v);
    return as_pocket(v.pocket);
}

void set_bound(request& r, word* v) {
    if (pocket_kind_of(as_pocket(*v)) == KIND_NESTED_ARRAY) nested_content_kind(v);
    // The store takes a reference of its own, so the caller still drops its slot afterwards.
    store_counted(bound(r), *v);
}

bool listlike(word b) { return is_array(b) && rank_of(b) <= 1; }

// Builds a longer copy instead of growing the list in place, so other holders of the old list see
// no change. The answer is the new item's position: 3 for a list that had 3 items.
int32_t add_item(request& r) {
    if (!listlike(*bound(r))) {
        status(r, BS_NO_BINDING);
        return 0;
    }
    temps_node value, hb, v;
    push(&value, request_value(r));
    push(&hb, add_ref(as_pocket(*bound(r))));
    uint64_t n = item_count(hb.pocket);
    push(&v, items_plus(&hb.pocket, 1));
    items_of(v.pocket)[n] = value.pocket;
    // The reference now belongs to the new list. Clearing the slot keeps the later drop from
    // releasing it a second time.
    value.pocket = 0;
    set_bound(r, &v.pocket);
    drop(&v);
    drop(&hb);
    drop(&value);
    return int32_t(n);
}

// The position of the value among the bound list's items, or -1.
int64_t position_of(word* list, word* value) {
    // Compares whole items with arrays_match and stops at the first match, so the earliest of
    // several equal items is found.
    uint64_t n = item_count(*list);
    for (uint64_t i = 0; i < n; i++) {
        temps_node it;
        item_into(&it, list, i);
        int same = arrays_match(as_pocket(it.pocket), as_pocket(*value));
        drop(&it);
        if (same) return int64_t(i);
    }
    return -1;
}

// Answers -1 both for a value that is not in the list and for a bound value that is no list; only
// the second also sets the status.
int32_t index_of(request& r) {
    if (!listlike(*bound(r))) {
        status(r, BS_NO_BINDING);
        return -1;
    }
    temps_node value, hb;
    push(&value, request_value(r));
    push(&hb, add_ref(as_pocket(*bound(r))));
    int64_t p = position_of(&hb.pocket, &value.pocket);
    drop(&hb);
    drop(&value);
    return int32_t(p);
}

int32_t remove_item(request& r) {
    word b = *bound(r);
    // Only a position of zero or more is checked here. A negative item means "find the value",
    // which is done below.
    if (!listlike(b) || (r.item >= 0 && uint64_t(r.item) >= item_count(b))) {
        status(r, BS_NO_BINDING);
        return 0;
    }
    temps_node hb;
    push(&hb, add_ref(as_pocket(b)));
    int64_t at = r.item;
    if (at < 0) {
        temps_node value;
        push(&value, request_value(r));
        at = position_of(&hb.pocket, &value.pocket);
        drop(&value);
    }
    // A value that was not found changes nothing, and the answer is 1 all the same. Getting past
    // this test also means the list has at least one item, so n - 1 cannot wrap.
    if (at >= 0) {
        uint64_t n = item_count(hb.pocket);
        temps_node v;
        push(&v, pocket_alloc(ET_NESTED, 1, n - 1));
        memset(pocket_data(as_pocket(v.pocket)), 0, (n > 1 ? n - 1 : 1) * sizeof(word));
        if (n == 1) {
            // the empty list keeps the prototype of its first item
            temps_node it;
            item_into(&it, &hb.pocket, 0);
            temps_pop(&it);
            release_slot(&it.pocket);
            items_of(v.pocket)[0] = as_word(add_ref(shared_empty_numeric()));
        }
        // k counts the slots filled and i the items read: removing position 1 of 4 moves items 0,
        // 2 and 3 to slots 0, 1 and 2.
        for (uint64_t i = 0, k = 0; i < n; i++) {
            if (int64_t(i) == at) continue;
            temps_node it;
            item_into(&it, &hb.pocket, i);
            temps_pop(&it);
            items_of(v.pocket)[k++] = it.pocket;
        }
        set_bound(r, &v.pocket);
        drop(&v);
    }
    drop(&hb);
    return 1;
}

int32_t set(request& r) {
    if (member_form(r)) {
        pocket* node = member_node(r);
        // Only variables holding a value that is not nested are overwritten. For a missing name,
        // another name class or a nested value the request does nothing and leaves the status at
        // 0.
        if (!node || sn_class(node) != NC_VARIABLE || !is_pocket_word(sn_value(node)) ||
            pocket_kind_of(as_pocket(sn_value(node))) == KIND_NESTED_ARRAY)
            return 0;
        temps_node value;
        push(&value, request_value(r));
        // Looked up again after the call into .NET, as the name may have gone in the meantime;
        // then nothing is stored.
        if (pocket* again = member_node(r)) store_counted(&sn_value(again), value.pocket);
        drop(&value);
        return 0;
    }
    if (r.item >= 0) {
        // Here item counts over all elements, not along the first axis: in a 2 by 3 matrix item 4
        // is row 1, column 1.
        word b = *bound(r);
        if (!is_array(b) || uint64_t(r.item) >= pocket_element_count(as_pocket(b))) {
            status(r, BS_NO_BINDING);
            return 0;
        }
        temps_node value, hb, v;
        push(&value, request_value(r));
        push(&hb, add_ref(as_pocket(*bound(r))));
        push(&v, nested_copy(&hb.pocket));
        // nested_copy filled this slot with the old item, whose reference has to be released
        // before the slot is overwritten.
        release_slot(&items_of(v.pocket)[r.item]);
        items_of(v.pocket)[r.item] = value.pocket;
        value.pocket = 0;
        set_bound(r, &v.pocket);
        drop(&v);
        drop(&hb);
        drop(&value);
        return 1;
    }
    temps_node value;
    push(&value, request_value(r));
    store_counted(bound(r), value.pocket);
    // Setting the whole value answers its element count, so a 2 by 3 matrix gives 6, and a value
    // that is no array gives 1.
    int32_t n = int32_t(is_array(value.pocket) ? pocket_element_count(as_pocket(value.pocket)) : 1);
    drop(&value);
    return n;
}

// ---- 5: a new item of a list of namespaces, made by .NET ----
int32_t new_namespace_item(request& r) {
    // The bound namespace serves as the pattern: the new one gets the same variables with their
    // present values, and .NET's own source is tied to it afterwards.
    pocket* ns = space_of_value(*bound(r));
    if (!ns) {
        status(r, BS_NO_BINDING);
        return 0;
    }
    temps_node from, made;
    push(&from, add_ref(ns));
    push_space_frame();
    // The new namespace is made while the pattern's parent is current, or the root when there is
    // none. It then becomes current itself, so that the names looked up below are created in it.
    pocket* parent = space_parent(as_pocket(from.pocket));
    set_current_space(as_word(parent ? parent : root_namespace()));
    push(&made, new_namespace(nullptr));
    set_current_space(made.pocket);
    word header = pword(as_pocket(from.pocket), NS_TREE);
    if (is_pocket_word(header)) {
        for (pocket* p = symtree_next_in(as_pocket(header), nullptr); p;
             p = symtree_next_in(as_pocket(pword(as_pocket(from.pocket), NS_TREE)), p)) {
            if (sn_class(p) != NC_VARIABLE || !is_pocket_word(sn_value(p))) continue;
            binding_name n;
            binding_name_of_node(p, &n);
            // Names that begin with a space, such as " DataSource", belong to the binding itself.
            // Copying them would tie the new item to the old item's source.
            if (n.length && n.text[0] == u' ') continue;
            temps_node held, value;
            // a bound member gives its value, not its binding
            word v = sn_value(p);
            if (is_binding_entry(v)) v = pword(as_pocket(v), BE_VALUE);
            if (!is_pocket_word(v)) continue;
            // The node gets an extra count while the new name is made, because the walk continues
            // from it. It is read back from its slot before the count is taken off.
            push(&held, p);
            p->ref_count++;
            push(&value, add_ref(as_pocket(v)));
            pocket* node = symbol_lookup(n.text, n.length, ET_WCHAR16, new_symbol_node, 0);
            store_counted(&sn_value(node), value.pocket);
            sn_set_class(node, NC_VARIABLE);
            drop(&value);
            temps_pop(&held);
            p = as_pocket(held.pocket);
            p->ref_count--;
        }
    }
    // the new namespace's own binding: its source is the one .NET made
    int32_t index = databind_space_entry(&made.pocket, bm_field<void*>(r.m, BM_VALUE), r.id);
    // The record goes back carrying the new entry's index and id, so .NET can address the new item
    // in later requests.
    bm_field<int32_t>(r.m, BM_INDEX) = index;
    bm_field<int32_t>(r.m, BM_ID) = int32_t(int64_t(pword(binding_entry_at(index), BE_ID)));
    pop_space_frame();
    drop(&made);
    drop(&from);
    return 0;
}

// ---- paths into nested matrices ----
// The item the path reaches (counted, into out); false when a pair falls
// outside the matrices on the way.
bool follow(word* start, const int32_t* path, int32_t n, temps_node* out) {
    // out is pushed before any check, so the caller must drop it after a false result too. An
    // empty path reaches the bound value itself.
    push(out, add_ref(as_pocket(*start)));
    for (int32_t k = 0; k + 1 < n; k += 2) {
        word cur = out->pocket;
        if (!is_array(cur) || rank_of(cur) != 2 || path[k] < 0 || path[k + 1] < 0 ||
            uint64_t(path[k]) >= shape_at(cur, 0) || uint64_t(path[k + 1]) >= shape_at(cur, 1))
            return false;
        temps_node it;
        // Pairs are row then column, from zero: the pair 1 2 in a matrix with 4 columns picks item
        // 1*4+2 = 6, and the next pair is applied to that item.
        item_into(&it, &out->pocket, uint64_t(path[k]) * shape_at(cur, 1) + uint64_t(path[k + 1]));
        temps_pop(&it);
        release_slot(&out->pocket);
        out->pocket = it.pocket;
    }
    return true;
}

bool path_of(request& r, const int32_t** path, int32_t* n) {
    *path = bm_field<int32_t*>(r.m, BM_PATH);
    *n = bm_field<int32_t>(r.m, BM_PATH_LENGTH);
    // The length counts integers, so it must be even and at most 128, which is 64 pairs. A null
    // path is accepted only with length 0.
    if (*n < 0 || (*n & 1) || *n > 2 * PATH_LIMIT || (*n && !*path)) return false;
    return true;
}

// The schema that goes with the path's last matrix, or 0 (not counted).
word schema_along(word schema, const int32_t* path, int32_t n) {
    for (int32_t k = 0; k + 1 < n && schema; k += 2) {
        if (!is_array(schema) || rank_of(schema) != 2 || pocket_kind_of(as_pocket(schema)) != KIND_NESTED_ARRAY ||
            uint64_t(path[k + 1]) >= shape_at(schema, 0))
            return 0;
        // A schema has one row for each data column, and the second item of that row is the schema
        // of nested matrices in it: column 3 leads to item 7. The row half of a pair plays no
        // part.
        word s = items_of(schema)[2 * uint64_t(path[k + 1]) + 1];
        schema = is_array(s) && rank_of(s) == 2 ? s : 0;
    }
    return schema;
}

// The bound value with the item at the path replaced by the value in nv
// (counted, into out).
void replace_at(word* cur, const int32_t* path, int32_t n, word* nv, temps_node* out) {
    // Works from the inside out: the innermost item is replaced first, then each matrix on the way
    // is copied with its changed item. The old matrices stay as they were, and items off the path
    // are shared. Indices are not checked here, so the path must have passed follow.
    if (n < 2) {
        push(out, add_ref(as_pocket(*nv)));
        return;
    }
    uint64_t at = uint64_t(path[0]) * shape_at(*cur, 1) + uint64_t(path[1]);
    temps_node item, sub;
    item_into(&item, cur, at);
    replace_at(&item.pocket, path + 2, n - 2, nv, &sub);
    push(out, nested_copy(cur));
    release_slot(&items_of(out->pocket)[at]);
    items_of(out->pocket)[at] = sub.pocket;
    sub.pocket = 0;
    // out went on the stack after item and sub but has to outlive them. It is popped, they are
    // dropped, and it is pushed again for the caller.
    temps_pop(out);
    drop(&sub);
    drop(&item);
    temps_push(out, as_pocket(out->pocket));
}

int32_t subtable(request& r) {
    const int32_t* path;
    int32_t n;
    temps_node item;
    if (!path_of(r, &path, &n) || !follow(bound(r), path, n, &item)) {
        // path_of is asked again to learn which of the two tests failed: item is on the stack only
        // when follow ran.
        if (path_of(r, &path, &n)) drop(&item);
        status(r, BS_NO_BINDING);
        return 0;
    }
    if (is_array(item.pocket) && rank_of(item.pocket) == 2) {
        temps_node sub;
        push(&sub, nullptr);
        if (word s = schema_along(pword(entry(r), BE_SCHEMA), path, n)) sub.pocket = as_word(add_ref(as_pocket(s)));
        void* source = databind_part_table(r.m, &item.pocket, sub.pocket ? &sub.pocket : nullptr);
        result_object(r, source, 0);
        drop(&sub);
    } else {
        // An item that is no matrix is converted to the type in the record instead of becoming a
        // data source.
        result_object(r, to_net(&item.pocket, bm_field<void*>(r.m, BM_OBJECT)), 1);
    }
    drop(&item);
    return 0;
}

// 9, 10, 11: the edited value becomes the bound value only when the edit fits.
int32_t edit_at_path(request& r) {
    // Type 9 replaces the item at the path, 10 removes a row from the matrix there and 11 inserts
    // one. The steps that can refuse the edit come before set_bound, so a refused edit leaves the
    // bound value alone.
    const int32_t* path;
    int32_t n;
    temps_node target;
    if (!path_of(r, &path, &n)) {
        status(r, BS_NO_BINDING);
        return r.type == 11 ? -1 : 0;
    }
    if (!follow(bound(r), path, n, &target)) {
        drop(&target);
        status(r, BS_NO_BINDING);
        return r.type == 11 ? -1 : 0;
    }
    temps_node value, edited, whole;
    push(&value, r.type == 10 ? nullptr : request_value(r));
    push(&edited, nullptr);
    int32_t answer = 0;
    if (r.type == 9) {
        edited.pocket = as_word(add_ref(as_pocket(value.pocket)));
    } else {
        word t = target.pocket;
        bool matrix = is_array(t) && rank_of(t) == 2;
        uint64_t rows = matrix ? shape_at(t, 0) : 0, cols = matrix ? shape_at(t, 1) : 0;
        // An insertion may name the position just past the last row, which appends; a removal must
        // name an existing row. With 3 rows, 3 is accepted for type 11 and refused for type 10.
        bool fits = matrix && r.item >= 0 && (r.type == 10 ? uint64_t(r.item) < rows : uint64_t(r.item) <= rows);
        if (!fits) {
            drop(&edited);
            drop(&value);
            drop(&target);
            status(r, BS_NO_BINDING);
            return r.type == 11 ? -1 : 0;
        }
        uint64_t new_rows = r.type == 10 ? rows - 1 : rows + 1;
        // A single value is repeated across the inserted row; otherwise there must be one item for
        // each column. A wrong count answers -1 without setting the status.
        uint64_t vn = r.type == 11 && is_array(value.pocket) ? pocket_element_count(as_pocket(value.pocket)) : 1;
        if (r.type == 11 && vn != 1 && vn != cols) {
            drop(&edited);
            drop(&value);
            drop(&target);
            return -1;
        }
        uint64_t shape[2] = {new_rows, cols};
        edited.pocket = as_word(pocket_alloc_shaped(ET_NESTED, 2, shape));
        uint64_t cells = new_rows * cols;
        memset(pocket_data(as_pocket(edited.pocket)), 0, (cells ? cells : 1) * sizeof(word));
        if (!cells) items_of(edited.pocket)[0] = as_word(add_ref(shared_empty_numeric()));
        for (uint64_t i = 0, k = 0; i < new_rows; i++) {
            bool opened = r.type == 11 && i == uint64_t(r.item);
            // Maps a new row to its old one. Inserting at 1 into 3 rows takes old rows 0, 1 and 2
            // for new rows 0, 2 and 3, with new row 1 filled from the value; removing row 1 keeps
            // old rows 0 and 2.
            uint64_t from = r.type == 10 ? (i >= uint64_t(r.item) ? i + 1 : i) : (i > uint64_t(r.item) ? i - 1 : i);
            for (uint64_t c = 0; c < cols; c++, k++) {
                temps_node it;
                if (opened) item_into(&it, &value.pocket, vn == 1 ? 0 : c);
                else item_into(&it, &target.pocket, from * cols + c);
                temps_pop(&it);
                items_of(edited.pocket)[k] = it.pocket;
            }
        }
        nested_content_kind(&edited.pocket);
        answer = r.type == 11 ? r.item : 0;
    }
    temps_node hb;
    push(&hb, add_ref(as_pocket(*bound(r))));
    // target may lie deep inside the bound value, so the matrices around it are rebuilt up to the
    // top before the result is stored. With an empty path the edited value is the whole result.
    replace_at(&hb.pocket, path, n, &edited.pocket, &whole);
    set_bound(r, &whole.pocket);
    drop(&whole);
    drop(&hb);
    drop(&edited);
    drop(&value);
    drop(&target);
    return answer;
}

// ---- 6: a row of a bound matrix as a row object ----
int32_t row_object(request& r) {
    word b = *bound(r);
    if (!is_array(b) || rank_of(b) != 2 || r.item < 0 || uint64_t(r.item) >= shape_at(b, 0)) {
        status(r, BS_NO_BINDING);
        return 0;
    }
    temps_node hb, row;
    push(&hb, add_ref(as_pocket(b)));
    push(&row, row_of(&hb.pocket, uint64_t(r.item)));
    // The row is passed as one nested vector with an item for each column, along with the row type
    // that the record names.
    void* object = net_call<void*>(iface(), NW_FROM_ARRAY_TYPED, &row.pocket, bm_field<void*>(r.m, BM_OBJECT),
                                   int32_t(0));
    result_object(r, object, 1);
    drop(&row);
    drop(&hb);
    return 0;
}

// ---- 12: a bind by name; an APL error ends it with -5 ----
plugin_error_frame* bind_frames = nullptr;

struct bind_try {
    void* source;
    const char16_t* name;
    uint32_t length;
};

void bind_body(void* context) {
    auto* b = static_cast<bind_try*>(context);
    release_register(Rarg);
    // databind_bind_source reads the name from Rarg, so the register is emptied and refilled
    // first. bind_by_name empties it again whether or not the bind failed.
    Rarg.pocket = as_word(utf16_to_char32_array(b->name, nullptr, 0, b->length, 0));
    b->source = databind_bind_source(nullptr);
}

// Names are bound from the innermost namespace that is no .NET object's
// (a request may come while one of their members runs).
int32_t bind_by_name(request& r) {
    bind_try b{nullptr, r.name, r.name_length};
    push_space_frame();
    // Walks outwards past namespaces that stand for .NET objects and stops at the outermost one
    // even if it is such an object.
    pocket* ns = current_space();
    while (ns && net_object_number_of(as_word(ns)) && space_parent(ns)) ns = space_parent(ns);
    set_current_space(as_word(ns));
    // The trap returns here after an APL error too, so the space frame is popped and the register
    // emptied on both paths. The error becomes status -5 and does not reach serve.
    int failed = plugin_trapped(&bind_frames, true, bind_body, nullptr, &b);
    pop_space_frame();
    release_register(Rarg);
    if (failed) {
        status(r, BS_BIND_FAILED);
        return 0;
    }
    result_object(r, b.source, 0);
    return 0;
}

// ---- 13: a text converted to a .NET type ----
int32_t value_from_text(request& r) {
    temps_node v;
    push(&v, utf16_to_char32_array(r.name, nullptr, 0, r.name_length, 0));
    void* type = bm_field<void*>(r.m, BM_OBJECT);
    // The bridge gets the slot itself and may replace the text in it. A result is written only if
    // the slot then refers to a .NET object.
    net_call<void>(net_domain_for(type), NW_CONVERT_VALUE, type, &v.pocket, int32_t(0));
    if (int n = net_object_number_of(v.pocket)) result_object(r, net_object_handles(n)->object, 0);
    drop(&v);
    return 0;
}

int32_t dispatch(uint8_t* m) {
    request r{m, bm_field<int32_t>(m, BM_INDEX), bm_field<int32_t>(m, BM_ID), bm_field<int32_t>(m, BM_TYPE),
              bm_field<int32_t>(m, BM_ITEM), reinterpret_cast<const char16_t*>(m + BM_NAME), 0};
    while (r.name_length < BM_NAME_UNITS - 1 && r.name[r.name_length]) r.name_length++;
    // The id must match as well as the index, so a request for a binding that has since gone does
    // not reach another one in the same slot. Types 12 and 13 work from the name alone and need no
    // entry.
    if (r.type != 12 && r.type != 13 && !binding_entry_checked(r.index, r.id)) {
        status(r, BS_NO_BINDING);
        return 0;
    }
    // A record that arrives with a status already set is passed back without being acted on.
    if (bm_field<int32_t>(m, BM_STATUS) != 0) return 0;
    bm_field<int32_t>(m, BM_MADE) = 0;
    switch (r.type) {
    case 0: return get(r);
    case 1: return add_item(r);
    case 2: return remove_item(r);
    case 3: return set(r);
    case 4: return index_of(r);
    case 5: return new_namespace_item(r);
    case 6: return row_object(r);
    case 8: return subtable(r);
    case 9:
    case 10:
    case 11: return edit_at_path(r);
    case 12: return bind_by_name(r);
    case 13: return value_from_text(r);
    default: return 0;
    }
}

plugin_error_frame* serve_frames = nullptr;

struct serving {
    uint8_t* m;
    int32_t result;
};

// Errors of the bindings a request makes end the request; the caller
// raises them once the requester has its answer.
int32_t serve(int32_t, uint8_t* m, int32_t* error) {
    serving s{m, 0};
    *error = plugin_trapped(&serve_frames, true, [](void* c) {
        auto* x = static_cast<serving*>(c);
        x->result = dispatch(x->m);
    }, nullptr, &s);
    // After an error the answer is 0, whatever the request had worked out before it.
    return *error ? 0 : s.result;
}

}  // namespace

// The namespace behind a binding: a bound namespace, or the namespace that
// holds a bound matrix's name; null for others.
pocket* binding_context_space(int32_t index, int32_t id) {
    // A stale index or id stops here, before any of the entry's fields is read.
    pocket* e = binding_entry_checked(index, id);
    if (!e) return nullptr;
    word v = pword(e, BE_VALUE);
    if (pocket* ns = space_of_value(v)) return ns;
    if (is_array(v) && rank_of(v) == 2) {
        // the bound name's own namespace when its node says, else the current one
        word node = pword(e, BE_NAME);
        pocket* owner = is_pocket_word(node) ? sn_owner_ref(as_pocket(node)) : nullptr;
        pocket* ns = owner ? space_of_ref(as_word(owner)) : nullptr;
        return ns && is_namespace_pocket(ns) ? ns : current_space();
    }
    return nullptr;
}

// serve is local to this file, so this hook is how requests from outside reach it; it has to be
// set before the first one arrives.
void net_binding_requests_install() { binding_request_hook = serve; }
