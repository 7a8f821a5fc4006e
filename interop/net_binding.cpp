// Variables and namespaces bound to .NET data sources: (2015⌶) binds,
// (2014⌶) unbinds, (2012⌶) lists the bound values; the table of binding
// entries, their release, assignments to bound data and the change notices
// the data sources are sent once the line that made them is done.
#include "net_binding.h"
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include "databind.h"
#include "error.h"
#include "evaluator.h"
#include "event.h"
#include "fnbody.h"
#include "heap.h"
#include "ibeam.h"
#include "na_call.h"
#include "nameclass.h"
#include "names.h"
#include "net_calls.h"
#include "net_library.h"
#include "net_objects.h"
#include "root.h"
#include "text.h"
#include "tokens.h"
#include "arrutil.h"
#include "../gui/gui_model.h"

namespace {

// Binding a name makes an entry block in a root-held table, asks the bridge to create a source
// object for it, and lets the name point at the entry, which then holds the value. A plain
// namespace keeps its value and instead gets a hidden member with the source's handle. Assignments
// update the entry and queue notices outside the heap, sent at a later line check together with
// handles that releases set aside. Unbinding moves values back into their names. Allocation can
// move heap blocks, so pockets are looked up again through slots, indices or temporaries nodes
// after it.
constexpr const char* SRC = "databind";
constexpr int RS_BINDING_TABLE = 60;
// The table grows from 0 to 20 slots, then to 40, and so on; entries keep their index when it
// does, since the old slots are copied to the front.
constexpr uint64_t TABLE_STEP = 20;       // slots the table grows by
constexpr uint32_t NAME_LIMIT = 255;      // longest bound or schema name
// One slot is a name followed by a type handle: 255 units and a zero unit take 512 bytes, so the
// handle starts at 512, and its 8 bytes bring the slot to 520.
constexpr size_t SCHEMA_SLOT_BYTES = 520, SCHEMA_TYPE_AT = 512;
// The offsets must agree with each other: the name starts at 76 and its 258 units take 516 bytes,
// which ends at 592, where the kind stands.
constexpr size_t NOTICE_BYTES = 608, NOTICE_COUNT = 8, NOTICE_INDICES = 40, NOTICE_INDEX_COUNT = 48,
                 NOTICE_NAME = 76, NOTICE_NAME_UNITS = 258, NOTICE_KIND = 592;
constexpr int MSG_REDEFINED = 420, MSG_NAME_LONG = 421, MSG_RANK_CHANGE = 422, MSG_COLUMNS = 423,
              MSG_HIGH_RANK = 424;
constexpr uint64_t HOLDER_WORDS = 3;
const char16_t DATA_SOURCE[] = u" DataSource";

// Ids start at -1 and go on to -2, -3, so an id cannot equal the parent id 0 that top-level
// bindings carry. Slots are reused but ids are not, which is how a stale index is told from a live
// one.
int32_t last_id = 0;          // the process's binding ids only go down
// While set, the release rule keeps its hands off the table and detach leaves child bindings
// alone. Whoever sets it must clear it again, or later releases would leave entries in their
// slots.
bool unbinding_all = false;

word* items_of(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }
bool is_array(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }
unsigned rank_of(word v) { return pocket_rank(as_pocket(v)); }
[[noreturn]] void domain(int line, int message = 0) { signal_error(ERR_DOMAIN, message, 0, SRC, line); }

// Drops what the result register held before storing; the count of v passes to the register, so
// callers hand over a pocket they own.
void result(pocket* v) {
    release_register(Rslt);
    Rslt.pocket = as_word(v);
}

// ---- handle holders: the handle with the process and AppDomain generation ----
pocket* holder_new(void* handle) {
    // The block is a plain integer vector, so the handle is just a number to the heap;
    // binding_holder_handle checks the first two words before it turns the third back into a
    // pointer.
    pocket* p = pocket_alloc_unsqueezable(ET_INT64, 1, HOLDER_WORDS);
    int64_t* d = static_cast<int64_t*>(pocket_data(p));
    d[0] = int64_t(na_process_token());
    d[1] = int64_t(net_generation());
    d[2] = int64_t(reinterpret_cast<uintptr_t>(handle));
    return p;
}

// ---- the table ----
pocket* table() {
    // Read from the root slot at every use rather than cached, because the vector is replaced when
    // it grows and is gone after everything is unbound.
    word t = root_slot(RS_BINDING_TABLE);
    return is_pocket_word(t) ? as_pocket(t) : nullptr;
}
uint64_t table_slots() { return table() ? pocket_element_count(table()) : 0; }

// The lowest empty slot, the table made or grown when there is none.
int32_t slot_alloc() {
    // Returns a 1-based index and leaves the slot zero; the caller fills it. With 20 occupied
    // slots the scan finds none, a vector of 40 is made and 21 is returned; with no table yet, n
    // is 0 and the answer is 1.
    uint64_t n = table_slots();
    for (uint64_t i = 0; i < n; i++)
        if (!items_of(as_word(table()))[i]) return int32_t(i + 1);
    // Allocated before the old table is fetched again below, as the allocation may move it.
    pocket* grown = pocket_alloc(ET_NESTED, 1, n + TABLE_STEP);
    word* to = static_cast<word*>(pocket_data(grown));
    memset(to, 0, (n + TABLE_STEP) * sizeof(word));
    if (pocket* old = table()) {
        // the entries move with their counts; the old vector goes empty
        memcpy(to, pocket_data(old), n * sizeof(word));
        // Without this the release of the old vector would also release the entries that now live
        // in the new one.
        memset(pocket_data(old), 0, n * sizeof(word));
    }
    word old = root_slot(RS_BINDING_TABLE);
    root_slot(RS_BINDING_TABLE) = as_word(grown);
    release_word(old);
    return int32_t(n + 1);
}

// The entry's slot gone and its block freed, with the bindings made for
// parts of it unless every binding goes at once. Runs inside a release:
// it allocates nothing.
// The bridge's handles of entries that went, let go at the next safe point
// (an entry goes inside a release, where the bridge is not called).
constexpr int RELEASE_ROOM = 256;
void* to_release[RELEASE_ROOM];
int releases = 0;

// Collects the entry's source and item type handles for later release. A holder from an earlier
// process or AppDomain generation yields null and is passed over. Both flags are raised so that
// the next line check comes round to release_handles.
void let_go(pocket* e) {
    // a namespace's data source is its " DataSource" member's
    if (pword(e, BE_KIND) == word(BK_NAMESPACE)) return;
    for (int w : {BE_SOURCE, BE_ITEM_TYPE})
        if (void* h = binding_holder_handle(pword(e, w)))
            if (releases < RELEASE_ROOM) to_release[releases++] = h;
    if (releases) {
        binding_notices_waiting = 1;
        deferred_gui_actions_waiting = 1;
    }
}

void release_handles() {
    while (releases > 0) net_release_handle(to_release[--releases]);
}

// Release rule for binding entries: 0 lets the block go, 1 keeps it. An attached entry has two
// counts, the table's and the name's. When the name lets go, one is left, so the entry is dropped
// from the table here; when the table itself lets go last, the count is already 0 and just the
// handles remain to be dealt with.
int entry_release(pocket* e) {
    if (e->ref_count == 0) {
        let_go(e);
        return 0;
    }
    // The whole table is about to be released, or the slot is already cleared, so the scan below
    // would be wasted or would pull entries out from under the caller.
    if (unbinding_all) return 1;
    if (e->ref_count > 1) return 1;
    let_go(e);
    // Kept in a local because the scan compares every slot's parent with it to find the parts made
    // for this binding.
    int32_t id = int32_t(int64_t(pword(e, BE_ID)));
    uint64_t n = table_slots();
    if (pocket* t = table()) {
        word* items = static_cast<word*>(pocket_data(t));
        for (uint64_t i = 0; i < n; i++) {
            // Clears the slot without releasing it: the remaining count was the table's, and
            // returning 0 disposes of the block.
            if (items[i] == as_word(e)) items[i] = 0;
            else if (is_pocket_word(items[i]) && int32_t(int64_t(pword(as_pocket(items[i]), BE_PARENT))) == id &&
                     as_pocket(items[i])->ref_count == 1)
                // a part only the table holds; one a name still holds stays with it
                release_child(&items[i]);
        }
    }
    return 0;
}

// A new entry in a new slot: its index.
int32_t entry_new(int32_t kind, int32_t parent_id) {
    // The slot is found first because that may allocate a table. The entry block comes next, and
    // the table is looked up once more at the end, since getspace may move things too.
    int32_t index = slot_alloc();
    word* b = getspace(BE_WORDS);
    // The block is built by hand: a count of 1, which belongs to the table, and a kind word that
    // marks it as a binding placeholder, so its release is routed to entry_release. The remaining
    // words are cleared before the fields are set, so an unset field reads as 0.
    b[1] = 1;
    b[2] = KIND_PLACEHOLDER | (word(PH_BINDING) << 4);
    memset(b + 3, 0, (BE_WORDS - 3) * sizeof(word));
    pocket* e = as_pocket(word(b));
    pword(e, BE_ONE) = 1;
    pword(e, BE_INDEX) = word(index);
    pword(e, BE_ID) = word(int64_t(--last_id));
    pword(e, BE_KIND) = word(kind);
    pword(e, BE_PARENT) = word(int64_t(parent_id));
    items_of(as_word(table()))[index - 1] = as_word(e);   // the table's count
    return index;
}

// A failed binding leaves no entry behind.
void entry_remove(int32_t index) {
    // Index is 1-based; one out of range or an empty slot is ignored, so callers need not check
    // first.
    pocket* t = table();
    if (!t || index < 1 || uint64_t(index) > table_slots()) return;
    word* slot = &items_of(as_word(t))[index - 1];
    if (!*slot) return;
    // The slot is emptied before the release, so the table does not keep pointing at a block that
    // may be freed. An entry that a name still holds survives with that name's count.
    word e = *slot;
    *slot = 0;
    unbinding_all = true;   // its parts were not made yet
    release_word(e);
    unbinding_all = false;
}

// The length told to data sources: 1 for a scalar, otherwise the first axis, so a 3 by 4 matrix
// counts 3 rows. A namespace or reference counts 1, anything else 0. A binding entry is measured
// by the value it holds.
uint64_t item_count(word v) {
    if (is_binding_entry(v)) v = pword(as_pocket(v), BE_VALUE);
    if (!is_pocket_word(v)) return 0;
    pocket* p = as_pocket(v);
    if (pocket_is_array(p)) return pocket_rank(p) == 0 ? 1 : pocket_shape(p)[0];
    return is_space_value(v) ? 1 : 0;
}

// ---- schemas ----
struct schema {
    int32_t count;
    uint8_t* slots;
};

// The slots of the schema being handed over: an error before the bridge
// call leaves them here, and the next binding frees them.
uint8_t* schema_in_flight = nullptr;

uint8_t* schema_slots(size_t count) {
    // Whatever an earlier binding left behind after an error is freed here, so at most one
    // abandoned block exists at a time. Zeroed memory also supplies the name terminators and the
    // null types.
    free(schema_in_flight);
    schema_in_flight = static_cast<uint8_t*>(calloc(count ? count : 1, SCHEMA_SLOT_BYTES));
    if (!schema_in_flight) signal_error(ERR_WS_FULL, 0, 0, SRC, __LINE__);
    return schema_in_flight;
}

void schema_free(schema& s) {
    // The in-flight pointer is cleared along with the block; otherwise the next schema_slots call
    // would free the same memory twice.
    if (s.slots == schema_in_flight) schema_in_flight = nullptr;
    free(s.slots);
    s.slots = nullptr;
}

// The namespace a value designates, or null.
pocket* space_of_value(word v) {
    // Non-null for a reference whose space is a real namespace pocket; arrays and empty slots give
    // null, so callers can use it as a test.
    pocket* p = is_pocket_word(v) && is_space_value(v) ? space_of_ref(v) : nullptr;
    return p && is_namespace_pocket(p) ? p : nullptr;
}

// The .NET type a reference designates; DOMAIN ERROR when none.
void* type_handle_of_ref(word v) {
    pocket* ns = space_of_value(v);
    if (!ns) domain(__LINE__);
    // Two ways lead to a type: the handle kept by a type's own space, and failing that the object
    // handle of the GUI object behind the space.
    void* t = net_space_type_handle(ns);
    if (!t) {
        net_handles* h = net_object_handles(gui_object_of_space(space_of_value(v)));
        t = h ? h->object : nullptr;
    }
    if (!t) domain(__LINE__);
    return t;
}

bool schema_shaped(word m) {
    return is_array(m) && rank_of(m) == 2 && pocket_shape(as_pocket(m))[1] == 2;
}

// Item i of an array (a temporaries slot), counted, into the node.
void item_into(temps_node* out, word* array, uint64_t i) {
    // The node is pushed empty and then filled, so the item is already registered as a temporary
    // should a later allocation move it. Each use must be paired with temps_pop and release_slot,
    // in reverse order of the pushes.
    temps_push(out, nullptr);
    array_item_at(&out->pocket, as_pocket(*array), i);
}

// The rows of a schema matrix, checked before anything is allocated for
// the bridge; the slots (malloc'd) then carry names and types.
schema schema_from_matrix(word* m) {
    schema s{0, nullptr};
    // A value that is not a two-column matrix gives the empty schema rather than an error; callers
    // that want an error test the shape themselves.
    if (!schema_shaped(*m)) return s;
    uint64_t rows = pocket_shape(as_pocket(*m))[0];
    // First pass: every check that can signal runs here, including the type lookup whose result is
    // thrown away, so that the second pass can fill the block without leaving it half done.
    for (uint64_t r = 0; r < rows; r++) {
        temps_node name, type;
        // Items lie in row order, so row r has its name at 2r and its type at 2r+1; row 3 of the
        // matrix (r = 2) uses items 4 and 5.
        item_into(&name, m, 2 * r);
        word n = name.pocket;
        if (!is_array(n) || pocket_kind_of(as_pocket(n)) != KIND_SIMPLE_ARRAY) domain(__LINE__);
        // An empty array passes whatever its type, so an empty numeric vector is accepted as an
        // empty name.
        if (!is_simple_char_array(as_pocket(n)) && pocket_element_count(as_pocket(n))) domain(__LINE__);
        if (rank_of(n) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
        if (pocket_element_count(as_pocket(n)) > NAME_LIMIT) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
        item_into(&type, m, 2 * r + 1);
        if (is_pocket_word(type.pocket) && !is_array(type.pocket) && space_of_value(type.pocket))
            type_handle_of_ref(type.pocket);
        temps_pop(&type);
        release_slot(&type.pocket);
        temps_pop(&name);
        release_slot(&name.pocket);
    }
    s.slots = schema_slots(rows);
    s.count = int32_t(rows);
    // nothing below signals
    for (uint64_t r = 0; r < rows; r++) {
        uint8_t* slot = s.slots + r * SCHEMA_SLOT_BYTES;
        temps_node name, type;
        item_into(&name, m, 2 * r);
        // At most 255 units are copied into a zeroed slot, which leaves the last unit before the
        // type as the terminator.
        copy_chars_from_array(reinterpret_cast<char16_t*>(slot), NAME_LIMIT, as_pocket(name.pocket), false);
        item_into(&type, m, 2 * r + 1);
        void* t = nullptr;
        if (is_pocket_word(type.pocket) && !is_array(type.pocket) && space_of_value(type.pocket))
            t = type_handle_of_ref(type.pocket);
        // Copied bytewise into the raw slot; rows whose second item is not a namespace reference,
        // such as a nested schema, store a null type.
        memcpy(slot + SCHEMA_TYPE_AT, &t, sizeof t);
        temps_pop(&type);
        release_slot(&type.pocket);
        temps_pop(&name);
        release_slot(&name.pocket);
    }
    return s;
}

bool visible_member(pocket* node) {
    // Functions, operators and undefined names are no data, so they are not offered as members.
    unsigned c = sn_class(node);
    if (c != NC_VARIABLE && c != NC_NAMESPACE) return false;
    // hidden names (a leading blank) belong to the bridge, not the data
    return (node->flags & SN_WIDE) ? sn_name(node)[0] != u' '
                                   : reinterpret_cast<const uint8_t*>(sn_name(node))[0] != ' ';
}

// The names of a namespace's variables and references; no types.
schema schema_from_names(pocket* ns) {
    schema s{0, nullptr};
    word header = pword(ns, NS_TREE);
    if (!is_pocket_word(header)) return s;
    int32_t n = 0;
    // Counts first, then fills, because the slots are allocated in one piece. The count covers
    // exactly the members that the second loop accepts.
    for (pocket* p = symtree_next_in(as_pocket(header), nullptr); p; p = symtree_next_in(as_pocket(header), p))
        n += visible_member(p);
    s.slots = schema_slots(size_t(n));
    s.count = n;
    int32_t k = 0;
    // The bound on k keeps the fill inside the block, whatever the walk returns.
    for (pocket* p = symtree_next_in(as_pocket(header), nullptr); p && k < n; p = symtree_next_in(as_pocket(header), p)) {
        if (!visible_member(p)) continue;
        binding_name name;
        binding_name_of_node(p, &name);
        memcpy(s.slots + size_t(k++) * SCHEMA_SLOT_BYTES, name.text, name.length * sizeof(char16_t));
    }
    return s;
}

void schema_put(uint8_t* m, const schema& s) {
    bm_field<int32_t>(m, BM_SCHEMA) = s.count;
    bm_field<uint8_t*>(m, BM_SCHEMA + 8) = s.slots;
}

void put_name(uint8_t* m, const binding_name* name) {
    if (!name) return;
    memcpy(m + BM_NAME, name->text, name->length * sizeof(char16_t));
}

void* duplicate(void* h) { return h ? net_call<void*>(net_handle_domain(h), NW_DUPLICATE, h) : nullptr; }

// The interface of the current APL thread's AppDomain, the library loaded.
void** binding_interface() {
    load_bridge_library(nullptr);
    return net_interface();
}

// The bridge's create_binding with the message; the status.
int32_t create_source(uint8_t* m) {
    // The bridge fills in the message's result field; callers need both a zero status and a
    // non-null result before they treat the source as made.
    return int32_t(net_call<uintptr_t>(binding_interface(), NW_CREATE_BINDING, m));
}

void* entry_source(pocket* e) { return binding_holder_handle(pword(e, BE_SOURCE)); }

// ---- change notices: kept off the heap until the line is done ----
struct notice {
    notice* next;
    void* source;
    int32_t count;
    int32_t kind;
    int32_t index_count;
    int32_t* indices;
    char16_t name[NOTICE_NAME_UNITS];
};
notice* notices = nullptr;
// Points at the link that the next notice goes into: the list head when empty, else the last
// notice's next field. This keeps notices in the order of the assignments.
notice** notices_end = &notices;
void (*previous_gui_actions)() = nullptr;

void queue_notice(const binding_name& name, void* source, int32_t kind, const int64_t* indices, uint64_t n,
                  uint64_t count) {
    if (!source) return;
    auto* q = static_cast<notice*>(calloc(1, sizeof(notice)));
    // Out of memory costs the notice but not the assignment; likewise, if the position list cannot
    // be allocated, the notice goes out without positions.
    if (!q) return;
    q->source = source;
    q->kind = kind;
    q->count = int32_t(count);
    if (n) {
        q->indices = static_cast<int32_t*>(malloc(n * sizeof(int32_t)));
        if (q->indices) {
            for (uint64_t i = 0; i < n; i++) q->indices[i] = int32_t(indices[i]);
            q->index_count = int32_t(n);
        }
    }
    memcpy(q->name, name.text, name.length * sizeof(char16_t));
    *notices_end = q;
    notices_end = &q->next;
    binding_notices_waiting = 1;
    // lines of functions send them at their next line's check
    deferred_gui_actions_waiting = 1;
}

void send_notices() {
    // Cleared before the work, so that a notice queued while the bridge is being called raises it
    // again.
    binding_notices_waiting = 0;
    release_handles();
    while (notice* q = notices) {
        // Unlinked before the bridge call: code run by the data source may assign bound data and
        // append a notice, and the loop then picks that up as well. The tail pointer has to return
        // to the head when the list runs empty, or it would point into freed memory.
        notices = q->next;
        if (!notices) notices_end = &notices;
        uint8_t record[NOTICE_BYTES] = {};
        bm_field<int32_t>(record, NOTICE_COUNT) = q->count;
        bm_field<int32_t*>(record, NOTICE_INDICES) = q->indices;
        bm_field<int32_t>(record, NOTICE_INDEX_COUNT) = q->index_count;
        memcpy(record + NOTICE_NAME, q->name, sizeof q->name);
        bm_field<int32_t>(record, NOTICE_KIND) = q->kind;
        net_call<uintptr_t>(net_domain_for(q->source), NW_BINDING_UPDATE, q->source, record);
        free(q->indices);
        free(q);
    }
}

// Stands in the deferred GUI action hook and passes control on to whatever was installed there
// before.
void notices_at_line_check() {
    if (binding_notices_waiting) send_notices();
    if (previous_gui_actions) previous_gui_actions();
}

// ---- assignment ----
// v←x, v[i]←x and v,←x on a bound variable: the entry takes the value; its
// data source is told what changed.
void assign_bound(pocket* node) {
    pocket* e = as_pocket(sn_value(node));
    word old = pword(e, BE_VALUE);
    word nv = Rarg.pocket;
    // positions kept for another name were left by an assignment that failed
    bool ours = binding_positions_node == node;
    int64_t* positions = ours ? binding_positions : nullptr;
    uint64_t position_count = ours ? binding_position_count : 0;
    if (!ours) free(binding_positions);
    binding_positions = nullptr;
    binding_position_count = 0;
    binding_positions_node = nullptr;
    // A bound matrix must stay a matrix with the same number of columns, since the data source was
    // created with that column count; the number of rows may change.
    if (is_array(old) && rank_of(old) == 2) {
        if (!is_array(nv) || rank_of(nv) != 2) {
            free(positions);
            domain(__LINE__, MSG_RANK_CHANGE);
        }
        if (pocket_shape(as_pocket(nv))[1] != pocket_shape(as_pocket(old))[1]) {
            free(positions);
            domain(__LINE__, MSG_COLUMNS);
        }
    }
    int code = modified_assign_function_code();
    int32_t kind = 0;
    uint64_t before = item_count(old), after = item_count(nv);
    // The size test keeps the unsigned difference from wrapping. With 3 items before and 5 after,
    // the difference is 2 and the positions told are 4 and 5, with kind 1.
    if ((code == TK_COMMA || code == TK_COMMA_BAR) && after >= before) {
        // items appended: their positions
        free(positions);
        position_count = after - before;
        positions = static_cast<int64_t*>(malloc((position_count ? position_count : 1) * sizeof(int64_t)));
        if (!positions) position_count = 0;
        for (uint64_t i = 0; i < position_count; i++) positions[i] = int64_t(before + 1 + i);
        kind = 1;
    } else if (positions && is_array(old) && rank_of(old) == 2) {
        // a matrix's changes are told by row
        uint64_t cols = pocket_shape(as_pocket(old))[1], k = 0;
        for (uint64_t i = 0; i < position_count; i++) {
            int64_t row = cols ? (positions[i] - 1) / int64_t(cols) + 1 : 1;
            bool seen = false;
            for (uint64_t j = 0; j < k && !seen; j++) seen = positions[j] == row;
            if (!seen) positions[k++] = row;
        }
        position_count = k;
    }
    // The entry takes its own count on the new value; the name keeps pointing at the entry and
    // stays bound.
    store_counted(&pword(e, BE_VALUE), nv);
    binding_name name;
    binding_name_of_node(node, &name);
    queue_notice(name, entry_source(as_pocket(sn_value(node))), kind, positions, position_count, item_count(nv));
    free(positions);
}

void member_assigned(pocket* node) {
    // Covers variables without an entry of their own inside a namespace that has a data source; a
    // member bound by itself is reported by assign_bound instead. The table test comes first as a
    // cheap way out for workspaces with no bindings.
    if (!table() || is_binding_entry(sn_value(node)) || sn_class(node) != NC_VARIABLE) return;
    pocket* ns = node_owner_space(node);
    if (!ns || !is_namespace_pocket(ns) || !(ns_flags(ns) & NSF_DATA_SOURCE)) return;
    binding_name n;
    binding_name_of_node(node, &n);
    // The hidden member that holds the data source is itself assigned in such a namespace and must
    // not cause a notice.
    if (n.length && n.text[0] == u' ') return;
    uint64_t count = item_count(sn_value(node));
    queue_notice(n, net_hidden_handle_in(ns, DATA_SOURCE), 0, nullptr, 0, count);
}

// ---- walks of the heap ----
struct walk {
    bool (*wanted)(pocket* p, void* arg);
    void* arg;
    uint64_t count;
    word* into;
};

// The pockets the test picks, counted in a new nested vector.
pocket* collect(bool (*wanted)(pocket*, void*), void* arg) {
    // Gathers first and acts later, because the actions free and move blocks, which must not
    // happen during a heap walk. The counts taken here keep the collected pockets alive until the
    // vector is released.
    walk w{wanted, arg, 0, nullptr};
    heap_for_each_pocket([](pocket* p, void* a) { auto* x = static_cast<walk*>(a); x->count += x->wanted(p, x->arg); },
                         &w);
    pocket* v = pocket_alloc(ET_NESTED, 1, w.count);
    word* d = static_cast<word*>(pocket_data(v));
    memset(d, 0, (w.count ? w.count : 1) * sizeof(word));
    w.into = d;
    // The allocation between the two walks may change what the heap holds, so the second walk
    // stops at the size allocated; slots it does not reach stay 0 and are skipped later.
    uint64_t limit = w.count;
    w.count = 0;
    struct fill {
        walk* w;
        uint64_t limit;
    } f{&w, limit};
    heap_for_each_pocket(
        [](pocket* p, void* a) {
            auto* x = static_cast<fill*>(a);
            if (x->w->count < x->limit && x->w->wanted(p, x->w->arg)) {
                p->ref_count++;
                x->w->into[x->w->count++] = as_word(p);
            }
        },
        &f);
    // An empty nested vector still has one item, its prototype; the element count is 0, so
    // each_collected does not visit it.
    if (!limit) d[0] = as_word(add_ref(shared_empty_numeric()));
    return v;
}

bool live_symbol(pocket* p) {
    return p->ref_count && pocket_kind_of(p) == KIND_TREE_NODE && !sn_is_header(p);
}
bool bound_name(pocket* p, void*) { return live_symbol(p) && is_binding_entry(sn_value(p)); }
bool named_data_source(pocket* p, void*) {
    if (!live_symbol(p) || sn_class(p) != NC_VARIABLE) return false;
    binding_name n;
    binding_name_of_node(p, &n);
    // The 11 units are the leading blank and the ten letters; the blank keeps the name apart from
    // names a user can type.
    return n.length == 11 && !memcmp(n.text, DATA_SOURCE, 11 * sizeof(char16_t));
}
// A namespace that is the one in the slot (a temporaries node: the heap may
// move between the walks) or lies inside it.
bool within(pocket* p, void* slot) {
    if (!p->ref_count || !is_namespace_pocket(p)) return false;
    pocket* ns = as_pocket(*static_cast<word*>(slot));
    // Climbs the parents beginning with p itself, so the namespace in the slot counts as inside
    // itself.
    for (pocket* q = p; q; q = space_parent(q))
        if (q == ns) return true;
    return false;
}

// Runs f on each collected pocket; the vector is released afterwards.
void each_collected(pocket* v, void (*f)(pocket*)) {
    temps_node h;
    temps_push(&h, v);
    // The vector is reached through the node on each turn, as f may move it. An earlier call can
    // change a later pocket, so the functions passed here test again what they act on.
    uint64_t n = pocket_element_count(as_pocket(h.pocket));
    for (uint64_t i = 0; i < n; i++)
        if (word p = items_of(h.pocket)[i]) f(as_pocket(p));
    temps_pop(&h);
    release_slot(&h.pocket);
}

void detach(pocket* node);

// The bindings made for parts of binding id go with it: a part bound to a
// name gives the name its value back.
void drop_children(int32_t id) {
    // The table and its size are read afresh on every turn, because detach and entry_remove change
    // the table while it is being walked.
    for (uint64_t i = 0; i < table_slots(); i++) {
        word e = items_of(as_word(table()))[i];
        if (!is_pocket_word(e) || int32_t(int64_t(pword(as_pocket(e), BE_PARENT))) != id) continue;
        word node = pword(as_pocket(e), BE_NAME);
        // A part that a name holds is detached, which also handles its own parts; a part held by
        // the table alone has its parts dropped first and is then removed.
        if (is_pocket_word(node) && sn_value(as_pocket(node)) == e) detach(as_pocket(node));
        else {
            drop_children(int32_t(int64_t(pword(as_pocket(e), BE_ID))));
            entry_remove(int32_t(i + 1));
        }
    }
}

void detach(pocket* node) {
    word e = sn_value(node);
    if (!is_binding_entry(e)) return;
    // Skipped when everything is being unbound, as every bound name is then visited in its own
    // right and the table goes as a whole.
    if (!unbinding_all) drop_children(int32_t(int64_t(pword(as_pocket(e), BE_ID))));
    // Read again: dropping the children may have moved the entry.
    e = sn_value(node);
    // The value moves back with its count. Zeroing the entry's field is what stops the release of
    // the entry from taking the value along.
    sn_value(node) = pword(as_pocket(e), BE_VALUE);
    pword(as_pocket(e), BE_VALUE) = 0;
    release_word(e);
}

void drop_data_source(pocket* ns) {
    temps_node h;
    temps_push(&h, add_ref(ns));
    // The lookup works in the current space, so the namespace is made current for its duration;
    // the frame must be popped before the node is released.
    push_space_frame();
    set_current_space(h.pocket);
    pocket* node = symbol_lookup(DATA_SOURCE, 11, ET_WCHAR16, lookup_no_insert, 0);
    if (node && sn_class(node) == NC_VARIABLE) symbol_expunge(node);
    // With the flag off, member_assigned no longer queues notices for this namespace.
    ns_flags(as_pocket(h.pocket)) &= ~NSF_DATA_SOURCE;
    pop_space_frame();
    temps_pop(&h);
    release_slot(&h.pocket);
}

void unbind_all() {
    // Order matters: names get their values back while the entries still exist, then the hidden
    // members and flags go, and the table last. The flag makes each detach leave the entry to the
    // table's count, which the final release_word drops.
    unbinding_all = true;
    each_collected(collect(bound_name, nullptr), detach);
    each_collected(collect(named_data_source, nullptr), [](pocket* node) {
        if (sn_class(node) == NC_VARIABLE) symbol_expunge(node);
    });
    each_collected(collect([](pocket* p, void*) { return p->ref_count && is_namespace_pocket(p) &&
                                                         (ns_flags(p) & NSF_DATA_SOURCE) != 0; },
                           nullptr),
                   [](pocket* ns) { ns_flags(ns) &= ~NSF_DATA_SOURCE; });
    word t = root_slot(RS_BINDING_TABLE);
    // The root slot is emptied before the release, so that code reached from it finds no table.
    root_slot(RS_BINDING_TABLE) = 0;
    release_word(t);
    unbinding_all = false;
    binding_tables_alive = 0;
}

// A namespace unbound: it and those inside it lose their data sources, and
// the bindings of it leave the table.
void unbind_space(pocket* ns) {
    temps_node h;
    temps_push(&h, add_ref(ns));
    each_collected(collect(within, &h.pocket), drop_data_source);
    uint64_t n = table_slots();
    for (uint64_t i = 0; i < n; i++) {
        // The table is tested on every turn, since removing entries runs code that may change it.
        word e = table() ? items_of(as_word(table()))[i] : 0;
        // Namespace entries are not held by a name, so they are found by the space their value
        // designates; their parts go before the entry itself.
        if (is_pocket_word(e) && pword(as_pocket(e), BE_KIND) == word(BK_NAMESPACE) &&
            space_of_ref(pword(as_pocket(e), BE_VALUE)) == as_pocket(h.pocket)) {
            drop_children(int32_t(int64_t(pword(as_pocket(e), BE_ID))));
            entry_remove(int32_t(i + 1));
        }
    }
    temps_pop(&h);
    release_slot(&h.pocket);
}

// ---- the I-beams ----
// (2012⌶) the values of the occupied slots, in slot order.
void bound_values() {
    uint64_t n = table_slots(), k = 0;
    // Counted first so that the vector has the exact length; an empty answer gets the shared
    // numeric vector as its prototype.
    for (uint64_t i = 0; i < n; i++) k += items_of(as_word(table()))[i] != 0;
    pocket* v = pocket_alloc(ET_NESTED, 1, k);
    word* d = static_cast<word*>(pocket_data(v));
    if (!k) d[0] = as_word(add_ref(shared_empty_numeric()));
    uint64_t j = 0;
    for (uint64_t i = 0; i < n && j < k; i++) {
        word e = items_of(as_word(table()))[i];
        if (!e) continue;
        word x = pword(as_pocket(e), BE_VALUE);
        // Values are shared with an added count, not copied; an entry with no value shows as an
        // empty numeric vector, so the result lines up with the occupied slots.
        d[j++] = is_pocket_word(x) ? as_word(add_ref(as_pocket(x))) : as_word(add_ref(shared_empty_numeric()));
    }
    result(v);
}

// (2014⌶) 'name' undoes one binding; anything but a text undoes all.
void unbind() {
    word r = Rarg.pocket;
    if (!is_array(r) || pocket_kind_of(as_pocket(r)) != KIND_SIMPLE_ARRAY || !is_simple_char_array(as_pocket(r))) {
        unbind_all();
        // This is outside any release, so the handles set aside are let go at once instead of at
        // the next line check.
        release_handles();
        result(scalar_int_array(1));
        return;
    }
    // A successful lookup leaves the symbol in Rarg. A name that is not found or not bound changes
    // nothing, and the result is 1 all the same.
    if (rarg_name_lookup(false)) {
        pocket* node = as_pocket(Rarg.pocket);
        word v = sn_value(node);
        if (is_binding_entry(v)) detach(node);
        else if (sn_class(node) == NC_NAMESPACE && space_of_value(v)) unbind_space(space_of_value(v));
    }
    release_handles();
    result(scalar_int_array(1));
}

// X (2015⌶) 'name': a reference to a NetClient object for the data source.
void bind() {
    temps_node left;
    // The left argument moves from its register to a temporaries node, with its count, so that it
    // has a slot that follows it through the allocations of the binding.
    temps_push(&left, as_pocket(Larg.pocket));
    Larg.pocket = 0;
    void* source = databind_bind_source(is_pocket_word(left.pocket) ? &left.pocket : nullptr);
    temps_pop(&left);
    release_slot(&left.pocket);
    word ns = 0;
    // databind_bind_source hands back a duplicate handle. If the workspace already has an object
    // for the source, that object is returned and the duplicate is released.
    if (net_find_object_space(source, &ns)) net_release_handle(source);   // the object the workspace has serves
    else if (!net_client_for_object(source, nullptr, &ns)) domain(__LINE__);
    result(as_pocket(ns));
}

void new_workspace(uint32_t event) {
    // The data sources belong to the workspace that is being replaced or converted, so its
    // bindings are undone if it has a table.
    if (event == EVENT_NEW_WORKSPACE || event == EVENT_WORKSPACE_CONVERTED)
        if (is_pocket_word(root_slot(RS_BINDING_TABLE))) unbind_all();
}

event_hook_fn previous_event_hook = nullptr;
void event_hook(uint32_t event) {
    if (previous_event_hook) previous_event_hook(event);
    new_workspace(event);
}

}  // namespace

// ---- shared with the requests ----
pocket* binding_entry_at(int32_t index) {
    // Gives null for index 0, for one past the end and for an empty slot. The pointer holds until
    // the next allocation, which is why callers keep the index and ask again.
    if (index < 1 || uint64_t(index) > table_slots()) return nullptr;
    word e = items_of(as_word(table()))[index - 1];
    return is_pocket_word(e) ? as_pocket(e) : nullptr;
}

pocket* binding_entry_checked(int32_t index, int32_t id) {
    // A slot may have been given to another binding since the caller learned its index; the id
    // tells them apart, as ids do not repeat within a process.
    pocket* e = binding_entry_at(index);
    return e && int32_t(int64_t(pword(e, BE_ID))) == id ? e : nullptr;
}

void* binding_holder_handle(word holder) {
    if (!is_array(holder) || pocket_element_count(as_pocket(holder)) != HOLDER_WORDS ||
        pocket_type(as_pocket(holder)) != ET_INT64)
        return nullptr;
    const int64_t* d = static_cast<const int64_t*>(pocket_data(as_pocket(holder)));
    // A pointer is meaningful just in the process and AppDomain generation that made it, so a
    // holder from a saved workspace or an unloaded AppDomain reads as null and the binding can be
    // made afresh.
    if (uint64_t(d[0]) != na_process_token() || uint64_t(d[1]) != net_generation()) return nullptr;
    return reinterpret_cast<void*>(uintptr_t(d[2]));
}

void binding_name_of_node(pocket* node, binding_name* out) {
    // Names are stored narrow or wide; both are widened to 16-bit units here. The copy stops at
    // 255 units, so the terminator lands at index 255 at the latest.
    uint32_t k = 0;
    if (node->flags & SN_WIDE) {
        const char16_t* s = sn_name(node);
        while (s[k] && k < 255) out->text[k] = s[k], k++;
    } else {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(sn_name(node));
        while (s[k] && k < 255) out->text[k] = s[k], k++;
    }
    out->text[k] = 0;
    out->length = k;
}

namespace {
uint64_t node_name_length(pocket* node) {
    // Measures the full name: one of 300 characters gives 300 and fails the limit, whereas the
    // shortened copy would report 255 and pass.
    uint64_t k = 0;
    if (node->flags & SN_WIDE)
        while (sn_name(node)[k]) k++;
    else
        while (reinterpret_cast<const uint8_t*>(sn_name(node))[k]) k++;
    return k;
}
}  // namespace

int32_t databind_create(int32_t kind, word* value, word* left, const binding_name* name, int32_t parent_index,
                        int32_t parent_id) {
    // Makes the message, the entry and the source object, and returns the entry's index; giving
    // the entry to a name is left to databind_attach. Value and left are slots, not words, so that
    // they stay valid when the heap moves.
    uint8_t m[BINDING_MESSAGE_BYTES] = {};
    bm_field<uint64_t>(m, BM_SIZE) = BINDING_MESSAGE_BYTES;
    bm_field<int32_t>(m, BM_KIND) = kind;
    bm_field<uint64_t>(m, BM_608) = 608;
    if (parent_index)
        if (pocket* p = binding_entry_at(parent_index)) bm_field<void*>(m, BM_PARENT_SOURCE) = entry_source(p);
    put_name(m, name);
    word v = *value;
    schema s{0, nullptr};
    // A 3 by 2 matrix reports 3 items and 2 columns; only this kind and lists take a schema, while
    // a single value takes a type.
    if (kind == BK_TABLE) {
        bm_field<int32_t>(m, BM_ITEMS) = int32_t(pocket_shape(as_pocket(v))[0]);
        bm_field<int32_t>(m, BM_COLUMNS) = int32_t(pocket_shape(as_pocket(v))[1]);
        if (left) s = schema_from_matrix(left);
    } else if (kind == BK_LIST) {
        if (!is_array(v) || rank_of(v) < 1 || rank_of(v) > 2) domain(__LINE__);
        bm_field<int32_t>(m, BM_ITEMS) = int32_t(pocket_element_count(as_pocket(v)));
        // Just a nested array has item words to read; a simple one holds raw data there, so its
        // first item is taken as 0.
        word first = pocket_element_count(as_pocket(v)) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY
                         ? items_of(v)[0]
                         : 0;
        // The first item decides for the whole list: if it is a namespace, the items are rows with
        // named members, described by the left argument or, without one, by the names in that
        // first namespace.
        if (space_of_value(first)) {
            if (left) {
                if (!is_array(*left) || rank_of(*left) != 2) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
                if (pocket_shape(as_pocket(*left))[1] != 2) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
                s = schema_from_matrix(left);
            } else {
                s = schema_from_names(space_of_value(items_of(*value)[0]));
            }
        } else if (left && !schema_shaped(*left)) {
            bm_field<void*>(m, BM_OBJECT) = type_handle_of_ref(*left);
        }
    } else if (kind == BK_VALUE) {
        if (left) bm_field<void*>(m, BM_OBJECT) = type_handle_of_ref(*left);
    }
    schema_put(m, s);
    // from here every failure frees the schema and removes the entry
    int32_t index = entry_new(kind, parent_id);
    bm_field<int32_t>(m, BM_INDEX) = index;
    bm_field<int32_t>(m, BM_ID) = int32_t(int64_t(pword(binding_entry_at(index), BE_ID)));
    if (void* t = bm_field<void*>(m, BM_OBJECT)) {
        // The entry keeps a duplicate of the type handle, because let_go releases it with the
        // entry while the original stays with the type's reference.
        pocket* h = holder_new(duplicate(t));
        pword(binding_entry_at(index), BE_ITEM_TYPE) = as_word(h);
    }
    if (left && is_array(*left) && rank_of(*left) == 2) store_counted(&pword(binding_entry_at(index), BE_SCHEMA), *left);
    int32_t status = create_source(m);
    // Freed as soon as the bridge returns, before the status is looked at, so success and failure
    // share one path.
    schema_free(s);
    void* source = bm_field<void*>(m, BM_RESULT);
    if (status || !source) {
        entry_remove(index);
        if (status) signal_error(int(status), 0, 0, SRC, __LINE__);
        domain(__LINE__);
    }
    // The holder is allocated first and the entry looked up afterwards, since the allocation may
    // move the entry.
    pocket* h = holder_new(source);
    pword(binding_entry_at(index), BE_SOURCE) = as_word(h);
    return index;
}

void* databind_namespace(word* space, word* left, const binding_name* name, int32_t parent_index, int32_t parent_id) {
    pocket* ns = space_of_value(*space);
    if (!ns) domain(__LINE__);
    // A namespace has at most one data source of this kind; a second binding gets the existing
    // handle, not a duplicate, and leaves the left argument unused.
    if (void* existing = net_hidden_handle_in(space_of_value(*space), DATA_SOURCE)) return existing;
    uint8_t m[BINDING_MESSAGE_BYTES] = {};
    bm_field<uint64_t>(m, BM_SIZE) = BINDING_MESSAGE_BYTES;
    bm_field<int32_t>(m, BM_KIND) = BK_NAMESPACE;
    bm_field<uint64_t>(m, BM_608) = 608;
    if (parent_index)
        if (pocket* p = binding_entry_at(parent_index)) bm_field<void*>(m, BM_PARENT_SOURCE) = entry_source(p);
    put_name(m, name);
    schema s = left && schema_shaped(*left) ? schema_from_matrix(left) : schema_from_names(space_of_value(*space));
    schema_put(m, s);
    int32_t index = entry_new(BK_NAMESPACE, parent_id);
    bm_field<int32_t>(m, BM_INDEX) = index;
    bm_field<int32_t>(m, BM_ID) = int32_t(int64_t(pword(binding_entry_at(index), BE_ID)));
    store_counted(&pword(binding_entry_at(index), BE_VALUE), as_word(space_of_value(*space)));
    if (left && schema_shaped(*left)) store_counted(&pword(binding_entry_at(index), BE_SCHEMA), *left);
    int32_t status = create_source(m);
    schema_free(s);
    void* source = bm_field<void*>(m, BM_RESULT);
    if (status || !source) {
        entry_remove(index);
        if (status) signal_error(int(status), 0, 0, SRC, __LINE__);
        domain(__LINE__);
    }
    // The hidden member owns the handle, and the entry's holder merely repeats it; let_go
    // therefore skips namespace entries, or the handle would be released twice.
    net_hidden_handle_store(space_of_value(*space), DATA_SOURCE, source);
    pword(binding_entry_at(index), BE_SOURCE) = as_word(holder_new(source));
    ns_flags(space_of_value(*space)) |= NSF_DATA_SOURCE;
    // Raised here and lowered by unbind_all, for code elsewhere that asks whether namespaces with
    // data sources exist.
    binding_tables_alive = 1;
    return source;
}

int32_t databind_space_entry(word* space, void* source, int32_t parent_id) {
    // Records a source that the caller already has, with the same bookkeeping as
    // databind_namespace but no bridge call and no schema.
    int32_t index = entry_new(BK_NAMESPACE, parent_id);
    store_counted(&pword(binding_entry_at(index), BE_VALUE), as_word(space_of_value(*space)));
    net_hidden_handle_store(space_of_value(*space), DATA_SOURCE, source);
    pword(binding_entry_at(index), BE_SOURCE) = as_word(holder_new(source));
    ns_flags(space_of_value(*space)) |= NSF_DATA_SOURCE;
    binding_tables_alive = 1;
    return index;
}

void databind_attach(pocket* node, int32_t index) {
    if (node_name_length(node) > NAME_LIMIT) domain(__LINE__, MSG_NAME_LONG);
    pocket* e = binding_entry_at(index);
    if (!e) return;
    store_counted(&pword(e, BE_NAME), as_word(node));
    // The value moves from name to entry without a change of count, and the entry gains a count
    // for the name. A fresh entry thus goes from 1 to 2, which entry_release relies on; detach is
    // the reverse.
    pword(e, BE_VALUE) = sn_value(node);   // the value moves in
    e->ref_count++;
    sn_value(node) = as_word(e);
}

void* databind_bind_source(word* left) {
    if (!rarg_name_lookup(false)) domain(__LINE__);
    pocket* node = as_pocket(Rarg.pocket);
    unsigned cls = sn_class(node);
    if (cls == NC_UNDEFINED) domain(__LINE__);
    // the name must fit before anything is made for it
    if (node_name_length(node) > NAME_LIMIT) domain(__LINE__, MSG_NAME_LONG);
    word v = sn_value(node);
    if (is_binding_entry(v)) {
        // A left argument would redefine a binding that exists, which is refused; without one, the
        // caller gets another handle to the same source.
        if (left) domain(__LINE__, MSG_REDEFINED);
        if (void* s = entry_source(as_pocket(v))) return duplicate(s);
        // The entry's handle is stale, so the name takes its value back and is bound again from
        // the start.
        detach(node);
        node = as_pocket(Rarg.pocket);
        v = sn_value(node);
    }
    if (cls == NC_NAMESPACE)
        if (pocket* ns = space_of_value(v))
            if (void* s = net_hidden_handle_in(ns, DATA_SOURCE)) return duplicate(s);
    // the look for a data source may have moved the name and its value
    node = as_pocket(Rarg.pocket);
    v = sn_value(node);
    binding_name name;
    binding_name_of_node(node, &name);
    temps_node value;
    // Counted in a temporaries slot, because databind_attach later moves the value out of the name
    // and allocations may move it in the meantime.
    temps_push(&value, is_pocket_word(v) ? add_ref(as_pocket(v)) : nullptr);
    void* source = nullptr;
    if (cls == NC_VARIABLE) {
        if (!is_array(v)) domain(__LINE__);
        if (rank_of(v) > 2) domain(__LINE__, MSG_HIGH_RANK);
        pocket* a = as_pocket(v);
        // A matrix is a table whatever its items; a scalar or a character vector such as 'abc' is
        // one value; other vectors, such as 1 2 3, are lists.
        int32_t kind = pocket_rank(a) == 2 ? BK_TABLE
                       : pocket_rank(a) == 0 || (pocket_kind_of(a) == KIND_SIMPLE_ARRAY && is_simple_char_array(a))
                           ? BK_VALUE
                           : BK_LIST;
        int32_t index = databind_create(kind, &value.pocket, left, &name, 0, 0);
        databind_attach(as_pocket(Rarg.pocket), index);
        source = entry_source(binding_entry_at(index));
    } else if (cls == NC_NAMESPACE) {
        // A reference to a .NET object is bound as a single value with an entry on the name; an
        // ordinary namespace is bound member by member and the name itself stays as it was.
        if (net_object_number_of(v)) {
            int32_t index = databind_create(BK_VALUE, &value.pocket, left, &name, 0, 0);
            databind_attach(as_pocket(Rarg.pocket), index);
            source = entry_source(binding_entry_at(index));
        } else {
            source = databind_namespace(&value.pocket, left, &name, 0, 0);
        }
    } else {
        domain(__LINE__);
    }
    temps_pop(&value);
    release_slot(&value.pocket);
    if (!source) domain(__LINE__);
    // The caller owns this duplicate and must release it; the original stays with the entry or the
    // namespace.
    return duplicate(source);
}

void* databind_part_table(uint8_t* request, word* matrix, word* sub) {
    uint8_t m[BINDING_MESSAGE_BYTES] = {};
    bm_field<uint64_t>(m, BM_SIZE) = BINDING_MESSAGE_BYTES;
    bm_field<int32_t>(m, BM_KIND) = BK_TABLE;
    bm_field<uint64_t>(m, BM_608) = 608;
    // No entry is made for the part: the message carries the index and id from the request, and
    // the returned handle is the caller's to keep track of.
    bm_field<int32_t>(m, BM_INDEX) = bm_field<int32_t>(request, BM_INDEX);
    bm_field<int32_t>(m, BM_ID) = bm_field<int32_t>(request, BM_ID);
    if (pocket* p = binding_entry_at(bm_field<int32_t>(request, BM_INDEX)))
        bm_field<void*>(m, BM_PARENT_SOURCE) = entry_source(p);
    bm_field<int32_t>(m, BM_ITEMS) = int32_t(pocket_shape(as_pocket(*matrix))[0]);
    bm_field<int32_t>(m, BM_COLUMNS) = int32_t(pocket_shape(as_pocket(*matrix))[1]);
    const int32_t* path = bm_field<int32_t*>(request, BM_PATH);
    int32_t n = bm_field<int32_t>(request, BM_PATH_LENGTH);
    // The last two steps of the path are the part's place in its parent: a path of 2 5 3 gives
    // item 5 and column 3. A shorter path leaves both fields 0.
    if (path && n >= 2) {
        bm_field<int32_t>(m, BM_ITEM) = path[n - 2];
        bm_field<int32_t>(m, BM_LAST_COLUMN) = path[n - 1];
    }
    memcpy(m + BM_NAME, request + BM_NAME, BM_NAME_UNITS * sizeof(char16_t));
    // The name is copied as a full field from the request, so its last unit is forced to zero in
    // case it came without a terminator.
    bm_field<char16_t>(m, BM_NAME + (BM_NAME_UNITS - 1) * 2) = 0;
    schema s = sub ? schema_from_matrix(sub) : schema{0, nullptr};
    schema_put(m, s);
    int32_t status = create_source(m);
    schema_free(s);
    if (status) signal_error(int(status), 0, 0, SRC, __LINE__);
    return bm_field<void*>(m, BM_RESULT);
}

namespace {
bool same_name(word text, const char16_t* name, uint32_t length) {
    // The length is compared before any copying; a name beyond 255 units cannot match, as the copy
    // then comes out shorter than the length asked for.
    if (!is_array(text) || !is_simple_char_array(as_pocket(text)) || pocket_element_count(as_pocket(text)) != length)
        return false;
    char16_t buf[256];
    uint64_t n = copy_chars_from_array(buf, 255, as_pocket(text), false);
    return n == length && !memcmp(buf, name, length * sizeof(char16_t));
}

// The row of the schema that names the member: its second item (not
// counted), or 0. Only nested schema matrices are searched.
word schema_row_value(word schema, const char16_t* name, uint32_t length) {
    // A simple matrix holds raw data instead of item words, so it is turned away before items_of
    // is used. The first row with the name wins.
    if (!schema_shaped(schema) || pocket_kind_of(as_pocket(schema)) != KIND_NESTED_ARRAY) return 0;
    uint64_t rows = pocket_shape(as_pocket(schema))[0];
    for (uint64_t r = 0; r < rows; r++)
        if (same_name(items_of(schema)[2 * r], name, length)) return items_of(schema)[2 * r + 1];
    return 0;
}
}  // namespace

word binding_subschema_by_name(word schema, const char16_t* name, uint32_t length) {
    word v = schema_row_value(schema, name, length);
    // The word is borrowed from the schema, so the caller must hold the schema or add a count of
    // its own.
    return schema_shaped(v) ? v : 0;
}

void* binding_schema_type(word schema, const char16_t* name, uint32_t length) {
    word v = schema_row_value(schema, name, length);
    // A missing row, a nested schema and a plain value all mean no type; unlike type_handle_of_ref
    // this does not signal.
    if (!v || is_array(v) || !space_of_value(v)) return nullptr;
    pocket* ns = space_of_value(v);
    if (void* t = net_space_type_handle(ns)) return t;
    net_handles* h = net_object_handles(gui_object_of_space(space_of_value(v)));
    return h ? h->object : nullptr;
}

void net_binding_install() {
    ibeam_install(2012, bound_values);
    ibeam_install(2014, unbind);
    ibeam_install(2015, bind);
    // Links the binding kind of placeholder to entry_release; without it, dropping a bound name
    // would leave its entry in the table.
    placeholder_release_rule[PH_BINDING] = {1, entry_release};
    binding_assign_hook = assign_bound;
    binding_member_hook = member_assigned;
    binding_notices_hook = send_notices;
    // Without this test a second call would save the function as its own predecessor, and the line
    // check would call itself without end.
    if (run_deferred_gui_actions_hook != notices_at_line_check) {
        previous_gui_actions = run_deferred_gui_actions_hook;
        run_deferred_gui_actions_hook = notices_at_line_check;
    }
    event_hook_chain(EH_DOTNET, event_hook, &previous_event_hook);
    net_binding_requests_install();
}
