// The export page's rows as data: made from a signature or a function's
// header, edited under the rules that keep optional parameters trailing,
// checked and stored back as the member's signature.
#include "comexport_page.h"

#include <cstdio>
#include <cstring>

#include "vt_names.h"

namespace {

// Turns a member's signature into rows of text, edits them and turns them back. Row 0 is the
// result and row i is parameter i, so count is one more than the number of parameters. Rows come
// from page_rows_for_member, which falls back to defaults when no signature is kept; the editing
// functions then change them in place. page_apply runs page_check first and either fills the
// warning texts or builds an export_description for comexport_define_member. Type and modifier are
// separate names in a row but one VARTYPE word in the signature, split on the way in and joined on
// the way out.
void copy(char16_t* out, const char16_t* s) {
    uint32_t k = 0;
    for (; s && s[k] && k + 1 < PAGE_TEXT; k++) out[k] = s[k];
    out[k] = 0;
}

uint32_t units(const char16_t* s) {
    uint32_t k = 0;
    while (s && s[k]) k++;
    return k;
}

void set_row(page_row* r, const char16_t* name, const char16_t* type, const char16_t* modifier, int optional) {
    copy(r->name, name);
    copy(r->type, type);
    copy(r->modifier, modifier);
    r->optional = optional;
}

// out needs 16 units: the longest result, "Param4294967295", is 15 plus the closing 0.
void numbered_name(char16_t* out, uint32_t number) {
    char t[24];
    snprintf(t, sizeof t, "Param%u", number);
    uint32_t k = 0;
    for (; t[k]; k++) out[k] = char16_t(t[k]);
    out[k] = 0;
}

// The name of a type word's flag bits, empty when it has none.
const char16_t* modifier_name(uint64_t type) {
    // The mask keeps the VARTYPE flag bits and drops both the element type and ENTRY_OPTIONAL.
    // Flags are looked up as one code, so a combination needs a name of its own or shows as
    // VT_UNSUPPORTED.
    uint32_t flags = uint32_t(type & 0xF000);
    if (!flags) return u"";
    const char16_t* s = vt_name(flags);
    return s ? s : u"VT_UNSUPPORTED";
}

}  // namespace

void page_default_rows(page_rows* out, int kind, uint32_t header_bits, bool net) {
    memset(out, 0, sizeof *out);
    out->kind = kind;
    out->net = net;
    const char16_t* result = net ? u"" : (header_bits & PAGE_GIVES_RESULT) ? u"VT_VARIANT" : u"VT_VOID";
    set_row(&out->rows[0], u"Result", result, u"", OPTIONAL_EMPTY);
    out->count = 1;
    // Only a function that takes a right argument starts with a parameter, Param1, not optional.
    if (kind == EXPORT_FUNCTIONS && (header_bits & PAGE_TAKES_RIGHT)) {
        char16_t name[16];
        numbered_name(name, 1);
        set_row(&out->rows[1], name, u"VT_VARIANT", u"", 0);
        out->count = 2;
    }
}

void page_rows_from_signature(page_rows* out, const export_signature* s, int kind, bool net) {
    memset(out, 0, sizeof *out);
    out->kind = kind;
    out->net = net;
    // A null signature leaves no rows at all, not even a result, and entries beyond PAGE_ROWS_MAX
    // are dropped.
    for (uint32_t i = 0; s && i < s->count && i < PAGE_ROWS_MAX; i++) {
        // A word of 0x200C splits into 0x00C, VT_VARIANT, here and the array flag 0x2000 in
        // modifier_name.
        const char16_t* type = vt_name(uint32_t(s->types[i] & 0xFFF));
        int optional = i == 0 || kind == EXPORT_EVENTS ? OPTIONAL_EMPTY : (s->types[i] & ENTRY_OPTIONAL) ? 1 : 0;
        set_row(&out->rows[i], s->names[i] ? s->names[i] : u"", type ? type : u"VT_UNSUPPORTED",
                modifier_name(s->types[i]), optional);
        out->count = i + 1;
    }
}

void page_rows_for_member(page_rows* out, int n, const char16_t* name, uint32_t length, int kind, uint32_t header_bits) {
    export_member* m;
    // m is read only after the lookup succeeds. A member listed without a signature gets the
    // default rows too.
    if (comexport_find_member(comexport_list(n, kind), name, length, &m) && m->signature)
        page_rows_from_signature(out, m->signature, kind, false);
    else
        page_default_rows(out, kind, header_bits, false);
}

// The result's name and optional cells are fixed; for events its whole row is, and so is the
// Optional column. Other cells answer their column number plus one, so a function's result type,
// column 1, gives 2.
int page_cell_type(int kind, uint32_t r, int c) {
    if (r == 0 && (c == 0 || c == 3)) return CELL_LABEL;
    if (kind == EXPORT_EVENTS && (c == 3 || (r == 0 && (c == 1 || c == 2)))) return CELL_LABEL;
    return c + 1;
}

// Spreading the change keeps a trailing optional block trailing. With parameters 1 to 4, ticking 3
// sets 3 and 4; clearing 3 then clears 1 to 3 and leaves 4 ticked.
void page_set_optional(page_rows* p, uint32_t r, bool on) {
    if (r == 0 || r >= p->count || p->kind == EXPORT_EVENTS) return;
    // ticked: this row and all below; cleared: all from the first to this one
    if (on)
        for (uint32_t i = r; i < p->count; i++) p->rows[i].optional = 1;
    else
        for (uint32_t i = 1; i <= r; i++) p->rows[i].optional = 0;
}

bool page_move_row(page_rows* p, uint32_t r, int direction) {
    // A direction of -1 works by unsigned wraparound: row 3 gives 2, and row 1 gives 0, which is
    // refused because the result never moves.
    uint32_t to = r + uint32_t(direction);
    if (r == 0 || r >= p->count || to == 0 || to >= p->count) return false;
    page_row t = p->rows[r];
    p->rows[r] = p->rows[to];
    p->rows[to] = t;
    if (p->kind == EXPORT_EVENTS) return true;
    uint32_t first = 0;
    // The swap may put a required row below an optional one. Flags 0, 0, 1 with row 3 moved up
    // become 0, 1, 0, and the loops make them 0, 1, 1. first can use 0 for none, as row 0 is no
    // parameter.
    for (uint32_t i = 1; i < p->count && !first; i++)
        if (p->rows[i].optional == 1) first = i;
    if (first)
        for (uint32_t i = first; i < p->count; i++) p->rows[i].optional = 1;
    return true;
}

bool page_insert_row(page_rows* p, uint32_t after) {
    if (p->count >= PAGE_ROWS_MAX || after >= p->count) return false;
    // Runs from the end down so that no row is overwritten before it has been copied.
    for (uint32_t i = p->count; i > after + 1; i--) p->rows[i] = p->rows[i - 1];
    p->count++;
    char16_t name[16];
    // Numbered by the new parameter count, not by position: with two parameters, a row inserted
    // right after the result is named Param3.
    numbered_name(name, p->count - 1);
    set_row(&p->rows[after + 1], name, p->net ? u"System.Array" : u"VT_VARIANT", u"",
            p->kind == EXPORT_EVENTS ? OPTIONAL_EMPTY : 0);
    return true;
}

bool page_delete_row(page_rows* p, uint32_t r) {
    if (r == 0 || r >= p->count) return false;
    // For the last row the loop does nothing and the smaller count alone drops it.
    for (uint32_t i = r; i + 1 < p->count; i++) p->rows[i] = p->rows[i + 1];
    p->count--;
    return true;
}

bool page_command_enabled(const page_rows* p, int command, uint32_t current, bool grid_allows) {
    if (p->kind == EXPORT_VARIABLES) return false;
    if (command == PAGE_GRID) return grid_allows;
    if (p->kind == EXPORT_EVENTS && (command == PAGE_ALL_OPTIONAL || command == PAGE_NONE_OPTIONAL)) return false;
    // On the result row, inserting and the commands for all optional flags stay available;
    // deleting and moving do not.
    if (current == 0)
        return !(command == PAGE_DELETE || command == PAGE_DOWN || command == PAGE_UP || command == PAGE_DELETE_PARAMS);
    if (command == PAGE_DOWN && current + 1 >= p->count) return false;
    if (command == PAGE_UP && current == 1) return false;
    return true;
}

// Does not ask page_command_enabled; the caller does that first. PAGE_GRID changes no rows here.
void page_command_run(page_rows* p, int command, uint32_t current) {
    switch (command) {
        case PAGE_INSERT: page_insert_row(p, current); break;
        case PAGE_DELETE: page_delete_row(p, current); break;
        case PAGE_ALL_OPTIONAL: case PAGE_NONE_OPTIONAL:
            if (p->kind != EXPORT_EVENTS)
                for (uint32_t i = 1; i < p->count; i++) p->rows[i].optional = command == PAGE_ALL_OPTIONAL;
            break;
        case PAGE_DOWN: page_move_row(p, current, 1); break;
        case PAGE_UP: page_move_row(p, current, -1); break;
        case PAGE_DELETE_PARAMS: p->count = p->count ? 1 : 0; break;
        default: break;
    }
}

// Problems are bits, so both can be reported together. Any member_flags but 1, a plain method,
// needs a property name: 2 with a null or empty name gives PAGE_NO_PROPERTY_NAME.
int page_check(const page_rows* p, uint64_t member_flags, const char16_t* property_name) {
    int problems = 0;
    for (uint32_t i = 1; i < p->count; i++)
        if (!p->rows[i].name[0] && p->rows[i].optional == 1) problems |= PAGE_UNNAMED_OPTIONAL;
    if (member_flags != 1 && !units(property_name)) problems |= PAGE_NO_PROPERTY_NAME;
    return problems;
}

void page_warning(int problems, const char16_t* member, char16_t* caption, char16_t* text, uint32_t room) {
    // Appends at at and cuts the text to leave a place for the closing 0. room must be at least 1
    // and holds for both buffers.
    auto put = [room](char16_t* out, uint32_t& at, const char16_t* s) {
        for (; s && *s && at + 1 < room; s++) out[at++] = *s;
        out[at] = 0;
    };
    uint32_t a = 0, b = 0;
    caption[0] = text[0] = 0;
    put(caption, a, u"COM Export Warning - [");
    put(caption, a, member);
    put(caption, a, u"]");
    if (problems & PAGE_UNNAMED_OPTIONAL) put(text, b, u"An optional argument must be named.\r\n");
    if (problems & PAGE_NO_PROPERTY_NAME) put(text, b, u"No name given for Property Set/Get function.\r\n");
}

int page_apply(int n, const char16_t* member, const page_rows* p, uint64_t member_flags, const char16_t* property_name,
               const char16_t* help_text, int64_t help_id, char16_t* caption, char16_t* text, uint32_t room) {
    if (int problems = page_check(p, member_flags, property_name)) {
        page_warning(problems, member, caption, text, room);
        return PAGE_REFUSED;
    }
    // Static, so calls share it and must not overlap; d only borrows it.
    static export_param params[PAGE_ROWS_MAX];
    export_description d;
    memset(&d, 0, sizeof d);
    copy(d.name, member);
    d.params = params;
    d.count = p->count ? p->count - 1 : 0;
    for (uint32_t i = 0; i < p->count; i++) {
        const page_row& r = p->rows[i];
        export_param& q = i == 0 ? d.result : params[i - 1];
        memset(&q, 0, sizeof q);
        copy(q.name, r.name);
        uint32_t tn = units(r.type), mn = units(r.modifier);
        int32_t t = tn >= 2 ? vt_code_of_name(r.type, tn) : 0;
        int32_t m = mn > 1 ? vt_code_of_name(r.modifier, mn) : 0;
        // Joins the two names again: VT_VARIANT, 12, with the array flag 0x2000 gives 0x200C. A
        // negative code, from a name not found, counts as 0.
        q.type = uint64_t(uint32_t(t < 0 ? 0 : t) | uint32_t(m < 0 ? 0 : m));
        q.optional = r.optional == 1;
    }
    // the optional rows stay a trailing block, so their count marks them
    for (uint32_t i = 0; i < d.count; i++) d.optional_count += params[i].optional;
    d.invoke_kind = member_flags;
    d.dispatch_id = NO_DISPATCH_ID;
    export_member* old;
    // Defining the member replaces its DISPID, so the present one is read first and carried over;
    // a new member goes in with NO_DISPATCH_ID.
    if (comexport_find_member(comexport_list(n, p->kind), member, units(member), &old)) d.dispatch_id = old->dispatch_id;
    d.help_id = help_id;
    copy(d.help_text, help_text);
    comexport_define_member(n, p->kind, &d, member_flags != 1 ? property_name : nullptr);
    return PAGE_APPLIED;
}
