// Questions asked on the client while it is attached: the interpreter sends
// the dialog and waits for the reply with its token, which the library's
// thread takes aside; the wait also ends when the client leaves or on an
// interrupt.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "root.h"
#include "startup.h"
#include "util.h"
#include "nivo.h"
#include "nivo_windows.h"
#include "../platform/dialogs/questions.h"

namespace {

constexpr int WAIT_STEP_MS = 100;  // the longest a detach or interrupt goes unseen

// Incremented before use, so the first token is 1 and 0 stays free to mean that no dialog is
// waiting.
std::atomic<int64_t> counter{0};
std::atomic<int64_t> current{0};    // the token waited for, 0 none
std::mutex reply_lock;
std::condition_variable reply_ready;
// Allocated with malloc and guarded by reply_lock. It belongs to this file until read_reply takes
// it or the next dialog drops it.
char* pending = nullptr;            // the reply taken for the current token
std::atomic<uint64_t> detaches{0};  // a client may leave and the next attach between two looks
// Written together with pending under reply_lock, and meaningful only while pending is not null.
int64_t pending_length = 0;

// ---- a small reader of the reply's outer shape, for the library's thread ----
struct scan {
    // The scan covers the bytes from p up to but not including end, so every read is preceded by a
    // comparison with end and no terminator is relied on.
    const char* p;
    const char* end;
};

void blanks(scan& s) {
    while (s.p < s.end && (*s.p == ' ' || *s.p == '\t' || *s.p == '\n' || *s.p == '\r')) s.p++;
}

// A string: its raw bytes between the quotes (escapes left as they are).
bool string_at(scan& s, const char** from, size_t* n) {
    // On failure the scan may already have moved; callers give up on the whole message then and do
    // not try another reading from the same place.
    if (s.p >= s.end || *s.p != '"') return false;
    const char* b = ++s.p;
    while (s.p < s.end && *s.p != '"') s.p += *s.p == '\\' ? 2 : 1;
    // An escape moves two bytes at once, so a backslash as the last byte carries p beyond end. The
    // test is therefore for at or past the end, and such a string counts as unclosed.
    if (s.p >= s.end) return false;
    *from = b;
    *n = size_t(s.p - b);
    s.p++;
    return true;
}

constexpr int MAX_DEPTH = 64;  // deeper replies are refused, not followed

// Moves the scan past one value of whatever kind without keeping it, calling itself for the
// elements of arrays and objects. It only finds where the value ends, so that the token can be
// looked for after it.
bool skip_value(scan& s, int depth) {
    blanks(s);
    // A member's value starts at depth 1 and each nesting adds one, so 64 nested arrays pass and a
    // 65th is refused. The bound keeps a deeply nested message from using up the stack of the
    // receiving thread.
    if (s.p >= s.end || depth > MAX_DEPTH) return false;
    const char* f;
    size_t n;
    if (*s.p == '"') return string_at(s, &f, &n);
    if (*s.p == '[' || *s.p == '{') {
        char close = *s.p == '[' ? ']' : '}';
        bool object = close == '}';
        s.p++;
        blanks(s);
        // The empty container is settled before the loop, because the loop demands an element on
        // each pass. That also refuses a trailing comma: in [1,] the pass after the comma finds no
        // value and fails.
        if (s.p < s.end && *s.p == close) return ++s.p, true;
        for (;;) {
            if (object) {
                blanks(s);
                if (!string_at(s, &f, &n)) return false;
                blanks(s);
                if (s.p >= s.end || *s.p != ':') return false;
                s.p++;
            }
            if (!skip_value(s, depth + 1)) return false;
            blanks(s);
            if (s.p < s.end && *s.p == ',') {
                s.p++;
                continue;
            }
            if (s.p < s.end && *s.p == close) return ++s.p, true;
            return false;
        }
    }
    // Numbers, true, false and null are taken as a run of the characters they are made of, not
    // checked for form: 1e would pass here. The reply is parsed in full later, when read_reply
    // hands it to nivo_parse_message.
    const char* b = s.p;
    while (s.p < s.end && strchr("+-.0123456789eEtruefalsn", *s.p)) s.p++;
    return s.p > b;
}

// ["Name",{...}]: the name and the members' scan at the object's start.
bool outer_shape(const char* text, int64_t length, const char** name, size_t* name_n, scan* members) {
    // Works in place: the name handed back points into the text and is not terminated, so it is
    // usable only with its length and while the text lives. What follows the opening brace is not
    // looked at.
    scan s{text, text + length};
    blanks(s);
    if (s.p >= s.end || *s.p != '[') return false;
    s.p++;
    blanks(s);
    if (!string_at(s, name, name_n)) return false;
    blanks(s);
    if (s.p >= s.end || *s.p != ',') return false;
    s.p++;
    blanks(s);
    if (s.p >= s.end || *s.p != '{') return false;
    *members = s;
    return true;
}

// Lengths are compared first because the name has no terminator. The name's escapes were not
// decoded, so only the plain spelling matches.
bool is_reply_name(const char* name, size_t n) {
    static const char* const names[] = {"ReplyOptionsDialog", "ReplyTaskDialog", "ReplyStringDialog"};
    for (const char* r : names)
        if (strlen(r) == n && !memcmp(r, name, n)) return true;
    return false;
}

// Called as a dialog begins, so that a reply left unread by an earlier one cannot answer it.
void drop_pending() {
    std::lock_guard<std::mutex> hold(reply_lock);
    free(pending);
    pending = nullptr;
}

}  // namespace

// Gives the value of the reply's "token" member, or -1 when the shape is wrong or the member is
// absent. For ["ReplyStringDialog",{"value":"x","token":7}] it skips "x", reads 7 and returns 7 at
// the closing brace. The members may come in any order, and a repeated token counts by its last
// value.
int64_t nivo_reply_token(const char* text, int64_t length) {
    const char* name;
    size_t n;
    scan s;
    if (!outer_shape(text, length, &name, &n, &s)) return -1;
    // outer_shape leaves the scan on the opening brace itself, so it is stepped over here.
    s.p++;
    int64_t token = -1;
    blanks(s);
    if (s.p < s.end && *s.p == '}') return -1;
    for (;;) {
        blanks(s);
        const char* key;
        size_t kn;
        if (!string_at(s, &key, &kn)) return -1;
        blanks(s);
        if (s.p >= s.end || *s.p != ':') return -1;
        s.p++;
        blanks(s);
        // A token member that does not start with a digit, such as a string or a negative number,
        // falls to skip_value and leaves the token at -1.
        if (kn == 5 && !memcmp(key, "token", 5) && s.p < s.end && *s.p >= '0' && *s.p <= '9') {
            int64_t v = 0;
            const char* b = s.p;
            while (s.p < s.end && *s.p >= '0' && *s.p <= '9' && v < (int64_t(1) << 53)) v = v * 10 + (*s.p++ - '0');
            // Digits stop being taken once the value reaches 2^53, which keeps the multiplication
            // from overflowing. Any digit left over is then neither a comma nor a brace, and the
            // message is refused below.
            if (s.p < s.end && (*s.p == '.' || *s.p == 'e' || *s.p == 'E')) return -1;   // not a whole number
            if (s.p == b) return -1;
            token = v;
        } else if (!skip_value(s, 1)) {
            return -1;
        }
        blanks(s);
        if (s.p < s.end && *s.p == ',') {
            s.p++;
            continue;
        }
        if (s.p < s.end && *s.p == '}') return token;
        return -1;
    }
}

// True means the message was a dialog reply and is used up here, even if it was dropped; false
// leaves it to the caller as an ordinary message. Only a reply with the current token is copied
// and wakes the waiter.
bool nivo_capture_reply(const char* text, int64_t length) {
    const char* name;
    size_t n;
    scan s;
    if (!outer_shape(text, length, &name, &n, &s) || !is_reply_name(name, n)) return false;
    int64_t token = nivo_reply_token(text, length);
    if (token <= 0 || token != current.load()) return true;  // late, twice or for another dialog
    // The text stays the caller's, so the waiter gets a copy of its own, with one byte more for a
    // terminator.
    char* copy = static_cast<char*>(malloc(size_t(length) + 1));
    if (!copy) return true;
    memcpy(copy, text, size_t(length));
    copy[length] = 0;
    {
        std::lock_guard<std::mutex> hold(reply_lock);
        // the reply stands before the token clears: the waiter reads it then
        free(pending);
        pending = copy;
        pending_length = length;
        current.store(0);
    }
    // Notified after the lock is released, so the woken waiter can take it straight away.
    reply_ready.notify_all();
    return true;
}

void nivo_dialog_detached() {
    {
        // The count changes under the waiter's lock: it cannot slip in between the waiter's look
        // at the count and its going to sleep, which would lose the notification.
        std::lock_guard<std::mutex> hold(reply_lock);
        detaches++;
    }
    reply_ready.notify_all();
}

namespace {

// Must run before the question is sent, since the reply can arrive before the wait starts and is
// kept only if its token is already current. The old reply is dropped before the new token is
// published, so a quick answer to the new question is not thrown away.
int64_t begin_dialog() {
    drop_pending();
    int64_t t = ++counter;
    current.store(t);
    return t;
}

// Waits for the reply to the token: false when none came (the client left,
// or an interrupt ended the wait).
bool wait_reply(int64_t token) {
    std::unique_lock<std::mutex> hold(reply_lock);
    uint64_t seen = detaches.load();
    for (;;) {
        // nivo_capture_reply sets the token to 0 once the reply is stored, so any other value here
        // ends the wait. This is tested before connection and interrupts, so a reply already in
        // place is still used.
        if (current.load() != token) break;
        if (!nivo_is_connected() || detaches.load() != seen || strong_interrupt_pending || weak_interrupt_waiting())
            break;
        // The wait is timed because an interrupt only sets a flag and does not notify; the loop
        // looks again after each step.
        reply_ready.wait_for(hold, std::chrono::milliseconds(WAIT_STEP_MS));
    }
    // After a detach or an interrupt this makes a late reply miss the current token, so
    // nivo_capture_reply drops it.
    current.store(0);
    return pending != nullptr;
}

// The index and value of the reply taken; the reply is consumed.
void read_reply(int32_t* index, std::string* value, bool* has_value) {
    *index = -1;
    *has_value = false;
    // With no reply pending the results stay at index -1 and no value, so callers can come here
    // whether the wait succeeded or not.
    char* text;
    int64_t length;
    {
        std::lock_guard<std::mutex> hold(reply_lock);
        // Ownership passes to this function under the lock; the text is parsed and freed outside
        // it, without holding up the library's thread.
        text = pending;
        length = pending_length;
        pending = nullptr;
    }
    if (!text) return;
    temps_node ns;
    temps_push(&ns, nullptr);
    int status;
    if (nivo_parse_message(text, length, &ns.pocket, &status)) {
        // Either member may be missing; each status is checked on its own, so a reply with only an
        // index or only a value still yields that part.
        nivo_arg i{"index", NA_INT, 0, 0, 0}, v{"value", NA_TEXT, 0, 0, 0};
        nivo_get_args(&ns.pocket, &i, &v);
        if (i.status == 0) *index = int32_t(i.v0);
        if (v.status == 0) {
            *value = reinterpret_cast<const char*>(v.v0);
            *has_value = true;
        }
        // The value was copied into the string above, so the argument's storage can go now.
        nivo_arg_release(&v);
    }
    temps_pop(&ns);
    release_slot(&ns.pocket);
    free(text);
}

// The cast through uint32_t keeps a negative number from spreading its sign over the upper half:
// -1 is stored as 0x00000000FFFFFFFF.
nivo_arg int_arg(const char* name, int32_t v) { return nivo_arg{name, NA_INT, uint64_t(uint32_t(v)), 0, 0}; }
// Holds only the pointer, so the string must live until the send is over.
nivo_arg text_arg(const char* name, const char* v) { return nivo_arg{name, NA_TEXT, reinterpret_cast<uint64_t>(v), 0, 0}; }

// Each label array pairs with the result array below it by position, and the client answers with
// that position: index 1 here is "Retry" and gives ND_RETRY. A change to one array needs the same
// change in the other.
const char* const set_abort[] = {"Abort", "Retry", "Ignore"};
const int res_abort[] = {ND_ABORT, ND_RETRY, ND_IGNORE};
const char* const set_cancel[] = {"Cancel", "Retry", "Continue"};
const int res_cancel[] = {ND_CANCEL, ND_RETRY, ND_CONTINUE};
const char* const set_ok[] = {"OK"};
const int res_ok[] = {ND_OK};
const char* const set_ok_cancel[] = {"OK", "Cancel"};
const int res_ok_cancel[] = {ND_OK, ND_CANCEL};
const char* const set_retry[] = {"Retry", "Cancel"};
const int res_retry[] = {ND_RETRY, ND_CANCEL};
const char* const set_yes_no[] = {"Yes", "No"};
const int res_yes_no[] = {ND_YES, ND_NO};
const char* const set_yes_no_cancel[] = {"Yes", "No", "Cancel"};
const int res_yes_no_cancel[] = {ND_YES, ND_NO, ND_CANCEL};

}  // namespace

// Returns how many options the type has and points at its two arrays. Type 2 and unknown types
// give 0 and null pointers, so the count must be checked before either array is used.
int nivo_dialog_options(int type, const char* const** names, const int** results) {
    switch (type) {
        case 0: *names = set_abort, *results = res_abort; return 3;
        case 1: *names = set_cancel, *results = res_cancel; return 3;
        case 3: *names = set_ok, *results = res_ok; return 1;
        case 4: *names = set_ok_cancel, *results = res_ok_cancel; return 2;
        case 5: *names = set_retry, *results = res_retry; return 2;
        case 6: *names = set_yes_no, *results = res_yes_no; return 2;
        case 7: *names = set_yes_no_cancel, *results = res_yes_no_cancel; return 3;
        default: *names = nullptr, *results = nullptr; return 0;
    }
}

int nivo_options_dialog(const int* own_results, const char* text, const char* title, int type, int default_result) {
    const char* const* names;
    const int* results;
    int count = nivo_dialog_options(type, &names, &results);
    (void)own_results;  // no options are offered for other types: the reply cannot choose
    int64_t token = begin_dialog();
    nivo_arg t = int_arg("token", int32_t(token)), ti = text_arg("title", title), tx = text_arg("text", text);
    nivo_arg o{"options", NA_TEXTS, uint64_t(count), reinterpret_cast<uint64_t>(names), 0};
    // A nonzero result is taken as a question that was not sent: the token is withdrawn and the
    // default returned without waiting.
    if (nivo_send("OptionsDialog", &t, &o, &ti, &tx)) {
        current.store(0);
        return default_result;
    }
    // The flags are looked at only when no reply came, so an answer that arrived wins over an
    // interrupt. Without an answer, an interrupt gives ND_CANCEL, while a client that merely left
    // gives the default result.
    bool interrupted = !wait_reply(token) && (strong_interrupt_pending || weak_interrupt_waiting());
    int32_t index;
    std::string value;
    bool has_value;
    read_reply(&index, &value, &has_value);
    if (interrupted) return ND_CANCEL;
    // an index outside the options offered answers as no reply
    if (index < 0 || !count || index >= count) return default_result;
    // For type 6, index 1 gives ND_NO, while index 2 has already gone out as the default.
    return results[index];
}

// Buttons are read up to the first entry with a null text, and a null list means none.
// failure_result is returned only when the question cannot be sent; a missing reply gives
// ND_CANCEL.
int nivo_task_dialog(const char* title, int failure_result, const nivo_task_button* buttons, const char* text,
                     const char* subtext) {
    std::vector<const char*> labels;
    int n = 0;
    for (; buttons && buttons[n].text; n++) labels.push_back(buttons[n].text);
    static const char* const cancel[] = {"Cancel"};
    int64_t token = begin_dialog();
    nivo_arg t = int_arg("token", int32_t(token)), ti = text_arg("title", title), tx = text_arg("text", text),
             st = text_arg("subtext", subtext ? subtext : ""), ft = text_arg("footer", "");
    nivo_arg o{"options", NA_TEXTS, 1, reinterpret_cast<uint64_t>(cancel), 0};
    nivo_arg b{"buttonText", NA_TEXTS, labels.size(), reinterpret_cast<uint64_t>(labels.data()), 0};
    if (nivo_send("TaskDialog", &t, &o, &ti, &tx, &st, &ft, &b)) {
        current.store(0);
        return failure_result;
    }
    wait_reply(token);
    int32_t index;
    std::string value;
    bool has_value;
    read_reply(&index, &value, &has_value);
    // The reply numbers these buttons from 100, apart from the one "Cancel" option: with three
    // buttons, 102 gives the third one's id, while 0, 103 and -1 all end as ND_CANCEL.
    if (index >= 100 && index - 100 < n) return buttons[index - 100].id;
    return ND_CANCEL;
}

// value is both the initial text, which must be terminated, and the place for the answer of at
// most capacity bytes with its terminator. A failed send leaves it as it was; once the question is
// out, a missing answer empties it.
int nivo_string_dialog(const char* title, const char* text, char* value, int capacity) {
    int64_t token = begin_dialog();
    nivo_arg t = int_arg("token", int32_t(token)), ti = text_arg("title", title), tx = text_arg("text", text),
             iv = text_arg("initialValue", value);
    if (nivo_send("StringDialog", &t, &ti, &tx, &iv)) {
        current.store(0);
        return ND_CANCEL;
    }
    wait_reply(token);
    int32_t index;
    std::string answer;
    bool has_value;
    read_reply(&index, &answer, &has_value);
    if (capacity > 0) value[0] = 0;
    if (!has_value || capacity <= 0) return ND_CANCEL;
    // whole characters only: a cut never splits one
    size_t k = answer.size() < size_t(capacity - 1) ? answer.size() : size_t(capacity - 1);
    while (k > 0 && k < answer.size() && (uint8_t(answer[k]) & 0xC0) == 0x80) k--;
    // With capacity 5 the answer "ab€" has five bytes and is first cut to 4; backing over the two
    // continuation bytes gives 2, so "ab" is stored.
    memcpy(value, answer.data(), k);
    value[k] = 0;
    return ND_OK;
}

// ---- the questions of the development tools, put to the client ----
namespace {

// The message-box type as the options dialog numbers it.
int options_type(unsigned flags) {
    // Only the type bits count, so icon and default-button flags do not disturb the choice. A type
    // not listed becomes 2, which has no options in nivo_dialog_options and so ends in the default
    // result.
    switch (flags & MB_TYPEMASK) {
        case MB_ABORTRETRYIGNORE: return 0;
        case MB_CANCELTRYCONTINUE: return 1;
        case MB_OK: return 3;
        case MB_OKCANCEL: return 4;
        case MB_RETRYCANCEL: return 5;
        case MB_YESNO: return 6;
        case MB_YESNOCANCEL: return 7;
        default: return 2;
    }
}

int button_of_result(int r) {
    switch (r) {
        case ND_ABORT: return IDABORT;
        case ND_CANCEL: return IDCANCEL;
        case ND_CONTINUE: return IDCONTINUE;
        case ND_IGNORE: return IDIGNORE;
        case ND_NO: return IDNO;
        case ND_OK: return IDOK;
        case ND_RETRY: return IDRETRY;
        case ND_YES: return IDYES;
        default: return IDCANCEL;
    }
}

int result_of_button(int id) {
    switch (id) {
        case IDABORT: return ND_ABORT;
        case IDRETRY: case IDTRYAGAIN: return ND_RETRY;
        case IDIGNORE: return ND_IGNORE;
        case IDYES: return ND_YES;
        case IDNO: return ND_NO;
        case IDOK: return ND_OK;
        case IDCONTINUE: return ND_CONTINUE;
        default: return ND_CANCEL;
    }
}

// Puts a message box to the client and returns the button's id, or 0, which is no button's id,
// when no client is attached. The box's default button is translated to a dialog result first and
// serves as the answer when none comes.
int remote_message(const char16_t* caption, const char16_t* text, unsigned flags) {
    if (!nivo_is_connected()) return 0;
    int dflt = result_of_button(message_box_default(flags));
    static const int own[] = {ND_OK};
    // The converted texts are temporaries that live until the end of this whole statement, so
    // their pointers hold throughout the dialog.
    return button_of_result(
        nivo_options_dialog(own, question_text_utf8(text).c_str(), question_text_utf8(caption).c_str(), options_type(flags), dflt));
}

int remote_task(const char16_t* caption, const char16_t* main_text, const char16_t* content,
                const std::vector<task_button>& buttons, int) {
    if (!nivo_is_connected()) return 0;
    std::vector<std::string> texts;
    for (const task_button& b : buttons) texts.push_back(question_text_utf8(b.text.c_str()));
    // Filled only after all the texts are in place: a growing vector moves its strings, and
    // pointers taken earlier could then dangle.
    std::vector<nivo_task_button> list;
    for (size_t i = 0; i < buttons.size(); i++) list.push_back({buttons[i].id, texts[i].c_str()});
    // The null text ends the list for the loop in nivo_task_dialog.
    list.push_back({0, nullptr});
    int r = nivo_task_dialog(question_text_utf8(caption).c_str(), IDCANCEL, list.data(), question_text_utf8(main_text).c_str(),
                             question_text_utf8(content).c_str());
    return r == ND_CANCEL ? IDCANCEL : r;
}

// The string is replaced only when the client answers with a value; on a cancel it keeps what it
// had.
int remote_text(const char16_t* caption, const char16_t* prompt, std::u16string* value) {
    if (!nivo_is_connected()) return 0;
    constexpr int CAPACITY = 4096;  // the longest answer taken
    std::vector<char> buffer(CAPACITY);
    std::string initial = question_text_utf8(value->c_str());
    size_t k = initial.size() < CAPACITY - 1 ? initial.size() : CAPACITY - 1;
    memcpy(buffer.data(), initial.data(), k);
    buffer[k] = 0;
    if (nivo_string_dialog(question_text_utf8(caption).c_str(), question_text_utf8(prompt).c_str(), buffer.data(), CAPACITY) != ND_OK)
        return IDCANCEL;
    // The answer is at most 4095 bytes of UTF-8, and the length taken from the conversion is held
    // to CAPACITY below, so assign stays inside this buffer.
    std::vector<char16_t> wide(CAPACITY + 1);
    size_t n = utf8_to_utf16_lossless(buffer.data(), strlen(buffer.data()), wide.data(), CAPACITY);
    value->assign(wide.data(), n < CAPACITY ? n : CAPACITY);
    return IDOK;
}

}  // namespace

// Each of the three functions tests for an attached client itself, so they can stay installed
// while clients come and go.
void nivo_dialogs_install() {
    question_remote.message = remote_message;
    question_remote.task = remote_task;
    question_remote.text = remote_text;
}
