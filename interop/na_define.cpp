// ⎕NA itself, the list of loaded native libraries with their release and
// the plug-in handshake, and I-beam 950 that lists them.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include "ap.h"
#include "describe.h"
#include "error.h"
#include "heap.h"
#include "evaluator.h"
#include "ibeam.h"
#include "json.h"
#include "na_call.h"
#include "net_objects.h"
#include "native_calls.h"
#include "names.h"
#include "nspath.h"
#include "native_hooks.h"
#include "plugin_services.h"
#include "root.h"
#include "text.h"
#include "ws_check.h"
#include "../platform/native_lib/native_lib.h"
#include "utf8form.h"

namespace {

// Defines APL functions that call entries of native libraries. na_define checks the descriptor
// text and the name, has load_plugin find or open the library, compiles the call and binds the new
// external function to its symbol. The function's record holds a reference to the library node,
// and so does the list in the root slot; when only the list's reference is left, library_finaliser
// unlinks the node and closes the module. Nodes live in the workspace, but their handle records
// are malloc memory, valid only while the node carries this process's token. native_calls_install
// must run first, as it sets the hooks.
constexpr const char* SRC = "quadna";
constexpr int RS_NATIVE_LIBRARIES = 1;   // root slot: the newest library node
constexpr unsigned LIB_SUBKIND = 1;
// Word indices in a library node, after the three header words. LIB_HOLDER is a raw address and
// means something only when LIB_PROCESS equals na_process_token(), so read it through holder_of.
constexpr int LIB_LINK = 3, LIB_NAME = 4, LIB_HOLDER = 5, LIB_PROCESS = 6, LIB_WORDS = 7;
constexpr int32_t MSG_LOAD_FAILED = 356, MSG_BAD_SPEC = 357, MSG_NOT_FOUND = 358;

// Allocated with calloc outside the workspace, so its address stays fixed; a plug-in is handed
// that address in the handshake. library_finaliser frees it.
struct library_handle {
    void* module;
    uint64_t unused;
    void* free_entry;
    void* plugin_entry;
};
struct handle_holder {
    uint32_t uses;
    library_handle* handle;
    handle_holder *prev, *next;   // the process's open libraries
};
// Every holder of this process, so libraries still loaded when the process
// ends are known to it (the workspace heap that names them is not).
handle_holder* open_holders = nullptr;

void holder_link(handle_holder* h) {
    h->prev = nullptr;
    h->next = open_holders;
    if (open_holders) open_holders->prev = h;
    open_holders = h;
}

void holder_unlink(handle_holder* h) {
    // A null prev means h is the head of the list, so open_holders itself has to move on.
    if (h->prev) h->prev->next = h->next;
    else open_holders = h->next;
    if (h->next) h->next->prev = h->prev;
}

word* items(pocket* p) { return static_cast<word*>(pocket_data(p)); }

bool is_library_node(pocket* p) {
    // The subkind sits in bits 4-7 of the flags, above the kind; load_plugin builds the same word
    // when it makes a node.
    return pocket_kind_of(p) == KIND_SMALL_REF && ((p->flags >> 4) & 0xF) == LIB_SUBKIND;
}
// The handle records of a node; none for a node a saved workspace brought.
handle_holder* holder_of(pocket* node) {
    // A node not yet filled in has 0 here, and the token is never 0, so it too yields no holder.
    // Callers that may meet such a node must test for null.
    if (pword(node, LIB_PROCESS) != na_process_token()) return nullptr;
    return reinterpret_cast<handle_holder*>(pword(node, LIB_HOLDER));
}

// A library node of a saved image holds all its words.
bool library_node_sound(pocket* p, uint64_t words) { return !is_library_node(p) || words >= uint64_t(LIB_WORDS); }

// The release of a library node: while functions still use it the list
// keeps it; at its last use it leaves the list and the module is closed.
// Runs inside the release drain: allocates nothing.
int library_finaliser(pocket* p) {
    // This finaliser serves the whole small-reference kind, so other nodes pass through here: 0
    // when no reference is left, nonzero while one remains.
    if (!is_library_node(p)) return p->ref_count != 0;
    if (p->ref_count == 1) {
        // link is the address of the word that refers to p, be it the root slot or another node's
        // LIB_LINK, so removing the head and removing a middle node are the same store.
        word* link = &root_slot(RS_NATIVE_LIBRARIES);
        while (is_pocket_word(*link) && as_pocket(*link) != p) link = &pword(as_pocket(*link), LIB_LINK);
        if (!is_pocket_word(*link)) return 1;   // held elsewhere, not by the list
        *link = pword(p, LIB_LINK);
        // The reference to the next node has just moved to *link. Were it left here as well, two
        // words would claim the one reference.
        pword(p, LIB_LINK) = 0;
        p->ref_count = 0;
    } else if (p->ref_count != 0) {
        return 1;
    }
    // Also reached with a count of 0, by a node whose loading failed before it was listed. Without
    // a holder of this process there is nothing to close, and just the node goes.
    handle_holder* h = holder_of(p);
    pword(p, LIB_HOLDER) = 0;
    if (h && --h->uses == 0) {
        holder_unlink(h);
        if (h->handle) native_library_close(h->handle->module);
        free(h->handle);
        free(h);
    }
    return 0;
}

pocket* find_library(const char16_t* name, size_t n) {
    for (word w = root_slot(RS_NATIVE_LIBRARIES); is_pocket_word(w); w = pword(as_pocket(w), LIB_LINK)) {
        // Skipping nodes of another process makes a library named in a saved workspace load
        // afresh, under a new node, at its next definition.
        if (pword(as_pocket(w), LIB_PROCESS) != na_process_token()) continue;
        pocket* text = as_pocket(pword(as_pocket(w), LIB_NAME));
        // Names match code by code, so two spellings of one path make two nodes.
        if (pocket_element_count(text) != n) continue;
        uint64_t i = 0;
        while (i < n && char_array_item_code(text, i) == name[i]) i++;
        if (i == n) return as_pocket(w);
    }
    return nullptr;
}

// UTF-8 of 16-bit text (pairs joined) into out.
void name_to_utf8(const char16_t* s, size_t n, char* out, size_t room) {
    size_t k = 0;
    // A character takes at most 4 bytes, and k + 4 < room leaves one more for the closing zero.
    // With room 10 the last character may start at k = 5 and end at 8, with the zero at 9. Longer
    // names are cut at a character boundary.
    for (uint64_t i = 0; i < n && k + 4 < room;) k += utf8_encode_scalar(utf16_next(s, n, &i), out + k);
    out[k] = 0;
}

// The node of a library, loading it when no function uses it yet; held on
// the caller's temporaries node.
void load_plugin(const char16_t* name, size_t n, temps_node* hold, bool* plugin) {
    if (pocket* found = find_library(name, n)) {
        temps_push(hold, add_ref(found));
        library_handle* h = holder_of(found) ? holder_of(found)->handle : nullptr;
        *plugin = h && h->plugin_entry;
        return;
    }
    word* b = getspace(LIB_WORDS);
    b[1] = 1;
    b[2] = KIND_SMALL_REF | (word(LIB_SUBKIND) << 4);
    memset(b + 3, 0, (LIB_WORDS - 3) * sizeof(word));
    // Pushed with its own words already zero, so an error from here on can release the node half
    // built: with LIB_PROCESS 0 the finaliser finds no holder and closes nothing.
    temps_push(hold, as_pocket(word(b)));
    static char16_t text[NA_NAME_MAX + 1];
    memcpy(text, name, n * 2);
    text[n] = 0;
    pocket* nm = wide_string_array(text);
    pword(as_pocket(hold->pocket), LIB_NAME) = as_word(nm);

    static char path[4 * NA_NAME_MAX];
    name_to_utf8(name, n, path, sizeof path);
    int error = 0;
    void* module = native_library_open(path, &error);
    if (!module) {
        errno = error;
        signal_error(100 + 2, MSG_LOAD_FAILED, extra_from_errno(), SRC, __LINE__, u"", u"");
    }
    auto* holder = static_cast<handle_holder*>(calloc(1, sizeof(handle_holder)));
    auto* handle = static_cast<library_handle*>(calloc(1, sizeof(library_handle)));
    if (!holder || !handle) {
        // The node does not know the module yet, so its release would not close it; that has to
        // happen here. free accepts whichever of the two is null.
        free(holder);
        free(handle);
        native_library_close(module);
        signal_error(ERR_LIMIT, 3, extra_from_errno(), SRC, __LINE__);
    }
    handle->module = module;
    holder->uses = 1;
    holder->handle = handle;
    holder_link(holder);
    // Once both words are set, releasing the node closes the module and frees both records, so
    // later errors need no cleanup of their own.
    pword(as_pocket(hold->pocket), LIB_HOLDER) = word(reinterpret_cast<uintptr_t>(holder));
    pword(as_pocket(hold->pocket), LIB_PROCESS) = na_process_token();
    handle->free_entry = native_library_symbol(module, "FreeUsedTavrelResult");
    handle->plugin_entry = native_library_symbol(module, "TavrelGetInterpreterFunctions");
    *plugin = false;
    if (handle->plugin_entry) {
        using handshake_fn = int32_t (*)(const void* services, void* handle);
        int32_t answer = reinterpret_cast<handshake_fn>(handle->plugin_entry)(interpreter_service_table, handle);
        // the node is not listed yet: releasing the temporaries unloads it
        if (answer != 0) signal_error(uint32_t(answer), 0, 0, SRC, __LINE__);
        *plugin = true;
    }
    // The node takes over the root slot's reference to the former head, and the slot gets a new
    // reference to the node. The node then counts two: the list's and the caller's, which
    // na_define moves into the function's record.
    pword(as_pocket(hold->pocket), LIB_LINK) = root_slot(RS_NATIVE_LIBRARIES);
    root_slot(RS_NATIVE_LIBRARIES) = as_word(add_ref(as_pocket(hold->pocket)));
}

[[noreturn]] void descriptor_error(const char16_t* text, size_t n, const na_descriptor* d) {
    static char16_t message[256];
    // Only a DOMAIN ERROR gets an explaining message; when na_error_text has none to give, the
    // plain error below is raised.
    if (d->error == ERR_DOMAIN && na_error_text(text, n, d, message, sizeof message / 2))
        signal_error(ERR_DOMAIN, MSG_BAD_SPEC, 0, SRC, __LINE__, message);
    signal_error(d->error, 0, 0, SRC, __LINE__);
}

[[noreturn]] void pp_refused(const char16_t* text, size_t n) {
    static na_descriptor d;
    d.error = ERR_DOMAIN;
    d.message = u"PP: shared library must supply TavrelGetInterpreterFunctions()";
    d.bare = false;
    descriptor_error(text, n, &d);
}

bool result_wanted() { return shy_result_wanted(); }

void na_define() {
    static char16_t text[65536];
    static na_descriptor d;
    pocket* r = as_pocket(Rarg.pocket);
    if (pocket_kind_of(r) == KIND_NESTED_ARRAY) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (pocket_rank(r) != 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    if (!is_simple_char_array(r)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    uint64_t n = pocket_element_count(r);
    // At most 65535 characters fit, one less than the buffer holds.
    if (n >= sizeof text / 2) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = char_array_item_code(r, i);
        // The text is kept in 16-bit units, so a character such as U+1F600 is refused, not split
        // into a pair.
        if (c > 0xFFFF) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        text[i] = char16_t(c);
    }
    if (!na_parse_text(text, n, &d)) descriptor_error(text, n, &d);
    static uint8_t arities[NA_MAX_CALLBACKS];
    // arities is indexed like the callback items, the order na_compile expects. A null from
    // na_callback_form means the form is accepted and arity is set.
    for (int k = 0; k < d.callback_count; k++) {
        unsigned arity;
        if (const char16_t* m = na_callback_form(text, n, &d, k, &arity)) {
            d.error = ERR_DOMAIN;
            d.message = m;
            descriptor_error(text, n, &d);
        }
        arities[k] = uint8_t(arity);
    }

    // the name: the left argument, or the function's own
    static uint32_t name[NA_NAME_MAX];
    uint64_t name_length;
    if (is_pocket_word(Larg.pocket)) {
        pocket* l = as_pocket(Larg.pocket);
        if (pocket_kind_of(l) != KIND_SIMPLE_ARRAY || !is_simple_char_array(l))
            signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        if (pocket_rank(l) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
        name_length = pocket_element_count(l);
        if (name_length > NA_NAME_MAX) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        for (uint64_t i = 0; i < name_length; i++) name[i] = char_array_item_code(l, i);
    } else {
        // An ordinal offers no name to fall back on, so the left argument is required.
        if (d.by_ordinal) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
        name_length = d.default_name_length;
        // The cast keeps a byte of 0x80 or more from being sign-extended: 0xE9 becomes 233, not
        // 0xFFFFFFE9.
        for (uint64_t i = 0; i < name_length; i++) name[i] = uint8_t(d.function[i]);
    }
    if (name_length == 0 || !json_is_name(name, name_length)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);

    temps_node name_text, node, library, program, record, function;
    temps_push(&name_text, pocket_alloc(ET_WCHAR32, 1, name_length));
    memcpy(pocket_data(as_pocket(name_text.pocket)), name, name_length * 4);
    pocket* nt = as_pocket(name_text.pocket);
    pocket* sym = symbol_lookup(pocket_data(nt), name_length, pocket_type(nt), new_symbol_node, name_text.pocket);
    temps_push(&node, add_ref(sym));
    unsigned c = sn_class(sym);
    // Tested before the library is loaded, so a name in use for something else is refused without
    // running native code.
    if (c != NC_UNDEFINED && c != NC_FUNCTION && c != NC_OPERATOR) signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);

    bool plugin = false;
    load_plugin(d.library, d.library_length, &library, &plugin);
    if (d.plugin && !plugin) pp_refused(text, n);
    void* module = holder_of(as_pocket(library.pocket))->handle->module;
    // Entries are looked up by name alone, so a descriptor by ordinal ends in the VALUE ERROR
    // below even with a left argument.
    void* entry = d.by_ordinal ? nullptr : native_library_symbol(module, d.function);
    if (!entry) signal_error(ERR_VALUE, MSG_NOT_FOUND, 0, SRC, __LINE__);
    temps_push(&program, na_compile(&d, entry, holder_of(as_pocket(library.pocket))->handle->free_entry, arities));

    temps_push(&record, pocket_alloc(ET_NESTED, 1, NAR_WORDS + uint64_t(d.callback_count)));
    for (int k = 0; k < d.callback_count; k++)
        items(as_pocket(record.pocket))[NAR_WORDS + k] = as_word(add_ref(shared_zero()));
    pocket* descriptor = pocket_alloc(ET_WCHAR16, 1, n);
    memcpy(pocket_data(descriptor), text, n * 2);
    pocket* rec = as_pocket(record.pocket);
    items(rec)[NAR_DESCRIPTOR] = as_word(descriptor);
    // The reference moves from the temporary to the record. Zeroing the temporary keeps the
    // release at the end from dropping it again; the program is handed over in the same way.
    items(rec)[NAR_LIBRARY] = library.pocket;
    library.pocket = 0;
    items(rec)[NAR_PROGRAM] = program.pocket;
    program.pocket = 0;
    // The class is fixed: a right argument and a result, whatever the descriptor declares.
    uint64_t cls = APF_RIGHT | APF_RESULT;
    temps_push(&function, external_function_new(record.pocket, name_text.pocket, 0, cls, ECK_NATIVE));

    sym = as_pocket(node.pocket);
    word old = sn_value(sym);
    sn_value(sym) = as_word(add_ref(as_pocket(function.pocket)));
    sn_set_class(sym, NC_FUNCTION);
    // Released last, when the symbol already holds the new function. If the old one used the same
    // library, the count goes from 3 (list, old record, new record) to 2, so redefining a function
    // does not unload and reload its library.
    release_word(old);
    if (result_wanted()) {
        release_register(Rslt);
        Rslt.pocket = as_word(add_ref(as_pocket(name_text.pocket)));
    }
    // name_text was pushed first, so this releases the later temporaries too.
    temps_release_to_mark(&name_text);
}

// 950⌶: the names of the loaded libraries, the oldest first.
void loaded_libraries() {
    if (is_pocket_word(Larg.pocket)) signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);
    pocket* r = as_pocket(Rarg.pocket);
    if (pocket_rank(r) != 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    if (pocket_element_count(r) != 0) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
    // a node a saved workspace brought back names no library of this process
    uint64_t count = 0;
    for (word w = root_slot(RS_NATIVE_LIBRARIES); is_pocket_word(w); w = pword(as_pocket(w), LIB_LINK))
        count += pword(as_pocket(w), LIB_PROCESS) == na_process_token();
    pocket* v;
    if (count == 0) {
        v = add_ref(shared_empty_numeric());
    } else {
        v = pocket_alloc(ET_NESTED, 1, count);
        // The list runs from the newest to the oldest, so the result is filled from its end: with
        // A, B, C loaded in that order, C goes to item 2 and A to item 0.
        uint64_t i = count;
        for (word w = root_slot(RS_NATIVE_LIBRARIES); is_pocket_word(w); w = pword(as_pocket(w), LIB_LINK))
            if (pword(as_pocket(w), LIB_PROCESS) == na_process_token())
                items(v)[--i] = as_word(add_ref(as_pocket(pword(as_pocket(w), LIB_NAME))));
    }
    release_register(Rslt);
    Rslt.pocket = as_word(v);
}

}  // namespace

uint64_t na_process_token() {
    static const uint64_t token = [] {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        uint64_t v = uint64_t(t.tv_sec) * 1000000007u ^ uint64_t(t.tv_nsec) << 20 ^ uint64_t(getpid());
        // 0 is kept out because it marks a library node that has not been given its holder.
        return v ? v : 1;
    }();
    return token;
}

// The declaration a native function was made from, as the explorer shows it.
static pocket* na_declaration_text(pocket* f) {
    // The owner's shape is checked step by step, and null means there is no declaration to show.
    // The text returned is still owned by the record: no reference is added.
    word owner = external_function_owner(f);
    if (!is_pocket_word(owner)) return nullptr;
    pocket* rec = as_pocket(owner);
    if (pocket_kind_of(rec) != KIND_NESTED_ARRAY || pocket_element_count(rec) < uint64_t(NAR_WORDS)) return nullptr;
    word d = items(rec)[NAR_DESCRIPTOR];
    if (!is_pocket_word(d) || !is_simple_char_array(as_pocket(d))) return nullptr;
    return as_pocket(d);
}

// What of the interpreter waits on outside code: native calls on the stack,
// their callbacks, and calls out to .NET that called back in.
uint32_t external_activity() {
    // 0x10 lies between the call count in bits 0-3 and NA_STATE_CALLED_BACK, so the parts do not
    // collide: two calls, a callback running and a .NET call-in give 0x32.
    return na_call_state() | (net_callins_running ? 0x10u : 0u);
}

void native_calls_install() {
    external_call_state_hook = external_activity;
    native_services.define = na_define;
    native_services.apply = na_apply;
    external_declaration_hook = na_declaration_text;
    kind_release_rule[KIND_SMALL_REF].finaliser = library_finaliser;
    image_small_ref_sound = library_node_sound;
    ibeam_install(950, loaded_libraries);
}
