// The line-mode definition editor: a ∇ line opens a new or existing
// definition, numbered lines are typed, listed, inserted and deleted with
// bracket commands, and a closing ∇ fixes and binds the definition.
//
// The line store lives outside the heap (plain C arrays), so nothing in it
// moves with the compactor; it is cleared whenever the editor opens.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "arrutil.h"
#include "console_io.h"
#include "error.h"
#include "exec.h"
#include "fnbody.h"
#include "heap.h"
#include "host.h"
#include "names.h"
#include "si.h"
#include "startup.h"
#include "sysvars.h"
#include "text.h"
#include "tokens.h"

namespace {

struct stored_line {
    double number;
    char32_t* text;  // malloc'd, without the bracket prefix
    size_t length;
};

stored_line* store = nullptr;
size_t store_count = 0, store_cap = 0;
double current = 1;
int current_decimals = 0;  // digits after the point of the current number
bool closing = false;
// A definition is open: its closing ∇ has not been read yet.
bool editing = false;
// The text after the ∇ of the line that opened the editor (the ")" form).
char32_t opening_text[4096];
size_t opening_length = 0;
void editor_process_line(const char32_t* t, size_t n);

void store_clear() {
    for (size_t i = 0; i < store_count; i++) free(store[i].text);
    store_count = 0;
}

size_t find_line(double n, bool* found) {
    size_t i = 0;
    while (i < store_count && store[i].number < n - 1e-9) i++;
    *found = i < store_count && std::fabs(store[i].number - n) < 1e-9;
    return i;
}

void store_line(double n, const char32_t* text, size_t length) {
    bool found;
    size_t i = find_line(n, &found);
    char32_t* copy = static_cast<char32_t*>(malloc((length + 1) * sizeof(char32_t)));
    if (!copy) signal_error(ERR_WS_FULL, 0, 0, "fixapfns", __LINE__);
    memcpy(copy, text, length * sizeof(char32_t));
    if (found) {
        free(store[i].text);
    } else {
        if (store_count == store_cap) {
            size_t c = store_cap ? store_cap * 2 : 64;
            void* p = realloc(store, c * sizeof(stored_line));
            if (!p) {
                free(copy);
                signal_error(ERR_WS_FULL, 0, 0, "fixapfns", __LINE__);
            }
            store = static_cast<stored_line*>(p);
            store_cap = c;
        }
        memmove(store + i + 1, store + i, (store_count - i) * sizeof(stored_line));
        store_count++;
        store[i].number = n;
    }
    store[i].text = copy;
    store[i].length = length;
}

void delete_line(double n) {
    bool found;
    size_t i = find_line(n, &found);
    if (!found || n == 0) return;
    free(store[i].text);
    memmove(store + i, store + i + 1, (store_count - i - 1) * sizeof(stored_line));
    store_count--;
}

void advance() {
    double step = std::pow(10.0, -current_decimals);
    current = std::floor(current / step + 0.5) * step + step;
}

// ---- output ----
void put_prefix(char32_t* out, size_t* w, double n) {
    char b[32];
    if (n == std::floor(n)) snprintf(b, sizeof b, "[%lld]", static_cast<long long>(n));
    else {
        snprintf(b, sizeof b, "[%.4f", n);
        size_t k = strlen(b);
        while (b[k - 1] == '0') k--;
        b[k++] = ']';
        b[k] = 0;
    }
    size_t k = 0;
    for (; b[k]; k++) out[(*w)++] = char32_t(uint8_t(b[k]));
    do out[(*w)++] = ' ';
    while (++k < 5);
}

void display_line(const stored_line& l) {
    static char32_t buffer[64];
    size_t w = 0;
    put_prefix(buffer, &w, l.number);
    host_output_counted(buffer, ET_WCHAR32, w);
    host_output_counted(l.text, ET_WCHAR32, l.length);
    host_output_narrow("\n");
}

void display_from(double from, double to) {
    for (size_t i = 0; i < store_count; i++)
        if (store[i].number >= from - 1e-9 && store[i].number <= to + 1e-9) display_line(store[i]);
}

bool prompt_wanted() { return quiet_mode != 0 && !in_script_mode(); }

// ---- tokenising a line of the store ----
void text_to_rarg(const char32_t* text, size_t length) {
    pocket* v = pocket_alloc(ET_WCHAR32, 1, length);
    memcpy(pocket_data(v), text, length * sizeof(char32_t));
    release_register(Rarg);
    Rarg.pocket = as_word(v);
}

// Whether a header line is acceptable: 0 not a header, 1 a header, 2 with a
// name used twice.
int header_check(const char32_t* text, size_t length) {
    temps_node hold_names, hold_tokens;
    temps_push(&hold_names, nullptr);
    temps_push(&hold_tokens, nullptr);
    defn_registers_keep(&hold_names, &hold_tokens);
    text_to_rarg(text, length);
    line_name_table_new();
    int status = scan(nullptr, nullptr);
    int answer = 0;
    if (status == SCAN_OK) {
        header_descriptor hd;
        analyse_function_header(&hd, as_pocket(token_register));
        if ((hd.flags & HF_VALID) && !(hd.flags & HF_DFN_LINE)) {
            answer = 1;
            // a name of the header twice: fewer names than name tokens
            pocket* s = as_pocket(token_register);
            const uint8_t* d = static_cast<const uint8_t*>(pocket_data(s));
            uint64_t tokens = 0;
            for (int64_t q = int64_t(pocket_shape(s)[0]) - 1; q > int64_t(LINE_HEADER_BYTES); q = token_step_back(d, q, 0))
                if (d[q] >= TK_FIRST_NAME || (d[q] == TK_LONG && d[q - 3] == TK_FIRST_NAME)) tokens++;
            if (tokens > name_list_count(as_pocket(name_table_register)) || (hd.flags & HF_REPEATED)) answer = 2;
        }
    }
    release_register(Rarg);
    discard_line_name_table();
    defn_registers_restore();
    temps_release_above(hold_names.link);
    return answer;
}

// Stores a typed line under the current number after checking it.
void editor_store_line(const char32_t* text, size_t length) {
    if (current == 0) {
        int h = header_check(text, length);
        if (h == 0) {
            report_defn_error();
            return;
        }
        if (h == 2) host_output_narrow("warning duplicate name\n");
    }
    store_line(current, text, length);
    advance();
}

// ---- bracket commands ----
enum command_kind { CMD_SET, CMD_DISPLAY_ALL, CMD_DISPLAY_FROM, CMD_DISPLAY_ONE, CMD_DELETE, CMD_EDIT };
struct command {
    command_kind kind;
    double number;
    int decimals;
    unsigned count;
};

size_t skip_blanks(const char32_t* t, size_t i, size_t n) {
    while (i < n && t[i] == ' ') i++;
    return i;
}

// One "[...]" at i; the position after it, or 0 when malformed.
size_t parse_command(const char32_t* t, size_t i, size_t n, command* c) {
    i = skip_blanks(t, i + 1, n);
    char32_t prefix = 0;
    if (i < n && (t[i] == U'∆' || t[i] == U'⎕')) prefix = t[i++];
    i = skip_blanks(t, i, n);
    if (prefix == U'⎕' && i < n && t[i] == ']') {
        c->kind = CMD_DISPLAY_ALL;
        c->number = 0;
        c->decimals = 0;
        return i + 1;
    }
    double whole = 0, fraction = 0;
    int digits = 0, decimals = 0;
    while (i < n && t[i] >= '0' && t[i] <= '9') {
        if (++digits > 4) return 0;
        whole = whole * 10 + (t[i++] - '0');
    }
    if (i < n && t[i] == '.') {
        i++;
        double scale = 0.1;
        while (i < n && t[i] >= '0' && t[i] <= '9') {
            if (++decimals > 4) return 0;
            fraction += scale * (t[i++] - '0');
            scale /= 10;
        }
    }
    if (digits == 0 && decimals == 0) return 0;
    while (decimals > 0 && std::fmod(std::round(fraction * std::pow(10.0, decimals)), 10.0) == 0) decimals--;
    c->number = whole + fraction;
    c->decimals = decimals;
    c->count = 1;
    i = skip_blanks(t, i, n);
    char32_t suffix = 0;
    if (i < n && (t[i] == U'∆' || t[i] == U'⎕')) suffix = t[i++];
    i = skip_blanks(t, i, n);
    unsigned count = 0;
    bool have_count = false;
    while (i < n && t[i] >= '0' && t[i] <= '9') {
        count = count * 10 + unsigned(t[i++] - '0');
        if (count > 255) return 0;
        have_count = true;
    }
    i = skip_blanks(t, i, n);
    if (i >= n || t[i] != ']') return 0;
    if (prefix == U'⎕') c->kind = CMD_DISPLAY_FROM;
    else if (prefix == U'∆' || suffix == U'∆') {
        c->kind = CMD_DELETE;
        c->count = have_count ? count : 1;
    } else if (suffix == U'⎕') {
        // [n⎕] shows line n; [n⎕m] edits it (m 0: typed back whole)
        c->kind = have_count ? CMD_EDIT : CMD_DISPLAY_ONE;
        c->count = count;
    } else c->kind = CMD_SET;
    return i + 1;
}

// ---- editing one line in place ----
// The display width while editing: ⎕PW, at most 255.
unsigned edit_width() {
    word v = sysvar_value_by_id(SV_PW);
    unsigned w = 255;
    int64_t n;
    if (is_pocket_word(v) && array_first_int(as_pocket(v), &n) && n > 0 && n < 255) w = unsigned(n);
    return w;
}

// The stored form of a line: its bracket prefix and its text.
constexpr size_t EDIT_CELLS = 1024;   // tuned: a 255-wide line, its prefix and what a control line inserts
size_t line_with_prefix(const stored_line& l, char32_t* out) {
    size_t w = 0;
    put_prefix(out, &w, l.number);
    size_t n = l.length < EDIT_CELLS - w ? l.length : EDIT_CELLS - w;
    memcpy(out + w, l.text, n * sizeof(char32_t));
    return w + n;
}

// Hands an edited line to the input: typed into the input line where the
// session can do that, and taken at once where asked or where it cannot (a
// console has no input line to put it in).
void process_line_now(const char32_t* t, size_t n);
void offer_as_input(const char32_t* t, size_t n, bool take_now) {
    if (!take_now && exec_reader_services.type_into_input_line) {
        exec_reader_services.type_into_input_line(t, n);
        return;
    }
    process_line_now(t, n);
}

// Reads one control line; false at the end of input.
bool read_control_line(size_t column, const char32_t** t, size_t* n) {
    if (prompt_wanted()) {
        static char32_t blanks[EDIT_CELLS];
        for (size_t k = 0; k + 1 < column && k < EDIT_CELLS; k++) blanks[k] = ' ';
        host_output_counted(blanks, ET_WCHAR32, column ? column - 1 : 0);
    }
    long got = line_input_callback ? line_input_callback(0) : -1;
    if (got < 0) return false;
    *t = input_line_text;
    *n = size_t(got);
    return true;
}

// The control-line edit of line l from column m (1-based), on the line as
// stored (prefix and text). Under each old character: "/" deletes it, a
// digit d inserts d blanks before it, a letter 5 times its place in the
// alphabet; "," inserts the rest of the control line there, shows the line
// and reads another control line from the column of the insertion; "."
// inserts the rest and ends the edit; anything else keeps the character.
void editor_control_edit(const stored_line& l, unsigned m) {
    static char32_t line[2 * EDIT_CELLS], out[2 * EDIT_CELLS];
    constexpr size_t cap = 2 * EDIT_CELLS;
    unsigned width = edit_width();
    size_t n = line_with_prefix(l, line);
    if (m == 0 || m > width || n > width) return;
    size_t column = m;
    bool inserted = false;   // blanks or a "," insertion before the end
    for (;;) {
        host_output_counted(line, ET_WCHAR32, n);
        host_output_narrow("\n");
        const char32_t* c;
        size_t cn;
        if (!read_control_line(column, &c, &cn)) return;
        size_t e = 0, k = 0;
        for (; k + 1 < column && k < n; k++) out[e++] = line[k];
        int end = 0;   // 1 ",", 2 "."
        for (size_t j = 0; j < cn && e < cap; j++) {
            char32_t ch = c[j];
            if (ch == ',' || ch == '.') {
                size_t at = e;
                for (size_t r = j + 1; r < cn && e < cap; r++) out[e++] = c[r];
                end = ch == ',' ? 1 : 2;
                if (end == 1) {
                    inserted = true;
                    column = at + 1;
                }
                break;
            }
            size_t blanks = ch >= '0' && ch <= '9' ? size_t(ch - '0') : ch >= 'A' && ch <= 'Z' ? 5 * size_t(ch - 'A' + 1) : 0;
            if (blanks) inserted = true;
            for (; blanks && e < cap; blanks--) out[e++] = ' ';
            if (k < n) {
                if (ch != '/' && e < cap) out[e++] = line[k];
                k++;
            }
        }
        for (; k < n && e < cap; k++) out[e++] = line[k];
        bool dot_only = end == 2 && !inserted;
        if (e > (dot_only ? 255u : width)) return;   // too long: abandoned
        if (end == 1) {
            memcpy(line, out, e * sizeof(char32_t));
            n = e;
            continue;
        }
        offer_as_input(out, e, dot_only);
        return;
    }
}

void run_command(const command& c) {
    current = c.number;
    current_decimals = c.decimals;
    switch (c.kind) {
    case CMD_SET: break;
    case CMD_DISPLAY_ALL:
    case CMD_DISPLAY_FROM: {
        display_from(c.kind == CMD_DISPLAY_ALL ? 0 : c.number, 1e9);
        double last = store_count ? store[store_count - 1].number : 0;
        current = std::floor(last) + 1;
        current_decimals = 0;
        break;
    }
    case CMD_DISPLAY_ONE:
        display_from(c.number, c.number);
        advance();
        break;
    case CMD_EDIT: {
        bool found;
        size_t i = find_line(c.number, &found);
        if (!found) break;
        stored_line l = store[i];
        if (c.count == 0) {
            // typed back whole for editing; a console shows it instead, and
            // the next line typed replaces it
            static char32_t whole[EDIT_CELLS];
            size_t n = line_with_prefix(l, whole);
            if (exec_reader_services.type_into_input_line) exec_reader_services.type_into_input_line(whole, n);
            else display_line(l);
            break;
        }
        editor_control_edit(l, c.count);
        break;
    }
    case CMD_DELETE:
        for (unsigned k = 0; k < c.count; k++) {
            delete_line(current);
            advance();
        }
        break;
    }
}

void editor_process_line(const char32_t* typed, size_t n) {
    // a copy: an edit command reads further lines into the reader's buffer
    char32_t t[2 * 1024];
    if (n > sizeof t / sizeof t[0]) n = sizeof t / sizeof t[0];
    memcpy(t, typed, n * sizeof(char32_t));
    while (n && t[n - 1] == ' ') n--;
    size_t i = skip_blanks(t, 0, n);
    command last{};
    bool any = false;
    while (i < n && t[i] == '[') {
        size_t j = parse_command(t, i, n, &last);
        if (!j) return;  // a malformed command abandons the whole line
        any = true;
        i = skip_blanks(t, j, n);
    }
    if (any) run_command(last);
    if (n > i && t[n - 1] == U'∇') {
        closing = true;
        n--;
        while (n > i && t[n - 1] == ' ') n--;
    }
    if (n - i == 1 && t[i] == ')') {
        // ")" stores the line that opened the editor here, then offers it
        // for a control-line edit from column 1
        double at = current;
        editor_store_line(opening_text, opening_length);
        bool found;
        size_t k = find_line(at, &found);
        if (found) editor_control_edit(store[k], 1);
        return;
    }
    if (n > i) editor_store_line(t + i, n - i);
}

// An edited line taken as input (the line processing copies it).
void process_line_now(const char32_t* t, size_t n) { editor_process_line(t, n); }

// ---- closing ----
// The definition as the report names it: its header after a ∇.
void report_definition() {
    static char32_t line[4097];
    line[0] = U'∇';
    const char32_t* text = opening_text;
    size_t n = opening_length;
    if (store_count && store[0].number == 0) text = store[0].text, n = store[0].length;
    if (n > 4096) n = 4096;
    memcpy(line + 1, text, n * sizeof(char32_t));
    session_report_line(line, n + 1);
}

// A definition that cannot be fixed goes back to editing; where no one can
// edit it (a script, redirected input) it is named and dropped, or every
// later line would become one of its lines. 0 closed, 1 back to editing.
int refused_close(const stored_line* faulty) {
    if (!session_input_unattended()) return 1;
    report_definition();
    if (faulty) display_line(*faulty);
    return 0;
}

int editor_close() {
    if (store_count == 0 || store[0].number != 0) {
        report_defn_error();
        return refused_close(nullptr);
    }
    temps_node hold_names, hold_tokens, hold_lines, hold_def;
    temps_push(&hold_names, nullptr);
    temps_push(&hold_tokens, nullptr);
    defn_registers_keep(&hold_names, &hold_tokens);
    pocket* lines = pocket_alloc(ET_NESTED, 1, store_count);
    memset(pocket_data(lines), 0, store_count * sizeof(word));
    temps_push(&hold_lines, lines);
    temps_push(&hold_def, nullptr);
    line_name_table_new();
    static uint32_t flags[256];
    memset(flags, 0, sizeof flags);
    uint8_t carry[LINE_CONTINUATION_BYTES] = {};
    header_name_count = ~uint64_t(0);
    int result = 0;
    const stored_line* faulty = nullptr;
    for (size_t i = 0; i < store_count; i++) {
        text_to_rarg(store[i].text, store[i].length);
        int status = scan(carry, flags);
        if (status < SCAN_OPEN_CONSTRUCT) {
            if (status == SCAN_TOO_MANY_NAMES) host_output_narrow("too many names\n");
            else report_defn_error();
            result = 1;
            faulty = &store[i];
            break;
        }
        defn_take_line(&hold_lines, i, carry);
    }
    release_register(Rarg);
    if (result == 0) {
        // a label that is also a name of the header
        for (size_t i = 1; i < store_count; i++) {
            pocket* l = as_pocket(static_cast<word*>(pocket_data(as_pocket(hold_lines.pocket)))[i]);
            const uint8_t* h = static_cast<const uint8_t*>(pocket_data(l));
            uint16_t label = uint16_t(h[LH_LABEL] | h[LH_LABEL + 1] << 8);
            if (label != 0xFFFF && label + 1 <= header_name_count) {
                host_output_narrow("warning label name present in line 0\n");
                break;
            }
        }
        pocket* made = function_body_assemble(&hold_lines.pocket, false);
        if (!made) {
            report_defn_error();
            result = 1;
        } else {
            hold_def.pocket = as_word(made);
            bool duplicate = body_duplicate_label;
            discard_line_name_table();
            pocket* bound = nullptr;
            if (bind_new_definition(&hold_def.pocket, nullptr, true, &bound) < 0) {
                report_defn_error();
                result = 1;
            } else if (duplicate) {
                host_output_narrow("warning duplicate label\n");
            }
        }
    }
    header_name_count = ~uint64_t(0);
    discard_line_name_table();
    defn_registers_restore();
    temps_release_above(hold_names.link);
    return result ? refused_close(faulty) : 0;
}

bool is_name_char(char32_t c, bool first) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == U'∆' || c == U'⍙') return true;
    if (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) return true;
    return !first && ((c >= '0' && c <= '9') || c == U'¯');
}

// Opens the definition the ∇ line names; false when nothing is to be edited.
bool line_editor_load(const char32_t* t, size_t n, size_t* rest) {
    store_clear();
    closing = false;
    size_t i = skip_blanks(t, 0, n);
    size_t name_end = i;
    while (name_end < n && is_name_char(t[name_end], name_end == i)) name_end++;
    size_t after = skip_blanks(t, name_end, n);
    bool bare = name_end > i && (after == n || t[after] == '[' || t[after] == U'∇');
    pocket* suspended = nullptr;
    if (name_end == i && (i == n || t[i] == U'∇')) {
        // no name: the function suspended at the top of the state indicator
        for (pocket* f = si_top(); f; f = frame_link(f)) {
            if (frame_class_of(f) != FC_CONTEXT && frame_class_of(f) != FC_BASE) continue;
            if (frame_class_of(f) == FC_CONTEXT && frame_kind(f) == CK_IMMEDIATE) continue;
            if (frame_class_of(f) == FC_CONTEXT && frame_kind(f) == CK_SUSPENDED && is_pocket_word(pword(f, CF_FUNCTION)) &&
                is_function_record(as_pocket(pword(f, CF_FUNCTION))))
                suspended = function_value_node(as_pocket(pword(f, CF_FUNCTION)));
            break;
        }
        if (!suspended) {
            report_defn_error();
            return false;
        }
        bare = true;
    }
    if (bare) {
        // an existing definition opens with its lines
        pocket* node = suspended;
        static char16_t name[256];
        if (!node && name_end - i < 256) {
            for (size_t k = i; k < name_end; k++) name[k - i] = char16_t(t[k]);
            node = lookup_trimmed_name(name, name_end - i);
        }
        if (node) node = follow_links(node);
        unsigned cls = node ? sn_class(node) : NC_UNDEFINED;
        if (node && cls != NC_UNDEFINED) {
            word v = sn_value(node);
            if ((cls != NC_FUNCTION && cls != NC_OPERATOR) || !is_pocket_word(v)) {
                report_defn_error();
                return false;
            }
            pocket* d = as_pocket(v);
            if (!is_function_record(d)) {
                host_output_narrow("sorry this editor can't cope with this function\n");
                return false;
            }
            if (record_source_hidden(d)) {
                report_defn_error();
                return false;
            }
            if (function_on_si(si_top(), d) == 2) report_pendent_warning();
            temps_node hold;
            temps_push(&hold, add_ref(d));
            unsigned lines = body_line_count(record_body(d));
            for (unsigned k = 0; k < lines; k++) {
                pocket* text = body_line_text(as_pocket(hold.pocket), k);
                store_line(k, static_cast<const char32_t*>(pocket_data(text)), pocket_shape(text)[0]);
                release_word(as_word(text));
            }
            temps_release_above(hold.link);
            current = lines;
            current_decimals = 0;
            *rest = after;
            if (after == n) display_from(0, 1e9);  // a bare name lists the definition
            if (after < n && t[after] == U'∇' && skip_blanks(t, after + 1, n) == n) {
                // a second ∇ shows the definition without editing it
                display_from(0, 1e9);
                store_clear();
                return false;
            }
            return true;
        }
    }
    // a new definition: the line is its header
    size_t end = n;
    while (end > i && t[end - 1] == ' ') end--;
    bool close_now = end > i && t[end - 1] == U'∇';
    if (close_now) end--;
    while (end > i && t[end - 1] == ' ') end--;
    if (end == i) {
        report_defn_error();
        return false;
    }
    int h = header_check(t + i, end - i);
    if (h == 0) {
        report_defn_error();
        return false;
    }
    if (h == 2) host_output_narrow("warning duplicate name\n");
    store_line(0, t + i, end - i);
    current = 1;
    current_decimals = 0;
    closing = close_now;
    *rest = n;
    return true;
}

}  // namespace

// The reader's entry: the ∇ line is the input line just read.
void line_editor_open(int) {
    // the line as read (reading the next line reuses the reader's buffer)
    static char32_t opening[4096];
    size_t n = input_line_text ? input_line_length : 0;
    if (n > 4096) n = 4096;
    memcpy(opening, input_line_text, n * sizeof(char32_t));
    size_t i = skip_blanks(opening, 0, n);
    if (i >= n || opening[i] != U'∇') return;
    opening_length = n - i - 1;
    memcpy(opening_text, opening + i + 1, opening_length * sizeof(char32_t));
    while (opening_length && opening_text[opening_length - 1] == ' ') opening_length--;
    if (opening_length && opening_text[opening_length - 1] == U'∇') opening_length--;
    line_editor_run(opening + i + 1, n - i - 1);
}

// Loads the definition that the text after the ∇ names, reads and processes
// lines until a closing ∇ fixes it, and clears the line store.
void line_editor_run(const char32_t* text, size_t n) {
    size_t rest = 0;
    if (!line_editor_load(text, n, &rest)) return;
    editing = true;
    if (rest < n) editor_process_line(text + rest, n - rest);
    for (;;) {
        while (!closing) {
            if (prompt_wanted()) {
                static char32_t p[32];
                size_t w = 0;
                put_prefix(p, &w, current);
                host_output_counted(p, ET_WCHAR32, w);
            }
            long got = line_input_callback ? line_input_callback(0) : -1;
            if (got < 0) {
                line_editor_report_open();
                store_clear();
                return;
            }
            editor_process_line(input_line_text, size_t(got));
        }
        if (editor_close() == 0) break;
        closing = false;
    }
    editing = false;
    store_clear();
}

void line_editor_not_open() { editing = false; }

void line_editor_report_open() {
    if (!editing) return;
    editing = false;
    if (console_line_open()) host_output_narrow("\n");
    host_output_string(u"defn error: The input ended inside a ∇ definition\n", ET_WCHAR16);
    report_definition();
}
