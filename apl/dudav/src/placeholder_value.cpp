// Values fetched on use (external variables, shared variables, properties,
// futures, received data, system properties): an external variable's value
// is read from its file here; any other placeholder yields a value only where its owner has installed the
// fetch, else the accessor reports it.
#include <cstdlib>
#include <cstring>
#include "accessor.h"
#include "error.h"
#include "externalise.h"
#include "file_links.h"
#include "names.h"
#include "xvar.h"
#include "future.h"
#include "isolate.h"
#include "sv_services.h"
#include "deferred_data.h"
#include "sysprops.h"
#include "databind.h"

// Turns a placeholder held in a slot into its value, in place: resolve_value_pocket tests the
// kinds in turn and the first match handles the slot. The hooks start null, and those called here
// are tested first. Separately, binding_positions_keep holds one node's position list in globals
// that its next call replaces.
void (*resolve_placeholder_hook)(word* slot, int mode, int flag) = nullptr;
sv_service_table sv_services = {};
void (*binding_assign_hook)(pocket* node) = nullptr;
int64_t* binding_positions = nullptr;
uint64_t binding_position_count = 0;
const pocket* binding_positions_node = nullptr;

// The copy is malloc'd, so it stays put when the heap moves pockets. The node is recorded even
// when no positions are kept; the count is then 0 and the pointer null.
void binding_positions_keep(pocket* positions, const pocket* node) {
    free(binding_positions);
    binding_positions = nullptr;
    binding_position_count = 0;
    binding_positions_node = node;
    uint64_t n = pocket_element_count(positions);
    if (!n || pocket_type(positions) != ET_INT64) return;
    binding_positions = static_cast<int64_t*>(malloc(n * sizeof(int64_t)));
    if (!binding_positions) return;
    memcpy(binding_positions, pocket_data(positions), n * sizeof(int64_t));
    binding_position_count = n;
}
void (*binding_member_hook)(pocket* node) = nullptr;
int binding_tables_alive = 0;
int binding_notices_waiting = 0;
void (*binding_notices_hook)() = nullptr;

// Mode reaches only the final hook; flag also reaches the isolate fetch.
void resolve_value_pocket(word* slot, int mode, int flag) {
    word w = *slot;
    // Small constants (below 512) must be ruled out before the kind is read, since they are not
    // addresses.
    if (!is_pocket_word(w) || pocket_kind_of(as_pocket(w)) != KIND_PLACEHOLDER) return;
    if (placeholder_subtype(as_pocket(w)) == 0) {
        xvar_fetch(slot);
        return;
    }
    if (is_file_backed(w)) {
        linked_variable_value(slot);
        return;
    }
    if (placeholder_subtype(as_pocket(w)) == PH_BINDING) {
        // a bound variable: its value is the entry's own
        word v = pword(as_pocket(w), BE_VALUE);
        // Count the value before releasing the slot: that release may drop the entry's last
        // reference, and the value with it.
        if (is_pocket_word(v)) add_ref(as_pocket(v));
        release_slot(slot);
        *slot = v;
        return;
    }
    if (placeholder_subtype(as_pocket(w)) == PH_FUTURE) {
        future_await(slot);
        return;
    }
    if (is_deferred_data(w)) {
        deferred_data_resolve(slot);
        return;
    }
    if (placeholder_subtype(as_pocket(w)) == PH_ISOLATE) {
        isolate_value_fetch(slot, flag);
        return;
    }
    if (placeholder_subtype(as_pocket(w)) == PH_SV_SHARE) {
        if (!sv_services.reference) signal_error(ERR_NONCE, 0, 0, "placeholder", __LINE__);
        sv_services.reference(slot);
        return;
    }
    if (placeholder_subtype(as_pocket(w)) == PH_SYSTEM_PROPERTY) {
        system_property_resolve(slot);
        return;
    }
    if (externalised_value(slot)) return;
    // With no hook installed, the slot still holds the placeholder on return.
    if (resolve_placeholder_hook) resolve_placeholder_hook(slot, mode, flag);
}

void resolve_value_default(word* slot) { resolve_value_pocket(slot, 0, 1); }
