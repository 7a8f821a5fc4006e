// The statement name←⎕NEW Class on the line loop's quick road: when the name
// holds the last reference to a plain instance of that very class, the one
// it would let go as the new instance comes, the dying instance's records
// become the new one's (its fields back at the class's values, then the
// quick constructor), as if freed and made again in the same place.
#include "aplmon.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "profile.h"
#include "quickline.h"
#include "root.h"
#include "si.h"
#include "thread.h"
#include "treestamp.h"
#include "tokens.h"
#include "tracestep.h"

bool oo_quick_constructor_ready(word fw, word instance, pocket* const* defs, pocket* const* nodes, unsigned n);
bool oo_quick_constructor(word fw, word instance);
word oo_niladic_constructor(pocket* cls, bool* any);
bool oo_plain_instance_contents(pocket* ns);

namespace {

// ⎕NEW's byte after TK_SYSFN: the walk's handler number is 239 less it.
constexpr unsigned QUAD_NEW_CODE = 239 - 203;
constexpr unsigned STATEMENTS_MAX = 32;   // tuned: a longer ⋄ list is the walk's
constexpr unsigned FIELDS_MAX = 16;       // tuned: instances with more fields take the walk

inline bool ends_statement(const uint8_t* c) { return *c == TK_DIAMOND || *c == TK_COLON || *c == TK_EOL; }

// The node of name-list entry index as the walk takes it in the current
// space, or nullptr.
pocket* plain_node(unsigned index, word here) {
    if (name_table_register < SMALL_VALUE_LIMIT) return nullptr;
    pocket* list = as_pocket(name_table_register);
    if (index >= pocket_block_words(list) - 3) return nullptr;
    word e = pocket_item(list, index);
    if (e < SMALL_VALUE_LIMIT || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) return nullptr;
    pocket* node = as_pocket(e);
    if (!(node->flags & SN_HAS_OWNER)) return node;
    if (!pword(node, SN_OWNER)) return nullptr;
    pocket* owner = as_pocket(pword(node, SN_OWNER));
    if (as_word(owner) == here || (is_namespace_ref(owner) && pword(owner, REF_TARGET) == here)) return node;
    return nullptr;
}

// The last statement found, kept while no code body can have taken the
// place of the one it was read in.
struct found_statement {
    const uint8_t* last;
    unsigned k, count;
    uint64_t epoch;
    const uint8_t* end;
} found;

// The end of statement k of the line ending at last, and the statement count.
const uint8_t* statement_end(pocket* body, const uint8_t* last, unsigned k, unsigned* count) {
    if (found.last == last && found.k == k && found.epoch == g_code_epoch) {
        *count = found.count;
        return found.end;
    }
    if (*last != TK_DIAMOND) {
        *count = 1;
        return k == 0 ? last : nullptr;
    }
    const uint8_t* ends[STATEMENTS_MAX];
    unsigned m = 0;
    const uint8_t* first = body_bytes(body) + body_tokens_start(body);
    for (const uint8_t* q = last; q > first && *q == TK_DIAMOND;) {
        uint64_t len = q[-2] | uint64_t(q[-1]) << 8;
        if (len + 3 > uint64_t(q - first) || m == STATEMENTS_MAX) return nullptr;
        ends[m++] = q - 3;
        q -= 3 + len;
    }
    *count = m;
    if (k >= m) return nullptr;
    found = {last, k, m, g_code_epoch, ends[m - 1 - k]};
    return found.end;
}

// The items of the space's class information, or nullptr.
inline word* class_items(pocket* ns) {
    word v = pword(ns, NS_CLASS);
    if (!is_pocket_word(v)) return nullptr;
    pocket* ci = as_pocket(v);
    if ((ci->flags & 0xFFF) != (KIND_NESTED_ARRAY | (1u << 4) | (ET_NESTED << 8)) || ci->w[0] < CI_ITEMS) return nullptr;
    return static_cast<word*>(pocket_data(ci));
}

inline bool plain_value(word v) {
    return !is_pocket_word(v) || (as_pocket(v)->flags & (0xF | FLAG_MAPPED)) == KIND_SIMPLE_ARRAY;
}

bool is_field_definition(pocket* n) {
    word v = sn_value(n);
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER &&
           placeholder_subtype(as_pocket(v)) == PH_FIELD_DEF;
}

bool field_named_as(pocket* a, pocket* b) {
    if ((a->flags & SN_WIDE) != (b->flags & SN_WIDE)) return false;
    if (a->flags & SN_WIDE) {
        const char16_t *x = sn_name(a), *y = sn_name(b);
        for (; *x == *y; x++, y++)
            if (!*x) return true;
        return false;
    }
    const uint8_t* x = reinterpret_cast<const uint8_t*>(sn_name(a));
    const uint8_t* y = reinterpret_cast<const uint8_t*>(sn_name(b));
    for (; *x == *y; x++, y++)
        if (!*x) return true;
    return false;
}

// The flags of a field node as a new instance's would carry them, over the
// bits that can differ: access, marks, locals, the kind.
constexpr uint64_t NODE_CHECKED = 0xF | SN_PROPERTY_MARKS | SN_SHARED | SN_PUBLIC | SN_LOCALISED | SN_KEEP_FLAGS |
                                  SN_SYSVAR_MASK | SN_WIDE | SN_HAS_OWNER;

// Whether the instance the name holds dies when the name lets it go and would
// be made again, record for record, by ⎕NEW of cls: then its field nodes and
// the definitions they answer to are put in nodes and defs.
unsigned renewable(pocket* ns, pocket* cls, pocket** nodes, pocket** defs) {
    if (!is_namespace_pocket(ns) || ns->ref_count != 2 || ns_flags(ns) != NSF_INSTANCE) return 0;
    word* item = class_items(ns);
    if (!item || item[CI_CLASS] != as_word(cls) || !oo_plain_instance_contents(ns) || is_on_space_chain(ns)) return 0;
    // made as ⎕NEW makes one now: under the class's name and system variables, in its parent
    pocket* parent = space_parent(cls);
    if (!parent || pword(ns, NS_PARENT) != pword(parent, NS_OWN_REF) || pword(ns, NS_NAME) != pword(cls, NS_NAME) ||
        pword(ns, NS_SYSVARS) != pword(cls, NS_SYSVARS))
        return 0;
    pocket* level = as_pocket(item[CI_LEVELS]);
    if (pword(level, LV_CLASS) != pword(cls, NS_OWN_REF) || pword(level, LV_SYSVARS) != pword(cls, NS_SYSVARS))
        return 0;
    pocket* own = oo_first_level(cls);
    if (own && (!is_pocket_word(pword(cls, NS_OWN_REF)) || pword(own, LV_CLASS) != pword(cls, NS_OWN_REF)))
        own = oo_find_instance_class(cls, cls);
    if (pword(level, LV_EXTRA) != (own ? pword(own, LV_EXTRA) : 0)) return 0;
    // its nodes the class's fields, one for one and in order
    pocket* ctree = as_pocket(pword(cls, NS_TREE));
    pocket* itree = as_pocket(pword(ns, NS_TREE));
    pocket* def = symtree_next_in(ctree, nullptr);
    pocket* node = symtree_next_in(itree, nullptr);
    unsigned n = 0;
    for (;; node = symtree_next_in(itree, node), def = symtree_next_in(ctree, def)) {
        while (def && !is_field_definition(def)) def = symtree_next_in(ctree, def);
        if (!def || !node) {
            if (def || node) return 0;
            break;
        }
        if (n == FIELDS_MAX || (def->flags & SN_NOT_BY_NAME) || !field_named_as(def, node)) return 0;
        pocket* ph = as_pocket(sn_value(def));
        int64_t f = int64_t(pword(ph, FD_FLAGS));
        uint64_t want = KIND_TREE_NODE | SN_WIDE | SN_HAS_OWNER | (f & MF_PUBLIC ? SN_PUBLIC : 0) |
                        (f & MF_READONLY ? SN_READONLY : 0);
        if ((node->flags & NODE_CHECKED) != want || !plain_value(pword(ph, FD_VALUE))) return 0;
        unsigned c = sn_class(node);
        if (c == NC_UNDEFINED ? is_pocket_word(sn_value(node)) : c != NC_VARIABLE) return 0;
        nodes[n] = node;
        defs[n++] = def;
    }
    return n + 1;
}

// name←⎕NEW Class at statement end: done here when the name's instance is renewable.
bool quick_new(const uint8_t* end, const uint8_t** stop) {
    const uint8_t* q = end;
    if (q[0] < TK_FIRST_NAME || q[-1] != TK_SYSFN || q[-2] != QUAD_NEW_CODE || q[-3] != TK_LEFT_ARROW ||
        q[-4] < TK_FIRST_NAME || !ends_statement(q - 5))
        return false;
    word here = root_slot(RS_CURRENT_SPACE);
    if (!is_pocket_word(here) || is_oo_space(as_pocket(here))) return false;
    pocket* target = plain_node(q[-4] - TK_FIRST_NAME, here);
    pocket* cnode = plain_node(q[0] - TK_FIRST_NAME, here);
    if (!target || !cnode || target == cnode || sn_class(target) != NC_NAMESPACE ||
        (target->flags & SN_PROPERTY_MARKS))
        return false;
    unsigned cc = sn_class(cnode);
    if (cc != NC_SPACE_LIKE && cc != NC_NAMESPACE && cc != NC_VARIABLE) return false;
    pocket* cls = is_pocket_word(sn_value(cnode)) ? space_of_ref(sn_value(cnode)) : nullptr;
    if (!cls || !is_namespace_pocket(cls) ||
        (ns_flags(cls) & (NSF_CLASS | NSF_INTERFACE | NSF_NEEDS_DESTRUCTOR | 0x10 | 0x400000)) != NSF_CLASS)
        return false;
    word* item = class_items(cls);
    if (!item || is_pocket_word(item[CI_BASE]) || is_pocket_word(pword(cls, NS_GUI)) ||
        is_pocket_word(item[CI_PROPERTIES]) || is_pocket_word(item[CI_INTERFACES]))
        return false;
    word old = sn_value(target);
    if (!is_pocket_word(old)) return false;
    pocket* nodes[FIELDS_MAX];
    pocket* defs[FIELDS_MAX];
    unsigned n = renewable(as_pocket(old), cls, nodes, defs);
    if (!n--) return false;
    bool any;
    word pair = oo_niladic_constructor(cls, &any);
    word fw = pair ? static_cast<word*>(pocket_data(as_pocket(pair)))[0] : 0;
    if (pair ? !oo_quick_constructor_ready(fw, old, defs, nodes, n) : any) return false;
    // nothing can fail from here: the fields take the class's values
    for (unsigned i = 0; i < n; i++) {
        word v = pword(as_pocket(sn_value(defs[i])), FD_VALUE);
        word was = sn_value(nodes[i]);
        if (is_pocket_word(v)) add_ref(as_pocket(v));
        sn_value(nodes[i]) = is_pocket_word(v) ? v : 0;
        sn_set_class(nodes[i], is_pocket_word(v) ? NC_VARIABLE : NC_UNDEFINED);
        release_word(was);
    }
    if (pair && !oo_quick_constructor(fw, old)) system_error(11);
    *stop = q - 5;
    return true;
}

}  // namespace

// Statement k of the frame's line, where the quick lines stopped and the
// walk would start: run here when it is name←⎕NEW Class and the name's
// instance can be renewed, the quick lines then going on with the rest of
// the line. Answers as quick_line does: QL_DONE, QL_JUMPED, or the statement
// the walk starts from (k when nothing ran).
int oo_quick_new_statement(pocket* frame, pocket* body, int k) {
    uint64_t line = pword(frame, CF_LINE);
    if (line == 0 || line >= body_line_count(body)) return k;
    uint8_t* last = body_bytes(body) + body_line_last(body, unsigned(line));
    if (*last == TK_COMMENT) last -= 3;
    unsigned count;
    const uint8_t* end = statement_end(body, last, unsigned(k), &count);
    // the walk's other statements are told apart by their last two tokens first
    if (!end || end[-1] != TK_SYSFN || end[-2] != QUAD_NEW_CODE) return k;
    if (deferred_gui_actions_waiting || apl_thread_count > 1 || weak_interrupt_waiting() ||
        line_state[LS_TRACE_LINE] || pword(frame, CF_MONITOR + 1) || body_line_marks(body, unsigned(line)) ||
        root_slot(RS_DESTRUCTOR_QUEUE) || root_slot(RS_TRIGGER_QUEUE) || deferred_values_enabled ||
        tracer_stepping || profile_active || aplmon_active || trace_step_kind)
        return k;
    const uint8_t* stop = nullptr;
    if (!quick_new(end, &stop)) return k;
    if (unsigned(k) + 1 < count) {
        int r = quick_line_rest(frame, body, line, last, unsigned(k) + 1);
        if (r < 0) return r;
        // the walk goes on from statement r, as after a quick statement
        code_register.cursor = word(last);
        statement_end_reached = 1;
        release_slot(&next_token_register);
        return r;
    }
    // the line's last statement: its end as the walk's would have made it
    pword(frame, CF_LINE) = line + 1;
    code_register.cursor = word(stop);
    statement_end_reached = 1;
    release_slot(&next_token_register);
    return QL_DONE;
}
