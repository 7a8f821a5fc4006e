// The )SI and )SINL listings: one line per listed frame, newest first, with
// the function's namespace path, name, line and "*" for a suspension.
#include "dfn.h"
#include "dmx.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "names.h"
#include "oo.h"
#include "oo_generated.h"
#include "op.h"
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
    word e = pocket_item(names, uint64_t(index));
    return is_pocket_word(e) && pocket_kind_of(as_pocket(e)) == KIND_TREE_NODE ? as_pocket(e) : nullptr;
}

void si_new_entry(const line_text& t) { syscmd_output(t.c, 8, t.n, SYSOUT_NEW_LISTING | SYSOUT_NO_WIDTH); }

// The function's namespace path and ".".
void si_write_space_prefix(line_text& t, pocket* home) {
    if (!home) return;
    put_space_path(t, home);
    t.put(u'.');
}

// As si_write_space_prefix, first "[", the path of the namespace current at
// the call, and "] " when that is not the function's own.
void si_write_qualified_prefix(line_text& t, pocket* saved, pocket* home) {
    if (saved && home && saved != home) {
        t.put(u'[');
        put_space_path(t, saved);
        t.put(u"] ");
    }
    si_write_space_prefix(t, home);
}

// name[line], "*" when suspended; "{}" for a function without a name.
void si_write_name_line(line_text& t, pocket* node, uint64_t line, bool suspended) {
    if (node) t.put_node_name(node);
    else t.put(u"{}");
    t.put(u'[');
    t.put_number(line);
    t.put(u']');
    if (suspended) t.put(u'*');
}

void list_function(pocket* f) {
    line_text t;
    t.n = 0;
    pocket* fn = as_pocket(pword(f, CF_FUNCTION));
    pocket* saved = space_of_ref(pword(f, CF_SPACE));
    pocket* node = function_name_node(fn);
    pocket* home = node ? node_owner_space(node) : nullptr;
    if (!home) home = saved;
    si_write_qualified_prefix(t, saved, home);
    si_write_name_line(t, node, pword(f, CF_LINE), frame_kind(f) == CK_SUSPENDED);
    si_new_entry(t);
}

// A dfn level: its name (the function whose text holds it, or "{}"), and
// the line where it stopped, or the line holding the position at which the
// frame above it was called from it.
void list_dfn(pocket* f, uint64_t entry) {
    line_text t;
    t.n = 0;
    pocket* node = level_name_node(f);
    if (!node) node = dfn_written_name(f);
    si_write_space_prefix(t, node ? node_owner_space(node) : nullptr);
    bool suspended = (dfn_flags(f) & DFN_SUSPENDED) != 0;
    int64_t line = 0;
    pocket* code = as_pocket(pword(f, DW_CODE));
    if (suspended) line = dfn_frame_line(f);
    else if (pocket_kind_of(code) == KIND_CODE_BODY && entry) line = table_binary_search(code, entry);
    si_write_name_line(t, node, uint64_t(line), suspended);
    si_new_entry(t);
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

// The walk's state from frame to frame: the position at which the frame
// below was left (for the line of a running dfn), and whether frames are
// listed (a tail frame hides those below it up to a visible one).
static uint64_t list_entry;
static bool list_listing;

pocket* si_list_frame(pocket* f, si_list_extra_fn extra) {
    unsigned cls = frame_class_of(f), kind = frame_kind(f);
    if (f->flags & (1ull << 16)) list_listing = true;
    if (is_dfn_frame(f)) {
        bool tail = (dfn_flags(f) & (1ull << 27)) != 0;
        uint64_t caller = pword(f, DW_CALLER_CURSOR);
        if (list_listing && !(dfn_flags(f) & DFN_NO_SUSPEND) && !frame_is_generated_level(f)) {
            list_dfn(f, list_entry);
            if (extra) f = extra(f);
        }
        if (tail) list_listing = false;
        list_entry = caller;
        return f;
    }
    if (cls == FC_CONTEXT) list_entry = pword(f, CF_CURSOR);
    if (!list_listing) return f;
    if (cls == FC_CONTEXT) {
        if (kind == CK_SUSPENDED || kind == CK_PENDENT) {
            if (frame_is_generated_level(f)) return f;
            list_function(f);
            if (extra) f = extra(f);
        } else if (kind == CK_IMMEDIATE || kind == CK_EXECUTE) {
            line_text t;
            t.n = 0;
            t.put(kind == CK_IMMEDIATE ? u'⎕' : u'⍎');
            si_new_entry(t);
        }
    } else if (cls == FC_MISC && kind == DQ_CALLBACK_KIND) {
        // the loop whose callback runs above: ⎕SR's when it serves a read
        line_text t;
        t.n = 0;
        pocket* below = frame_link(f);
        bool sr = below && frame_class_of(below) == FC_MISC && frame_kind(below) == SR_FRAME_KIND;
        bool nq = exec_services.dq_frame_is_nq && exec_services.dq_frame_is_nq(f);
        t.put(sr ? u"⎕SR" : nq ? u"⎕NQ" : u"⎕DQ");
        si_new_entry(t);
    } else if (cls == FC_MISC && kind == (OO_TRIGGER_KIND & 0xFF)) {
        line_text t;
        t.n = 0;
        t.put(u"[trigger]");
        si_new_entry(t);
    }
    return f;
}

void si_list(int with_locals) {
    // Output allocates nothing in the heap: the frames stay where they are.
    list_entry = 0;
    list_listing = true;
    for (pocket* f = si_top(); f; f = frame_link(f)) f = si_list_frame(f, with_locals ? list_locals : nullptr);
}

void si_list_command() { si_list(0); }
void sinl_list_command() { si_list(1); }
