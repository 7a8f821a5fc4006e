// Parameter types that name an exported class of the workspace: a word after
// VT_DISPATCH in a member description of an OLEServer or ActiveXControl is the
// class name of another exported object, whose class identifier the
// description keeps.
#include "export_class_types.h"

#include "../gui/gui_model.h"
#include "ole_server.h"
#include "server_objects.h"
#include "vt_names.h"

namespace {

constexpr uint32_t NAME_UNITS = 256;

int32_t (*before)(int32_t, const char16_t*, uint32_t, bool, void**) = nullptr;
CLSID found_class;   // what the last lookup answered, read by the description at once

bool exported(int n) {
    int c = n > 0 ? gui_class_of(n) : -1;
    return c == GC_OLESERVER || c == GC_ACTIVEXCONTROL;
}

// A class object of the workspace (not an instance, nor one still being made).
server_object* class_object(int n) {
    if (!exported(n)) return nullptr;
    server_part* sp = ole_server_part(n);
    server_object* so = sp ? ole_server_object(n) : nullptr;
    return so && !(sp->server_flags & SERVER_IS_INSTANCE) ? so : nullptr;
}

bool same_text(const char16_t* a, const char16_t* b, uint32_t length) {
    for (uint32_t i = 0; i < length; i++)
        if (a[i] != b[i]) return false;
    return a[length] == 0;
}

int32_t class_type(int32_t object, const char16_t* name, uint32_t length, bool as_class, void** info) {
    if (!exported(object)) return before ? before(object, name, length, as_class, info) : 0;
    if (!as_class || !is_pocket_word(root_slot(RS_GUI_OBJECTS))) return 0;
    for (int k = 1; k < gui_object_limit(); k++) {
        server_object* so = class_object(k);
        char16_t class_name[NAME_UNITS];
        if (!so || !ole_server_class_name(k, class_name, NAME_UNITS) || !same_text(class_name, name, length)) continue;
        found_class = so->clsid;
        if (info) *info = &found_class;
        return 1;
    }
    return 0;
}

uint32_t full_name(int n, char16_t* out, uint32_t room) {
    pocket* r = gui_record(n);
    word path = r ? gui_items(as_word(r))[REC_PATH] : 0;
    char32_t t[NAME_UNITS];
    uint64_t k = is_pocket_word(path) && gui_is_text(path) ? gui_text(path, t, NAME_UNITS) : 0;
    uint32_t m = 0;
    for (uint64_t i = 0; i < k && m + 1 < room; i++) out[m++] = t[i] < 0x10000 ? char16_t(t[i]) : u'?';
    out[m] = 0;
    return m;
}

}  // namespace

bool export_class_full_name(const CLSID& clsid, char16_t* out, uint32_t room) {
    if (!is_pocket_word(root_slot(RS_GUI_OBJECTS))) return false;
    for (int k = 1; k < gui_object_limit(); k++) {
        server_object* so = class_object(k);
        if (so && IsEqualGUID(so->clsid, clsid)) return full_name(k, out, room) != 0;
    }
    return false;
}

bool export_class_of_full_name(const char16_t* name, CLSID* out) {
    if (!name || !is_pocket_word(root_slot(RS_GUI_OBJECTS))) return false;
    uint32_t length = 0;
    while (name[length]) length++;
    for (int k = 1; k < gui_object_limit(); k++) {
        server_object* so = class_object(k);
        char16_t here[NAME_UNITS];
        if (!so || !full_name(k, here, NAME_UNITS) || !same_text(here, name, length)) continue;
        *out = so->clsid;
        return true;
    }
    return false;
}

void export_class_types_install() {
    if (vt_library_type_hook == class_type) return;
    before = vt_library_type_hook;
    vt_library_type_hook = class_type;
}
