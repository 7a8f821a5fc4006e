// The object services the bridge fills the Explorer's loaded-metadata list
// with while it reads an assembly: is one of that name loaded, link a new
// assembly record, and the namespace of a name in a module.
#include "net_metadata_services.h"
#include "utf8form.h"
#include <string>
#include "heap.h"
#include "pocket.h"
#include "plugin_entries.h"
#include "../session/explorer_metadata.h"

namespace {

plugin_error_frame* object_frames = nullptr;

// A record the list can hold: a nested vector with at least the fields
// of an assembly (name, next, modules) or of a module (name, namespaces).
bool is_record(pocket* r, uint64_t fields) {
    return r && pocket_kind_of(r) == KIND_NESTED_ARRAY && pocket_rank(r) == 1 && pocket_element_count(r) >= fields;
}

// The text of a character array as UTF-16; empty for anything else.
std::u16string text_of_slot(const word* slot) {
    std::u16string s;
    if (!slot || !is_pocket_word(*slot)) return s;
    pocket* p = as_pocket(*slot);
    unsigned t = pocket_type(p);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || (t != ET_WCHAR8 && t != ET_WCHAR16 && t != ET_WCHAR32)) return s;
    const void* d = pocket_data(p);
    for (uint64_t k = 0, n = pocket_element_count(p); k < n; k++) {
        char32_t c = t == ET_WCHAR8    ? static_cast<const uint8_t*>(d)[k]
                     : t == ET_WCHAR16 ? static_cast<const char16_t*>(d)[k]
                                       : static_cast<const char32_t*>(d)[k];
        utf16_append(s, c);
    }
    return s;
}

struct namespace_request {
    pocket* module;
    const char16_t* name;
    pocket* out;
};

}  // namespace

uintptr_t net_has_named_item(void*, const char16_t* name) {
    return name && metadata_assembly_find(name) ? 1 : 0;
}

uintptr_t net_push_named_item(void*, pocket* record) {
    if (!is_record(record, MDA_MODULES + 1)) return 0;
    // a record already on the list, linked again, would make it a ring; a
    // second record of a name the list holds would never be found
    if (metadata_assembly_linked(record)) return 0;
    std::u16string name = text_of_slot(&static_cast<word*>(pocket_data(record))[MDA_NAME]);
    if (metadata_assembly_find(name.c_str())) return 0;
    metadata_assembly_add(add_ref(record));
    return 1;
}

pocket* net_named_node(void*, pocket* tree, word* slot) {
    if (!is_record(tree, MDM_NAMESPACES + 1)) return nullptr;
    // the list keeps the unnamed namespace under the empty name, which the
    // Explorer shows as "[Unnamed]"
    std::u16string name = text_of_slot(slot);
    if (name == u"[Unnamed]") name.clear();
    namespace_request r{tree, name.c_str(), nullptr};
    // a full workspace answers null: the error goes no further than here,
    // not through the bridge's frames
    if (plugin_trapped(&object_frames, false,
                       [](void* c) {
                           auto* q = static_cast<namespace_request*>(c);
                           q->out = metadata_namespace_get(q->module, q->name);
                       },
                       nullptr, &r))
        return nullptr;
    return r.out;
}
