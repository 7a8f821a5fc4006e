// Saving linked text: what becomes of it, asked once per save (or answered
// from the answer remembered for the file's extension), with the overwrite
// check whenever the file changed on disk since it was read.
#include "link_save.h"
#include <cstring>
#include "../platform/settings/registry_store.h"
#include "file_links.h"
#include "names.h"
#include "root.h"

// Settles what a save does with linked text and writes the file when the answer says so.
// link_save_prompt gets the answer from link_save_question, which checks the file on disk and
// passes its findings to save_file_content_dialog; an answer with SAVE_WRITE then goes on to
// link_write_lines. Questions and remembered answers pass through the two hook tables, whose
// entries are tested before use, so a save also works with no one to ask. The dialog and
// link_remember_save_answer share one key per file extension.
save_question_services save_questions = {nullptr, nullptr};
save_answer_store save_answers = {confirmation_load, confirmation_save, confirmation_delete};
int edit_only_mode = 0;

namespace {

// Appends from position at and returns the new length, so calls can be chained. Text that does not
// fit is dropped and the result stays terminated: a cap of 8 holds 7 characters. cap must be at
// least 1.
size_t put(char16_t* out, size_t at, size_t cap, const char16_t* s) {
    while (*s && at + 1 < cap) out[at++] = *s++;
    out[at < cap ? at : cap - 1] = 0;
    return at;
}
size_t put32(char16_t* out, size_t at, size_t cap, const char32_t* s, size_t n) {
    // Each character takes one unit, so one beyond 16 bits becomes a question mark instead of a
    // surrogate pair.
    for (size_t i = 0; i < n && at + 1 < cap; i++) out[at++] = s[i] < 0x10000 ? char16_t(s[i]) : u'?';
    out[at < cap ? at : cap - 1] = 0;
    return at;
}

// The extension of a path: start and length (0 when none).
size_t extension_of(const char32_t* path, size_t n, size_t* at) {
    size_t start = 0;
    // The name starts after a drive prefix such as "c:", and below after the last slash or
    // backslash, so a dot in a directory name is not taken for an extension.
    if (n >= 2 && path[1] == U':' && ((path[0] | 32) >= U'a' && (path[0] | 32) <= U'z')) start = 2;
    for (size_t i = start; i < n; i++)
        if (path[i] == U'/' || path[i] == U'\\') start = i + 1;
    size_t dot = n;
    for (size_t i = n; i-- > start;)
        if (path[i] == U'.') {
            dot = i;
            break;
        }
    // A dot that opens the name starts no extension: "/home/.profile" gives 0, while "a.tar.gz"
    // gives the 3 characters ".gz". With 0, the caller's position is left untouched.
    if (dot == n || dot == start) return 0;
    *at = dot;
    return n - dot;
}

// With no one to ask, the fallback is the answer: the save-as-text warning is accepted and the
// overwrite question refused.
int confirm(const char16_t* text, const char16_t* caption, const char16_t* key, int ok_cancel, int fallback) {
    return save_questions.confirm ? save_questions.confirm(text, caption, key, ok_cancel, fallback) : fallback;
}

}  // namespace

// "src/a.txt" gives "SaveFileOptionsExtension:.txt". Paths without an extension share the key that
// ends at the colon.
size_t save_response_key(const char32_t* path, size_t n, char16_t* out, size_t cap) {
    size_t k = put(out, 0, cap, u"SaveFileOptionsExtension:");
    size_t at = 0, m = extension_of(path, n, &at);
    return put32(out, k, cap, path + at, m);
}

size_t save_response_text(const char32_t* path, size_t n, char16_t* out, size_t cap) {
    size_t at = 0, m = extension_of(path, n, &at);
    if (!m) return put(out, 0, cap, u"Save this response for all files with no extension");
    size_t k = put(out, 0, cap, u"Save this response for all files with a \"");
    k = put32(out, k, cap, path + at, m);
    return put(out, k, cap, u"\" extension");
}

// True when none of the bits 2, 8, 16 and 128 is set: 1 and 256 pass, 2 does not. The save
// question offers the fix only for kinds that pass.
bool is_code_kind(int kind) { return (kind & 0x9A) == 0; }

int save_file_content_dialog(const char32_t* path, size_t n, unsigned flags) {
    char16_t caption[300];
    // An edit-only start has just Yes and No, and its answer is neither looked up nor remembered.
    if (edit_only_mode || edit_only_active()) {
        char16_t text[400];
        size_t k = put(text, 0, 400, u"Save changes to \"");
        k = put32(text, k, 400, path, n);
        put(text, k, 400, u"\"?");
        if (!save_questions.choose) return SAVE_WRITE;  // no one to ask: Yes
        static const char16_t* const texts[] = {u"Yes", u"No"};
        static const int ids[] = {SAVE_WRITE, 0};
        bool remember = false;
        int a = save_questions.choose(u"Tavrel Editor", text, texts, ids, 2, nullptr, &remember);
        // No comes back as 0, distinct from a cancel; an unexpected value counts as a cancel.
        return a == SAVE_WRITE || a == 0 ? a : SAVE_CANCEL;
    }
    put32(caption, 0, 300, path, n);
    char16_t key[300], check[400];
    save_response_key(path, n, key, 300);
    save_response_text(path, n, check, 400);
    bool changed = flags & SAVE_FILE_CHANGED;
    int remembered = 0;
    bool has_remembered = save_answers.load && save_answers.load(key, &remembered) && remembered > 0;
    static const char16_t* const all_texts[] = {
        u"Fix as code in the workspace\nCreate objects in the workspace, and update the file",
        u"Save as text in the workspace\nCreate text variable in the workspace, and update the file",
        u"Only save file to disk\nThis won't affect the contents of the workspace", u"Discard changes"};
    // The ids run parallel to the texts above, and both must keep the fix first: skip drops that
    // entry from each, which leaves three choices and makes saving as text the default.
    static const int all_ids[] = {CHOICE_FIX, CHOICE_TEXT, CHOICE_FILE, CHOICE_DISCARD};
    int skip = (flags & SAVE_NO_FIX) ? 1 : 0;
    // Refusing a confirmation brings the choices back, at most 64 times, after which the save is
    // cancelled.
    for (int tries = 0; tries < 64; tries++) {
        int answer;
        bool remember = false;
        if (has_remembered) answer = remembered;
        else if (save_questions.choose)
            answer = save_questions.choose(u"Save file content", changed ? u"The file has changed since you opened it" : u"",
                                           all_texts + skip, all_ids + skip, 4 - skip, check, &remember);
        else answer = all_ids[skip];  // the default button
        // These two write nothing, so they need no confirmation; returning here also means they
        // are not remembered.
        if (answer == SAVE_CANCEL || answer == CHOICE_DISCARD) return answer;
        // the checks before an answer is taken
        bool accepted = true;
        if (answer == CHOICE_TEXT)
            accepted = confirm(u"Saving as text will not update the file on subsequent edits of the variable",
                               u"Save file content", u"SaveAsTextWarning", 1, 1);
        else if (changed && (answer & SAVE_WRITE))
            // also for a remembered answer: a changed file is never overwritten unasked
            accepted = confirm(u"The specified file has changed since you read it. Do you want to overwrite it?",
                               u"Save file content", u"OverwriteChangedFile", 0, 0);
        if (accepted) {
            // Stored only once accepted, so a choice whose confirmation was refused is not
            // remembered.
            if (remember && save_answers.save) save_answers.save(key, answer);
            return answer;
        }
        // a refused remembered answer, or no one to ask again: nothing happens
        if (has_remembered || !save_questions.choose) return SAVE_CANCEL;
    }
    return SAVE_CANCEL;
}

// Returns 0 or an error number. With new_path the lines go to that file, and a missing link is
// created for it. The caller's link and holder slot are updated only after a successful write, so
// a failure leaves them on the old file. New pockets are held in temps nodes meanwhile, and
// pointers are looked up again from their slots after the allocations and the write.
int link_write_lines(word* holder_slot, word* lines_slot, const char32_t* new_path, size_t n) {
    temps_node hnew;
    temps_push(&hnew, nullptr);
    pocket* link = link_of_holder(*holder_slot);
    if (new_path && n > FILE_NAME_MAX - 1) {
        temps_pop(&hnew);
        return 22;  // FILE NAME ERROR: a longer name would be cut
    }
    if (!link) {
        if (!new_path) {
            temps_pop(&hnew);
            return 22;
        }
        // The new holder stays in hnew for now; the caller's slot receives it after the write.
        hnew.pocket = as_word(link_holder_of(file_link_new()));
        link = link_of_holder(hnew.pocket);
    }
    // the write goes to the new name; the link takes it only once written
    temps_node hname, hwork;
    temps_push(&hname, nullptr);
    temps_push(&hwork, nullptr);
    if (new_path) {
        pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
        memcpy(pocket_data(v), new_path, n * sizeof(char32_t));
        hname.pocket = as_word(v);
        // a copy of the link with the new name does the writing
        pocket* w = file_link_new();
        hwork.pocket = as_word(w);
        link = link_of_holder(hnew.pocket ? hnew.pocket : *holder_slot);
        for (int i = 7; i < FILE_LINK_WORDS; i++) pword(w, i) = pword(link, i);
        // The copy takes a count of its own on the name, since hname keeps holding it too.
        pword(w, FL_NAME) = as_word(add_ref(as_pocket(hname.pocket)));
    }
    pocket* writer = hwork.pocket ? as_pocket(hwork.pocket) : link_of_holder(hnew.pocket ? hnew.pocket : *holder_slot);
    uint32_t checksum = 0;
    int e = file_link_write(writer, lines_slot, LINK_NOTES, &checksum);
    if (e == 0) {
        writer = hwork.pocket ? as_pocket(hwork.pocket) : link_of_holder(hnew.pocket ? hnew.pocket : *holder_slot);
        link = link_of_holder(hnew.pocket ? hnew.pocket : *holder_slot);
        char path[4 * FILE_NAME_MAX + 8];
        file_link_path(writer, path, sizeof path);
        if (hwork.pocket) {
            store_counted(&pword(link, FL_NAME), hname.pocket);
            // The encoding comes back from the copy, which is the link that did the writing.
            pword(link, FL_ENCODING) = pword(writer, FL_ENCODING);
        }
        file_link_set_written(link, checksum, path);
        if (hnew.pocket) {
            // The old holder is released before the new one takes its slot. Clearing hnew hands
            // ownership over, so the release at the end does not drop the holder just stored.
            release_slot(holder_slot);
            *holder_slot = hnew.pocket;
            hnew.pocket = 0;
        }
    }
    // The nodes are popped in the reverse order of their pushes, and each pocket is released once
    // its node is off the list.
    temps_pop(&hwork);
    release_word(hwork.pocket);
    temps_pop(&hname);
    release_word(hname.pocket);
    temps_pop(&hnew);
    release_word(hnew.pocket);
    return e;
}

// With a checksum the file is compared with the caller's own reading, and mtime must then be given
// too; without one, the link's record decides.
int link_save_question(word holder, int kind, const uint32_t* checksum, const int64_t* mtime) {
    pocket* link = link_of_holder(holder);
    if (!link) return SAVE_CANCEL;
    char32_t name[FILE_NAME_MAX + 1];
    size_t n = file_link_name_copy(link, name);
    char path[4 * FILE_NAME_MAX + 8];
    file_link_path(link, path, sizeof path);
    // a file deleted since it was read counts as unchanged: writing recreates it
    bool changed = file_mtime(path) >= 0 &&
                   (checksum ? file_changed_since(path, *checksum, *mtime) : link_file_changed(link, path));
    unsigned flags = SAVE_LINKED | (changed ? SAVE_FILE_CHANGED : 0) | (is_code_kind(kind) ? 0 : SAVE_NO_FIX);
    return save_file_content_dialog(name, n, flags);
}

// A result of 0 also covers a missing link and an answer that writes nothing, so callers must look
// at the answer to learn what happened.
int link_save_prompt(word* holder_slot, word* lines_slot, int kind, int* answer) {
    *answer = SAVE_CANCEL;
    if (!link_of_holder(*holder_slot)) return 0;
    *answer = link_save_question(*holder_slot, kind);
    if (!(*answer & SAVE_WRITE)) return 0;
    int e = link_write_lines(holder_slot, lines_slot, nullptr, 0);
    // a write that did not happen is no save: the window stays open
    if (e) *answer = SAVE_CANCEL;
    return e;
}

void link_remember_save_answer(const char32_t* path, size_t n, int command) {
    char16_t key[300];
    save_response_key(path, n, key, 300);
    if (command == MENU_ALWAYS_ASK) {
        if (save_answers.remove) save_answers.remove(key);
        return;
    }
    // SAVE_FIX alone is not among the dialog's choices and can be remembered only from here. A
    // command other than the two named stores CHOICE_FIX.
    int answer = command == MENU_FIX_ONLY ? SAVE_FIX : command == MENU_FILE_ONLY ? CHOICE_FILE : CHOICE_FIX;
    if (save_answers.save) save_answers.save(key, answer);
}

// An object "foo" linked to "/a/b.txt" is titled "foo in /a/b.txt"; for other kinds or a
// file-backed window the path stands alone. out must hold 1024 units, and a longer title is cut.
size_t link_window_title(int kind, const char16_t* object_name, word holder, bool file_backed, char16_t* out) {
    constexpr size_t cap = 1024;  // 1023 characters and the terminator
    out[0] = 0;
    pocket* link = link_of_holder(holder);
    char32_t name[FILE_NAME_MAX + 1];
    size_t n = link ? file_link_name_copy(link, name) : 0;
    size_t k = 0;
    bool code = kind == 1 || kind == 256 || kind == 512 || kind == 1024;
    if (code && !file_backed && object_name) {
        k = put(out, k, cap, object_name);
        k = put(out, k, cap, u" in ");
    }
    return put32(out, k, cap, name, n);
}
