// )COPY, )PCOPY and ⎕CY: the saved workspace is read and checked apart, its
// blocks are put into the workspace heap beside the active workspace, the
// chosen names are copied out of its root namespace as ⎕NS copies names
// between namespaces, and the rest of the image is left as garbage.
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include "oo_upgrade.h"
#include "utf8form.h"
#include "deferred_data.h"
#include "elemread.h"
#include "error.h"
#include "fnbody.h"
#include "heap.h"
#include "host.h"
#include "names.h"
#include "nspath.h"
#include "root.h"
#include "source_ref.h"
#include "syscmd.h"
#include "syscoms.h"
#include "sysvars.h"
#include "tokens.h"
#include "ws.h"
#include "ws_load.h"
#include "ws_upgrade.h"
#include "fncall.h"
#include "si.h"
#include "ws_status.h"

// Finding a workspace along WSPATH (ws_cmds.cpp).
bool workspace_find_open(const char32_t* name, int* fd, char* path, size_t room);

namespace {
const char SRC[] = "qsys";
constexpr size_t PATH_BYTES = 4096;
constexpr uint64_t COPY_NAME_MAX = 1024;  // characters of one listed name
constexpr uint64_t COPY_ROOM_WORDS = 8192;  // room kept beside the image for the copies (tuned)

void say(const char* text) { host_output_narrow(text); }

struct copy_state {
    bool quiet;    // ⎕CY: the first failure is signalled
    bool pcopy;    // nothing that exists is replaced
    temps_node target, source, names, list;
    temps_node gui;   // the source's GUI object table, 0 when none
    temps_node si;    // the source's state indicator, 0 when none
    staged_image image;
};
copy_state cs;
bool copy_running = false;
// A copy whose names are picked once the image lies in the heap.
word (*copy_pick)(pocket* root, word gui_table, void* context) = nullptr;
void* copy_pick_context = nullptr;
bool copy_spaces_only = false;   // every namespace at the top of the image's root
uint64_t copy_names_copied = 0;

error_hook_fn outer_error_hook = nullptr;
}  // namespace

void (*gui_foreign_space_hook)(pocket* ns) = nullptr;
void (*gui_copied_space_hook)(pocket* source, pocket* copy, word source_table) = nullptr;

namespace {

// An error inside the copy: the namespace in use is the target again, and
// the hook the copy found runs as well.
void copy_error_hook(uint32_t code) {
    copy_running = false;
    copy_pick = nullptr;
    copy_pick_context = nullptr;
    copy_spaces_only = false;
    workspace_image_discard(&cs.image);
    if (is_pocket_word(cs.target.pocket)) set_current_space(cs.target.pocket);
    error_hook_fn outer = outer_error_hook;
    outer_error_hook = nullptr;
    if (outer) outer(code);
}

void write_name(const char32_t* text, uint64_t n) {
    host_output_counted(text, 9, n);
}

// Whether an existing name of this class may not be replaced.
bool is_protected(unsigned cls, bool pcopy) {
    if (cls == NC_UNDEFINED) return false;
    if (pcopy) return true;
    return !(cls == NC_VARIABLE || cls == NC_FUNCTION || cls == NC_OPERATOR || cls == NC_NAMESPACE ||
             cls == NC_LINK);
}

bool copyable_class(unsigned cls) { return (cls >= NC_LABEL && cls <= NC_OPERATOR) || cls == NC_NAMESPACE; }

// Looks a name up in the namespace held by `space` without adding it.
pocket* lookup_in(word space, const char32_t* text, uint64_t n) {
    set_current_space(space);
    return symbol_lookup(text, n, ET_WCHAR32, lookup_no_insert, 0);
}

[[noreturn]] void copy_fails(int status, int line) {
    signal_error(status == WS_INSUFFICIENT ? ERR_LIMIT : ERR_DOMAIN, workspace_status_message(status), 0, SRC,
                 line);
}

void settle_image_spaces();

void report(int status, const char32_t* name, uint64_t n) {
    if (cs.quiet) {
        // the names copied before stay: what they hold leaves the image first
        if (status == WS_NAME_NOT_COPIED) settle_image_spaces();
        set_current_space(cs.target.pocket);
        copy_fails(status, 3410);
    }
    say(status == WS_NAME_NOT_FOUND ? "not found " : "not copied ");
    write_name(name, n);
    say("\n");
}

// Runs before the upgrade chain: a record of an older image may lack the link.
void mark_foreign(pocket* ns) {
    word* link = space_record_word(ns, NS_GUI);
    if (gui_foreign_space_hook && link && is_pocket_word(*link)) gui_foreign_space_hook(ns);
}

// A class, interface or instance the source's root owns is not rebuilt
// name by name (that would lose what makes it one): the image's own record
// moves under the target, so that instances copied with their class stay
// its instances. False for any other value.
bool adopt_class_space(pocket* node, const char32_t* name, uint64_t n) {
    pocket* from = follow_links(node);
    pocket* ns = sn_class(from) == NC_NAMESPACE ? space_of_ref(sn_value(from)) : nullptr;
    if (!ns || !(ns_flags(ns) & NSF_LINK_KEEPERS) || space_parent(ns) != space_of_ref(cs.source.pocket)) return false;
    temps_node hv;
    temps_push(&hv, add_ref(as_pocket(sn_value(from))));
    set_current_space(cs.target.pocket);
    pocket* t = symbol_lookup(name, n, ET_WCHAR32, new_symbol_node, 0);
    release_slot(&sn_value(t));
    sn_set_class(t, NC_UNDEFINED);
    sn_value(t) = hv.pocket;   // the count moves in
    sn_set_class(t, NC_NAMESPACE);
    temps_pop(&hv);
    ns = space_of_ref(sn_value(t));
    store_counted(&pword(ns, NS_PARENT), pword(as_pocket(cs.target.pocket), NS_OWN_REF));
    return true;
}

uint64_t node_name(pocket* node, char32_t* out, uint64_t room);

// A namespace of the image that comes over as it is: not its root, not a
// GUI object's (the GUI layer remakes those), not a class or an instance
// (they move whole above) and not the null object.
bool plain_image_space(pocket* ns) {
    if (!ns || ns == space_of_ref(cs.source.pocket) || !space_record_word(ns, NS_FLAGS)) return false;
    if (ns_flags(ns) & (NSF_LINK_KEEPERS | NSF_UNATTACHED | NSF_NULL | NSF_ROOT | NSF_SESSION)) return false;
    if (is_pocket_word(pword(ns, NS_GUI))) return false;
    for (pocket* p = space_parent(ns); p; p = space_parent(p))
        if (p == space_of_ref(cs.source.pocket)) return true;
    return false;
}

// A name of the source holding a namespace: the target's name holds the
// same one (the image's # stands for this workspace's), so every value of
// the source that refers to it still does after the copy. False for a
// namespace that is copied name by name.
bool share_image_space(pocket* node, const char32_t* name, uint64_t n) {
    pocket* from = follow_links(node);
    if (sn_class(from) != NC_NAMESPACE) return false;
    word v = sn_value(from);
    pocket* ns = space_of_ref(v);
    if (!ns) return false;
    bool root = ns == space_of_ref(cs.source.pocket);
    if (root) v = pword(root_namespace(), NS_OWN_REF);
    if (!is_pocket_word(v) || (!root && !plain_image_space(ns))) return false;
    temps_node hv;
    temps_push(&hv, add_ref(as_pocket(v)));
    set_current_space(cs.target.pocket);
    pocket* t = symbol_lookup(name, n, ET_WCHAR32, new_symbol_node, 0);
    // the new value goes in before the old goes: a namespace named by this
    // node that dies with it must not find the node empty and drop it
    word old = sn_value(t);
    sn_set_class(t, NC_UNDEFINED);
    sn_value(t) = hv.pocket;   // the count moves in
    sn_set_class(t, NC_NAMESPACE);
    temps_pop(&hv);
    temps_push(&hv, add_ref(t));
    release_word(old);
    t = as_pocket(hv.pocket);
    temps_pop(&hv);
    t->ref_count--;   // the tree holds it
    if (root) return true;
    // copied under the name it was made under, or unnamed: it is named by
    // this one
    ns = space_of_ref(sn_value(t));
    word own = pword(ns, NS_NAME);
    static char32_t text[COPY_NAME_MAX + 1];
    if (!is_pocket_word(own) || (node_name(as_pocket(own), text, COPY_NAME_MAX) == n &&
                                 memcmp(text, name, n * sizeof(char32_t)) == 0))
        store_counted(&pword(ns, NS_NAME), as_word(t));
    return true;
}

// ---- after the names: what the image's namespaces still hold of its root ----
// Read afresh at each search: an allocation between two moves them.
pocket* settle_source;   // the image's root
word settle_root_ref;    // this workspace's #

bool child_of_source(pocket* p) {
    pocket* s = space_of_ref(cs.source.pocket);
    return pocket_kind_of(p) == KIND_INTERP_RECORD && is_namespace_pocket(p) && space_record_word(p, NS_FLAGS) &&
           p != s && space_parent(p) == s;
}

// A reference to the image's # in a name or an array becomes one to this #.
void retarget_source_root(pocket* p, void*) {
    unsigned k = pocket_kind_of(p);
    if (k == KIND_TREE_NODE) {
        if (pocket_block_words(p) <= SN_VALUE || sn_class(p) != NC_NAMESPACE) return;
        word v = sn_value(p);
        if (is_pocket_word(v) && space_of_ref(v) == settle_source) store_counted(&sn_value(p), settle_root_ref);
    } else if (k == KIND_NESTED_ARRAY) {
        word* d = static_cast<word*>(pocket_data(p));
        for (uint64_t i = 0, n = pocket_element_count(p); i < n; i++)
            if (is_pocket_word(d[i]) && pocket_kind_of(as_pocket(d[i])) == KIND_INTERP_RECORD &&
                space_of_ref(d[i]) == settle_source)
                store_counted(&d[i], settle_root_ref);
    }
}

// A name of the image's root: held in a name list of code, it stands for
// the target's name of that text.
bool source_root_name(word w) {
    if (!is_pocket_word(w) || pocket_kind_of(as_pocket(w)) != KIND_TREE_NODE) return false;
    pocket* r = sn_owner_ref(as_pocket(w));
    return r && space_of_ref(as_word(r)) == space_of_ref(cs.source.pocket);
}

bool names_of_source_root(pocket* p) {
    if (pocket_kind_of(p) != KIND_POCKET_LIST) return false;
    for (uint64_t k = 0, n = name_list_count(p); k < n && 3 + k < pocket_block_words(p); k++)
        if (source_root_name(pocket_item(p, k))) return true;
    return false;
}

// Code copied from the image (dfns, derived functions) names the image's
// root names: it names the target's instead, made where missing.
void rebind_source_root_names() {
    temps_node hl;
    uint64_t n = heap_gather_pockets(names_of_source_root, &hl);
    for (uint64_t k = 0; k < n; k++) {
        word w = static_cast<word*>(pocket_data(as_pocket(hl.pocket)))[k];
        if (!is_pocket_word(w)) continue;
        uint64_t count = name_list_count(as_pocket(w));
        for (uint64_t i = 0; i < count; i++) {
            pocket* list = as_pocket(static_cast<word*>(pocket_data(as_pocket(hl.pocket)))[k]);
            if (!source_root_name(pocket_item(list, i))) continue;
            set_current_space(cs.target.pocket);
            pocket* mine = lookup_node_name(new_symbol_node, as_pocket(pocket_item(list, i)));
            list = as_pocket(static_cast<word*>(pocket_data(as_pocket(hl.pocket)))[k]);
            if (mine) store_counted(&pocket_item(list, i), as_word(mine));
        }
    }
    if (n) {
        temps_pop(&hl);
        release_word(hl.pocket);
    }
}

// The image's namespaces below its root come under the target (the ones
// the copy did not reach go with the rest of the image), each with a name
// node of its own rather than one of the image's tree.
void settle_image_spaces() {
    settle_source = space_of_ref(cs.source.pocket);
    settle_root_ref = pword(root_namespace(), NS_OWN_REF);
    if (!settle_source || !is_pocket_word(settle_root_ref)) return;
    heap_for_each_pocket(retarget_source_root, nullptr);
    rebind_source_root_names();
    temps_node hl;
    uint64_t n = heap_gather_pockets(child_of_source, &hl);
    for (uint64_t k = 0; k < n; k++) {
        // the gathering's allocation may have collected some of them
        word w = static_cast<word*>(pocket_data(as_pocket(hl.pocket)))[k];
        if (!is_pocket_word(w)) continue;
        pocket* ns = as_pocket(w);
        store_counted(&pword(ns, NS_PARENT), pword(as_pocket(cs.target.pocket), NS_OWN_REF));
        word own = pword(ns, NS_NAME);
        if (!is_pocket_word(own) || node_owner_space(as_pocket(own)) == as_pocket(cs.target.pocket)) continue;
        uint64_t words = pocket_block_words(as_pocket(own));
        word* b = getspace(words);
        ns = as_pocket(static_cast<word*>(pocket_data(as_pocket(hl.pocket)))[k]);
        own = pword(ns, NS_NAME);
        memcpy(b + 2, pw(as_pocket(own)) + 2, (words - 2) * 8);
        pocket* c = reinterpret_cast<pocket*>(b);
        c->ref_count = 1;
        c->flags &= ~(SN_THREAD | SN_CLASS_MASK | SN_LOCALISED);
        pword(c, SN_LEFT) = pword(c, SN_RIGHT) = pword(c, SN_VALUE) = pword(c, SN_OWNER) = 0;
        word* oc = &pword(ns, NS_NAME);
        word was = *oc;
        *oc = as_word(c);
        release_word(was);
    }
    if (n) {
        temps_pop(&hl);
        release_word(hl.pocket);
    }
}

// Copies the source name node (held in cs.list's slot) into the target.
void copy_one(pocket* node, const char32_t* name, uint64_t n) {
    temps_node hn;
    temps_push(&hn, add_ref(node));
    pocket* t = lookup_in(cs.target.pocket, name, n);
    if (t && is_protected(sn_class(t), cs.pcopy)) {
        temps_pop(&hn);
        release_word(hn.pocket);
        report(WS_NAME_NOT_COPIED, name, n);
        return;
    }
    if (t && sn_class(t) != NC_UNDEFINED && sn_class(t) != sn_class(as_pocket(hn.pocket))) {
        // a name of another class is replaced whole
        release_slot(&sn_value(t));
        sn_set_class(t, NC_UNDEFINED);
    }
    if (!adopt_class_space(as_pocket(hn.pocket), name, n) && !share_image_space(as_pocket(hn.pocket), name, n))
        copy_name_into_space(as_pocket(hn.pocket), COPY_FROM_IMAGE);
    // a namespace that was a GUI object becomes one here too
    pocket* from = follow_links(as_pocket(hn.pocket));
    pocket* ns = sn_class(from) == NC_NAMESPACE ? space_of_ref(sn_value(from)) : nullptr;
    if (gui_copied_space_hook && cs.gui.pocket && ns && is_pocket_word(pword(ns, NS_GUI))) {
        pocket* to = lookup_in(cs.target.pocket, name, n);
        pocket* copy = to && sn_class(to) == NC_NAMESPACE ? space_of_ref(sn_value(to)) : nullptr;
        if (copy && copy != ns) gui_copied_space_hook(ns, copy, cs.gui.pocket);
        set_current_space(cs.target.pocket);
    }
    temps_pop(&hn);
    release_word(hn.pocket);
    copy_names_copied++;
}

// The text of a symbol node's name as 32-bit characters.
uint64_t node_name(pocket* node, char32_t* out, uint64_t room) {
    const char16_t* s = sn_name(node);
    uint64_t words = pocket_block_words(node);
    const char16_t* end = reinterpret_cast<const char16_t*>(pw(node) + words);
    uint64_t n = 0;
    while (s < end && *s && n < room) {
        uint32_t c = *s++;
        if (utf16_high(c) && s < end && utf16_low(*s)) c = utf16_join(c, *s++);
        out[n++] = c;
    }
    return n;
}

// The names of the source root namespace, counted, in a nested vector.
pocket* source_nodes() {
    set_current_space(cs.source.pocket);
    uint64_t n = symtree_node_count(nullptr);
    pocket* list = pocket_alloc(ET_NESTED, 1, n);
    word* d = static_cast<word*>(pocket_data(list));
    memset(d, 0, (n ? n : 1) * sizeof(word));
    uint64_t k = 0;
    set_current_space(cs.source.pocket);
    for (pocket* x = symtree_next(nullptr); x && k < n; x = symtree_next(x)) d[k++] = as_word(add_ref(x));
    set_current_space(cs.target.pocket);
    return list;
}

void copy_all() {
    temps_push(&cs.list, source_nodes());
    pocket* list = as_pocket(cs.list.pocket);
    uint64_t n = pocket_shape(list)[0];
    static char32_t name[COPY_NAME_MAX + 1];
    for (uint64_t k = 0; k < n; k++) {
        pocket* x = as_pocket(static_cast<word*>(pocket_data(as_pocket(cs.list.pocket)))[k]);
        unsigned c = sn_class(x);
        if (!copyable_class(c) || !is_pocket_word(sn_value(follow_links(x)))) continue;
        if (copy_spaces_only && c != NC_NAMESPACE) continue;
        uint64_t len = node_name(x, name, COPY_NAME_MAX);
        copy_one(x, name, len);
    }
    temps_pop(&cs.list);
    release_word(cs.list.pocket);
}

// Row k of the names matrix (blank-padded 32-bit text): its length, or
// COPY_NAME_MAX + 1 when a blank is followed by more text.
uint64_t names_row(uint64_t k, char32_t* out) {
    pocket* m = as_pocket(cs.names.pocket);
    uint64_t cols = pocket_rank(m) == 2 ? pocket_shape(m)[1] : pocket_element_count(m);
    uint64_t n = 0, i = 0;
    for (; i < cols; i++) {
        uint32_t c = pocket_char(m, k * cols + i);
        if (c == U' ') break;
        if (n < COPY_NAME_MAX) out[n] = c;
        n++;
    }
    for (; i < cols; i++)
        if (pocket_char(m, k * cols + i) != U' ') return COPY_NAME_MAX + 1;
    return n;
}

// The system variables a copy takes from the source's root namespace: those
// that live in a namespace's own block. -1 for any other name.
int copied_sysvar(const char32_t* name, uint64_t n) {
    static const struct { const char32_t* text; int id; } rows[] = {
        {U"CT", 0}, {U"DIV", 1}, {U"IO", 2}, {U"PP", 4}, {U"RL", 6}, {U"RTL", 7},
        {U"ML", 15}, {U"WX", 17}, {U"USING", 18}, {U"AVU", 19},
    };
    if (n < 2 || name[0] != U'⎕') return -1;
    for (const auto& r : rows) {
        uint64_t k = 0;
        while (r.text[k] && k + 1 < n) {
            char32_t c = name[k + 1];
            if (c >= U'a' && c <= U'z') c -= 32;
            if (c != r.text[k]) break;
            k++;
        }
        if (!r.text[k] && k + 1 == n) return r.id;
    }
    return -1;
}

// The namespace of the source that path.⎕X names (the name without its
// last dot and system name), held in *out; false when there is none.
bool sysvar_path_space(const char32_t* name, uint64_t n, temps_node* out) {
    uint64_t dot = n;
    while (dot > 0 && name[dot - 1] != U'.') dot--;
    if (dot < 2 || dot >= n || name[dot] != U'⎕') return false;
    temps_push(out, add_ref(as_pocket(cs.source.pocket)));
    bool found = true;
    for (uint64_t a = 0; a < dot - 1 && found;) {
        uint64_t b = a;
        while (b < dot - 1 && name[b] != U'.') b++;
        pocket* x = b > a ? lookup_in(out->pocket, name + a, b - a) : nullptr;
        x = x ? follow_links(x) : nullptr;
        pocket* ns = x && sn_class(x) == NC_NAMESPACE ? space_of_ref(sn_value(x)) : nullptr;
        if (ns) store_counted(&out->pocket, as_word(ns));
        found = ns != nullptr;
        a = b + 1;
    }
    set_current_space(cs.target.pocket);
    if (!found) {
        temps_pop(out);
        release_word(out->pocket);
    }
    return found;
}

// The source's value of system variable id becomes the current namespace's.
void copy_sysvar(int id, word from) {
    set_current_space(from);
    word* cell = sysvar_slot_quiet(id);
    word v = cell && is_pocket_word(*cell) ? as_word(add_ref(as_pocket(*cell))) : 0;
    set_current_space(cs.target.pocket);
    if (!v) return;
    // ⎕RL's cell holds the generator's record, not a value a user assigns
    if (id == SV_RL) {
        sysvar_store_as_is(id, v);
        return;
    }
    release_register(Rarg);
    Rarg.pocket = v;
    sysvar_assign(id);
    release_register(Rarg);
}

void copy_listed() {
    pocket* m = as_pocket(cs.names.pocket);
    uint64_t rows = pocket_rank(m) == 2 ? pocket_shape(m)[0] : 1;
    static char32_t name[COPY_NAME_MAX + 1];
    // every name is looked at before anything is copied
    for (int pass = 0; pass < 2; pass++) {
        for (uint64_t k = 0; k < rows; k++) {
            uint64_t n = names_row(k, name);
            if (n == 0) continue;
            int id = n <= COPY_NAME_MAX ? copied_sysvar(name, n) : -1;
            if (id >= 0) {
                if (pass == 1) copy_sysvar(id, cs.source.pocket);
                continue;
            }
            // path.⎕X: the system variable of that namespace of the source
            uint64_t last = n <= COPY_NAME_MAX ? n : 0;
            while (last > 0 && name[last - 1] != U'.') last--;
            id = last > 0 ? copied_sysvar(name + last, n - last) : -1;
            if (id >= 0) {
                temps_node hs;
                bool found = sysvar_path_space(name, n, &hs);
                if (!found) {
                    if (pass == 1 || cs.quiet) report(WS_NAME_NOT_FOUND, name, last - 1);
                    continue;
                }
                if (pass == 1) copy_sysvar(id, hs.pocket);
                temps_pop(&hs);
                release_word(hs.pocket);
                continue;
            }
            pocket* x = n <= COPY_NAME_MAX && name[0] != U'⎕' ? lookup_in(cs.source.pocket, name, n) : nullptr;
            bool found = x && copyable_class(sn_class(x)) && is_pocket_word(sn_value(follow_links(x)));
            set_current_space(cs.target.pocket);
            if (pass == 0) {
                if (!found && cs.quiet) report(WS_NAME_NOT_FOUND, name, n < COPY_NAME_MAX ? n : COPY_NAME_MAX);
                continue;
            }
            if (!found) {
                report(WS_NAME_NOT_FOUND, name, n < COPY_NAME_MAX ? n : COPY_NAME_MAX);
                continue;
            }
            copy_one(x, name, n);
        }
    }
}

void copy_staged();

// The engine: Rarg holds the file name (32-bit text), cs.names the names
// (0 for all).
void copy_from_file(const char32_t* file) {
    static char path[PATH_BYTES];
    int fd = -1;
    if (!workspace_find_open(file, &fd, path, sizeof path)) {
        if (cs.quiet) copy_fails(WS_NOT_FOUND, 3301);
        host_output_string(workspace_status_text(WS_NOT_FOUND), 8);
        say("\n");
        return;
    }
    struct stat st;
    bool dated = fstat(fd, &st) == 0;
    // a crash dump is read by a copy too
    uint8_t head[2] = {};
    bool dump = pread(fd, head, 2, 0) == 2 && head[0] == WS_IMAGE_MAGIC && head[1] == WS_KIND_DUMP;
    int status = workspace_image_stage(fd, 0, 0, &cs.image, dump ? WS_KIND_DUMP : WS_KIND_WS);
    close(fd);
    if (status) {
        if (cs.quiet) copy_fails(status, 3310);
        if (status == WS_NOT_A_WS) say(path);
        host_output_string(workspace_status_text(status), 8);
        say("\n");
        return;
    }
    // the image lies beside the workspace while names are copied out of it
    if (heap_words_left() < cs.image.words + COPY_ROOM_WORDS) {
        workspace_image_discard(&cs.image);
        if (cs.quiet) copy_fails(WS_TOO_LARGE, 3315);
        host_output_string(workspace_status_text(WS_TOO_LARGE), 8);
        say("\n");
        return;
    }
    if (!cs.quiet) {
        say(path);
        say(" saved ");
        char buf[64];
        if (dated && ctime_r(&st.st_mtime, buf)) say(buf);
        else say("\n");
    }
    copy_staged();
}

// The copy out of the image staged in cs.image (consumed) into the current
// namespace.
void copy_staged() {
    copy_running = true;
    outer_error_hook = one_shot_error_hook;
    one_shot_error_hook = copy_error_hook;
    temps_push(&cs.target, add_ref(current_space()));
    static const int also[2] = {RW_SLOT_BASE + RS_GUI_OBJECTS, RW_SI_HEAD};
    word kept[2];
    pocket* root = as_pocket(workspace_image_graft(&cs.image, RW_SLOT_BASE + RS_ROOT_SPACE, also, kept, 2, mark_foreign));
    temps_push(&cs.gui, kept[0] >= SMALL_VALUE_LIMIT ? as_pocket(kept[0]) : nullptr);
    if (!root) system_error(301);
    temps_push(&cs.source, root);
    temps_push(&cs.si, kept[1] >= SMALL_VALUE_LIMIT ? as_pocket(kept[1]) : nullptr);
    // the records of an older image come to today's layout before anything
    // reads them (nothing of the active workspace is of an older layout)
    image_upgrade(image_header_revision(cs.image.header));
    // what only the image's other root slots held (its ⎕DMX record, ...)
    // has no holder left: it goes now, not at some later collection
    heap_collect();
    // an older image's function records come to the current layout
    function_records_upgrade();
    source_refs_convert();
    // classes saved before they had levels get their own
    upgrade_class_levels();
    // a command copies the source's global values, ⎕CY the ones its
    // suspended functions see; the system variables outside a namespace's
    // block are this workspace's, and the image's frames never give them back
    if (!cs.quiet && is_pocket_word(cs.si.pocket)) {
        set_current_space(cs.source.pocket);
        word own = si_head;
        si_head = cs.si.pocket;   // nothing below allocates
        si_swap_localised_values(0, true);
        si_head = own;
        si_reshaped();
        set_current_space(cs.target.pocket);
    }
    // the image's frames are garbage now, as the rest of its root area
    temps_pop(&cs.si);
    if (is_pocket_word(cs.si.pocket)) as_pocket(cs.si.pocket)->ref_count--;
    bool nothing = false;
    if (copy_pick) {
        word picked = copy_pick(as_pocket(cs.source.pocket), cs.gui.pocket, copy_pick_context);
        set_current_space(cs.target.pocket);
        if (picked == COPY_PICK_SPACES) copy_spaces_only = true;
        else if (is_pocket_word(picked)) cs.names.pocket = picked;   // the node holds it from here
        else nothing = true;
    }
    if (nothing) {
    } else if (is_pocket_word(cs.names.pocket)) {
        copy_listed();
    } else {
        copy_all();
    }
    settle_image_spaces();
    set_current_space(cs.target.pocket);
    one_shot_error_hook = outer_error_hook;
    outer_error_hook = nullptr;
    copy_running = false;
    temps_pop(&cs.source);
    release_word(cs.source.pocket);
    temps_pop(&cs.gui);
    release_slot(&cs.gui.pocket);
    temps_pop(&cs.target);
    release_word(cs.target.pocket);
    // the rest of the image holds itself in cycles of namespaces
    heap_collect();
    // received data came with the copied values
    deferred_data_recount(false);
}

void copy_command(char32_t* position, bool pcopy) {
    char32_t* end = syscmd_buffer + syscmd_line_length;
    char32_t* p = position;
    while (p < end && *p == U' ') p++;
    while (end > p && end[-1] == U' ') end--;
    if (p == end) return;  // the session's file dialog would ask for one
    // the file name: to the first blank, or a quoted name with doubled quotes
    char32_t* q = p;
    if (*q == U'"') {
        for (q++; q < end; q++) {
            if (*q != U'"') continue;
            if (q + 1 < end && q[1] == U'"') q++;
            else break;
        }
        if (q < end) q++;
    } else {
        while (q < end && *q != U' ') q++;
    }
    static char32_t file[SYSCMD_FILE_ARG_CELLS];
    uint64_t fn = uint64_t(q - p);
    if (fn > uint64_t(SYSCMD_FILE_NAME_MAX)) {
        say("name too long\n");
        return;
    }
    for (uint64_t i = 0; i < fn; i++) file[i] = p[i];
    file[fn] = 0;
    uint64_t len;
    if (check_file_name_arg(file, &len, fn)) {
        say("unacceptable char\n");
        return;
    }
    file[len] = 0;
    // the names: one row each, blank-padded
    uint64_t rows = 0, cols = 0;
    for (char32_t* r = q; r < end;) {
        while (r < end && *r == U' ') r++;
        char32_t* s = r;
        while (r < end && *r != U' ') r++;
        if (r > s) rows++, cols = uint64_t(r - s) > cols ? uint64_t(r - s) : cols;
    }
    cs.quiet = false;
    cs.pcopy = pcopy;
    cs.names.pocket = 0;
    if (rows) {
        pocket* m = pocket_alloc(ET_WCHAR32, 2, rows * cols);
        pocket_shape(m)[0] = rows, pocket_shape(m)[1] = cols;
        char32_t* d = static_cast<char32_t*>(pocket_data(m));
        for (uint64_t i = 0; i < rows * cols; i++) d[i] = U' ';
        uint64_t k = 0;
        for (char32_t* r = q; r < end;) {
            while (r < end && *r == U' ') r++;
            char32_t* s = r;
            while (r < end && *r != U' ') r++;
            if (r > s) memcpy(d + cols * k++, s, uint64_t(r - s) * sizeof(char32_t));
        }
        temps_push(&cs.names, m);
    }
    copy_from_file(file);
    if (rows) {
        temps_pop(&cs.names);
        release_word(cs.names.pocket);
    }
}
}  // namespace

void copy_command(char32_t* position) { copy_command(position, false); }
void pcopy_command(char32_t* position) { copy_command(position, true); }

// [names] ⎕CY file
void quad_cy() {
    if (copy_running) signal_error(ERR_DOMAIN, 0, 0, SRC, 3201);
    static char32_t file[SYSCMD_FILE_ARG_CELLS];
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!r || pocket_kind_of(r) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, SRC, 3205);
    if (pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, SRC, 3206);
    unsigned t = pocket_type(r);
    if (t != ET_CHAR8 && t != ET_WCHAR8 && t != ET_WCHAR16 && t != ET_WCHAR32)
        signal_error(ERR_DOMAIN, 0, 0, SRC, 3208);
    uint64_t n = pocket_element_count(r);
    if (n > uint64_t(SYSCMD_FILE_NAME_MAX)) signal_error(ERR_DOMAIN, workspace_status_message(WS_NOT_FOUND), 0, SRC, 3210);
    uint64_t lo = 0, hi = n;
    while (lo < hi && pocket_char(r, lo) == U' ') lo++;
    while (hi > lo && pocket_char(r, hi - 1) == U' ') hi--;
    for (uint64_t i = lo; i < hi; i++) file[i - lo] = char32_t(pocket_char(r, i));
    file[hi - lo] = 0;
    cs.quiet = true;
    cs.pcopy = false;
    cs.names.pocket = 0;
    bool listed = is_pocket_word(Larg.pocket);
    if (listed) {
        pocket* l = as_pocket(Larg.pocket);
        unsigned lt = pocket_type(l);
        if (pocket_kind_of(l) != KIND_SIMPLE_ARRAY ||
            (lt != ET_CHAR8 && lt != ET_WCHAR8 && lt != ET_WCHAR16 && lt != ET_WCHAR32 &&
             pocket_element_count(l) != 0))
            signal_error(ERR_DOMAIN, 0, 0, SRC, 3220);
        if (pocket_rank(l) > 2) signal_error(ERR_RANK, 0, 0, SRC, 3221);
        temps_push(&cs.names, add_ref(l));
        release_register(Larg);
    }
    release_register(Rarg);
    if (!hi) copy_fails(WS_NOT_FOUND, 3225);
    copy_from_file(file);
    if (listed) {
        temps_pop(&cs.names);
        release_word(cs.names.pocket);
    }
    release_register(Rslt);
}

uint64_t copy_image_picked(staged_image* image, word into, word (*pick)(pocket* root, word gui_table, void* context),
                           void* context) {
    copy_pick = pick;
    copy_pick_context = context;
    copy_spaces_only = false;
    copy_names_copied = 0;
    copy_image_names(image, 0, into);
    copy_pick = nullptr;
    copy_pick_context = nullptr;
    copy_spaces_only = false;
    return copy_names_copied;
}

void copy_image_names(staged_image* image, word names, word into) {
    if (copy_running) {
        workspace_image_discard(image);
        signal_error(ERR_DOMAIN, 0, 0, SRC, 3240);
    }
    if (heap_words_left() < image->words + COPY_ROOM_WORDS) {
        workspace_image_discard(image);
        copy_fails(WS_TOO_LARGE, 3242);
    }
    cs.image = *image;
    image->heap = nullptr;
    image->memory = memory_region{};
    cs.quiet = true;
    cs.pcopy = true;
    cs.names.pocket = 0;
    temps_push(&cs.names, is_pocket_word(names) ? add_ref(as_pocket(names)) : nullptr);
    temps_node hi;
    temps_push(&hi, add_ref(as_pocket(into)));
    push_space_frame();
    set_current_space(hi.pocket);   // read after the frame's allocation
    copy_staged();
    pop_space_frame();
    temps_pop(&hi);
    release_word(hi.pocket);
    temps_pop(&cs.names);
    release_word(cs.names.pocket);
}
