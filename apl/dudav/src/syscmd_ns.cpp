// The namespace commands )NS and )CS, the editor command )ED and the shared
// edit_name entry, )OFF and ⎕OFF's exit, )CLEAR, and the command module's
// small services: the current namespace's path and the user name (⎕AN).
#include <cstring>
#include <cstdlib>
#include <unistd.h>
#include <pwd.h>
#include "oo.h"
#include "syscmd.h"
#include "heap.h"
#include "ws_load.h"
#include "ws_precond.h"
#include "ws_status.h"
#include "accessor.h"
#include "deferred_data.h"
#include "error.h"
#include "host.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "text.h"

// Moves between namespaces, hands names to an editor and requests exit or clear. )NS and )CS share
// ns_cs_work, which pushes a space frame, installs a one-shot error hook, enters a dotted path
// element by element and then pops the frame; a failure ends in ns_cs_error_hook, which undoes the
// frame and passes control outwards. )ED cuts its line into names and passes each through the
// register REG_EDIT_NAME, which edit_name empties. A clear is not done on the spot: it is hung on
// top_level_abort_hook and runs from there.
int (*session_window_exists_hook)() = nullptr;
int (*editor_frame_window_hook)(int, int, int, int64_t) = nullptr;

constexpr int RS_PREVIOUS_SPACE = 48;   // path text of the namespace before the last )CS
constexpr int RS_USER_NAME = 57;        // ⎕AN, cached
constexpr int PATH_CELLS = 4096;        // longest namespace path shown (tuned: 255 levels)

static const char SRC[] = "syscoms";

// ---- names and paths ----
static bool name_start(char32_t c) {
    // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented
    // Latin-1 letters and must not start or continue a name.
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'_' || c == U'∆' || c == U'⍙' ||
           (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}
static bool name_char(char32_t c) { return name_start(c) || (c >= U'0' && c <= U'9') || c == U'¯'; }
static bool valid_name(const char32_t* s, uint64_t n) {
    // The length is tested first, so s[0] is not read for an empty name, such as the middle
    // element of "a..b".
    if (n == 0 || !name_start(s[0])) return false;
    for (uint64_t i = 1; i < n; i++)
        if (!name_char(s[i])) return false;
    return true;
}

static bool valid_edit_path(const char32_t* s, uint64_t n) {
    uint64_t from = 0;
    // The loop runs one step past the text so that the end closes the last element as a dot would.
    // With "#.ab", i = 1 closes "#" and i = 4 closes "ab". An empty path gives one empty last
    // element and is refused.
    for (uint64_t i = 0; i <= n; i++) {
        if (i < n && s[i] != U'.') continue;
        const char32_t* e = s + from;
        uint64_t k = i - from;
        bool last = i == n;
        bool space = (k == 1 && e[0] == U'#') || (k == 2 && e[0] == U'#' && e[1] == U'#') ||
                     (k == 3 && e[0] == U'⎕' && (e[1] == U'S' || e[1] == U's') && (e[2] == U'E' || e[2] == U'e'));
        if (!valid_name(e, k) && (last || !space)) return false;
        from = i + 1;
    }
    return true;
}

// Appends the name of a namespace's node; "[Namespace]" for one without.
static uint64_t append_space_name(pocket* ns, char16_t* out, uint64_t at, uint64_t cap) {
    word node = pword(ns, NS_NAME);
    const char16_t* fallback = u"[Namespace]";
    if (!is_pocket_word(node)) {
        for (; *fallback && at < cap; fallback++) out[at++] = *fallback;
        return at;
    }
    pocket* n = as_pocket(node);
    // The name text follows the node's fixed words: it starts at word 7 when the node carries an
    // owner, else at word 6. SN_WIDE then tells whether its units are 16 bits or single bytes,
    // which are widened. No terminator is written; the returned position lets calls be chained.
    const word* base = pw(n) + ((n->flags & SN_HAS_OWNER) ? 7 : 6);
    if (n->flags & SN_WIDE) {
        const char16_t* t = reinterpret_cast<const char16_t*>(base);
        for (; *t && at < cap; t++) out[at++] = *t;
    } else {
        const uint8_t* t = reinterpret_cast<const uint8_t*>(base);
        for (; *t && at < cap; t++) out[at++] = *t;
    }
    return at;
}

// The path of a namespace (#.a.b, ⎕SE.x) into out; its length.
static uint64_t space_path(pocket* ns, char16_t* out, uint64_t cap) {
    // Parents are reached from the inside out, but a path reads from the outside in, so the chain
    // is gathered first and written backwards. For b in a in # it holds b, a, # and yields
    // "#.a.b".
    pocket* chain[MAX_SPACE_ANCESTORS + 2];
    int k = 0;
    for (pocket* p = ns; p && k < MAX_SPACE_ANCESTORS + 2; p = space_parent(p)) chain[k++] = p;
    uint64_t at = 0;
    for (int i = k - 1; i >= 0; i--) {
        at = append_space_name(chain[i], out, at, cap);
        if (i && at < cap) out[at++] = u'.';
    }
    return at;
}

// The size counts the closing zero, the result does not. A path that is too long is cut to size -
// 1 units; with size 0 nothing is written, not even the zero.
uint64_t current_space_name(char16_t* destination, uint64_t size, int drop_root) {
    if (size == 0) return 0;
    char16_t path[PATH_CELLS];
    uint64_t n = current_space() ? space_path(current_space(), path, PATH_CELLS) : 0;
    uint64_t from = 0;
    // "#" alone becomes empty and "#.a" becomes "a". A path that does not begin with # is left
    // whole.
    if (drop_root && n >= 1 && path[0] == u'#') {
        if (n == 1) from = 1;
        else if (path[1] == u'.') from = 2;
    }
    uint64_t k = 0;
    for (uint64_t i = from; i < n && k + 1 < size; i++) destination[k++] = path[i];
    destination[k] = 0;
    return k;
}

// The text is completed in a local buffer before the vector is allocated, so ns is not used after
// the allocation. The caller owns the result.
static pocket* path_vector(pocket* ns) {
    char16_t path[PATH_CELLS];
    uint64_t n = space_path(ns, path, PATH_CELLS);
    pocket* v = pocket_alloc(ET_WCHAR16, 1, n);
    memcpy(pocket_data(v), path, n * 2);
    return v;
}

// ---- )NS and )CS ----
static error_hook_fn ns_cs_saved_hook = nullptr;

static void ns_cs_finish_hooks() {
    one_shot_error_hook = ns_cs_saved_hook;
    ns_cs_saved_hook = nullptr;
}

// Reached both from an error signalled during the command and directly, with code 0, once
// ns_cs_work has written its own message. The pushed frame must still be on the stack, since it is
// popped here to bring back the earlier namespace.
[[noreturn]] static void ns_cs_error_hook(uint32_t code) {
    pop_space_frame();
    release_register(Rarg);
    release_register(reg(REG_EDIT_NAME));
    // the console session has no prompt on the same line: the message ends its line
    if (code == ERR_DOMAIN) host_output_narrow("unacceptable char\n");
    // a command run from text has its own hook, which takes over from here
    error_hook_fn outer = ns_cs_saved_hook;
    // Both hooks are emptied before the outer one is called, so an error raised inside it does not
    // come back here and pop a second frame.
    ns_cs_saved_hook = nullptr;
    one_shot_error_hook = nullptr;
    if (outer) outer(code);
    abort_to_top_level(-1);
}

static void ns_cs_hook_entry(uint32_t code) { ns_cs_error_hook(code); }

// Resolves one path element; false when it names nothing usable.
static bool resolve_element(const char32_t* s, uint64_t n, int ns_flag) {
    if (n == 1 && s[0] == U'#') {
        set_current_space(root_slot(RS_ROOT_SPACE));
        return true;
    }
    if (n == 2 && s[0] == U'#' && s[1] == U'#') {
        pocket* cur = current_space();
        // Where there is no parent to go to, ## still succeeds and leaves the current namespace as
        // it is.
        if (cur && !(ns_flags(cur) & NSF_ROOT) && !current_space_flag4()) {
            pocket* parent = space_parent(cur);
            if (parent) set_current_space(as_word(parent));
        }
        return true;
    }
    if (n == 3 && s[0] == U'⎕' && s[1] == U'S' && s[2] == U'E') {
        word h = root_slot(RS_SESSION_HOLDER);
        if (!is_pocket_word(h)) return false;
        word se = static_cast<word*>(pocket_data(as_pocket(h)))[1];
        if (!is_space_value(se) && !(is_pocket_word(se) && is_namespace_pocket(as_pocket(se)))) return false;
        set_current_space(se);
        return true;
    }
    // A malformed name is signalled instead of answered with false, so the user sees the character
    // message from the error hook and not the one about a namespace that exists or does not.
    if (!valid_name(s, n)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    // The first lookup does not insert, so a )CS to an unknown name leaves no new symbol behind.
    // Only the creating path below looks up again with insertion.
    pocket* node = symbol_lookup(s, n, ET_WCHAR32, lookup_no_insert, 0);
    unsigned cls = node ? sn_class(node) : NC_UNDEFINED;
    if (node && (cls == NC_NAMESPACE || cls == NC_SPACE_LIKE) && is_pocket_word(sn_value(node))) {
        set_current_space(sn_value(node));
        return true;
    }
    // )CS stops here, as it never creates. )NS goes on for an undefined name or a variable; a
    // function's name, for example, is refused.
    if (!ns_flag || (cls != NC_UNDEFINED && cls != NC_VARIABLE)) return false;
    node = symbol_lookup(s, n, ET_WCHAR32, new_symbol_node, 0);
    pocket* made = new_namespace(node);
    word w = as_word(made);
    set_current_space(w);
    // The reference from the creation is given up only after the namespace has been made current.
    release_word(w);
    return true;
}

static void ns_cs_work(char32_t* position, int ns_flag) {
    char32_t text[SYSCMD_LINE_MAX + 1];
    char32_t* end = syscmd_buffer + syscmd_line_length;
    char32_t* p = position;
    while (p < end && *p == U' ') p++;
    while (end > p && end[-1] == U' ') end--;
    uint64_t n = p < end ? uint64_t(end - p) : 0;
    // The argument is copied out of the command buffer because the text is worked on here: for )CS
    // - it is replaced by the saved path.
    memcpy(text, p, n * sizeof(char32_t));

    release_register(Rarg);
    Rarg.pocket = as_word(pocket_alloc(ET_WCHAR32, 1, n));
    memcpy(pocket_data(as_pocket(Rarg.pocket)), text, n * sizeof(char32_t));
    push_space_frame();
    ns_cs_saved_hook = one_shot_error_hook;
    // The frame is pushed before this hook goes in because the hook pops it. An error in the
    // allocation above still goes to the previous hook, which is saved first.
    one_shot_error_hook = ns_cs_hook_entry;

    // Only )CS knows "-". After )CS #.b from #.a the saved text is "#.a"; )CS - then goes to #.a
    // and saves "#.b", so repeating it switches between the two. With nothing saved it means #.
    if (!ns_flag && n == 1 && text[0] == U'-') {
        word prev = root_slot(RS_PREVIOUS_SPACE);
        if (is_pocket_word(prev) && is_simple_char_array(as_pocket(prev))) {
            temps_node hold;
            // The extra reference keeps the saved path alive while it is read.
            temps_push(&hold, add_ref(as_pocket(prev)));
            accessor a;
            acc_init_target(&a, &hold.pocket, ET_WCHAR32);
            n = a.count < uint64_t(SYSCMD_LINE_MAX) ? a.count : uint64_t(SYSCMD_LINE_MAX);
            for (uint64_t i = 0; i < n; i++) {
                a.routine(&a);
                text[i] = char32_t(a.value.u32);
            }
            temps_pop(&hold);
            release_word(hold.pocket);
        } else {
            text[0] = U'#';
            n = 1;
        }
    }

    uint64_t start = 0;
    bool failed = false;
    // Each element is resolved from the namespace the one before it made current. The test start
    // <= n lets a trailing dot count: "a." gives an empty second element, which is refused as a
    // name. An empty argument skips the loop, so )NS alone just reports where it is.
    while (n && start <= n && !failed) {
        uint64_t stop = start;
        while (stop < n && text[stop] != U'.') stop++;
        failed = !resolve_element(text + start, stop - start, ns_flag);
        start = stop + 1;
    }
    if (failed) {
        host_output_narrow(ns_flag ? "Name already exists\n" : "Namespace does not exist\n");
        ns_cs_error_hook(0);
    }
    if (!ns_flag && n == 0) set_current_space(root_slot(RS_ROOT_SPACE));

    if (!ns_flag) {
        // the namespace before the command, if the pushed frame still holds it
        pocket* f = si_top();
        word before = frame_payload(f)[0];
        pocket* b = is_pocket_word(before) ? space_of_ref(before) : nullptr;
        if (b && is_namespace_pocket(b)) {
            // The new text is built before the old one is released, so a failed allocation leaves
            // the slot with its former path.
            pocket* v = path_vector(b);
            release_slot(&root_slot(RS_PREVIOUS_SPACE));
            root_slot(RS_PREVIOUS_SPACE) = as_word(v);
        }
    }
    release_register(Rslt);
    // The path must be taken before the frame is popped: )NS returns to the earlier namespace
    // there, yet it reports the one it was asked for.
    Rslt.pocket = as_word(path_vector(current_space()));
    if (ns_flag) pop_space_frame();
    else pop_frame();  // the change stays
    release_register(Rarg);
    // The hook is taken out before the output below, since its frame is already gone and an error
    // while writing must not pop another.
    ns_cs_finish_hooks();
    pocket* r = as_pocket(Rslt.pocket);
    host_output_counted(pocket_data(r), ET_WCHAR16, pocket_shape(r)[0]);
    host_output_narrow("\n");
    release_register(Rslt);
}

void ns_command(char32_t* position) { ns_cs_work(position, 1); }
void cs_command(char32_t* position) { ns_cs_work(position, 0); }

// ---- )ED ----
struct ed_prefix { char32_t c; int bits; };
// At most one of these characters is taken from the front of a word, and it applies to that word
// alone. The value 8192 marks a file name, which is checked differently from an APL name.
static const ed_prefix ed_prefixes[] = {
    {U'∇', 1}, {U'-', 2}, {U'∊', 16}, {U'→', 128}, {U'⍟', 256}, {U'○', 512}, {U'∘', 1024}, {U'/', 8192},
};

void ed_command(char32_t* position) {
    if (!session_window_exists_hook || !session_window_exists_hook()) {
        host_output_narrow(")ED needs a session\n");
        return;
    }
    ed_words(position, syscmd_buffer + syscmd_line_length);
}

// Blanks inside double quotes do not split a word, and the quotes stay in the name; an unclosed
// quote runs to the end of the line.
void ed_words(char32_t* position, char32_t* end) {
    char32_t* p = position;
    while (p < end && *p == U' ') p++;
    if (p >= end) return;
    int bits = 0;
    for (const ed_prefix& e : ed_prefixes)
        if (*p == e.c) { bits = e.bits; p++; break; }
    char32_t* first = p;
    bool quoted = false;
    while (p < end && (quoted || *p != U' ')) {
        if (*p == U'"') quoted = !quoted;
        p++;
    }
    char32_t* name_end = p;
    while (p < end && *p == U' ') p++;
    // The rest of the line is handled before this word. For "∇a b", b is opened first with no
    // bits, then a with 1.
    if (p < end) ed_words(p, end);  // the names open from the last to the first
    ed_one_name(first, name_end, bits);
}

void ed_one_name(char32_t* first, char32_t* end, int type_bits) {
    char32_t name[SYSCMD_LINE_MAX + 1];
    uint64_t n = uint64_t(end - first);
    if (n > uint64_t(SYSCMD_LINE_MAX)) n = SYSCMD_LINE_MAX;
    memcpy(name, first, n * sizeof(char32_t));
    bool slash = false;
    for (uint64_t i = 0; i < n; i++) slash |= name[i] == U'/' || name[i] == U'\\';
    // A slash or backslash makes a word a file name only when no other prefix was given.
    if ((type_bits == 0 && slash) || type_bits == 8192) {
        if (n) {
            uint64_t len;
            for (uint64_t i = 0; i < n; i++)
                if (name[i] == SYSCMD_SENTINEL) { host_output_narrow("unacceptable char\n"); return; }
            if (check_file_name_arg(name, &len, n)) { host_output_narrow("unacceptable char\n"); return; }
            n = len;
        }
        type_bits = 8192;
    }
    uint64_t from = 0;
    static const char32_t url[] = U"file://";
    if (n >= 7 && memcmp(name, url, 7 * sizeof(char32_t)) == 0) from = 7;
    release_register(reg(REG_EDIT_NAME));
    pocket* v = pocket_alloc(ET_WCHAR32, 1, n - from);
    memcpy(pocket_data(v), name + from, (n - from) * sizeof(char32_t));
    reg(REG_EDIT_NAME).pocket = as_word(v);
    edit_name(nullptr, 0, type_bits, 0);
}

// The name comes in REG_EDIT_NAME and must be a vector of 32-bit characters. It is used up whether
// or not it is accepted, and the result is 0 unless the editor hook supplies one.
int edit_name(void* window, int flags, int type_bits, int path_flag) {
    word w = reg(REG_EDIT_NAME).pocket;
    if (!is_pocket_word(w)) return 0;
    pocket* v = as_pocket(w);
    uint64_t n = array_element_count(v);
    const uint32_t* s = static_cast<const uint32_t*>(pocket_data(v));
    uint64_t a = 0, b = n;
    while (a < b && s[a] == U' ') a++;
    while (b > a && s[b - 1] == U' ') b--;
    int result = 0;
    if (type_bits == 8192) {
        release_register(Rarg);
        Rarg.pocket = reg(REG_EDIT_NAME).pocket;
        // The reference is moved to Rarg, not copied. Without this zero two registers would claim
        // it and it would be released twice.
        reg(REG_EDIT_NAME).pocket = 0;
        if (editor_frame_window_hook) result = editor_frame_window_hook(2, flags, 8192, -1);
        release_register(Rarg);
        return result;
    }
    // Without an editor nothing can be opened: the name is only checked. A
    // dotted name is a path: every element a name (or # ## ⎕SE before the last).
    bool ok = valid_edit_path(reinterpret_cast<const char32_t*>(s) + a, b - a);
    // The blanks at the ends are left out of the check only; the hook finds the vector in Rarg as
    // it was given.
    if (ok && editor_frame_window_hook) {
        release_register(Rarg);
        Rarg.pocket = reg(REG_EDIT_NAME).pocket;
        reg(REG_EDIT_NAME).pocket = 0;
        result = editor_frame_window_hook(2, flags, type_bits, window ? 0 : -1);
        release_register(Rarg);
    }
    release_register(reg(REG_EDIT_NAME));
    (void)path_flag;
    return result;
}

// ---- leaving ----
[[noreturn]] void interpreter_exit(const char32_t* text, int flag) {
    uint32_t code = pending_exit_code;
    if (!text && !flag) {
        if (is_pocket_word(Larg.pocket)) {
            acc_init_target(&left_accessor, &Larg.pocket, ET_INT32);
            if (left_accessor.count != 1) signal_error(ERR_LENGTH, 0, 0, SRC, 609);
            uint32_t v = left_accessor.value.u32;
            // The value is unsigned here, so a negative code is refused by the same test: ¯1 reads
            // as 4294967295.
            if (v > 255) signal_error(ERR_DOMAIN, 0, 0, SRC, 615);
            code = v;
            release_register(Larg);
        }
        if (code > 255) code = 127;
    }
    pending_exit_code = code;
    reset_to_root_space();
    signal_exit_request(code);
}

void off_command(char32_t* position) {
    static const char32_t off_text[] = U")OFF";
    (void)position;
    // The text being non-null is what matters: it keeps interpreter_exit from reading Larg, so
    // )OFF leaves with the pending exit code.
    interpreter_exit(off_text, 0);
}

// ---- )CLEAR ----
// The workspace is cleared at the top level, after the temporaries of the
// command's callers are released, so that nothing refers into the old heap.
static error_hook_fn clear_chained_hook = nullptr;
static int clear_announce = 0;

static void clear_at_top_level(uint32_t code) {
    error_hook_fn chained = clear_chained_hook;
    clear_chained_hook = nullptr;
    if (chained) chained(code);
    // the session namespace and ⎕PW, ⎕PATH outlive the clear
    staged_image session;
    deferred_data_settle_all();
    // The session has to be set aside before the clear and put back after it. If it could not be
    // kept, the clear goes ahead without it.
    bool kept = session_keep(&session);
    clear_workspace();
    if (kept) {
        session_restore(&session);
        heap_collect();
    }
    if (clear_announce) host_output_narrow("clear ws\n");
}

void request_clear_at_top_level(int announce) {
    clear_announce = announce;
    // A second request before the clear has run changes only the announcement. Chaining again
    // would make this hook its own predecessor and lose the one that was there.
    if (top_level_abort_hook != clear_at_top_level) {
        clear_chained_hook = top_level_abort_hook;
        top_level_abort_hook = clear_at_top_level;
    }
}

void clear_command(char32_t* position) {
    (void)position;
    // a session namespace that holds connections outside the interpreter or
    // refers into # would be left pointing at nothing
    if (int code = ws_precondition_check(WS_MASK_CLEAR)) {
        host_output_string(workspace_status_text(-code), 8);
        host_output_narrow("\n");
        if (code == 479) ws_reference_path_write();
        return;
    }
    // the destructors of the instances run first, then the clear
    if (oo_queue_all_destructors()) return;
    request_clear_at_top_level(1);
}

// ---- ⎕AN ----
void user_name() {
    if (!is_pocket_word(root_slot(RS_USER_NAME))) {
        char narrow[256];
        const char* name = nullptr;
        // getlogin_r can fail in a process without a controlling terminal; the password entry of
        // the real user id is then tried.
        if (getlogin_r(narrow, sizeof narrow) == 0) name = narrow;
        if (!name) {
            struct passwd* pw = getpwuid(getuid());
            // The strict comparison leaves room for the closing zero that strcpy writes: 255 bytes
            // fit, 256 do not.
            if (pw && pw->pw_name && strlen(pw->pw_name) < sizeof narrow) {
                strcpy(narrow, pw->pw_name);
                name = narrow;
            }
        }
        pocket* v;
        if (name) {
            char16_t wide[257];
            size_t n = utf8_to_utf16_lossless(name, strlen(name), wide, 257);
            v = pocket_alloc(ET_WCHAR16, 1, n);
            memcpy(pocket_data(v), wide, n * 2);
        } else {
            // The empty vector is cached like a name, so a failed lookup is not tried again on the
            // next call.
            v = add_ref(shared_empty_char());
        }
        release_slot(&root_slot(RS_USER_NAME));
        root_slot(RS_USER_NAME) = as_word(v);
    }
    release_register(Rslt);
    // The slot keeps its own reference; the result register gets another, so releasing the result
    // does not empty the cache.
    Rslt.pocket = as_word(add_ref(as_pocket(root_slot(RS_USER_NAME))));
}
