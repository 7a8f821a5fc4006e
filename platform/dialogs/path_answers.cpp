// Answers of the file and folder dialogs: the scripts, the terminal's row,
// the Linux path rules, the thread's last failure and the record for tests.
#include "path_answers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <mutex>

#include "dialog_script.h"
#include "startup.h"

namespace {

// Supplies the answers of the file and folder dialogs and resolves the paths typed into them.
// path_ask draws first on this file's script, then on the shared dialog script, and turns to the
// asker once both are used up; the caller's check passes or rejects each entry. The script and the
// transcript are changed under answers_lock, which is released before an asker or the shared
// script is called. A check box answer has to be taken with path_take_box_answer before path_ask,
// which would treat it as a path.
std::mutex answers_lock;
std::deque<std::u16string> script;
std::vector<file_dialog_record> transcript;
path_asker asker = nullptr;
// One value per thread, so a failure set on one thread is not seen by CommDlgExtendedError on
// another.
thread_local uint32_t last_error = 0;

std::u16string utf16(const char* s) {
    std::string in(s ? s : "");
    // UTF-8 never needs more UTF-16 units than it has bytes, so the byte count plus a terminator
    // is room enough.
    std::u16string out(in.size() + 1, u'\0');
    out.resize(utf8_to_utf16_lossless(in.c_str(), in.size(), out.data(), out.size()));
    return out;
}

bool take_scripted(std::u16string* entry) {
    {
        std::lock_guard<std::mutex> hold(answers_lock);
        if (!script.empty()) {
            *entry = script.front();
            script.pop_front();
            return true;
        }
    }
    return dialog_script_take(entry);
}

// stat follows symbolic links: a link to a folder counts as a folder, and a dangling link as
// missing. Any failure, such as a folder that may not be searched, also reads as missing.
bool stat_of(const std::u16string& path, struct stat* st) { return stat(path_utf8(path).c_str(), st) == 0; }

}  // namespace

std::string path_utf8(const std::u16string& s) {
    // A UTF-16 unit takes at most 3 bytes; a surrogate pair takes 4 for its two units. A negative
    // result from the conversion gives an empty string.
    std::string out(s.size() * 3 + 1, '\0');
    long n = utf16_to_utf8_lossless(s.c_str(), out.data(), out.size());
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

std::u16string working_folder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? utf16(buffer) : std::u16string(u"/");
}

std::u16string home_folder() {
    const char* h = getenv("HOME");
    // A HOME that is unset or relative falls back to the root. The value starts with "/", so
    // path_resolve does not come back here for it.
    return h && *h == '/' ? path_resolve(utf16(h), u"/") : std::u16string(u"/");
}

// Works on the text alone, so the path need not exist and links are not followed. "../b/./c"
// against "/a/d" becomes "/a/d/../b/./c", whose parts end as a, b, c: "/a/b/c".
std::u16string path_resolve(const std::u16string& typed, const std::u16string& base) {
    std::u16string whole;
    if (!typed.empty() && typed[0] == u'/') whole = typed;
    else if (typed == u"~" || typed.rfind(u"~/", 0) == 0) whole = home_folder() + u"/" + typed.substr(1);
    else whole = (base.empty() ? working_folder() : base) + u"/" + typed;
    std::vector<std::u16string> parts;
    size_t at = 0;
    // Runs while at equals the size too: a trailing "/" then yields one empty part, which is
    // dropped.
    while (at <= whole.size()) {
        size_t end = whole.find(u'/', at);
        if (end == std::u16string::npos) end = whole.size();
        std::u16string part = whole.substr(at, end - at);
        if (part == u"..") {
            // ".." at the root has nothing to remove and is ignored, so "/../x" is "/x".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::u16string out;
    for (const auto& p : parts) out += u"/" + p;
    return out.empty() ? std::u16string(u"/") : out;
}

std::u16string path_folder(const std::u16string& path) {
    size_t slash = path.rfind(u'/');
    if (slash == std::u16string::npos) return u"";
    return slash == 0 ? std::u16string(u"/") : path.substr(0, slash);
}

std::u16string path_name(const std::u16string& path) {
    size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

bool path_is_folder(const std::u16string& path) {
    struct stat st;
    return stat_of(path, &st) && S_ISDIR(st.st_mode);
}

bool path_exists(const std::u16string& path) {
    struct stat st;
    return stat_of(path, &st);
}

static bool is_box_answer(const std::u16string& e) { return e == u"[x]" || e == u"[X]" || e == u"[ ]"; }

bool path_take_box_answer(bool* ticked) {
    std::u16string e;
    bool got = false;
    {
        std::lock_guard<std::mutex> hold(answers_lock);
        // The front entry is taken only if it is a box answer; a path waiting there stays for
        // path_ask. Without an answer *ticked is left as it was.
        if (!script.empty() && is_box_answer(script.front())) {
            e = script.front();
            script.pop_front();
            got = true;
        }
    }
    if (!got && !dialog_script_take_if(is_box_answer, &e)) return false;
    *ticked = e != u"[ ]";
    return true;
}

int path_ask(const char16_t* caption, const char16_t* prompt, std::u16string* answer, path_check check,
             void* context, bool* by_user) {
    if (by_user) *by_user = false;
    std::u16string entry;
    // Each rejected entry is used up; when none is left, control falls through to the asker.
    while (take_scripted(&entry)) {
        if (dialog_script_cancels(entry)) return 0;
        if (!check(entry, context)) {
            *answer = entry;
            return 1;
        }
    }
    path_asker ask = file_dialogs_asker();
    if (!ask) return 0;
    std::u16string shown_prompt = prompt;
    // each round waits on the user's keys; Ctrl+C or Escape ends it
    for (;;) {
        // The asker edits a copy, so cancelling does not alter *answer in that round.
        std::u16string typed = *answer;
        if (!ask(caption, shown_prompt.c_str(), &typed)) return 0;
        const char16_t* why = check(typed, context);
        if (!why) {
            *answer = typed;
            if (by_user) *by_user = true;
            return 1;
        }
        *answer = typed;
        // Built from the original prompt each time, so reasons do not pile up over several rounds.
        shown_prompt = std::u16string(why) + u" " + prompt;
    }
}

void path_dialog_set_error(uint32_t code) { last_error = code; }

uint32_t CommDlgExtendedError() { return last_error; }

void path_dialog_record(const file_dialog_record& r) {
    std::lock_guard<std::mutex> hold(answers_lock);
    transcript.push_back(r);
}

void file_dialogs_set_asker(path_asker a) { asker = a; }

path_asker file_dialogs_asker() { return asker; }

void file_dialog_script(const std::vector<std::u16string>& answers) {
    std::lock_guard<std::mutex> hold(answers_lock);
    script.insert(script.end(), answers.begin(), answers.end());
}

bool file_dialog_script_pending() {
    std::lock_guard<std::mutex> hold(answers_lock);
    return !script.empty();
}

const std::vector<file_dialog_record>& file_dialog_transcript() { return transcript; }

// The asker stays set, and last_error is cleared for the calling thread only.
void file_dialog_reset() {
    std::lock_guard<std::mutex> hold(answers_lock);
    script.clear();
    transcript.clear();
    last_error = 0;
}
