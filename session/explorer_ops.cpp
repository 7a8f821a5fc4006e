// The Explorer's object operations: copy and move (a destination put aside
// and restored on every early end), rename, delete, new namespaces, with
// the questions and messages the user sees; and the scope lock.
#include "explorer_ops.h"
#include "print_job.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "editor.h"
#include "session_caption.h"
#include "explorer_list.h"
#include "explorer_tree.h"
#include "explorer_names.h"
#include "explorer_workspace.h"
#include "explorer_rebind.h"
#include "error.h"
#include "fncall.h"
#include "nameclass.h"
#include "names.h"
#include "nspath.h"
#include "root.h"
#include "tokens.h"
#include "describe.h"
#include "syscmd.h"
#include "../gui/confirm_replace.h"
#include "../gui/gui_defer.h"
#include "../platform/dialogs/questions.h"

// Carries out the Explorer's commands on named objects: each asks what it needs, changes the
// workspace and usually ends in a refresh. Copy, move and rename meet in explorer_copy_object,
// which runs the allocating steps under gui_protected_call and afterwards either restores the old
// destination or lets it go. Objects are passed as dotted names and looked up again after steps
// that may allocate, since a node may have moved. Selections come as one block of null-terminated
// names closed by an empty name, which the command frees. The scope lock is counted, so nested
// operations swap the localised values once.
int explorer_scope_global = 1;
void (*explorer_refresh_hook)(bool with_search) = nullptr;

namespace {

constexpr size_t NAME_UNITS = 1024;   // longest full name handled (tuned)
// Locks now open. The localised values are swapped out on the step from 0 to 1 and back in on the
// step from 1 to 0.
int scope_depth = 0;

size_t length(const char16_t* s) {
    size_t n = 0;
    while (s && s[n]) n++;
    return n;
}

void copy_text(char16_t* out, size_t size, const char16_t* a, const char16_t* b = nullptr,
               const char16_t* c = nullptr) {
    // The output may be the same buffer as the first part: each unit is then written onto itself
    // and the other parts follow. Callers use this to append. Text that does not fit is cut.
    size_t n = 0;
    for (const char16_t* s : {a, b, c})
        for (; s && *s && n + 1 < size; s++) out[n++] = *s;
    out[n] = 0;
}

// "%ls" of the pattern replaced by the argument.
void format1(char16_t* out, size_t size, const char16_t* pattern, const char16_t* argument,
             const char16_t* second = nullptr) {
    size_t n = 0;
    int used = 0;
    for (const char16_t* p = pattern; *p && n + 1 < size; p++) {
        if (p[0] == u'%' && p[1] == u'l' && p[2] == u's') {
            // The first "%ls" takes the argument and later ones take the second; a null one prints
            // nothing.
            const char16_t* a = used++ == 0 ? argument : second;
            for (; a && *a && n + 1 < size; a++) out[n++] = *a;
            // Two units here and one from the loop step over the three units of "%ls".
            p += 2;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = 0;
}

void refresh(bool with_search) {
    if (explorer_refresh_hook) explorer_refresh_hook(with_search);
}

// The last part of a dotted name.
const char16_t* last_part(const char16_t* name) {
    // "#.a.b" gives "b"; a name without a dot is returned whole.
    const char16_t* last = name;
    for (const char16_t* s = name; *s; s++)
        if (*s == u'.') last = s + 1;
    return last;
}

// The namespace part of a dotted name ("" for a plain name).
void space_part(const char16_t* name, char16_t* out, size_t size) {
    // In "#.a.b" the last part starts at 4, and dropping the dot leaves 3 units, "#.a". For a
    // plain name the length is 0 and the result is empty.
    size_t n = size_t(last_part(name) - name);
    if (n) n--;
    if (n >= size) n = size - 1;
    memcpy(out, name, n * sizeof(char16_t));
    out[n] = 0;
}

pocket* text_vector(const char16_t* s) {
    size_t n = length(s);
    pocket* p = pocket_alloc(ET_WCHAR16, 1, n);
    p->w[0] = n;
    memcpy(pocket_data(p), s, n * sizeof(char16_t));
    return p;
}

void put_register(reg_slot& r, pocket* p) {
    // Takes over the caller's reference to p; what the register held before is released first.
    release_register(r);
    r.pocket = as_word(p);
}

// ---- the guarded steps of a copy ----
struct copy_job {
    // Carries the arguments and results through the guarded call, whose callback gets a single
    // pointer.
    const char16_t* source;
    const char16_t* destination;
    // Source and destination have the same namespace part, so the value can be shared between two
    // nodes directly.
    bool same_parent;
    bool move;
    // Set at the very end of copy_step, so a step that returned early or raised an error counts as
    // no copy.
    bool done;
    // Points into the caller's frame, so the caller can still reach what was put aside after an
    // error has cut copy_all short.
    temps_node* kept_node;    // the destination's node, counted
    temps_node* kept_value;   // its value, taken out of the node
    unsigned d_class;
};

void copy_step(copy_job* j) {
    pocket* s = explorer_node_at(j->source);
    if (!s) return;
    unsigned cls = explorer_node_class(s);
    if (cls == NC_NAMESPACE) {
        // a plain namespace is cloned under the destination's name
        char16_t whole[NAME_UNITS];
        copy_text(whole, NAME_UNITS, j->destination);
        put_register(Larg, text_vector(whole));
        // Looked up again because making the text vector may have moved the node.
        pocket* ns = explorer_space_of_node(explorer_node_at(j->source));
        put_register(Rarg, add_ref(ns));
        space_copy_names(true);
        release_register(Rslt);
    } else if (j->same_parent) {
        char16_t parent[NAME_UNITS];
        space_part(j->destination, parent, NAME_UNITS);
        // A destination without a namespace part goes to the current space, which copy_all has set
        // to the root.
        pocket* into = parent[0] ? explorer_space_at(parent) : current_space();
        if (!into) signal_error(ERR_DOMAIN, 0, 0, "explorer_ops", __LINE__);
        // The destination is made by its last part alone, so its namespace has to be current for
        // the lookup; the frame brings the former space back.
        push_space_frame();
        set_current_space(as_word(into));
        const char16_t* name = last_part(j->destination);
        pocket* d = symbol_lookup(name, length(name), ET_WCHAR16, new_symbol_node, 0);
        // The lookup above may have created a node and moved others, so the earlier pointer to the
        // source is not used any more.
        s = explorer_node_at(j->source);
        word v = sn_value(s);
        // Both nodes will hold the value, so it needs a second reference, which the store then
        // takes over.
        if (is_pocket_word(v)) add_ref(as_pocket(v));
        store_counted(&sn_value(d), v);
        sn_set_class(d, sn_class(s));
        // a function under another name gets records of its own, bound to it
        if (cls == NC_FUNCTION || cls == NC_OPERATOR) {
            const char16_t* old_name = last_part(j->source);
            // The comparison takes in the terminating null. Without it, a function fx copied as f
            // would seem to keep its name and would not be rebound.
            if (is_pocket_word(v) && std::char_traits<char16_t>::compare(old_name, name, length(name) + 1) != 0)
                explorer_rebind_function(as_pocket(v), old_name, name);
        }
        pop_space_frame();
    } else {
        // Between different namespaces the copy goes by name: the left argument is the target
        // namespace, "#" when none is given, and the right one is the source's full name.
        char16_t parent[NAME_UNITS];
        space_part(j->destination, parent, NAME_UNITS);
        put_register(Larg, text_vector(parent[0] ? parent : u"#"));
        put_register(Rarg, text_vector(j->source));
        space_copy_names(true);
        release_register(Rslt);
    }
    j->done = true;
}

// Everything that allocates runs here, under the guard: the destination put
// aside, the copy, and the source expunged only after a copy that happened.
void copy_all(void* context) {
    auto* j = static_cast<copy_job*>(context);
    // Makes the root the place for destinations without a namespace part. The caller sets the
    // session's own space again afterwards.
    set_current_space(root_slot(RS_ROOT_SPACE));
    if (pocket* d = explorer_node_at(j->destination)) {
        // Counted, so the node can still be restored if the copy fails.
        j->kept_node->pocket = as_word(add_ref(d));
        j->d_class = sn_class(d);
        // The node's reference moves to the kept slot uncounted, which is why the node is cleared
        // right after; otherwise two holders would share one reference.
        j->kept_value->pocket = sn_value(d);
        sn_value(d) = 0;
        sn_set_class(d, NC_UNDEFINED);
    }
    copy_step(j);
    if (j->done && j->move) {
        // Looked up again, as the copy may have moved the source node.
        pocket* again = explorer_node_at(j->source);
        if (again && sn_class(again) > 1) symbol_expunge(again);
    }
}

bool is_oo_space(pocket* node) {
    pocket* ns = explorer_space_of_node(node);
    return ns && (ns_flags(ns) & (NSF_CLASS | NSF_INSTANCE));
}

void copy_error(const char16_t* text) { MessageBoxW(0, text, u"Copy Error", MB_OK | MB_ICONHAND); }

}  // namespace

int explorer_scope_depth() { return scope_depth; }

int explorer_scope_lock(bool leave, int scope) {
    // A scope of 0 makes both directions do nothing, so a lock and its release must be given the
    // same scope.
    if (!scope) return 1;
    if (leave) {
        // A release without a lock would take the count below zero and is treated as a system
        // error.
        if (scope_depth <= 0) system_error(220);
        if (--scope_depth == 0) si_swap_localised_values(1);
        return 1;
    }
    // Two nested locks take the count to 2 but swap once; the values return when the second
    // release brings it to 0.
    if (scope_depth++ == 0) si_swap_localised_values(0);
    return 1;
}

// Returns 1 when the operation may go on, and 0 after the user has been told why not. The verb
// goes into the sentence: "copy" gives "Cannot copy when running code or printing."
int explorer_check_idle(const char16_t* verb, HWND) {
    if (!interpreter_is_running() && !printing_active()) return 1;
    char16_t text[256];
    format1(text, 256, u"Cannot %ls when running code or printing.", verb);
    MessageBoxW(0, text, u"Navigate Error", MB_OK | MB_ICONHAND | MB_TASKMODAL);
    return 0;
}

void explorer_error_message(uint32_t code) {
    // The message box takes the focus. It is given back afterwards if the window still exists.
    HWND focus = GetFocus();
    MessageBoxW(0,
                code == ERR_WS_FULL ? u"There is not enough free workspace to complete this operation.\r\n"
                                      u"Please free some workspace and retry."
                                    : u"An unexpected error occurred during this operation.",
                u"Navigate Error", MB_OK | MB_ICONHAND | MB_TASKMODAL);
    if (focus && IsWindow(focus)) SetFocus(focus);
}

// Returns 0 when this object was left alone, 1 when it was copied, 2 when a whole series should
// stop (a cancel or a failure), and 3 when it was copied and the rest should go without questions.
int explorer_copy_object(const char16_t* source, const char16_t* destination, bool confirm, bool move, int scope) {
    size_t sn = length(source);
    if (memcmp(destination, source, sn * sizeof(char16_t)) == 0) {
        // The destination begins with the whole source name. If it ends there, both are the same
        // object; if a dot follows, it lies inside the source. From "#.a", "#.a.b" is refused but
        // "#.ab" is allowed.
        if (destination[sn] == 0) {
            copy_error(u"Cannot copy object to itself");
            return 0;
        }
        if (destination[sn] == u'.') {
            copy_error(u"Cannot copy object. Destination is within source");
            return 0;
        }
    }
    if (!explorer_scope_lock(false, scope)) {
        explorer_error_message(ERR_DOMAIN);
        return 2;
    }
    int result = 0;
    pocket* s = explorer_node_at(source);
    if (!s || explorer_node_class(s) == NC_UNDEFINED) {
        explorer_scope_lock(true, scope);
        return 0;
    }
    // refused before anything is put aside
    if (is_oo_space(s)) {
        MessageBoxW(0, u"Cannot rename object. OO objects cannot be renamed.", u"Rename Error", MB_OK | MB_ICONHAND);
        explorer_scope_lock(true, scope);
        return 0;
    }
    if (confirm) {
        int answer = explorer_confirm_replace(destination, source);
        if (answer != 1 && answer != 3) {
            explorer_scope_lock(true, scope);
            // A negative answer means that no dialog could ask, and it is handled as a skip.
            return answer < 0 ? 0 : answer;
        }
        result = answer;
    } else {
        result = 1;
    }
    char16_t parent_d[NAME_UNITS], parent_s[NAME_UNITS];
    space_part(destination, parent_d, NAME_UNITS);
    space_part(source, parent_s, NAME_UNITS);
    // the destination's class and value are held aside while it is empty
    temps_node kept_node, kept_value, space_hold;
    // copy_all changes the current space, so the session's own is held here until it can be set
    // again.
    temps_push(&space_hold, add_ref(current_space()));
    // Pushed empty and filled by copy_all, so the references are registered from the moment they
    // exist.
    temps_push(&kept_node, nullptr);
    temps_push(&kept_value, nullptr);
    copy_job job{source, destination,
                 length(parent_d) == length(parent_s) &&
                     std::char_traits<char16_t>::compare(parent_d, parent_s, length(parent_d)) == 0,
                 move, false, &kept_node, &kept_value, 0};
    uint32_t error = 0;
    bool ok = gui_protected_call(copy_all, &job, &error) != 0;
    // Needed on success and on failure alike, because an error can leave copy_all at any point.
    set_current_space(space_hold.pocket);
    if (!ok || !job.done) {
        // every early end puts the destination back as it was
        if (pocket* node = is_pocket_word(kept_node.pocket) ? as_pocket(kept_node.pocket) : nullptr) {
            // Replaces whatever a partial copy left in the node. The kept reference moves back
            // into it, so the slot is cleared to avoid giving it up twice.
            store_counted(&sn_value(node), kept_value.pocket);
            kept_value.pocket = 0;
            sn_set_class(node, job.d_class);
        }
        result = 2;
    } else {
        // The copy stands, so the destination's former value is no longer needed.
        release_word(kept_value.pocket);
        kept_value.pocket = 0;
    }
    // The nodes are popped in reverse order of their pushes, and each reference is released after
    // its node is off the stack.
    temps_pop(&kept_value);
    temps_pop(&kept_node);
    release_word(kept_node.pocket);
    temps_pop(&space_hold);
    release_word(space_hold.pocket);
    explorer_scope_lock(true, scope);
    // Reported once the locks and references are settled. A copy that ended without an error and
    // without being done returns 2 with no message.
    if (!ok) explorer_error_message(error);
    return result;
}

int explorer_copy_names(const char16_t* names, const char16_t* target, bool move, int scope) {
    bool confirm = true;
    int result = 1;
    // Each step passes a name and its null; the empty name at the end of the block stops the loop.
    for (const char16_t* n = names; n && *n; n += length(n) + 1) {
        char16_t d[NAME_UNITS];
        // "#.a.f" copied into "#.b" becomes "#.b.f".
        copy_text(d, NAME_UNITS, target, u".", last_part(n));
        int r = explorer_copy_object(n, d, confirm, move, scope);
        // A stop or a failure ends the series with result 0. A skipped object, answered with 0,
        // does not, and the next name is tried.
        if (r == 2) {
            result = 0;
            break;
        }
        // After "replace all" the remaining objects are copied without being asked about.
        if (r == 3) confirm = false;
    }
    refresh(true);
    return result;
}

// The name found at the start must cover the whole text, so trailing characters make it invalid,
// and so does an empty text.
bool valid_symbol_name(const char16_t* text) {
    size_t n = length(text);
    return n && name_length(text, ET_WCHAR16, n) == n;
}

int target_namespace_dialog(HWND owner, const char16_t* caption, const char16_t* prompt, const char16_t* base,
                            char16_t* text) {
    // The text is both the proposal and the answer, in a buffer of 256 units. On a cancel it stays
    // as it was.
    std::u16string value = text;
    if (ask_text(owner, caption, prompt, &value) != IDOK) return 0;
    if (value.size() > 255) value.resize(255);
    // An entry starting with "#" or "⎕" is taken as a full path, any other as relative to the
    // base: "b" with the base "#.a" gives "#.a.b".
    if (!value.empty() && value[0] != u'#' && value[0] != u'\u2395' && base && base[0])
        copy_text(text, 256, base, u".", value.c_str());
    else
        copy_text(text, 256, value.c_str());
    return 1;
}

void explorer_copy_selection(HWND list, bool move, int scope) {
    char16_t target[256] = u"";
    if (!target_namespace_dialog(list, u"Get Namespace", u"Namespace to copy objects into:", u"#", target)) return;
    if (!explorer_is_space_path(target)) {
        char16_t text[512];
        format1(text, 512, u"The object %ls either does not exist or is not a namespace", target);
        MessageBoxW(list, text, u"Get Namespace", MB_OK | MB_ICONHAND);
        return;
    }
    char16_t* names = object_list_selected_names(list);
    if (!names) return;
    explorer_copy_names(names, target, move, scope);
    free(names);
}

void explorer_print_selection(HWND list, int scope) {
    char16_t* names = object_list_selected_names(list);
    if (!names) return;
    explorer_scope_lock(false, scope);
    print_object_list(GetAncestor(list, GA_ROOT), names);
    explorer_scope_lock(true, scope);
    free(names);
}

void explorer_delete_selection(HWND list, int scope) {
    char16_t* names = object_list_selected_names(list);
    // The default button is No, so pressing Enter at once deletes nothing. Without a selection the
    // question is not asked, and freeing a null pointer does nothing.
    if (names && MessageBoxW(list, u"Are you sure you want to delete these items", u"Delete Items",
                             MB_YESNO | MB_DEFBUTTON2) == IDYES) {
        explorer_scope_lock(false, scope);
        // Each name is looked up when its turn comes; one that no longer names anything is passed
        // over.
        for (const char16_t* n = names; *n; n += length(n) + 1)
            if (pocket* node = explorer_node_at(n)) symbol_expunge(node);
        explorer_scope_lock(true, scope);
    }
    free(names);
    refresh(true);
}

void explorer_rename_item(HWND list, int item, const char16_t* text) {
    if (!valid_symbol_name(text)) {
        char16_t message[512];
        format1(message, 512, u"%ls is not a valid symbol name", text && text[0] ? text : u"<empty>");
        MessageBoxW(0, message, u"Navigate Error", MB_OK | MB_ICONHAND);
        return;
    }
    char16_t source[NAME_UNITS], destination[NAME_UNITS];
    object_list_full_name(list, item, source, NAME_UNITS);
    // A rename is a move to another name in the same namespace, so a name already in use brings up
    // the replace question.
    copy_text(destination, NAME_UNITS, object_list_path(list), u".", text);
    explorer_copy_object(source, destination, true, true, explorer_scope_global);
    refresh(true);
}

bool explorer_make_space_path(const char16_t* path) {
    char16_t part[256];
    pocket* ns = current_space();
    const char16_t* s = path;
    char16_t walked[NAME_UNITS] = u"";
    while (*s) {
        size_t k = 0;
        while (*s && *s != u'.') {
            // A part longer than 255 units is read to its end but cut.
            if (k + 1 < 256) part[k++] = *s;
            s++;
        }
        part[k] = 0;
        if (*s) s++;
        if (walked[0]) copy_text(walked, NAME_UNITS, walked, u".", part);
        else copy_text(walked, NAME_UNITS, part);
        // Existing namespaces are stepped into. For "#.a.b" with "#.a" present, the walk passes
        // "#" and "#.a" and makes just b inside "#.a".
        if (pocket* next = explorer_space_at(walked)) {
            ns = next;
            continue;
        }
        pocket* node = explorer_node_at(walked);
        unsigned c = node ? explorer_node_class(node) : 0;
        // An object of another class, such as a function, is not replaced and ends the walk.
        // Namespaces made before it stay.
        if (c != NC_UNDEFINED && c != NC_VARIABLE) return false;
        // a variable on the way is replaced only when the user agrees
        if (c == NC_VARIABLE) {
            int answer = explorer_confirm_replace(walked, u"");
            if (answer != 1 && answer != 3) return false;
        }
        push_space_frame();
        set_current_space(as_word(ns));
        pocket* n = symbol_lookup(part, k, ET_WCHAR16, new_symbol_node, 0);
        if (sn_class(n) == NC_VARIABLE) symbol_expunge(n);
        // The expunged node is not used again: a second lookup gives the node that will carry the
        // namespace.
        n = symbol_lookup(part, k, ET_WCHAR16, new_symbol_node, 0);
        pocket* made = new_namespace(n);
        // Gives up the maker's reference; the namespace stays reachable through its node, as the
        // lookup by path below expects.
        release_word(as_word(made));
        pop_space_frame();
        ns = explorer_space_at(walked);
        if (!ns) return false;
    }
    return true;
}

namespace {
// Fits the walk to the guard's callback. Its result is dropped, so a refusal by the user brings no
// message, while a raised error does.
void make_space_step(void* context) {
    auto* path = static_cast<const char16_t*>(context);
    explorer_make_space_path(path);
}
}  // namespace

void explorer_new_namespace(HWND list) {
    char16_t name[256] = u"";
    // Without a list, a relative name is taken from the root.
    const char16_t* base = list ? object_list_path(list) : u"#";
    if (!target_namespace_dialog(list, u"Get Namespace", u"New Namespace name:", base, name)) return;
    pocket* node = explorer_node_at(name);
    if (node && explorer_node_class(node) == NC_VARIABLE) {
        // the last element is asked about here; the walk asks about the others
    } else if (node && explorer_node_class(node) != NC_UNDEFINED) {
        int answer = explorer_confirm_replace(name, u"");
        if (answer == 0 || answer == 2) return;
    }
    uint32_t error = 0;
    if (!gui_protected_call(make_space_step, name, &error)) explorer_error_message(error);
    refresh(true);
}

int explorer_copy_as(HWND list, const char16_t* names) {
    int copied = 0;
    const char16_t* path = object_list_path(list);
    char16_t base[NAME_UNITS];
    // Copied before the questions, so every name in the series is built from the path the list had
    // at the start.
    copy_text(base, NAME_UNITS, path);
    for (const char16_t* n = names; n && *n; n += length(n) + 1) {
        std::u16string value = last_part(n);
        // A cancel ends the series, whereas an invalid name further down just skips its own
        // object.
        if (ask_text(list, u"Copy Object", u"name for copy:", &value) != IDOK) break;
        if (!valid_symbol_name(value.c_str())) {
            char16_t message[512];
            format1(message, 512, u"%ls is not a valid symbol name", value.empty() ? u"<empty>" : value.c_str());
            MessageBoxW(0, message, u"Navigate Error", MB_OK | MB_ICONHAND);
            continue;
        }
        char16_t source[NAME_UNITS], destination[NAME_UNITS];
        copy_text(source, NAME_UNITS, base, u".", last_part(n));
        copy_text(destination, NAME_UNITS, base, u".", value.c_str());
        int r = explorer_copy_object(source, destination, true, false, explorer_scope_global);
        // Copies made with either a plain or a "replace all" answer are counted. The latter does
        // not stop the questions for the names that follow.
        if (r == 1 || r == 3) copied++;
    }
    return copied;
}

void object_description(const char16_t* name, char16_t* out, size_t size) {
    out[0] = 0;
    pocket* node = name && name[0] ? explorer_node_at(name) : nullptr;
    if (!node) return;
    char16_t bytes[64];
    format_byte_size(object_size_guarded(node), bytes, 64, false);
    copy_text(out, size, name_class_text(node), u": (size ", bytes);
    // The output is its own first part here, so this appends the closing bracket.
    copy_text(out, size, out, u")");
}

int explorer_confirm_dialog(void* owner, const char16_t* name, const char16_t* other) {
    static confirm_dialog_params p;
    // The block is static and keeps its contents between calls, so it is cleared to keep the last
    // question's texts out of this one.
    p = confirm_dialog_params{};
    copy_text(p.texts[1], CONFIRM_TEXT_UNITS, name);
    object_description(name, p.texts[2], CONFIRM_TEXT_UNITS);
    object_description(other, p.texts[3], CONFIRM_TEXT_UNITS);
    intptr_t r = confirm_dialog_show(HWND(reinterpret_cast<uintptr_t>(owner)), &p);
    // Yes replaces, Cancel stops the rest, a replace-all button answers 3
    return r == IDYES || r == IDOK ? 1 : r == IDCANCEL ? 2 : r == 3 ? 3 : 0;
}

namespace {

// The tree of the Explorer the list belongs to selects a namespace path, or
// says why it cannot.
void select_space(HWND list, const char16_t* path) {
    if (!explorer_is_space_path(path)) {
        char16_t text[512];
        format1(text, 512, u"The object %ls either does not exist or is not a namespace", path);
        MessageBoxW(list, text, u"Get Namespace", MB_OK | MB_ICONHAND);
        return;
    }
    // With no Explorer tree open there is nothing to select in, and the call ends quietly.
    if (explorer_tree_host) wstree_select_path(explorer_tree_host, path);
}

}  // namespace

void explorer_go_to(HWND list) {
    char16_t target[256];
    const char16_t* here = object_list_path(list);
    copy_text(target, 256, here ? here : u"#");
    if (!target_namespace_dialog(list, u"Get Namespace", u"Namespace to go to:", here, target)) return;
    select_space(list, target);
}

void explorer_go_to_session_space(HWND list) {
    char16_t path[1024];
    current_space_name(path, 1024, 0);
    // An empty name for the session's space stands for the root.
    if (!path[0]) copy_text(path, 1024, u"#");
    select_space(list, path);
}

void explorer_edit_selection(HWND list) {
    char16_t* names = object_list_selected_names(list);
    if (!names) return;
    // the last chosen first, so that the first ends up in front
    std::vector<const char16_t*> each;
    // The pointers lead into the names block, so it must not be freed before the loop below is
    // done.
    for (const char16_t* n = names; *n; n += length(n) + 1) each.push_back(n);
    // Tests before it decrements, so the unsigned index runs down to 0 without wrapping.
    for (size_t i = each.size(); i-- > 0;) {
        // A selected object may be gone by now; opening it would give the editor a name with
        // nothing behind it.
        if (!explorer_node_at(each[i])) continue;
        std::u32string name;
        for (const char16_t* c = each[i]; *c; c++) name += char32_t(*c);
        editor_open(name.c_str(), name.size(), 0, 0, false, 0);
    }
    free(names);
}

void explorer_set_session_space(HWND list) {
    const char16_t* path = object_list_path(list);
    pocket* ns = explorer_space_at(path ? path : u"#");
    if (!ns) return;
    set_current_space(as_word(ns));
    // The caption has to follow the change of the current space.
    session_update_caption();
}
