// The full start of a COM host: the interpreter started, the namespaces it
// serves copied out of the workspace image the host holds in memory (the
// one class the host wants, or every namespace at the top of the image),
// and, when asked, the servers registered for the host's module.
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "../gui/gui_model.h"
#include "com_registry.h"
#include "host_entry.h"
#include "ole_server.h"
#include "server_dispatch.h"
#include "server_objects.h"
#include "server_setup.h"
#include "server_trap.h"
#include "elemread.h"
#include "names.h"
#include "nspath.h"
#include "pocket.h"
#include "ws_load.h"

uint32_t host_load_mode = 0;

namespace {

constexpr HRESULT NOT_COPIED = 14;   // the image cannot be a copy source, or the class is not in it
constexpr uint32_t NAME_UNITS = 256;

// What the pick for a class found.
enum pick_outcome { PICK_NONE, PICK_NAME, PICK_HELD, PICK_NAME_CLASH };

struct class_pick {
    CLSID clsid;
    pick_outcome outcome;
};

bool is_nested(word w) { return is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_NESTED_ARRAY; }

// The text of a character value of the image (up to room-1 units).
uint32_t text_of(word v, char16_t* out, uint32_t room) {
    uint32_t k = 0;
    if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY && pocket_rank(as_pocket(v)) <= 1) {
        pocket* p = as_pocket(v);
        uint64_t n = pocket_element_count(p);
        for (uint64_t i = 0; i < n && k + 1 < room; i++) {
            uint32_t c = pocket_char(p, i);
            out[k++] = c < 0x10000 ? char16_t(c) : u'?';
        }
    }
    out[k] = 0;
    return k;
}

// The value the image's table keeps for object k (of that serial) under id, 0 when none.
word kept_value(word table, int32_t k, int32_t serial, int32_t id) {
    word list = pocket_element_count(as_pocket(table)) > uint64_t(T_OTHER) ? gui_items(table)[T_OTHER] : 0;
    if (!is_nested(list)) return 0;
    uint64_t m = pocket_element_count(as_pocket(list));
    for (uint64_t i = 0; i < m; i++) {
        word e = gui_items(list)[i];
        if (!is_nested(e) || pocket_element_count(as_pocket(e)) < 2) continue;
        word h = gui_items(e)[0];
        if (!is_pocket_word(h) || pocket_type(as_pocket(h)) != ET_INT32 || pocket_element_count(as_pocket(h)) < 3)
            continue;
        const int32_t* head = static_cast<const int32_t*>(pocket_data(as_pocket(h)));
        if (head[0] == k && head[1] == serial && head[2] == id) return gui_items(e)[1];
    }
    return 0;
}

// The top-level name of the first class object of the image (not an
// instance) that serves the class, into name; false when there is none.
bool image_class_name(word table, const CLSID& clsid, char16_t* name) {
    word objects = is_nested(table) && pocket_element_count(as_pocket(table)) > uint64_t(T_OBJECTS)
                       ? gui_items(table)[T_OBJECTS] : 0;
    if (!is_nested(objects)) return false;
    uint64_t count = pocket_element_count(as_pocket(objects));
    for (uint64_t i = 0; i < count; i++) {
        word r = gui_items(objects)[i];
        if (!is_nested(r) || pocket_element_count(as_pocket(r)) <= uint64_t(REC_PATH)) continue;
        word h = gui_items(r)[REC_HEAD];
        if (!is_pocket_word(h) || pocket_type(as_pocket(h)) != ET_INT32 ||
            pocket_element_count(as_pocket(h)) < uint64_t(H_WORDS))
            continue;
        const int32_t* head = static_cast<const int32_t*>(pocket_data(as_pocket(h)));
        if (head[H_CLASS] != GC_OLESERVER && head[H_CLASS] != GC_ACTIVEXCONTROL) continue;
        int32_t k = int32_t(i + 1), serial = head[H_SERIAL];
        if (kept_value(table, k, serial, SERVER_KEPT_NAMESPACE_ID)) continue;   // an instance
        char16_t text[NAME_UNITS];
        CLSID got;
        if (!text_of(kept_value(table, k, serial, PID_SERVER_CLASSID), text, NAME_UNITS) ||
            CLSIDFromString(text, &got) != S_OK || !IsEqualGUID(got, clsid))
            continue;
        // #.Ctl.Sub is copied as Ctl
        uint32_t n = text_of(gui_items(r)[REC_PATH], text, NAME_UNITS);
        uint32_t from = n >= 2 && text[0] == u'#' && text[1] == u'.' ? 2 : 0, to = from;
        while (to < n && text[to] != u'.') to++;
        if (to == from) continue;
        memcpy(name, text + from, (to - from) * sizeof(char16_t));
        name[to - from] = 0;
        return true;
    }
    return false;
}

// A live class object of the workspace that serves the class.
bool workspace_serves(const CLSID& clsid) {
    if (!is_pocket_word(root_slot(RS_GUI_OBJECTS))) return false;
    for (int n = 1; n < gui_object_limit(); n++) {
        server_part* sp = server_part_of(n);
        server_object* so = sp ? ole_server_object(n) : nullptr;
        if (so && !(sp->server_flags & SERVER_IS_INSTANCE) && IsEqualGUID(so->clsid, clsid)) return true;
    }
    return false;
}

word pick_class(pocket*, word table, void* context) {
    auto* p = static_cast<class_pick*>(context);
    char16_t name[NAME_UNITS];
    if (!image_class_name(table, p->clsid, name)) return 0;
    uint64_t n = 0;
    char32_t wide[NAME_UNITS];
    for (; name[n]; n++) wide[n] = name[n];
    // a name the workspace holds already is not copied over
    word here = as_word(current_space());
    set_current_space(as_word(root_namespace()));
    pocket* held = symbol_lookup(wide, n, ET_WCHAR32, lookup_no_insert, 0);
    set_current_space(here);
    if (held && sn_class(held) != NC_UNDEFINED) {
        p->outcome = workspace_serves(p->clsid) ? PICK_HELD : PICK_NAME_CLASH;
        return 0;
    }
    p->outcome = PICK_NAME;
    return as_word(wide_string_array(name));
}

word pick_spaces(pocket*, word, void*) { return COPY_PICK_SPACES; }

struct copy_job {
    staged_image* image;
    class_pick* pick;   // null: every namespace
    uint64_t copied;
};

void copy_step(void* context) {
    auto* j = static_cast<copy_job*>(context);
    j->copied = j->pick ? copy_image_picked(j->image, as_word(root_namespace()), pick_class, j->pick)
                        : copy_image_picked(j->image, as_word(root_namespace()), pick_spaces, nullptr);
}

// The image staged as a copy source: false when it is none.
bool stage(const void* image, uint64_t size, staged_image* out) {
    uint64_t bytes = image && size ? workspace_image_bytes(static_cast<const uint8_t*>(image)) : 0;
    if (!bytes || bytes > size) return false;
    // the stager reads from a descriptor: the image goes into an anonymous file
    int fd = memfd_create("copy source", MFD_CLOEXEC);
    if (fd < 0) return false;
    const char* at = static_cast<const char*>(image);
    for (uint64_t done = 0; done < bytes;) {
        ssize_t put = write(fd, at + done, size_t(bytes - done));
        if (put <= 0) {
            close(fd);
            return false;
        }
        done += uint64_t(put);
    }
    int status = workspace_image_stage(fd, 0, bytes, out);
    close(fd);
    return status == 0;
}

}  // namespace

extern "C" HRESULT Tavrel_Load(const void* image, uint64_t size, uint32_t mode, const CLSID* clsid,
                               const char16_t* module_path) {
    char16_t options[64] = u"XPLOOKANDFEEL=0";
    uint32_t no_init = 0;
    if (clsid && no_ole_initialize_value(*clsid, &no_init) == 0 && no_init) {
        const char16_t* more = u" NOOLEINITIALIZE=1";
        uint32_t k = 0;
        while (options[k]) k++;
        for (uint32_t i = 0; more[i]; i++) options[k++] = more[i];
        options[k] = 0;
    }
    if (!start_embedded(options)) return E_FAIL;
    HRESULT result = NOT_COPIED;
    staged_image staged;
    if (stage(image, size, &staged)) {
        host_load_mode = mode;
        class_pick pick{clsid ? *clsid : GUID_NULL, PICK_NONE};
        copy_job job{&staged, clsid ? &pick : nullptr, 0};
        uint32_t error = 0;
        // the copy consumes the staged image, whatever becomes of it
        bool ok = server_trapped_call(copy_step, &job, &error);
        if (clsid)
            result = !ok ? NOT_COPIED
                     : pick.outcome == PICK_NAME && job.copied ? S_OK
                     : pick.outcome == PICK_HELD               ? S_OK
                     : pick.outcome == PICK_NAME_CLASH         ? E_FAIL
                                                               : NOT_COPIED;
        else
            result = ok && job.copied ? S_OK : E_FAIL;
    }
    if (result == S_OK && (mode == 1 || mode == 3)) result = Tavrel_RegisterActiveXControls(mode == 1, module_path);
    host_load_mode = 0;
    com_callbacks_allowed = 1;
    return result;
}
