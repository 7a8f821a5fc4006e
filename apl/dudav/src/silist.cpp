// The )SI and )SINL listings: one line per listed frame, newest first, with
// the function's namespace path, name, line and "*" for a suspension.
#include "dfn.h"
#include "dmx.h"
#include "fnbody.h"
#include "fncall.h"
#include "names.h"
#include "si.h"
#include "syscmd.h"
#include "tokens.h"

namespace {

constexpr uint64_t TEXT_CELLS = 1024;

struct line_text {
    char16_t c[TEXT_CELLS];
    uint64_t n;
    void put(char16_t x) {
        if (n < TEXT_CELLS) c[n++] = x;
    }
    void put(const char16_t* s) {
        for (; *s; s++) put(*s);
    }
    void put_node_name(pocket* node) {
        const word* base = pw(node) + ((node->flags & SN_HAS_OWNER) ? 7 : 6);
        if (node->flags & SN_WIDE) {
            for (const char16_t* t = reinterpret_cast<const char16_t*>(base); *t; t++) put(*t);
        } else {
            for (const uint8_t* t = reinterpret_cast<const uint8_t*>(base); *t; t++) put(char16_t(*t));
        }
    }
    void put_number(uint64_t v) {
        char16_t d[24];
        int k = 0;
        do d[k++] = char16_t(u'0' + v % 10), v /= 10;
        while (v);
        while (k) put(d[--k]);
    }
};

void put_space_path(line_text& t, pocket* ns) {
    pocket* chain[MAX_SPACE_ANCESTORS + 2];
    int k = 0;
    for (pocket* p = ns; p && k < MAX_SPACE_ANCESTORS + 2; p = space_parent(p)) chain[k++] = p;
    for (int i = k - 1; i >= 0; i--) {
        word node = pword(chain[i], NS_NAME);
        if (is_pocket_word(node)) t.put_node_name(as_pocket(node));
        else t.put(u"[Namespace]");
        if (i) t.put(u'.');
    }
}

pocket* function_name_node(pocket* function) {
    int64_t index = label_index_of_code(body_label_code(record_body(function), 0));
    pocket* names = record_name_list(function);
    if (index < 0 || uint64_t(index) >= name_list_count(names)) return nullptr;
    word e = pword(names, 3 + uint64_t(index));
    return is_pocket_word(e) && pocket_kind_of(as_pocket(e)) == KIND_TREE_NODE ? as_pocket(e) : nullptr;
}

void new_entry(const line_text& t) { syscmd_output(t.c, 8, t.n, SYSOUT_NEW_LISTING | SYSOUT_NO_WIDTH); }

void list_function(pocket* f) {
    line_text t;
    t.n = 0;
    pocket* fn = as_pocket(pword(f, CF_FUNCTION));
    pocket* saved = space_of_ref(pword(f, CF_SPACE));
    pocket* node = function_name_node(fn);
    pocket* home = node ? node_owner_space(node) : nullptr;
    if (!home) home = saved;
    if (saved && home && saved != home) {
        t.put(u'[');
        put_space_path(t, saved);
        t.put(u"] ");
    }
    if (home) {
        put_space_path(t, home);
        t.put(u'.');
    }
    if (node) t.put_node_name(node);
    else t.put(u"{}");
    t.put(u'[');
    t.put_number(pword(f, CF_LINE));
    t.put(u']');
    if (frame_kind(f) == CK_SUSPENDED) t.put(u'*');
    new_entry(t);
}

// A dfn level: its name (the function whose text holds it, or "{}"), and
// the line where it stopped, or the line holding the position at which the
// frame above it was called from it.
void list_dfn(pocket* f, uint64_t entry) {
    line_text t;
    t.n = 0;
    pocket* node = level_name_node(f);
    if (!node) node = dfn_written_name(f);
    pocket* home = node ? node_owner_space(node) : nullptr;
    if (home) {
        put_space_path(t, home);
        t.put(u'.');
    }
    if (node) t.put_node_name(node);
    else t.put(u"{}");
    bool suspended = (dfn_flags(f) & DFN_SUSPENDED) != 0;
    int64_t line = 0;
    pocket* code = as_pocket(pword(f, DW_CODE));
    if (suspended) line = dfn_frame_line(f);
    else if (pocket_kind_of(code) == KIND_NOREF_14 && entry) line = body_line_of_offset(code, entry);
    t.put(u'[');
    t.put_number(uint64_t(line));
    t.put(u']');
    if (suspended) t.put(u'*');
    new_entry(t);
}

// The names localised for the function just listed: the localisation frames
// below its frame, last localised first. Returns the last frame consumed.
pocket* list_locals(pocket* f) {
    pocket* g = frame_link(f);
    pocket* last = f;
    for (; g && frame_class_of(g) == FC_LOCALS; last = g, g = frame_link(g)) {
        if (frame_kind(g) != 0) continue;
        for (uint64_t k = frame_count(g); k-- > 0;) {
            word n = pword(g, 5 + 3 * k);
            if (!is_pocket_word(n)) continue;
            line_text t;
            t.n = 0;
            pocket* node = as_pocket(n);
            if (sn_class(node) == NC_SYSTEM) t.put(u'⎕');
            t.put_node_name(node);
            syscmd_output(t.c, 8, t.n, SYSOUT_TAB_BEFORE | SYSOUT_INDENT);
        }
    }
    return last;
}

}  // namespace

void si_list(int with_locals) {
    // Output allocates nothing in the heap: the frames stay where they are.
    uint64_t entry = 0;
    bool listing = true;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        unsigned cls = frame_class_of(f), kind = frame_kind(f);
        if (f->flags & (1ull << 16)) listing = true;
        if (is_dfn_frame(f)) {
            // a tail frame hides the frames below it up to a visible one
            bool tail = (dfn_flags(f) & (1ull << 27)) != 0;
            uint64_t caller = pword(f, DW_CALLER_CURSOR);
            if (listing && !(dfn_flags(f) & DFN_NO_SUSPEND)) {
                list_dfn(f, entry);
                if (with_locals) f = list_locals(f);
            }
            if (tail) listing = false;
            entry = caller;
            continue;
        }
        if (cls == FC_CONTEXT) entry = pword(f, CF_CURSOR);
        if (!listing) continue;
        if (cls == FC_CONTEXT) {
            if (kind == CK_SUSPENDED || kind == CK_PENDENT) {
                list_function(f);
                if (with_locals) f = list_locals(f);
            } else if (kind == CK_IMMEDIATE || kind == CK_EXECUTE) {
                line_text t;
                t.n = 0;
                t.put(kind == CK_IMMEDIATE ? u'⎕' : u'⍎');
                new_entry(t);
            }
        }
    }
}
