// The session's commands of the protocol (identity, lines, interrupts, width)
// and the session's output, prompts, errors and end mirrored to the client.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>
#include "utf8form.h"
#include "arrutil.h"
#include "error.h"
#include "host.h"
#include "ibeam.h"
#include "root.h"
#include "startup.h"
#include "sysvars.h"
#include "thread.h"
#include "threaddebug.h"
#include "util.h"
#include "idlewait.h"
#include "nivo.h"

namespace {

constexpr int BATCH = 512;   // code points sent in one AppendSessionOutput at most
uint32_t batch[BATCH];
int batch_count = 0;
char guid[40];

// Lines from Execute, oldest first, each kept whole.
struct queued_line {
    queued_line* next;
    int trace;
    uint64_t n;
    char32_t text[1];
};
queued_line *line_head = nullptr, *line_tail = nullptr;
int line_semaphore = -1;

void make_guid() {
    if (guid[0]) return;
    uint8_t b[16] = {};
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t k = read(fd, b, sizeof b);
        (void)k;
        close(fd);
    }
    b[6] = uint8_t((b[6] & 0x0F) | 0x40);   // version 4
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);   // the variant of RFC 4122
    snprintf(guid, sizeof guid, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1],
             b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

}  // namespace

// ⎕WSID as UTF-8 (empty for a workspace without a name).
void nivo_wsid_text(char* out, size_t capacity) {
    out[0] = 0;
    pocket* v = wsid_value();
    if (!v) return;
    static const char32_t clear[] = U"CLEAR WS";
    if (pocket_element_count(v) == 8 && !memcmp(pocket_data(v), clear, 32)) return;   // a workspace without a name
    uint64_t n = pocket_element_count(v), o = 0;
    const uint32_t* d = static_cast<const uint32_t*>(pocket_data(v));
    for (uint64_t i = 0; i < n && o + 5 < capacity; i++) {
        uint32_t c = d[i];
        o += utf8_encode_char(c, out + o);
    }
    out[o] = 0;
}

namespace {

nivo_arg text_arg(const char* name, const char* value) {
    return nivo_arg{name, NA_TEXT, reinterpret_cast<uint64_t>(value), 0, 0};
}
nivo_arg int_arg(const char* name, int32_t value) { return nivo_arg{name, NA_INT, uint64_t(uint32_t(value)), 0, 0}; }

void update_display_name() {
    char ws[1100];
    nivo_wsid_text(ws, sizeof ws);
    nivo_arg d = text_arg("displayName", ws);
    nivo_send("UpdateDisplayName", &d);
}

}  // namespace

void nivo_identify(int, word*) {
    char host[256] = "", user[256] = "", process[260] = "", ws[1100];
    gethostname(host, sizeof host - 1);
    if (passwd* pw = getpwuid(getuid())) snprintf(user, sizeof user, "%s", pw->pw_name);
    char exe[1024];
    ssize_t k = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (k > 0) {
        exe[k] = 0;
        const char* slash = strrchr(exe, '/');
        snprintf(process, sizeof process, "%s", slash ? slash + 1 : exe);
    }
    nivo_wsid_text(ws, sizeof ws);
    make_guid();
    static const char date[] = "Created: " __DATE__ " at " __TIME__;
    nivo_arg a[] = {int_arg("Port", 0),         text_arg("IPAddress", ""),   text_arg("Vendor", "Tavrel Limited"),
                    text_arg("Language", "APL"), text_arg("version", "15.0.32236"), text_arg("Machine", host),
                    text_arg("arch", "Unicode/64"), text_arg("Project", ws), text_arg("Process", process),
                    text_arg("User", user),      int_arg("pid", int32_t(getpid())), text_arg("token", guid),
                    text_arg("date", date),      text_arg("platform", "Linux-64")};
    nivo_send("Identify", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10], &a[11], &a[12],
              &a[13]);
    update_display_name();
}

void nivo_execute(int, word* args) {
    nivo_arg text{"text", NA_TEXT, 0, 0, 0}, trace{"trace", NA_INT, 0, 0, 0};
    nivo_get_args(args, &text, &trace);
    if (text.status) return;
    int t = trace.status == 0 ? int32_t(trace.v0) : 0;
    const char* s = reinterpret_cast<const char*>(text.v0);
    uint64_t n = strlen(s);
    // decoded whole and split at each line end (CR LF counts once)
    char32_t* codes = static_cast<char32_t*>(malloc((n + 1) * sizeof(char32_t)));
    uint64_t k = 0;
    for (uint64_t i = 0; codes && i < n;) {
        uint8_t c = uint8_t(s[i]);
        uint32_t v = c;
        unsigned m = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (m > 1) {
            v = c & (0x7F >> m);
            for (unsigned j = 1; j < m && i + j < n; j++) v = v << 6 | (uint8_t(s[i + j]) & 0x3F);
        }
        codes[k++] = v;
        i += m;
    }
    uint64_t start = 0;
    for (uint64_t i = 0; codes && i <= k; i++) {
        bool end = i < k && (codes[i] == 13 || codes[i] == 10 || codes[i] == 0x85);
        if (!end && i < k) continue;
        if (!end && i == start) break;   // nothing after the last line end
        queued_line* q = static_cast<queued_line*>(malloc(sizeof(queued_line) + (i - start) * sizeof(char32_t)));
        if (!q) break;
        q->next = nullptr;
        q->trace = t;
        q->n = i - start;
        memcpy(q->text, codes + start, (i - start) * sizeof(char32_t));
        if (line_tail) line_tail->next = q;
        else line_head = q;
        line_tail = q;
        if (i < k && codes[i] == 13 && i + 1 < k && codes[i + 1] == 10) i++;
        start = i + 1;
    }
    free(codes);
    nivo_arg_release(&text);
    if (line_semaphore >= 0) wait_semaphore_post(line_semaphore);
}

bool nivo_take_line(char32_t** text, uint64_t* n, int* trace) {
    queued_line* q = line_head;
    if (!q) return false;
    line_head = q->next;
    if (!line_head) line_tail = nullptr;
    *text = static_cast<char32_t*>(malloc((q->n + 1) * sizeof(char32_t)));
    if (*text) memcpy(*text, q->text, q->n * sizeof(char32_t));
    *n = q->n;
    *trace = q->trace;
    free(q);
    return *text != nullptr;
}

int nivo_line_semaphore() {
    if (line_semaphore < 0) line_semaphore = wait_semaphore_new();
    return line_semaphore;
}

void nivo_weak_interrupt(int, word*) { kill(getpid(), SIGINT); }
void nivo_strong_interrupt(int, word*) { kill(getpid(), interrupt_thread_id ? SIGQUIT : SIGINT); }

void nivo_set_pw(int, word* args) {
    nivo_arg pw{"pw", NA_INT, 0, 0, 0};
    if (nivo_get_args(args, &pw) != 1) return;
    release_register(Rarg);
    Rarg.pocket = as_word(scalar_int_array(int32_t(pw.v0)));
    sysvar_assign(SV_PW);
    release_register(Rarg);
}

void nivo_set_thread(int, word* args) {
    nivo_arg tid{"tid", NA_INT, 0, 0, 0};
    if (nivo_get_args(args, &tid) != 1) return;
    uint32_t n = uint32_t(tid.v0);
    if (n == current_thread_number()) return;
    // a thread there is takes the session as the Threads window gives it
    if (int32_t(tid.v0) >= 0 && thread_status_text(n)[0] != U'T') {
        thread_switch_from_window(n);
        return;
    }
    nivo_arg retn = text_arg("retn", "Could not swith to thread.");
    nivo_arg t = int_arg("tid", int32_t(n));
    nivo_send("SetThread", &retn, &t);
}

namespace {
int at_prompt = 0;   // the session waits for a line
}

void nivo_session_at_prompt(int on) { at_prompt = on; }

void nivo_can_accept(int, word*) {
    nivo_arg a = int_arg("canAcceptInput", at_prompt ? 1 : 0);
    nivo_send("CanAcceptInput", &a);
}

void nivo_connect(int, word*) {
    nivo_arg r = text_arg("result", "");
    nivo_send("AppendSessionOutput", &r);
    nivo_set_prompt_type(at_prompt ? 1 : 0);
}

void nivo_get_log(int id, word* args) { nivo_connect(id, args); }

void nivo_exit(int, word* args) {
    nivo_arg code{"code", NA_INT, 0, 0, 0};
    if (nivo_get_args(args, &code) != 1) return;
    signal_exit_request(uint32_t(int32_t(code.v0)));
}

// ---- output ----
void nivo_output_char(uint32_t ch) { nivo_output_run(&ch, 1); }

void nivo_output_run(const uint32_t* s, size_t n) {
    if (!nivo_is_connected()) return;
    for (size_t i = 0; i < n; i++) {
        uint32_t ch = s[i];
        bool end = ch == 13 || ch == 10 || ch == 0x85;
        if (end) ch = 10;
        batch[batch_count++] = ch;
        if (batch_count == BATCH || end) nivo_flush_output();
    }
}

void nivo_flush_output() {
    if (batch_count == 0) return;
    char text[BATCH * 4 + 1];
    size_t o = 0;
    for (int i = 0; i < batch_count; i++) {
        uint32_t c = batch[i];
        o += utf8_encode_char(c, text + o);
    }
    text[o] = 0;
    batch_count = 0;
    nivo_arg r = text_arg("result", text);
    nivo_send("AppendSessionOutput", &r);
}

int nivo_set_prompt_type(int type) {
    if (!nivo_is_connected()) return 0;
    nivo_flush_output();
    nivo_arg t = int_arg("type", type >= 0 && type <= 4 ? type : 5);
    nivo_send("SetPromptType", &t);
    return 1;
}

void nivo_echo_input(const char32_t* text, uint64_t n) {
    if (!nivo_is_connected() || n == 0) return;
    char* s = static_cast<char*>(malloc(n * 4 + 2));
    if (!s) return;
    size_t o = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = text[i];
        o += utf8_encode_char(c, s + o);
    }
    s[o++] = '\n';
    s[o] = 0;
    nivo_arg a = text_arg("input", s);
    nivo_send("EchoInput", &a);
    free(s);
}

void nivo_had_error(uint32_t error, uint32_t dmx) {
    if (!nivo_is_connected()) return;
    nivo_arg e = int_arg("error", int32_t(error)), d = int_arg("dmx", int32_t(dmx));
    nivo_send("HadError", &e, &d);
}

void nivo_disconnect() {
    if (!nivo_is_connected()) return;
    nivo_arg m = text_arg("message", "Tavrel Session has ended");
    nivo_send("Disconnect", &m);
}

void nivo_focus_thread(int32_t tid) {
    if (!nivo_is_connected()) return;
    nivo_arg t = int_arg("tid", tid < 0 ? int32_t(current_thread_number()) : tid);
    nivo_send("FocusThread", &t);
}

namespace {

// I-beam 3500: HTML for the client to show, with an optional title.
void show_html() {
    if (is_pocket_word(Larg.pocket)) {
        pocket* l = as_pocket(Larg.pocket);
        unsigned t = pocket_is_array(l) ? pocket_type(l) : ET_NESTED;
        if (t != ET_CHAR8 && t != ET_WCHAR8 && t != ET_WCHAR16 && t != ET_WCHAR32)
            signal_error(ERR_DOMAIN, 0, 0, "nivo_html", 18);
    }
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    unsigned t = r && pocket_is_array(r) ? pocket_type(r) : ET_NESTED;
    if (!r || pocket_rank(r) > 1 || (t != ET_CHAR8 && t != ET_WCHAR8 && t != ET_WCHAR16 && t != ET_WCHAR32))
        signal_error(ERR_DOMAIN, 0, 0, "nivo_html", 19);
    int32_t result = -1;
    if (nivo_is_connected()) {
        uint16_t title[256];
        uint64_t n = 0;
        if (is_pocket_word(Larg.pocket)) {
            pocket* l = as_pocket(Larg.pocket);
            uint64_t k = pocket_element_count(l);
            unsigned lt = pocket_type(l);
            const void* d = pocket_data(l);
            for (; n < k && n < 256; n++)
                title[n] = lt == ET_WCHAR32 ? uint16_t(static_cast<const uint32_t*>(d)[n])
                           : lt == ET_WCHAR16 ? static_cast<const uint16_t*>(d)[n]
                                              : static_cast<const uint8_t*>(d)[n];
        }
        temps_node html;
        temps_push(&html, add_ref(as_pocket(Rarg.pocket)));
        if (pocket_rank(as_pocket(html.pocket)) == 0) {
            // a scalar goes out as the one-character text it is
            pocket* v = pocket_alloc(ET_WCHAR32, 1, 1);
            pocket* s = as_pocket(html.pocket);
            unsigned st = pocket_type(s);
            const void* d = pocket_data(s);
            static_cast<uint32_t*>(pocket_data(v))[0] = st == ET_WCHAR32 ? static_cast<const uint32_t*>(d)[0]
                                                        : st == ET_WCHAR16 ? static_cast<const uint16_t*>(d)[0]
                                                                           : static_cast<const uint8_t*>(d)[0];
            release_slot(&html.pocket);
            html.pocket = as_word(v);
        }
        nivo_arg ti{"title", NA_TEXT16, n, reinterpret_cast<uint64_t>(title), 0};
        nivo_arg h{"html", NA_ARRAY, reinterpret_cast<uint64_t>(&html.pocket), 0, 0};
        result = nivo_send("ShowHTML", &ti, &h);
        temps_pop(&html);
        release_slot(&html.pocket);
    }
    release_register(Rslt);
    Rslt.pocket = as_word(scalar_int_array(result));
}

void error_reported(uint32_t n) { nivo_had_error(n, 0); }

void syserror_text(const char16_t* text) {
    char t[256];
    if (utf16_to_utf8_lossless(text, t, sizeof t) < 0) t[0] = 0;
    nivo_arg a = text_arg("text", t), st = text_arg("stack", "");
    nivo_send("SysError", &a, &st);
}

}  // namespace

void nivo_session_cmds_install() {
    ibeam_install(3500, show_html);
    remote_error_reported_hook = error_reported;
    remote_syserror_send_hook = syserror_text;
}
