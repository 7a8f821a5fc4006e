// Linked files' questions and error boxes on the platform layer's question
// road: the create and UTF-8 confirmations, the changed-file task dialog
// (with a typed new location), and the error box of a failed read or write.
#include "link_questions.h"
#include "utf8form.h"
#include "utf16_text.h"
#include <ctime>
#include <string>
#include <vector>
#include "../apl/dudav/src/file_links.h"
#include "../gui/object_hints.h"
#include "../platform/dialogs/questions.h"
#include "link_save.h"
#include "status_field.h"

namespace {

constexpr int CHANGED_KEEP = 100, CHANGED_NEW_PATH = 101, CHANGED_NONE = 0;


// Into a zero-terminated buffer of FILE_NAME_MAX characters; false when the
// text is empty or too long.
bool utf32_into(const std::u16string& s, char32_t* out) {
    size_t k = 0;
    for (size_t i = 0; i < s.size(); i++) {
        char32_t c = s[i];
        if (utf16_high(c) && i + 1 < s.size() && utf16_low(s[i + 1]))
            c = utf16_join(c, s[++i]);
        if (k >= FILE_NAME_MAX) return false;
        out[k++] = c;
    }
    out[k] = 0;
    return k > 0;
}

std::u16string dated(int64_t mtime) {
    time_t t = time_t(mtime);
    struct tm local {};
    char text[64] = "";
    if (localtime_r(&t, &local)) strftime(text, sizeof text, "%T on %d/%m/%Y", &local);
    std::u16string out = u"The previous version was dated ";
    for (const char* p = text; *p; p++) out += char16_t(*p);
    return out;
}

// Keep the new text, read from a new location (typed into new_path), or
// none. A new location left empty refuses the button and asks again.
int file_changed(const char32_t* path, int64_t mtime, char32_t* new_path) {
    std::u16string caption = utf16_of(path), content = dated(mtime);
    std::vector<task_button> buttons = {{CHANGED_KEEP, u"Get the text from the modified file"},
                                        {CHANGED_NEW_PATH, u"Specify a new location for the file"},
                                        {CHANGED_NONE, u"Continue without text"},
                                        {IDCANCEL, u"Cancel"}};
    for (;;) {
        int a = task_dialog(0, caption.c_str(), u"The specified file has changed since it was read", content.c_str(),
                            buttons, CHANGED_KEEP);
        if (a == CHANGED_KEEP) return CHANGED_KEEP;
        if (a != CHANGED_NEW_PATH) return CHANGED_NONE;
        std::u16string where = caption;
        if (ask_text(0, u"Open File", u"New location of the file", &where) == IDOK && utf32_into(where, new_path))
            return CHANGED_NEW_PATH;
    }
}

// A confirmation whose answer (a button id) may be remembered under its key:
// that answer is taken without asking.
bool confirmed(const char16_t* key, const char16_t* text, const char16_t* caption, unsigned flags) {
    int remembered = 0;
    if (save_answers.load && save_answers.load(key, &remembered) && remembered > 0) return remembered == IDYES;
    bool silenced = false;
    int a = MessageBoxCheckW(0, text, caption, flags, &silenced);
    if (silenced && save_answers.save) save_answers.save(key, a);
    return a == IDYES;
}

int ask(int question, const char32_t* path, int64_t mtime, char32_t* new_path) {
    switch (question) {
        case LQ_CREATE_MISSING:
            return confirmed(u"CreateNonExistentTextFiles", u"The specified file does not exist. Do you want to create it?",
                             u"", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        case LQ_ENCODE_UTF8:
            return confirmed(u"EncodeToUTF8",
                             u"The file cannot be written with the specified encoding, do you want to save as UTF-8?",
                             utf16_of(path).c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1);
        case LQ_FILE_CHANGED: return file_changed(path, mtime, new_path);
        default: return 0;
    }
}

void error_box(const char16_t* text) { MessageBoxW(0, text, u"", MB_OK | MB_ICONHAND); }

}  // namespace

void link_questions_install() {
    link_question_hook = ask;
    link_error_hook = error_box;
    link_note_hook = session_status_text;
    // a note posted there keeps hover hints off the status line
    hint_status_busy = status_message_showing;
}
