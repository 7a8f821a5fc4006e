// Reading and writing the session log file at the session's start and end,
// and the session file that the session starts with.
#include "session_logfile.h"
#include "utf8form.h"
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "../apl/dudav/src/sessfile.h"
#include "../apl/dudav/src/startup.h"
#include "config_lookup.h"
#include "log_file.h"
#include "session_find.h"
#include "session_log.h"
#include "status_field.h"
#include "host_flags_access.h"

// Nonzero stops the saves at exit and on a crash through log_to_keep; session_save_log doesn't
// look at it.
int session_do_not_save = 0;

namespace {

// Read at the start and written at exit or on a crash. Opening another log changes only
// current_log_path, which session_save_log writes. An empty path means no file.
char exit_log_path[LOG_PATH_BYTES];
char current_log_path[LOG_PATH_BYTES];
char32_t current_session[SESSION_FILE_NAME_CHARS + 1];
bool log_in_use = true;

void current_from_config();

// "LOG_FILE_INUSE" 0 keeps no log between runs.
bool inuse_off() {
    // Only leading digits count: "0" and "00" turn the log off, while "10", an empty value or one
    // that starts with a letter leaves it on.
    const char16_t* v = config_lookup_wide(u"LOG_FILE_INUSE");
    if (!v || !v[0]) return false;
    long n = 0;
    bool digits = false;
    for (; *v >= u'0' && *v <= u'9'; v++) n = n * 10 + (*v - u'0'), digits = true;
    return digits && n == 0;
}

// Index 0 is the newest line, so files are written newest first. It gives the line's own text and
// not its changed copy, so pending edits stay out of the file.
void line_source(size_t i, log_text* t, void*) {
    log_line* l = session_line(long(i));
    t->type = 9;
    t->count = l && l->text ? l->length : 0;
    t->chars = t->count ? l->text : nullptr;
}

// The type gives the width of a stored character: 8 for 16 bits, 9 for 32 bits, anything else for
// single bytes.
char32_t char_at(const log_text& t, uint64_t i) {
    switch (t.type) {
        case 8: return static_cast<const char16_t*>(t.chars)[i];
        case 9: return static_cast<const char32_t*>(t.chars)[i];
        default: return static_cast<const uint8_t*>(t.chars)[i];
    }
}

}  // namespace

void session_log_file_names() {
    exit_log_path[0] = 0;
    // a run-time program (host flag 0x8, and only that) keeps no log file
    log_in_use = !inuse_off() && !host_run_time();
    char16_t buf[64];
    const char16_t* name =
        log_in_use ? config_lookup_wide(u"LOG_FILE") : config_default_value(u"LOG_FILE", buf, 64);
    if (!name) name = u"";
    if (!log_file_name(name, exit_log_path, sizeof exit_log_path)) exit_log_path[0] = 0;
    current_from_config();
}

namespace {

// The file's lines go below the log's oldest while they fit.
void take_lines(log_lines& got) {
    // Lines come newest first, the order line_source writes, so each one goes in as older than the
    // last. The lines in got are freed here, also when the loop stops early.
    char32_t* text = nullptr;
    size_t cap = 0;
    for (size_t i = 0; i < got.count; i++) {
        const log_text& t = got.lines[i];
        size_t n = size_t(t.count);
        // What the line will add to the log's used bytes: 5 characters cost 88 + 32 + 24 = 144,
        // the 20 bytes of text being rounded up to 24. Checking first means the insertion never
        // has to drop lines already there to make room.
        size_t cost = LOG_LINE_RECORD_BYTES + LOG_TEXT_HEADER_BYTES + (n * 4 + 7) / 8 * 8;
        if (session_log_used() + cost > session_log_budget()) break;  // older lines are left out
        if (n > cap) {
            void* p = realloc(text, n * sizeof(char32_t));
            if (!p) break;
            text = static_cast<char32_t*>(p);
            cap = n;
        }
        for (size_t k = 0; k < n; k++) text[k] = char_at(t, k);
        // The oldest line's number puts the new line below it; in an empty log −1 makes it the
        // first.
        log_line* l = session_insert_line(session.line_count ? session.line_count - 1 : -1, false);
        if (!l) break;
        session_line_set_text(l, text, n);
        l->flags |= LINE_WRITTEN;
    }
    free(text);
    log_lines_free(&got);
}

// The log's room in 8-byte words, for the reader.
uint64_t room_words() { return session_log_budget() / 8; }

}  // namespace

// False only when the read failed. A log that is off, or has no path, counts as loaded.
bool session_log_load() {
    if (!exit_log_path[0] || !log_in_use || log_file_is_null(exit_log_path)) return true;
    log_lines got;
    log_read_result r = log_file_read(exit_log_path, room_words(), &got);
    if (r == LOG_READ_FAILED) {
        log_file_report(false);
        return false;
    }
    if (r == LOG_READ_DONE) take_lines(got);
    return true;
}

namespace {

void current_from_config() {
    const char16_t* name = config_lookup_wide(u"LOG_FILE");
    if (!name || !log_file_name(name, current_log_path, sizeof current_log_path)) current_log_path[0] = 0;
}

// The log emptied, the view at its start.
void restart_log() {
    // Emptying the log takes its current budget along, so the size set earlier stays.
    session_undo_all_modifications();
    session_log_init(session_log_budget());
    session_selection_clear();
}

void first_line_of_run() {
    log_line* first = session_insert_line(-1, false);
    if (first) first->flags |= LINE_RUN_START;
    session.current_line = 0;
    session.caret_column = 0;
    session.left_column = 0;
    // Set after the insertion, because session_insert_line raises a negative bottom_line by one.
    session.bottom_line = -session.rows;
    session.redraw = 1;
}

}  // namespace

const char* session_current_log_file() { return current_log_path; }

bool session_set_current_log_file(const char16_t* name) {
    if (!name || !log_file_name(name, current_log_path, sizeof current_log_path)) {
        // With the path empty, session_save_log writes nothing and still returns true.
        current_log_path[0] = 0;
        return false;
    }
    return true;
}

void session_log_clear() {
    restart_log();
    first_line_of_run();
    current_from_config();
}

void session_log_open(const char16_t* path) {
    if (!session_set_current_log_file(path)) return;
    log_lines got;
    // a damaged file leaves the log as it was and says so
    log_read_result r = log_in_use ? log_file_read(current_log_path, room_words(), &got) : LOG_READ_NONE;
    if (r == LOG_READ_FAILED) {
        log_file_report(false);
        return;
    }
    restart_log();
    if (r == LOG_READ_DONE) take_lines(got);
    first_line_of_run();
}

bool session_save_log() {
    session_status_text(u"Saving log file");
    if (!log_in_use || !current_log_path[0] || log_file_is_null(current_log_path)) return true;
    if (log_file_write(current_log_path, size_t(session.line_count), line_source, nullptr)) return true;
    log_file_report(true);
    return false;
}

const char32_t* session_current_session_file() { return current_session; }

// A null name clears the current one, and a long name is cut to leave room for the closing zero.
void session_set_current_session_file(const char32_t* name) {
    size_t n = 0;
    for (; name && name[n] && n < SESSION_FILE_NAME_CHARS; n++) current_session[n] = name[n];
    current_session[n] = 0;
}

namespace {
// Shared by both saves, so whichever comes first is the only one to write. Its type can be set and
// read within a signal handler.
volatile sig_atomic_t log_saved = 0;

bool log_to_keep() {
    if (session_do_not_save || !log_in_use || !exit_log_path[0]) return false;
    // An empty log is not saved, so it doesn't replace the file of an earlier run.
    return !log_file_is_null(exit_log_path) && session.line_count;
}
}  // namespace

void session_log_save_at_exit() {
    if (log_saved || !log_to_keep()) return;
    log_saved = 1;
    if (!log_file_write(exit_log_path, size_t(session.line_count), line_source, nullptr)) log_file_report(true);
}

void session_log_save_on_crash() {
    // once: a fault while writing it comes back here on its way out
    if (log_saved || !log_to_keep()) return;
    log_saved = 1;
    if (!log_file_write(exit_log_path, size_t(session.line_count), line_source, nullptr)) {
        static const char failed[] = "The session log could not be written.\n";
        // Straight to standard error, as write may be called from a signal handler; the length
        // leaves out the closing zero.
        ssize_t k = write(2, failed, sizeof failed - 1);
        (void)k;
    }
}

void session_file_load_at_start() {
    // a run-time program starts with the built-in session
    if (host_run_time()) return;
    const char16_t* v = config_lookup_wide(u"SESSION_FILE");
    if (!v || !v[0]) return;
    char32_t name[SESSION_FILE_NAME_CHARS + 1];
    size_t n = 0;
    for (; *v && n < SESSION_FILE_NAME_CHARS; v++) {
        char32_t c = *v;
        // A surrogate pair becomes one character: D83D DE00 gives 1F600, and the extra step passes
        // its second half. Looking at v[1] stays in bounds, since at the last unit it is the
        // closing zero.
        if (utf16_high(c) && utf16_low(v[1])) {
            c = utf16_join(c, v[1]);
            v++;
        }
        name[n++] = c;
    }
    name[n] = 0;
    session_set_current_session_file(name);
    // a file that cannot be read leaves the session as it starts
    session_load(name, 0, 0);
}
