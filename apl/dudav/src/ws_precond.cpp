// The workspace preconditions: what refuses )SAVE, )CLEAR and )CONTINUE
// (windows, external workspaces, threads, mapped files, references between
// the session namespace and #), their table and I-beam 8984 that asks it.
#include "ws_precond.h"
#include "error.h"
#include "ext_ws.h"
#include "heap.h"
#include "host.h"
#include "ibeam.h"
#include "mapped.h"
#include "names.h"
#include "nspath.h"
#include "pocket.h"
#include "sessfile.h"
#include "root.h"
#include "si.h"
#include "bytecode.h"
#include "sv_services.h"

int (*open_window_count_hook)() = nullptr;
int (*ole_client_count_hook)() = nullptr;

namespace {

constexpr const char* SRC = "wsprecond";

bool never() { return false; }
bool variables_shared() { return sv_services.any_shared && sv_services.any_shared(); }
bool windows_open() { return open_window_count_hook && open_window_count_hook() > 0; }
bool external_workspace() { return external_ws_present(); }
bool ole_clients() { return ole_client_count_hook && ole_client_count_hook() > 0; }
bool threads_running() { return apl_thread_count > 1; }
bool mapped_files() {
    heap_collect();
    return mapped_views_present();
}
bool external_state() { return syscmd_refusal(u"", 0) != 0; }
bool session_on_si() { return syscmd_si_check(); }

// ns lies in the tree below top (or is top).
bool inside(pocket* ns, pocket* top) {
    for (int guard = 0; ns && guard <= MAX_SPACE_ANCESTORS + 1; guard++, ns = space_parent(ns))
        if (ns == top) return true;
    return false;
}

bool current_in_session() {
    pocket* se = session_namespace();
    pocket* cur = current_space();
    return se && cur && is_namespace_pocket(cur) && inside(cur, se);
}

// ---- walks of everything a namespace reaches ----
struct walk_state {
    pocket* top;
    bool hit;
};

// Placeholders of the kinds a session may keep across a clear (the others
// stand for connections to objects outside the interpreter).
bool placeholder_kept(unsigned sub) {
    switch (sub) {
    case 5: case 6: case 9: case 10: case 12: case 13: case 16: case 17: case 19: case 22: case 26: case 28:
        return true;
    default: return false;
    }
}

word placeholder_visit(pocket* p, void* user) {
    auto* w = static_cast<walk_state*>(user);
    if (w->hit) return 0;
    unsigned k = pocket_kind_of(p);
    if (k == KIND_POCKET_LIST) return 0;
    if (k == KIND_PLACEHOLDER && !placeholder_kept(placeholder_subtype(p))) {
        w->hit = true;
        return 0;
    }
    return 1;
}

word foreign_space_visit(pocket* p, void* user) {
    auto* w = static_cast<walk_state*>(user);
    if (w->hit) return 0;
    unsigned k = pocket_kind_of(p);
    if (k == KIND_POCKET_LIST) return 0;
    if (k == KIND_INTERP_RECORD && ((p->flags >> 12) & 0xF) == 4) return 0;
    if ((p->flags & 0xFFFF) == NS_RECORD_FLAGS && !(ns_flags(p) & (NSF_UNATTACHED | NSF_NULL)) &&
        !inside(p, w->top)) {
        w->hit = true;
        return 0;
    }
    return 1;
}

bool walk_hits(pocket* top, word (*visit)(pocket*, void*)) {
    if (!top) return false;
    walk_state w{top, false};
    pocket_walk(top, visit, 0, &w);
    return w.hit;
}

// ---- the reference path: the name through which a namespace reaches out ----
constexpr uint64_t PATH_CHARS = 1024;  // a longer path is not recorded
char16_t reference_path[PATH_CHARS];
uint64_t reference_path_length = 0;

pocket* space_of_value(word v) {
    pocket* p = as_pocket(v);
    if (is_namespace_ref(p) && is_pocket_word(pword(p, REF_TARGET))) return as_pocket(pword(p, REF_TARGET));
    return is_namespace_pocket(p) ? p : nullptr;
}

// Namespaces the search has entered: each is searched once.
constexpr int SEARCHED_MAX = 4096;  // beyond this the search goes no deeper
pocket* searched[SEARCHED_MAX];
int searched_count = 0;
pocket* search_fallback = nullptr;

bool search_enters(pocket* ns) {
    for (int i = 0; i < searched_count; i++)
        if (searched[i] == ns) return false;
    if (searched_count == SEARCHED_MAX) return false;
    searched[searched_count++] = ns;
    return true;
}

// The deepest name, down the namespaces inside top, whose value reaches a
// namespace outside top. Walks only: nothing allocates.
pocket* reaching_name(pocket* ns, pocket* top, int depth) {
    word h = pword(ns, NS_TREE);
    if (!is_pocket_word(h) || pocket_kind_of(as_pocket(h)) != KIND_TREE_NODE) return nullptr;
    pocket* header = as_pocket(h);
    for (pocket* n = symtree_next_in(header, nullptr); n; n = symtree_next_in(header, n)) {
        word v = sn_value(n);
        if (!is_pocket_word(v)) continue;
        walk_state w{top, false};
        pocket_walk(as_pocket(v), foreign_space_visit, 0, &w);
        if (!w.hit) continue;
        pocket* inner = space_of_value(v);
        if (!inner || !inside(inner, top)) return n;
        if (depth < MAX_SPACE_ANCESTORS && search_enters(inner))
            if (pocket* below = reaching_name(inner, top, depth + 1)) return below;
        // a namespace inside top reaches everything its parents do: it names
        // the way only when nothing else is found
        if (!search_fallback) search_fallback = n;
    }
    return nullptr;
}

bool refers_out(pocket* top) {
    if (!walk_hits(top, foreign_space_visit)) return false;
    searched_count = 0;
    search_fallback = nullptr;
    search_enters(top);
    pocket* n = reaching_name(top, top, 0);
    if (!n) n = search_fallback;
    if (n && write_qualified_name(n, nullptr, 0) <= PATH_CHARS)
        reference_path_length = write_qualified_name(n, reference_path, PATH_CHARS) - 1;
    return true;
}

bool session_connected() { return walk_hits(session_namespace(), placeholder_visit); }
bool session_refers_to_root() { return session_namespace() && refers_out(session_namespace()); }
bool root_refers_to_session() {
    // only a session namespace can be met outside # that a clear would cut
    return session_namespace() && refers_out(root_namespace());
}

// ⎕DM is text here: it holds no reference to the session namespace.

// A compiled line waiting on a function it called keeps its values and
// place in a frame of its own, which an image does not carry.
bool compiled_pendent() {
    for (word f = si_head; is_pocket_word(f); f = pword(as_pocket(f), 3)) {
        pocket* p = as_pocket(f);
        if (frame_class_of(p) == FC_MISC && frame_kind(p) == BC_CALL_FRAME_KIND) return true;
    }
    return false;
}

// I-beam 8984: the first refusing row not skipped by the mask, or 0.
void precondition_ibeam() {
    word r = Rarg.pocket;
    if (is_pocket_word(r) && pocket_is_array(as_pocket(r)) && pocket_element_count(as_pocket(r)) != 1)
        signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
    int32_t mask = ibeam_scalar_int(r, 0);
    int code = ws_precondition_check(uint32_t(mask));
    release_register(Rslt);
    Rslt.pocket = as_word(int_scalar_from_i64(code));
}

}  // namespace

const ws_precondition_row workspace_precondition_table[WS_PRECONDITION_ROWS] = {
    {windows_open, -471},           {external_workspace, -483}, {variables_shared, -472},
    {session_connected, -473},      {current_in_session, -474}, {session_on_si, -475},
    {ole_clients, -476},            {threads_running, -477},    {mapped_files, -478},
    {session_refers_to_root, -479}, {root_refers_to_session, -480},
    {never, -500},                  {external_state, -481},     {compiled_pendent, -482},
    {never, -512},
};

void ws_reference_path_write() {
    if (!reference_path_length) return;
    host_output_string(reference_path, 8);
    host_output_narrow("\n");
}

int ws_precondition_check(uint32_t skip) {
    heap_collect();
    reference_path_length = 0;
    for (int i = 0; i < WS_PRECONDITION_ROWS; i++) {
        const ws_precondition_row& row = workspace_precondition_table[i];
        if (!row.check || (skip >> i) & 1) continue;
        if (row.check()) return -row.status;
    }
    return 0;
}

namespace {
int row_status(int row) {
    if (row < 0 || row >= WS_PRECONDITION_ROWS) return 0;
    const ws_precondition_row& r = workspace_precondition_table[row];
    return r.check && r.check() ? r.status : 0;
}
}  // namespace

void ws_precondition_install() {
    ibeam_install(8984, precondition_ibeam);
    session_file.precondition = row_status;
}
