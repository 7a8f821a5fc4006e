// The top-level execution machine and the session line reader in their least
// form: a line holds literals, names, ⎕EN and assignments of them; the
// machine runs it, shows an unassigned value and goes back to the session.
#include "exec.h"
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "config.h"
#include "console_io.h"
#include "host.h"
#include "names.h"
#include "root.h"
#include "startup.h"

// The machine is re-entered at its fast recovery point: the compiler must
// know that the call returns more than once.
extern "C" int fast_setjmp(fast_jmp_buf buf) __attribute__((returns_twice));

fast_jmp_buf executor_resume;
uint32_t running_flag = 0;
uint8_t result_wanted = 0;
// One byte per token code: non-zero where a primitive or system function takes
// namespaces as array items. No token codes exist yet, so none does.
const uint8_t token_attribute_table[223] = {};
static uint8_t evaluator_flags[3];

static volatile int top_level_code = 0;

void evaluator_reset_flags() { memset(evaluator_flags, 0, sizeof evaluator_flags); }

[[noreturn]] void jump_to_top_level(int state_code) {
    top_level_code = state_code;
    longjmp(top_level_recovery_point, state_code);
}

// ---- the line being run, kept for the error report ----
static char32_t* report_line = nullptr;
static size_t report_len = 0, report_cap = 0;
static size_t error_caret = 0;   // character index the caret points at

static void keep_report_line(const char32_t* t, size_t n) {
    if (n + 1 > report_cap) {
        void* p = realloc(report_line, (n + 1) * sizeof(char32_t));
        if (!p) { report_len = 0; return; }
        report_line = static_cast<char32_t*>(p);
        report_cap = n + 1;
    }
    memcpy(report_line, t, n * sizeof(char32_t));
    report_len = n;
}

// ---- tokens of the least language ----
enum tok_kind : uint8_t { T_NUM, T_STR, T_NAME, T_QUAD, T_ARROW, T_OTHER, T_OPEN_QUOTE };
struct tok { uint8_t kind; uint32_t start, end; };
static tok* toks = nullptr;
static size_t tok_cap = 0;

// Scratch for names and numbers, outside the heap so compaction cannot move it.
static char32_t* scratch = nullptr;
static size_t scratch_cap = 0;

static void grow(void** p, size_t* cap, size_t n, size_t unit) {
    if (n <= *cap) return;
    size_t c = *cap ? *cap : 64;
    while (c < n) c *= 2;
    void* q = realloc(*p, c * unit);
    if (!q) signal_error(ERR_WS_FULL, 0, 0, "exec", __LINE__);
    *p = q;
    *cap = c;
}

static const char32_t* line_text() {
    return static_cast<const char32_t*>(pocket_data(as_pocket(code_register.pocket)));
}
static size_t line_length() {
    pocket* p = as_pocket(code_register.pocket);
    return pocket_rank(p) == 0 ? 1 : size_t(pocket_shape(p)[0]);
}

static bool name_start(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == U'∆' || c == U'⍙' ||
           (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}
static bool name_char(char32_t c) { return name_start(c) || (c >= '0' && c <= '9') || c == U'¯'; }
static bool digit(char32_t c) { return c >= '0' && c <= '9'; }

[[noreturn]] static void fail_at(uint32_t n, size_t caret, int line) {
    error_caret = caret;
    signal_error(n, 0, 0, "exec", line);
}

static size_t scan_number(const char32_t* t, size_t i, size_t n) {
    if (t[i] == U'¯') i++;
    while (i < n && digit(t[i])) i++;
    if (i < n && t[i] == '.') { i++; while (i < n && digit(t[i])) i++; }
    if (i < n && (t[i] == 'E' || t[i] == 'e')) {
        size_t j = i + 1;
        if (j < n && t[j] == U'¯') j++;
        if (j < n && digit(t[j])) { i = j; while (i < n && digit(t[i])) i++; }
    }
    return i;
}

static size_t tokenise_text(const char32_t* t, size_t n) {
    size_t k = 0;
    size_t i = 0;
    while (i < n) {
        char32_t c = t[i];
        if (c == ' ' || c == '\t') { i++; continue; }
        if (c == U'⍝') break;
        grow(reinterpret_cast<void**>(&toks), &tok_cap, k + 1, sizeof(tok));
        tok& x = toks[k++];
        x.start = uint32_t(i);
        if (c == '\'') {
            size_t j = i + 1;
            for (;;) {
                if (j >= n) { x.kind = T_OPEN_QUOTE; j = n; break; }
                if (t[j] == '\'') {
                    if (j + 1 < n && t[j + 1] == '\'') { j += 2; continue; }
                    x.kind = T_STR; j++; break;
                }
                j++;
            }
            i = j;
        } else if (digit(c) || (c == '.' && i + 1 < n && digit(t[i + 1])) ||
                   (c == U'¯' && i + 1 < n && (digit(t[i + 1]) || (t[i + 1] == '.' && i + 2 < n && digit(t[i + 2]))))) {
            x.kind = T_NUM;
            i = scan_number(t, i, n);
            // a number runs straight into a name or another number: not a literal
            if (i < n && (name_char(t[i]) || t[i] == '.')) x.kind = T_OTHER, i++;
        } else if (name_start(c)) {
            x.kind = T_NAME;
            while (i < n && name_char(t[i])) i++;
        } else if (c == U'⎕') {
            x.kind = T_QUAD;
            i++;
            while (i < n && name_char(t[i])) i++;
        } else if (c == U'←') {
            x.kind = T_ARROW;
            i++;
        } else {
            x.kind = T_OTHER;
            i++;
        }
        x.end = uint32_t(i);
    }
    return k;
}

// ---- values ----
static void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

// Numbers are parsed into scratch before anything is allocated.
static void numeric_value(size_t first, size_t count) {
    grow(reinterpret_cast<void**>(&scratch), &scratch_cap, count * 2 + 1, sizeof(char32_t));
    int64_t* ints = reinterpret_cast<int64_t*>(scratch);
    double* dbls = reinterpret_cast<double*>(scratch);
    bool all_int = true;
    int64_t lo = 0, hi = 0;
    const char32_t* t = line_text();
    for (size_t j = 0; j < count; j++) {
        const tok& x = toks[first + j];
        char buf[64];
        size_t len = x.end - x.start;
        if (len >= sizeof buf) len = sizeof buf - 1;
        bool is_int = true;
        for (size_t q = 0; q < len; q++) {
            char32_t c = t[x.start + q];
            buf[q] = c == U'¯' ? '-' : char(c);
            if (c == '.' || c == 'E' || c == 'e') is_int = false;
        }
        buf[len] = 0;
        if (is_int && all_int) {
            errno = 0;
            long long v = strtoll(buf, nullptr, 10);
            if (errno == 0) {
                ints[j] = v;
                if (j == 0 || v < lo) lo = v;
                if (j == 0 || v > hi) hi = v;
                continue;
            }
        }
        double d = strtod(buf, nullptr);
        if (d - d != 0) fail_at(ERR_DOMAIN, x.start, __LINE__);  // beyond the largest number
        if (all_int) {
            for (size_t q = 0; q < j; q++) dbls[q] = double(ints[q]);
            all_int = false;
        }
        dbls[j] = d;
    }
    // (all_int values and doubles share the scratch words: each is 8 bytes)
    unsigned type = ET_FLOAT64;
    if (all_int) {
        if (lo >= 0 && hi <= 1) type = ET_BOOLEAN;
        else if (lo >= -128 && hi <= 127) type = ET_INT8;
        else if (lo >= -32768 && hi <= 32767) type = ET_INT16;
        else if (lo >= INT32_MIN && hi <= INT32_MAX) type = ET_INT32;
        else type = ET_INT64;
    }
    pocket* p = pocket_alloc(type, count == 1 ? 0 : 1, count);
    void* d = pocket_data(p);
    for (size_t j = 0; j < count; j++) {
        switch (type) {
            case ET_BOOLEAN: {
                uint8_t* b = static_cast<uint8_t*>(d);
                uint8_t m = uint8_t(0x80 >> (j & 7));
                if (j % 8 == 0) b[j >> 3] = 0;
                if (ints[j]) b[j >> 3] |= m;
                break;
            }
            case ET_INT8: static_cast<int8_t*>(d)[j] = int8_t(ints[j]); break;
            case ET_INT16: static_cast<int16_t*>(d)[j] = int16_t(ints[j]); break;
            case ET_INT32: static_cast<int32_t*>(d)[j] = int32_t(ints[j]); break;
            case ET_INT64: static_cast<int64_t*>(d)[j] = ints[j]; break;
            default: static_cast<double*>(d)[j] = dbls[j]; break;
        }
    }
    set_result(p);
}

static void char_value(const tok& x) {
    // count the characters between the quotes, doubled quotes once
    size_t n = 0;
    uint32_t widest = 0;
    const char32_t* t = line_text();
    for (size_t i = x.start + 1; i + 1 < x.end; i++) {
        if (t[i] == '\'') i++;
        n++;
        if (t[i] > widest) widest = t[i];
    }
    unsigned type = widest < 0x100 ? ET_WCHAR8 : widest < 0x10000 ? ET_WCHAR16 : ET_WCHAR32;
    pocket* p = pocket_alloc(type, n == 1 ? 0 : 1, n);
    t = line_text();  // the allocation may have moved the line
    void* d = pocket_data(p);
    size_t k = 0;
    for (size_t i = x.start + 1; i + 1 < x.end; i++, k++) {
        if (t[i] == '\'') i++;
        if (type == ET_WCHAR8) static_cast<uint8_t*>(d)[k] = uint8_t(t[i]);
        else if (type == ET_WCHAR16) static_cast<uint16_t*>(d)[k] = uint16_t(t[i]);
        else static_cast<uint32_t*>(d)[k] = uint32_t(t[i]);
    }
    set_result(p);
}

static size_t copy_name(const tok& x) {
    size_t n = x.end - x.start;
    grow(reinterpret_cast<void**>(&scratch), &scratch_cap, n + 1, sizeof(char32_t));
    memcpy(scratch, line_text() + x.start, n * sizeof(char32_t));
    return n;
}

static void name_value(const tok& x) {
    size_t n = copy_name(x);
    pocket* node = symbol_lookup(scratch, n, ET_WCHAR32, lookup_no_insert, 0);
    if (!node || sn_class(node) == NC_UNDEFINED || !is_pocket_word(sn_value(node)))
        fail_at(ERR_VALUE, x.start, __LINE__);
    if (sn_class(node) != NC_VARIABLE) fail_at(ERR_NONCE, x.start, __LINE__);
    set_result(add_ref(as_pocket(sn_value(node))));
}

static bool quad_is(const tok& x, const char* name) {
    const char32_t* t = line_text();
    size_t n = x.end - x.start - 1;
    if (strlen(name) != n) return false;
    for (size_t i = 0; i < n; i++)
        if (uint32_t(t[x.start + 1 + i]) != uint32_t(name[i]) &&
            uint32_t(t[x.start + 1 + i]) != uint32_t(name[i] + 32))
            return false;
    return true;
}

static void assign_name(const tok& x) {
    size_t n = copy_name(x);
    pocket* node = symbol_lookup(scratch, n, ET_WCHAR32, new_symbol_node, 0);
    if (!node) fail_at(ERR_WS_FULL, x.start, __LINE__);
    unsigned c = sn_class(node);
    if (c != NC_UNDEFINED && c != NC_VARIABLE) fail_at(ERR_SYNTAX, x.start, __LINE__);
    word old = sn_value(node);
    sn_value(node) = as_word(add_ref(as_pocket(Rslt.pocket)));
    sn_set_class(node, NC_VARIABLE);
    if (is_pocket_word(old)) _relpref(&old);
}

// Runs the line in the code register.
static void run_line() {
    size_t n = line_length();
    keep_report_line(line_text(), n);
    running_flag = 1;
    size_t k = tokenise_text(line_text(), n);
    for (size_t i = 0; i < k; i++) {
        if (toks[i].kind == T_OPEN_QUOTE || toks[i].kind == T_OTHER) fail_at(ERR_SYNTAX, toks[i].start, __LINE__);
    }
    if (k == 0) return;
    size_t first = 0;
    while (first + 1 < k && toks[first].kind == T_NAME && toks[first + 1].kind == T_ARROW) first += 2;
    if (first == k) fail_at(ERR_SYNTAX, toks[k - 1].start, __LINE__);
    size_t count = k - first;
    const tok& v = toks[first];
    bool all_num = true;
    for (size_t i = first; i < k; i++)
        if (toks[i].kind != T_NUM) { all_num = false; break; }
    if (all_num) numeric_value(first, count);
    else if (count != 1) {
        for (size_t i = first; i < k; i++)
            if (toks[i].kind != T_NUM) fail_at(ERR_SYNTAX, toks[i].start, __LINE__);
    } else if (v.kind == T_STR) char_value(v);
    else if (v.kind == T_NAME) name_value(v);
    else if (v.kind == T_QUAD && quad_is(v, "EN")) set_result(int_scalar_from_i64(int64_t(error_number_word)));
    else fail_at(ERR_SYNTAX, v.start, __LINE__);
    for (size_t i = first; i >= 2; i -= 2) assign_name(toks[i - 2]);
    if (first == 0) {
        release_register(Rarg);
        Rarg.pocket = Rslt.pocket;
        Rslt.pocket = 0;
        release_register(Rslt);
        show_line_value(0);
        release_register(Rarg);
    }
    release_register(Rslt);
}

// ---- the machine ----
[[noreturn]] void immediate_execute(int state_code) {
    volatile int state = state_code;
    int j = setjmp(top_level_recovery_point);
    if (j) state = j;
    int f = fast_setjmp(executor_resume);
    if (f) state = f;
    switch (state) {
        case STATE_EXECUTE_NEW_LINE:
            if (is_pocket_word(g_root[RW_TOKEN_VECTOR]) && code_register.pocket != g_root[RW_TOKEN_VECTOR]) {
                release_register(code_register);
                code_register.pocket = as_word(add_ref(as_pocket(g_root[RW_TOKEN_VECTOR])));
            }
            if (is_pocket_word(code_register.pocket)) run_line();
            running_flag = 0;
            release_register(code_register);
            release_slot(&g_root[RW_TOKEN_VECTOR]);
            session_loop(0);
        case STATE_BACK_TO_SESSION:
            running_flag = 0;
            session_loop(1);
        default:
            running_flag = 0;
            session_loop(0);
    }
}

// ---- the error report ----
int print_error_report(uint32_t n, int token_pending) {
    const char16_t* text = error_message_text(n);
    if (text) host_output_string(text, ET_WCHAR16);
    else {
        char buf[32];
        snprintf(buf, sizeof buf, "ERROR %u", unsigned(n));
        host_output_narrow(buf);
    }
    host_output_narrow("\n");
    if (running_flag && report_len && n != 1004 && n != 1005) {
        host_output_narrow("      ");
        host_output_counted(report_line, ET_WCHAR32, report_len);
        host_output_narrow("\n      ");
        size_t caret = error_caret + (token_pending ? 1 : 0);
        if (caret > report_len) caret = report_len;
        for (size_t i = 0; i < caret; i++) host_output_narrow(" ");
        host_output_string(U"∧\n", ET_WCHAR32);
    }
    return 1;
}

// ---- the session line reader ----
// The text in Rarg becomes the line register's content as 32-bit characters.
int tokenise_line() {
    if (!is_pocket_word(Rarg.pocket)) return -2;
    pocket* p = as_pocket(Rarg.pocket);
    unsigned t = pocket_type(p);
    if (!pocket_is_array(p) || pocket_rank(p) > 1 ||
        !(t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32))
        return -2;
    if (t != ET_WCHAR32) {
        uint64_t n = pocket_rank(p) == 0 ? 1 : pocket_shape(p)[0];
        pocket* w = pocket_alloc(ET_WCHAR32, 1, n);
        p = as_pocket(Rarg.pocket);  // after the allocation
        uint32_t* d = static_cast<uint32_t*>(pocket_data(w));
        for (uint64_t i = 0; i < n; i++)
            d[i] = t == ET_WCHAR16 ? static_cast<uint16_t*>(pocket_data(p))[i] : static_cast<uint8_t*>(pocket_data(p))[i];
        release_register(Rarg);
        Rarg.pocket = as_word(w);
    }
    release_slot(&g_root[RW_TOKEN_VECTOR]);
    g_root[RW_TOKEN_VECTOR] = Rarg.pocket;
    Rarg.pocket = 0;
    release_register(Rarg);
    return 0;
}

static bool command_is(const char32_t* t, size_t n, const char* name) {
    size_t k = strlen(name);
    if (n != k) return false;
    for (size_t i = 0; i < n; i++) {
        char32_t c = t[i];
        if (c >= 'a' && c <= 'z') c -= 32;
        if (c != char32_t(name[i])) return false;
    }
    return true;
}

// The least command table: )OFF and )CLEAR.
static void run_command(const char32_t* t, size_t n) {
    size_t i = 1, j;
    while (i < n && t[i] == ' ') i++;
    for (j = i; j < n && t[j] != ' '; j++) {}
    if (command_is(t + i, j - i, "OFF")) {
        console_output_flush();
        leave_interpreter(0);
    }
    if (command_is(t + i, j - i, "CLEAR")) {
        clear_workspace();
        host_output_narrow("clear ws\n");
        return;
    }
    host_output_narrow("Incorrect command\n");
}

int session_next_line(int kind1_frame, int continuation) {
    for (;;) {
        if (quiet_mode != 0 && !in_script_mode()) host_output_narrow("      ");
        long n = line_input_callback ? line_input_callback(0) : -1;
        if (n < 0) {
            console_output_flush();
            leave_interpreter(0);
        }
        const char32_t* t = input_line_text;
        size_t i = 0;
        while (i < size_t(n) && (t[i] == ' ' || t[i] == '\t')) i++;
        if (i == size_t(n)) continue;
        if (t[i] == ')') {
            run_command(t + i, size_t(n) - i);
            continue;
        }
        pocket* p = pocket_alloc(ET_WCHAR32, 1, uint64_t(n));
        memcpy(pocket_data(p), input_line_text, size_t(n) * sizeof(char32_t));
        release_register(Rarg);
        Rarg.pocket = as_word(p);
        if (tokenise_line() < -1) signal_error(ERR_SYNTAX, 0, 0, "exec", __LINE__);
        return 0;
    }
}
