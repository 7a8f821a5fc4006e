// Questions asked of the user. Script mode never waits: without a scripted
// answer or an interactive asker, the default answers and the text goes to
// standard error so that a log shows what was decided.
#include "questions.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "dialog_script.h"
#include "startup.h"

namespace {

// Puts questions to the user and returns a button id, with a number or text where one was asked
// for. Message boxes, task dialogs and modal templates meet in answer(), which tries the script,
// the shared dialog script, the asker and then the default; ask_number and ask_text follow the
// same order with their own readers but cancel when nobody answers. Where a remote hook is
// consulted it comes first, unless scripted answers wait here, and an answer from it returns
// without a transcript entry. question_lock guards the scripts and the transcript and is not held
// while an asker runs, because an asker may wait for the user.
std::mutex question_lock;
std::deque<int> script;
std::vector<question_record> transcript;
question_asker asker = nullptr;
number_asker number_reader = nullptr;
text_asker text_reader = nullptr;
std::deque<std::u16string> text_script;

std::string utf8(const std::u16string& s) { return question_text_utf8(s.c_str()); }

std::u16string text_of(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

struct button_word {
    int id;
    const char16_t* word;
};
// Words are kept in lower case because button_of_entry folds the entry, not the table.
const button_word button_words[] = {
    {IDOK, u"ok"},          {IDCANCEL, u"cancel"},   {IDABORT, u"abort"},       {IDRETRY, u"retry"},
    {IDIGNORE, u"ignore"},  {IDYES, u"yes"},         {IDNO, u"no"},             {IDCLOSE, u"close"},
    {IDHELP, u"help"},      {IDTRYAGAIN, u"try again"}, {IDCONTINUE, u"continue"},
};

// A scripted entry as one of the buttons: its word or number; 0 for none.
int button_of_entry(const std::u16string& entry, const std::vector<int>& buttons) {
    std::u16string low;
    for (char16_t c : entry) low += c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    int id = 0;
    for (const button_word& b : button_words)
        if (low == b.word) id = b.id;
    if (!id && !low.empty()) {
        // Reads a decimal id: "6" gives 6, which is IDYES. A character that is no digit turns the
        // value negative and later digits cannot make it positive again, so "12x" matches no
        // ordinary button. The limit of 100000 keeps the product within an int.
        for (char16_t c : low) id = c >= u'0' && c <= u'9' && id < 100000 ? id * 10 + (c - u'0') : -1;
    }
    // A known word counts only if its button is offered: "cancel" for a Yes/No box gives 0.
    for (int b : buttons)
        if (b == id) return id;
    return 0;
}

// The scripted answer, the asker's, or the default; recorded. Only a
// scripted answer ticks a check box: nobody else can see one.
int answer(const char* kind, const std::u16string& caption, const std::u16string& text, unsigned flags,
           const std::vector<int>& buttons, int dflt, const char16_t* check = nullptr, bool* ticked = nullptr) {
    int chosen = 0;
    bool scripted = false, tick = false;
    {
        std::lock_guard<std::mutex> hold(question_lock);
        if (!script.empty()) {
            chosen = script.front();
            script.pop_front();
            scripted = true;
            // The tick travels as an extra bit in the scripted number and counts only when the
            // question has a check box. The bit is then removed so that the plain button id is
            // returned.
            tick = check && (chosen & QUESTION_TICKED);
            chosen &= ~QUESTION_TICKED;
        }
    }
    std::u16string entry;
    // Taken only when the script above gave nothing, so one question uses up one scripted answer.
    if (!scripted && dialog_script_take(&entry)) {
        chosen = button_of_entry(entry, buttons);
        scripted = true;
        if (!chosen) chosen = dflt;  // a word that names none of the buttons
    }
    // An asker that returns 0 has not answered; the default is then used and the text printed, as
    // when there is no asker.
    if (!scripted && asker) chosen = asker(caption.c_str(), text.c_str(), buttons, dflt);
    if (!scripted && !chosen) {
        chosen = dflt;
        fprintf(stderr, "%s%s%s\n", utf8(caption).c_str(), caption.empty() ? "" : ": ", utf8(text).c_str());
    }
    if (ticked) *ticked = tick;
    // Locked a second time, for the transcript alone, after the asker has returned.
    std::lock_guard<std::mutex> hold(question_lock);
    transcript.push_back({kind, text, caption, flags, chosen, scripted, text_of(check), tick});
    return chosen;
}

}  // namespace

std::vector<int> message_box_buttons(unsigned flags) {
    std::vector<int> b;
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL: b = {IDOK, IDCANCEL}; break;
        case MB_ABORTRETRYIGNORE: b = {IDABORT, IDRETRY, IDIGNORE}; break;
        case MB_YESNOCANCEL: b = {IDYES, IDNO, IDCANCEL}; break;
        case MB_YESNO: b = {IDYES, IDNO}; break;
        case MB_RETRYCANCEL: b = {IDRETRY, IDCANCEL}; break;
        case MB_CANCELTRYCONTINUE: b = {IDCANCEL, IDTRYAGAIN, IDCONTINUE}; break;
        // Covers MB_OK and any type not listed, so the list is never empty and message_box_default
        // can rely on b[0].
        default: b = {IDOK}; break;
    }
    // Help goes last so that the other buttons keep the positions that the default-button flags
    // count.
    if (flags & MB_HELP) b.push_back(IDHELP);
    return b;
}

int message_box_default(unsigned flags) {
    std::vector<int> b = message_box_buttons(flags);
    // The default-button bits hold an index from 0: MB_YESNO with MB_DEFBUTTON2 gives 1, which is
    // IDNO. MB_OKCANCEL with MB_DEFBUTTON3 gives 2, past the end, so the first button is used.
    size_t i = (flags & MB_DEFMASK) >> 8;
    return i < b.size() ? b[i] : b[0];
}

question_remote_hooks question_remote = {nullptr, nullptr, nullptr};

int MessageBoxW(HWND, const char16_t* text, const char16_t* caption, unsigned flags) {
    // Waiting scripted answers of either kind keep the question local. A result of 0 from the hook
    // means it did not answer, and the local path goes on.
    if (question_remote.message && !questions_script_pending())
        if (int r = question_remote.message(caption, text, flags)) return r;
    return answer("message", text_of(caption), text_of(text), flags, message_box_buttons(flags),
                  message_box_default(flags));
}

// Does not consult the remote hook, whose message call carries no tick.
int MessageBoxCheckW(HWND, const char16_t* text, const char16_t* caption, unsigned flags, bool* ticked) {
    return answer("message", text_of(caption), text_of(text), flags, message_box_buttons(flags),
                  message_box_default(flags), SILENCE_CHECK_TEXT, ticked);
}

int task_dialog(HWND owner, const char16_t* caption, const char16_t* main_text, const char16_t* content,
                const std::vector<task_button>& buttons, int default_id) {
    return task_dialog(owner, caption, main_text, content, buttons, default_id, nullptr, nullptr);
}

int task_dialog(HWND, const char16_t* caption, const char16_t* main_text, const char16_t* content,
                const std::vector<task_button>& buttons, int default_id, const char16_t* check_text, bool* ticked) {
    if (question_remote.task && !questions_script_pending())
        if (int r = question_remote.task(caption, main_text, content, buttons, default_id)) {
            // The hook is given no check box, so its answer counts as unticked.
            if (ticked) *ticked = false;
            return r;
        }
    std::vector<int> ids;
    for (const auto& b : buttons) ids.push_back(b.id);
    if (ids.empty()) ids.push_back(IDOK);
    // The first button is the default unless default_id is among the buttons offered.
    int dflt = ids[0];
    for (int id : ids)
        if (id == default_id) dflt = id;
    std::u16string text = text_of(main_text);
    // Main text and content are joined by a line break, which is left out when there is no main
    // text.
    if (content && *content) text += (text.empty() ? u"" : u"\n") + text_of(content);
    return answer("task", text_of(caption), text, 0, ids, dflt, check_text, ticked);
}

int dialog_from_template(HWND, const char16_t* template_name, int default_result, bool modal) {
    // A modeless dialog is only recorded: it takes no scripted answer and returns 0 at once.
    if (!modal) {
        std::lock_guard<std::mutex> hold(question_lock);
        transcript.push_back({"dialog", text_of(template_name), u"", 0, 0, false});
        return 0;
    }
    // The default is the only button offered, so an entry of the dialog script that does not name
    // it still gives the default.
    return answer("dialog", u"", text_of(template_name), 0, {default_result}, default_result);
}

int ask_number(HWND, const char16_t* caption, const char16_t* prompt, long* value) {
    // -1 stands for no number; any negative value at the end cancels.
    long typed = -1;
    bool scripted = false;
    {
        std::lock_guard<std::mutex> hold(question_lock);
        if (!script.empty()) {
            // Shares the script of button answers, so numbers and buttons must be queued in the
            // order the questions come.
            typed = script.front();
            script.pop_front();
            scripted = true;
        }
    }
    std::u16string entry;
    if (!scripted && dialog_script_take(&entry)) {
        scripted = true;
        if (!dialog_script_cancels(entry)) {
            typed = 0;
            // Once typed is -1 it stays so: "12a" goes 1, 12, -1 and cancels. The bound stops the
            // number growing long before a 64-bit long could overflow.
            for (char16_t c : entry) typed = c >= u'0' && c <= u'9' && typed >= 0 && typed < 100000000000L
                                                 ? typed * 10 + (c - u'0') : -1;
        }
    }
    // The reader may have written to typed before it gave up, so the value is reset.
    if (!scripted && number_reader && !number_reader(caption, prompt, &typed)) typed = -1;
    if (!scripted && !number_reader)
        fprintf(stderr, "%s: %s\n", utf8(text_of(caption)).c_str(), utf8(text_of(prompt)).c_str());
    int chosen = typed >= 0 ? IDOK : IDCANCEL;
    // *value is left alone on cancel, so the caller keeps what it had.
    if (typed >= 0) *value = typed;
    std::lock_guard<std::mutex> hold(question_lock);
    transcript.push_back({"number", text_of(prompt), text_of(caption), 0, chosen, scripted});
    return chosen;
}

void questions_set_asker(question_asker a) { asker = a; }

bool questions_have_asker() { return asker != nullptr; }

question_asker questions_asker() { return asker; }

// Covers both scripts: a waiting text answer also keeps message boxes from the remote hook.
bool questions_script_pending() {
    std::lock_guard<std::mutex> hold(question_lock);
    return !script.empty() || !text_script.empty();
}

void questions_set_number_asker(number_asker a) { number_reader = a; }

void questions_set_text_asker(text_asker a) { text_reader = a; }

void questions_script_text(const std::vector<std::u16string>& answers) {
    std::lock_guard<std::mutex> hold(question_lock);
    for (const auto& a : answers) text_script.push_back(a);
}

int ask_text(HWND, const char16_t* caption, const char16_t* prompt, std::u16string* value, long select_from,
             long select_length) {
    if (question_remote.text && !questions_script_pending())
        if (int r = question_remote.text(caption, prompt, value)) return r;
    bool scripted = false, typed = false;
    // Work goes on in a copy: the reader starts from the current text, and *value changes only
    // when an answer was given.
    std::u16string text = *value;
    {
        std::lock_guard<std::mutex> hold(question_lock);
        if (!text_script.empty()) {
            text = text_script.front();
            text_script.pop_front();
            scripted = typed = true;
        }
    }
    std::u16string entry;
    if (!scripted && dialog_script_take(&entry)) {
        text = entry;
        scripted = typed = true;
    }
    // The selection matters only to the reader; scripted text replaces the whole value.
    if (!scripted && text_reader) typed = text_reader(caption, prompt, &text, select_from, select_length) != 0;
    if (!scripted && !text_reader)
        fprintf(stderr, "%s: %s\n", utf8(text_of(caption)).c_str(), utf8(text_of(prompt)).c_str());
    int chosen = typed ? IDOK : IDCANCEL;
    if (typed) *value = text;
    std::lock_guard<std::mutex> hold(question_lock);
    transcript.push_back({"text", text_of(prompt), text_of(caption), 0, chosen, scripted});
    return chosen;
}

void questions_script(const std::vector<int>& answers) {
    std::lock_guard<std::mutex> hold(question_lock);
    script.insert(script.end(), answers.begin(), answers.end());
}

// Refers to the live list, which later questions extend and questions_reset empties; copy it to
// keep it.
const std::vector<question_record>& questions_transcript() { return transcript; }

// Askers, readers and remote hooks stay set; only the answers and the record are cleared.
void questions_reset() {
    std::lock_guard<std::mutex> hold(question_lock);
    script.clear();
    text_script.clear();
    transcript.clear();
}

std::string question_text_utf8(const char16_t* text) {
    std::u16string s = text ? text : u"";
    // Three bytes per UTF-16 unit plus the terminator is the most the conversion can need; if it
    // fails, the result is empty.
    std::string out(s.size() * 3 + 1, '\0');
    long n = utf16_to_utf8_lossless(s.c_str(), out.data(), out.size());
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}
