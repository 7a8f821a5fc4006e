// Edit windows on items linked to script files: the save question comes
// before the fix and the file is written as answered, captions name the
// file, and the questions of the save go to whoever answers them.
#include "link_editor.h"
#include <vector>
#include "../apl/dudav/src/editobj.h"
#include "../apl/dudav/src/file_links.h"
#include "../platform/dialogs/questions.h"
#include "editor.h"
#include "link_save.h"
#include "link_save_text.h"

namespace {

const char32_t* window_line(void* ctx, size_t i, size_t* n) {
    const std::u32string& s = edit_line_at(&static_cast<edit_window*>(ctx)->text, long(i));
    *n = s.size();
    return s.data();
}

int save_through_link(uint64_t* holder_slot, uint64_t* lines_slot, int kind, int* answer) {
    return link_save_prompt(holder_slot, lines_slot, kind, answer);
}

int refused_write = 0;  // the error of a write refused before the fix
const edit_window* asking = nullptr;  // the window asked about, when it keeps a reading

// Before the fix: only the question, nothing written (the answer is kept).
// A fix whose file would refuse the write is cancelled: the workspace keeps
// its definition, as the file does.
int ask_only(uint64_t* holder_slot, uint64_t*, int kind, int* answer) {
    *answer = 0;
    if (!link_of_holder(*holder_slot)) return 0;  // no file left to ask about
    *answer = asking ? link_save_question(*holder_slot, kind, &asking->file_checksum, &asking->file_mtime)
                     : link_save_question(*holder_slot, kind);
    // a plain No (an edit-only start) leaves both the workspace and the file
    if (*answer == 0) *answer = SAVE_DISCARD;
    if ((*answer & SAVE_FIX) && (*answer & SAVE_WRITE)) {
        refused_write = file_link_write_refusal(link_of_holder(*holder_slot));
        if (refused_write) {
            file_link_report_error(refused_write, LINK_NOTES);
            *answer = SAVE_CANCEL;
        }
    }
    return -1;
}

int ask(edit_window* w) {
    int answer = 0;
    refused_write = 0;
    asking = w->link_reading ? w : nullptr;
    edit_object_ask_linked(w->name.data(), w->name.size(), w->info.kind, ask_only, &answer);
    asking = nullptr;
    if (refused_write) w->text.message = U"Not fixed: its file cannot be written";
    refused_write = 0;
    return answer;
}

int given_answer = 0;  // the answer asked before the fix, for the write after it

int write_as_answered(uint64_t* holder_slot, uint64_t* lines_slot, int, int* answer) {
    *answer = given_answer;
    if (!(given_answer & SAVE_WRITE)) return 0;
    int e = link_write_lines(holder_slot, lines_slot, nullptr, 0);
    if (e) *answer = SAVE_CANCEL;
    return e;
}

void after_fix(const edit_window* cw, int answer) {
    auto* w = const_cast<edit_window*>(cw);
    edit_object_lines in{nullptr, window_line, size_t(edit_line_count(&w->text)), w};
    int got = 0;
    given_answer = answer;
    // unasked (FX), nothing is written, yet the new definition keeps its link
    int e = edit_object_save_linked(w->name.data(), w->name.size(), w->info.kind, &in, write_as_answered, &got,
                                    (answer & SAVE_WRITE) != 0);
    given_answer = 0;
    if (!e && (answer & SAVE_WRITE)) editor_link_remember_reading(w);
    if (!e) return;
    // a fix stands; the note says the file was left as it was
    bool fixed = !answer || (answer & SAVE_FIX);
    w->text.message = fixed ? U"Fixed, but its file was not written" : U"The file was not written";
    if (e == EDIT_MEMBER_NOT_IN_FILE) w->text.message += U": its lines are no longer in the file";
}

// A function named anew: its link follows the name, and a class takes its
// renamed method as one of its own.
void renamed(const edit_window* w, const std::u32string& old_name) {
    edit_object_link_follow(old_name.data(), old_name.size(), w->name.data(), w->name.size());
    edit_object_refix_class(w->name.data(), w->name.size());
}

// The choices become buttons chosen by their digit; Escape cancels.
int choose(const char16_t* title, const char16_t* content, const char16_t* const* texts, const int* ids, int count,
           const char16_t* remember_text, bool* remember) {
    *remember = false;
    std::u16string text = content && *content ? std::u16string(content) + u": " : std::u16string();
    std::vector<task_button> buttons;
    for (int i = 0; i < count; i++) {
        std::u16string label = texts[i];
        size_t nl = label.find(u'\n');
        if (nl != std::u16string::npos) label.resize(nl);  // the choice's first line names it
        text += char16_t(u'1' + i);
        text += u" ";
        text += label;
        text += i + 1 < count ? u", " : u"";
        buttons.push_back({100 + i, label});
    }
    buttons.push_back({IDCANCEL, u"Cancel"});
    int a = task_dialog(0, title, text.c_str(), nullptr, buttons, 100, remember_text, remember);
    if (a >= 100 && a < 100 + count) return ids[a - 100];
    return SAVE_CANCEL;
}

// An answer remembered under the key is taken without asking.
int confirm(const char16_t* text, const char16_t* caption, const char16_t* key, int ok_cancel, int yes_default) {
    int accept = ok_cancel ? IDOK : IDYES, remembered = 0;
    if (key && save_answers.load && save_answers.load(key, &remembered) && remembered > 0) return remembered == accept;
    unsigned flags = (ok_cancel ? MB_OKCANCEL : MB_YESNO) | (yes_default ? MB_DEFBUTTON1 : MB_DEFBUTTON2);
    bool silenced = false;
    int a = MessageBoxCheckW(0, text, caption, flags, &silenced);
    if (key && silenced && save_answers.save) save_answers.save(key, a);
    return a == accept;
}

void put_line(void* ctx, const char32_t* s, size_t n) {
    static_cast<std::vector<std::u32string>*>(ctx)->emplace_back(s, n);
}

// )ED of a path, and the file of an edit-only start: a window on its lines,
// the path a file-backed variable. A window open on it already is taken as
// it is, without reading the file again.
int open_file(const char32_t* path, size_t n) {
    if (int key = editor_find_file_window(path, n)) return key;
    std::vector<std::u32string> lines;
    edit_object_lines out{put_line, nullptr, 0, &lines};
    int kind = 0, syntax = 0;
    uint32_t checksum = 0;
    int64_t mtime = 0;
    if (edit_file_read(path, n, &out, &kind, &syntax, &checksum, &mtime)) return 0;
    return editor_open_file_window(path, n, lines, uint32_t(kind), syntax, checksum, mtime);
}

void edit_file(const char32_t* path, uint64_t n) { open_file(path, size_t(n)); }

// EP on a file's window: the save question, the write and, as answered, the
// fix; the window stays open unless the file was written or the changes
// discarded.
bool fix_file(edit_window* w) {
    edit_object_lines in{nullptr, window_line, size_t(edit_line_count(&w->text)), w};
    int answer = 0;
    uint32_t checksum = w->file_checksum;
    int64_t mtime = w->file_mtime;
    int e = edit_file_save(w->name.data(), w->name.size(), w->info.kind, &in, save_through_link, &answer, &checksum,
                           &mtime);
    if (answer & SAVE_DISCARD) return true;
    if (e || !(answer & SAVE_WRITE)) {
        w->text.message = U"The file was not written";
        return false;
    }
    w->file_checksum = checksum;
    w->file_mtime = mtime;
    // the file is written (the path's file-backed variable reads it); saved as
    // text, the text also becomes a variable of its own, which keeps no link
    if (answer & SAVE_TEXT) return editor_save_as_text(w, edit_all_lines(&w->text));
    return true;
}

}  // namespace

void editor_link_remember_reading(edit_window* w) {
    if (w->file) return;  // a file's window keeps its own
    w->link_reading = edit_object_link_reading(w->name.data(), w->name.size(), &w->file_checksum, &w->file_mtime);
}

std::u32string editor_link_caption(const edit_window* w) {
    char32_t path[1024];
    if (w->file) return {};  // the name is the file's path already
    size_t n = edit_object_link_path(w->name.data(), w->name.size(), path, 1024);
    if (!n) return {};
    return U" in " + std::u32string(path, n);
}

void link_editor_install() {
    editor_link_ask_hook = ask;
    editor_after_fix_hook = after_fix;
    editor_link_renamed_hook = renamed;
    editor_fix_file_hook = fix_file;
    editor_open_file_hook = open_file;
    session_edit_file_hook = edit_file;
    save_questions.choose = choose;
    save_questions.confirm = confirm;
}
