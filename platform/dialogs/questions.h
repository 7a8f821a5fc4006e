// Message boxes and dialogs without a display: each question is answered by
// the next scripted answer (the queues below, then the run's dialog script),
// else by whoever asks the user (the terminal
// session installs that), else by its default button with its text on
// standard error. Every question is recorded for tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef uintptr_t HWND;

constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                   MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_CANCELTRYCONTINUE = 0x6, MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
                   MB_ICONASTERISK = 0x40;
constexpr unsigned MB_DEFBUTTON1 = 0x000, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFBUTTON4 = 0x300,
                   MB_DEFMASK = 0xF00;
constexpr unsigned MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000, MB_HELP = 0x4000;

constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7,
              IDCLOSE = 8, IDHELP = 9, IDTRYAGAIN = 10, IDCONTINUE = 11;

// The buttons of a message box type, in order, with the default chosen by
// the MB_DEFBUTTON bits (the first when there is no such button).
std::vector<int> message_box_buttons(unsigned flags);
int message_box_default(unsigned flags);

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, unsigned flags);
// A question's text as UTF-8 (unpaired surrogates kept as their own bytes),
// for the log, standard error and a remote client.
std::string question_text_utf8(const char16_t* text);
// The same box with a check box for silencing the question below its text;
// *ticked tells whether it was ticked when the button was pressed.
int MessageBoxCheckW(HWND owner, const char16_t* text, const char16_t* caption, unsigned flags, bool* ticked);
constexpr const char16_t* SILENCE_CHECK_TEXT = u"Don't show me this message again";

// A task dialog: buttons with their ids; the default is default_id when it is
// one of them, else the first. Answers the id chosen.
struct task_button {
    int id;
    std::u16string text;
};
int task_dialog(HWND owner, const char16_t* caption, const char16_t* main_text, const char16_t* content,
                const std::vector<task_button>& buttons, int default_id);
// With a verification check box of that text (none when null); *ticked
// tells whether it was ticked when the dialog closed.
int task_dialog(HWND owner, const char16_t* caption, const char16_t* main_text, const char16_t* content,
                const std::vector<task_button>& buttons, int default_id, const char16_t* check_text, bool* ticked);

// A dialog made from a template: modal ones answer their result at once;
// modeless ones are recorded and answer 0 (their window comes from the
// window layer).
int dialog_from_template(HWND owner, const char16_t* template_name, int default_result, bool modal);

// A dialog that asks for a whole number (the GETNUMBER kind): IDOK with the
// number typed in *value, or IDCANCEL. Without an asker nothing is typed and
// it is cancelled; a scripted answer is the number itself (negative: Cancel).
int ask_number(HWND owner, const char16_t* caption, const char16_t* prompt, long* value);

// A line of text typed after the prompt, starting as *value: IDOK with the
// text in *value, or IDCANCEL. Without an asker it is cancelled; a scripted
// text answers first. select_length characters from select_from start
// selected, for the first key typed to replace.
int ask_text(HWND owner, const char16_t* caption, const char16_t* prompt, std::u16string* value,
             long select_from = 0, long select_length = 0);

// The asker of last resort before the default, installed by an interactive
// session: answers one of the buttons, or 0 to take the default.
typedef int (*question_asker)(const char16_t* caption, const char16_t* text, const std::vector<int>& buttons,
                              int default_id);
void questions_set_asker(question_asker asker);
// The same for typed numbers: 1 with the number in *value, 0 cancelled.
typedef int (*number_asker)(const char16_t* caption, const char16_t* prompt, long* value);
void questions_set_number_asker(number_asker asker);
// The same for typed text: 1 with the text in *value, 0 cancelled.
typedef int (*text_asker)(const char16_t* caption, const char16_t* prompt, std::u16string* value,
                          long select_from, long select_length);
void questions_set_text_asker(text_asker asker);
// An asker is installed (an interactive session runs).
bool questions_have_asker();
question_asker questions_asker();
// Scripted answers wait in the queues below.
bool questions_script_pending();

// Questions put to an attached development environment in place of the
// asker (scripted answers still come first); each answers 0 when no
// environment takes it. text: IDOK with the answer in *value, or IDCANCEL.
struct question_remote_hooks {
    int (*message)(const char16_t* caption, const char16_t* text, unsigned flags);
    int (*task)(const char16_t* caption, const char16_t* main_text, const char16_t* content,
                const std::vector<task_button>& buttons, int default_id);
    int (*text)(const char16_t* caption, const char16_t* prompt, std::u16string* value);
};
extern question_remote_hooks question_remote;

// ---- tests ----
struct question_record {
    std::string kind;  // "message", "task", "dialog"
    std::u16string text, caption;
    unsigned flags;
    int answer;
    bool scripted;
    std::u16string check_text;  // empty: the box had no check box
    bool ticked;
};
// A scripted answer with this bit ticks the box's check box, when it has one.
constexpr int QUESTION_TICKED = 0x40000000;
void questions_script(const std::vector<int>& answers);  // appended to the queue
void questions_script_text(const std::vector<std::u16string>& answers);  // typed texts, in turn
const std::vector<question_record>& questions_transcript();
void questions_reset();
