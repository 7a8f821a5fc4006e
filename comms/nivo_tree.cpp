// The client's requests on the workspace: the namespace tree (by weak
// references, so it keeps nothing alive), fixing functions, the stack.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "utf8form.h"
#include "error.h"
#include "fnbody.h"
#include "host.h"
#include "sitext.h"
#include "syscmd.h"
#include "thread.h"
#include "nameclass.h"
#include "names.h"
#include "root.h"
#include "weak_references.h"
#include "nivo.h"

namespace {

constexpr uint64_t INDEX_BITS = 0x3FFFFFF;      // 26 bits of a node id
constexpr double LARGEST_ID = 4503599627370496; // 2*52

// The weak-reference numbers handed to the client, dropped when it leaves.
int64_t* handed = nullptr;
size_t handed_count = 0, handed_capacity = 0;

uint64_t node_id(pocket* ns) {
    for (size_t i = 0; i < handed_count; i++)
        if (weak_ref_get(handed[i], false) == ns) return uint64_t(handed[i]);
    if (handed_count == handed_capacity) {
        size_t c = handed_capacity ? handed_capacity * 2 : 64;
        int64_t* h = static_cast<int64_t*>(realloc(handed, c * sizeof(int64_t)));
        if (!h) signal_error(ERR_WS_FULL, 0, 0, "nivo_tree", __LINE__);
        handed = h;
        handed_capacity = c;
    }
    uint64_t n = weak_ref_make(as_word(ns), false);
    handed[handed_count++] = int64_t(n);
    if (n > INDEX_BITS) signal_error(ERR_INTERNAL, 0, 0, "nivo_tree", __LINE__);
    return n;
}

char* utf8_name(pocket* v) {
    uint64_t n = pocket_element_count(v), o = 0;
    char* t = static_cast<char*>(malloc(n * 4 + 1));
    if (!t) return nullptr;
    unsigned type = pocket_type(v);
    const void* d = pocket_data(v);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = type == ET_WCHAR32 ? static_cast<const uint32_t*>(d)[i]
                     : type == ET_WCHAR16 ? static_cast<const uint16_t*>(d)[i]
                                          : static_cast<const uint8_t*>(d)[i];
        o += utf8_encode_char(c, t + o);
    }
    t[o] = 0;
    return t;
}

struct listing {
    char** names = nullptr;
    double* classes = nullptr;
    double* ids = nullptr;
    uint64_t count = 0;
};

void listing_free(listing& l) {
    for (uint64_t i = 0; i < l.count; i++) free(l.names[i]);
    free(l.names);
    free(l.classes);
    free(l.ids);
}

void reply(double id, const listing& l, const char* err) {
    nivo_arg classes{"classes", NA_DOUBLES, l.count, reinterpret_cast<uint64_t>(l.classes), 0};
    nivo_arg e{"err", NA_TEXT, reinterpret_cast<uint64_t>(err), 0, 0};
    nivo_arg names{"names", NA_TEXTS, l.count, reinterpret_cast<uint64_t>(l.names), 0};
    nivo_arg node{"nodeId", NA_DOUBLE, 0, 0, 0};
    memcpy(&node.v0, &id, 8);
    nivo_arg ids{"nodeIds", NA_DOUBLES, l.count, reinterpret_cast<uint64_t>(l.ids), 0};
    if (*err) nivo_send("ReplyTreeList", &node, &e);
    else nivo_send("ReplyTreeList", &classes, &e, &names, &node, &ids);
}

// The listed names of the namespace, in the tree's order. The walk holds its
// node where the compactor sees it: making a node id may allocate.
void list_space(pocket* ns, listing& l) {
    temps_node sp;
    temps_push(&sp, add_ref(ns));
    push_space_frame();
    set_current_space(sp.pocket);
    uint64_t n = 0;
    for (pocket* x = symtree_next(nullptr); x; x = symtree_next(x)) n++;
    l.names = static_cast<char**>(calloc(n + 1, sizeof(char*)));
    l.classes = static_cast<double*>(malloc((n + 1) * sizeof(double)));
    l.ids = static_cast<double*>(malloc((n + 1) * sizeof(double)));
    temps_node at;
    pocket* first = symtree_next(nullptr);
    temps_push(&at, first ? add_ref(first) : nullptr);
    while (l.names && l.classes && l.ids && is_pocket_word(at.pocket) && l.count < n) {
        pocket* node = as_pocket(at.pocket);
        int c10 = symbol_name_class(node, 0, 1);
        if (c10 > 0 && c10 < 120) {
            double id = 0;
            word v = sn_value(node);
            if (c10 / 10 == NC_NAMESPACE && is_pocket_word(v) && is_space_value(v)) {
                pocket* target = is_namespace_pocket(as_pocket(v)) ? as_pocket(v) : space_of_ref(v);
                if (target) id = double(node_id(target));
            }
            temps_node name;
            temps_push(&name, symbol_name_vector(as_pocket(at.pocket)));
            l.names[l.count] = utf8_name(as_pocket(name.pocket));
            temps_pop(&name);
            release_slot(&name.pocket);
            l.classes[l.count] = c10 / 10.0;
            l.ids[l.count] = id;
            l.count++;
        }
        pocket* next = symtree_next(as_pocket(at.pocket));
        word old = at.pocket;
        at.pocket = next ? as_word(add_ref(next)) : 0;
        release_slot(&old);
    }
    temps_pop(&at);
    release_slot(&at.pocket);
    pop_space_frame();
    temps_pop(&sp);
    release_slot(&sp.pocket);
}

}  // namespace

void nivo_tree_list(int, word* args) {
    nivo_arg id{"nodeId", NA_DOUBLE, 0, 0, 0};
    if (nivo_get_args(args, &id) != 1) return;
    double d;
    memcpy(&d, &id.v0, 8);
    listing l;
    if (d == 0) {
        static char root_name[] = "#", se_name[] = "⎕SE";
        static char* names[2] = {root_name, se_name};
        double classes[2] = {-1, -1}, ids[2] = {0, 0};
        ids[0] = double(node_id(as_pocket(root_slot(RS_ROOT_SPACE))));
        word* se = system_variable_cell_hook ? system_variable_cell_hook(SYSVAR_SE) : nullptr;
        if (se && is_pocket_word(*se)) ids[1] = double(node_id(as_pocket(*se)));
        l.names = names;
        l.classes = classes;
        l.ids = ids;
        l.count = 2;
        reply(0, l, "");
        return;
    }
    // a whole number of at most 52 bits whose indexes name live namespaces
    pocket* ns = nullptr;
    bool valid = d > 0 && d <= LARGEST_ID && d == std::floor(d);
    if (valid) {
        uint64_t n = uint64_t(d), low = n & INDEX_BITS, high = n >> 26;
        if (high && !weak_ref_get(int64_t(high), false)) valid = false;
        ns = low ? weak_ref_get(int64_t(low), false) : as_pocket(root_slot(RS_ROOT_SPACE));
        if (!ns) valid = false;
    }
    if (!valid) {
        reply(d, l, "invalid nodeId");
        return;
    }
    list_space(ns, l);
    reply(d, l, "");
    listing_free(l);
}

void nivo_tree_forget() {
    for (size_t i = 0; i < handed_count; i++) weak_ref_release(handed[i]);
    handed_count = 0;
}

// FixFunction: the text is fixed as ⎕FX fixes it; an error in it comes back
// as InternalError through the dispatcher.
void nivo_fix_function(int, word* args) {
    temps_node name, text;
    temps_push(&name, nullptr);
    temps_push(&text, nullptr);
    nivo_arg n{"Name", NA_ARRAY, 0, reinterpret_cast<uint64_t>(&name.pocket), 0};
    nivo_arg t{"Text", NA_ARRAY, 0, reinterpret_cast<uint64_t>(&text.pocket), 0};
    if (nivo_get_args(args, &n, &t) == 2) {
        push_space_frame();
        release_register(Rarg);
        Rarg.pocket = as_word(add_ref(as_pocket(text.pocket)));
        quad_fx();
        release_register(Rarg);
        release_register(Rslt);
        pop_space_frame();
    }
    temps_pop(&text);
    release_slot(&text.pocket);
    temps_pop(&name);
    release_slot(&name.pocket);
}

namespace {

// The state indicator's lines as the debugger's stack window words them,
// gathered as UTF-8 texts; the list grows by doubling.
struct si_lines {
    char** list = nullptr;
    uint64_t count = 0, capacity = 0;
    bool short_of_memory = false;
};

char* utf8_of_text16(const char16_t* s) {
    size_t n = 0;
    while (s[n]) n++;
    char* t = static_cast<char*>(malloc(n * 3 + 1));
    if (!t) return nullptr;
    size_t o = 0;
    for (size_t i = 0; i < n; i++) {
        uint32_t c = s[i];
        if (utf16_high(c) && i + 1 < n && utf16_low(s[i + 1]))
            c = utf16_join(c, s[++i]);
        o += utf8_encode_char(c, t + o);
    }
    t[o] = 0;
    return t;
}

// The walk's sink: an error ends the walk across this frame, which owns nothing.
int take_line(text_walk* w) {
    if (w->line_number < 0) return 1;   // the start call
    si_lines* l = reinterpret_cast<si_lines*>(w->sink_data);
    if (l->count == l->capacity) {
        uint64_t c = l->capacity ? l->capacity * 2 : 16;
        char** grown = static_cast<char**>(realloc(l->list, c * sizeof(char*)));
        if (!grown) return l->short_of_memory = true, 0;
        l->list = grown;
        l->capacity = c;
    }
    char* line = utf8_of_text16(w->text);
    if (!line) return l->short_of_memory = true, 0;
    l->list[l->count++] = line;
    return 1;
}

}  // namespace

void nivo_get_si_stack(int, word*) {
    static si_lines lines;
    lines = si_lines{};
    static char16_t buffer[TEXT_WALK_UNITS];
    text_walk walk{};
    walk.sink = take_line;
    walk.sink_data = reinterpret_cast<uintptr_t>(&lines);
    walk.text = buffer;
    walk.size = TEXT_WALK_UNITS;
    walk.flags = TW_QUALIFY;
    si_text_walk(&walk);
    nivo_arg stack{"stack", NA_TEXTS, lines.count, reinterpret_cast<uint64_t>(lines.list), 0};
    nivo_arg tid{"tid", NA_INT, current_thread_number(), 0, 0};
    // a list cut short by memory is not sent as if it were the stack
    if (!lines.short_of_memory) nivo_send("ReplyGetSIStack", &stack, &tid);
    for (uint64_t i = 0; i < lines.count; i++) free(lines.list[i]);
    free(lines.list);
    lines = si_lines{};
}
