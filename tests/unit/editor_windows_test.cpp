// Edit windows without a frame (record-only), over a small object store of
// their own: the window limit, re-opening, fixed names by wait mark, fixes
// that fail and keep the text, and the command handler's exits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../../apl/dudav/src/quad_ed.h"
#include "../../apl/dudav/src/config.h"
#include "../../platform/dialogs/questions.h"
#include "../../session/config_lookup.h"
#include "../../session/editor.h"
#include "../../session/find_lines.h"
#include "../../session/editor_by_key.h"
#include "../../session/edit_type_dialog.h"
#include "../../session/syntax_check.h"
#include <ctime>

namespace editor_windows_test {

namespace {

struct stored {
    uint32_t kind;
    std::vector<std::u32string> lines;
};
std::map<std::u32string, stored> store;
bool fail_with_class_change = false;
long fail_at_line = -1;

int read(const char32_t* name, size_t n, uint32_t kind_wanted, edit_object_lines* out, edit_object_info* info) {
    *info = edit_object_info{kind_wanted ? kind_wanted : 1, 0, 0, 1};
    auto at = store.find(std::u32string(name, n));
    if (at == store.end()) {
        if (info->kind == 1) out->put(out->ctx, name, n);
        return 0;
    }
    info->kind = at->second.kind;
    info->name_class = at->second.kind == 1 ? 3 : 2;
    for (const auto& l : at->second.lines) out->put(out->ctx, l.data(), l.size());
    return 0;
}

void fix(const char32_t* name, size_t n, const edit_object_info* info, edit_object_lines* in, edit_fix_result* r) {
    r->error = 0;
    r->bad_line = fail_at_line;
    r->class_changed = fail_with_class_change;
    r->name_length = 0;
    if (fail_at_line >= 0 || fail_with_class_change) return;
    stored s{info->kind, {}};
    for (size_t i = 0; i < in->count; i++) {
        size_t k;
        const char32_t* t = in->get(in->ctx, i, &k);
        s.lines.emplace_back(t, k);
    }
    store[std::u32string(name, n)] = s;
    memcpy(r->name, name, n * sizeof(char32_t));
    r->name_length = n;
}

struct EditorWindows : ::testing::Test {
    editor_object_store saved;
    void SetUp() override {
        saved = editor_objects;
        editor_objects = {read, fix};
        store.clear();
        fail_with_class_change = false;
        fail_at_line = -1;
        editor_close_all();
    }
    void TearDown() override {
        editor_close_all();
        editor_objects = saved;
    }
};

int open(const std::u32string& name, int mark = 0, uint32_t kind = 0) {
    return editor_open(name.data(), name.size(), kind, 0, true, mark);
}

void type(edit_window* w, const std::u32string& s) {
    for (char32_t c : s) editor_command(w, int32_t(c));
}

TEST_F(EditorWindows, KeysRunOutAtTheLimitAndLeaveNoRowBehind) {
    for (int i = 1; i <= EDITOR_WINDOW_LIMIT; i++) ASSERT_EQ(open(U"n" + std::u32string(1, char32_t(0x4E00 + i))), i);
    EXPECT_EQ(editor_window_count(), EDITOR_WINDOW_LIMIT);
    EXPECT_EQ(open(U"onemore"), -1);
    EXPECT_EQ(editor_window_count(), EDITOR_WINDOW_LIMIT);
    // a key freed is taken again, the lowest first
    editor_close(editor_window_by_key(7));
    EXPECT_EQ(open(U"onemore"), 7);
    // a name already open gives its own window
    EXPECT_EQ(open(U"onemore"), 7);
    // handles that are not in the table are nobody's
    EXPECT_EQ(editor_window_by_key(0), nullptr);
    EXPECT_EQ(editor_window_by_key(EDITOR_WINDOW_LIMIT + 1), nullptr);
    EXPECT_EQ(open(U"   "), 0);
    // the tracer's services leave alone what is no trace window
    tracer_show_line(999, 3);
    tracer_close(999);
    tracer_close(7);
    EXPECT_NE(editor_window_by_key(7), nullptr);
}

TEST_F(EditorWindows, ExitFixesAndRecordsTheNameForItsWaitOnly) {
    store[U"v"] = {128, {U"ab", U"cd"}};
    int k1 = open(U"f", 1), k2 = open(U"v", 1), k3 = open(U"g", 2);
    edit_window* f = editor_window_by_key(k1);
    EXPECT_EQ(edit_line_at(&f->text, 0), U"f");
    editor_command(f, -18);  // RL
    editor_command(f, -4);   // ER
    type(f, U"⎕←1");
    EXPECT_EQ(editor_command(f, -7), 1);
    EXPECT_EQ(store[U"f"].lines, (std::vector<std::u32string>{U"f", U"⎕←1"}));
    EXPECT_EQ(editor_command(editor_window_by_key(k3), -3), 1);  // QT: nothing fixed
    EXPECT_EQ(store.count(U"g"), 0u);
    edit_window* v = editor_window_by_key(k2);
    editor_command(v, -9);  // DC
    editor_command(v, -18);
    type(v, U"e");
    EXPECT_EQ(editor_command(v, -7), 1);
    EXPECT_EQ(store[U"v"].lines, (std::vector<std::u32string>{U"ab", U"cde"}));
    ASSERT_EQ(editor_fixed_count(1), 2u);
    size_t n0, n1;
    const char32_t* first = editor_fixed_name(1, 0, &n0);
    const char32_t* second = editor_fixed_name(1, 1, &n1);
    EXPECT_EQ(std::u32string(first, n0), U"f");
    EXPECT_EQ(std::u32string(second, n1), U"v");
    EXPECT_EQ(editor_fixed_count(2), 0u);
    editor_fixed_clear(1);
    EXPECT_EQ(editor_fixed_count(1), 0u);
}

TEST_F(EditorWindows, AFixThatFailsKeepsTheWindowAndTheEdits) {
    struct failure {
        bool class_change;
        long line;
        const char32_t* says;
    } cases[] = {
        {true, -1, U"Not fixed: f now names another kind of object"},
        {false, 1, U"Cannot fix: error in line [1]"},
    };
    for (const failure& c : cases) {
        int k = open(U"f");
        edit_window* w = editor_window_by_key(k);
        editor_command(w, -18);
        editor_command(w, -4);
        type(w, U"x←");
        fail_with_class_change = c.class_change;
        fail_at_line = c.line;
        EXPECT_EQ(editor_command(w, -7), 0);
        ASSERT_EQ(editor_window_by_key(k), w);
        EXPECT_EQ(editor_message(w), c.says);
        EXPECT_EQ(edit_all_lines(&w->text), (std::vector<std::u32string>{U"f", U"x←"}));
        EXPECT_TRUE(w->text.modified & 1);
        EXPECT_EQ(store.count(U"f"), 0u);
        editor_close(w);
    }
}

TEST_F(EditorWindows, UndoAllReadsTheObjectAgainAndForgetsTheHistory) {
    store[U"f"] = {1, {U"f", U"a←1"}};
    int k = open(U"f");
    edit_window* w = editor_window_by_key(k);
    editor_command(w, -9);
    editor_command(w, -18);
    type(w, U"+2");
    editor_command(w, -30);  // DK
    EXPECT_EQ(edit_all_lines(&w->text), (std::vector<std::u32string>{U"f"}));
    editor_command(w, -93);  // UA
    EXPECT_EQ(edit_all_lines(&w->text), (std::vector<std::u32string>{U"f", U"a←1"}));
    EXPECT_TRUE(w->text.modified & 1);  // an edit all the same: the next exit fixes
    editor_command(w, -35);  // BK: nothing left to undo
    EXPECT_EQ(editor_message(w), U"There is no more undo history");
}

TEST_F(EditorWindows, ReadOnlyWindowsLeaveWithoutFixing) {
    int k = editor_open(U"x", 1, 2, ED_OPT_READ_ONLY, true, 0);
    edit_window* w = editor_window_by_key(k);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->text.read_only);
    type(w, U"abc");
    EXPECT_EQ(edit_all_lines(&w->text), (std::vector<std::u32string>{U""}));
    EXPECT_EQ(editor_command(w, -7), 1);
    EXPECT_EQ(store.count(U"x"), 0u);
}

TEST_F(EditorWindows, ConfirmationsAskBeforeAChangedWindowCloses) {
    auto saved_lookup = config_value_hook;
    config_lookup_install();  // the settings come from the environment here
    setenv("confirm_abort", "1", 1);
    setenv("confirm_fix", "1", 1);
    questions_reset();
    struct step {
        int32_t code;
        int answer;
        int closed;
        bool fixed;
    } steps[] = {
        {-3, IDCANCEL, 0, false},  // QT, Cancel: the window stays
        {-7, IDCANCEL, 0, false},  // EP, Cancel
        {-3, IDYES, 1, true},      // QT, Yes: fixed after all
    };
    int k = open(U"f");
    edit_window* w = editor_window_by_key(k);
    type(w, U"2");
    for (const step& s : steps) {
        questions_script({s.answer});
        EXPECT_EQ(editor_command(w, s.code), s.closed);
        EXPECT_EQ(store.count(U"f"), s.fixed ? 1u : 0u);
    }
    ASSERT_EQ(questions_transcript().size(), 3u);
    EXPECT_EQ(questions_transcript()[0].text, u"The object \"f\" has changed.\r\nDo you want to save the changes?");
    // an unchanged window asks nothing; No leaves without fixing
    questions_reset();
    k = open(U"g");
    EXPECT_EQ(editor_command(editor_window_by_key(k), -3), 1);
    k = open(U"h");
    type(editor_window_by_key(k), U"x");
    questions_script({IDNO});
    EXPECT_EQ(editor_command(editor_window_by_key(k), -7), 1);
    EXPECT_EQ(store.count(U"h"), 0u);
    EXPECT_EQ(questions_transcript().size(), 1u);
    unsetenv("confirm_abort");
    unsetenv("confirm_fix");
    questions_reset();
    config_value_hook = saved_lookup;
}

TEST_F(EditorWindows, TabMovesBetweenTheSessionAndTheWindowsInTurn) {
    int a = editor_open(U"a", 1, 0, 0, false, 0);
    int b = editor_open(U"b", 1, 0, 0, false, 0);
    ASSERT_EQ(editor_current()->key, b);
    editor_cycle(1, true);
    EXPECT_EQ(editor_current(), nullptr);  // the session
    editor_cycle(1, true);
    EXPECT_EQ(editor_current()->key, a);
    editor_cycle(-1, false);
    EXPECT_EQ(editor_current()->key, b);
    editor_close(editor_current());
    EXPECT_EQ(editor_current()->key, a);
}


// A window's syntax comes from its kind and first line; the decoration of
// its title tells what it shows and in which state.
TEST_F(EditorWindows, TitleDecorationAndSyntaxFollowTheWindow) {
    store[U"j"] = {16, {U"  {\"a\": 1}"}};
    store[U"x"] = {16, {U"<a/>"}};
    store[U"t"] = {16, {U"plain"}};
    store[U"cv"] = {128, {U"{"}};
    store[U"f"] = {1, {U"f"}};
    store[U"sig"] = {4096, {U"f x"}};
    struct row {
        std::u32string name;
        uint32_t options;
        int syntax;
        std::u32string decoration;
    } rows[] = {
        {U"j", 0, 2, U" Nested Array ( coloured as JSON )"},
        {U"x", 0, 3, U" Nested Array ( coloured as XML )"},
        {U"t", 0, 0, U" Nested Array"},
        {U"cv", 0, 0, U" Character Vector"},
        {U"f", 0, 1, U" Function"},
        {U"newf", 0, 1, U" New Function"},
        {U"g", ED_OPT_READ_ONLY, 1, U" New Readonly Function"},
        {U"sig", ED_OPT_READ_ONLY, 0, U" Function Signature"},
    };
    for (const row& r : rows) {
        edit_window* w = editor_window_by_key(editor_open(r.name.data(), r.name.size(), 0, r.options, true, 0));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->syntax_mode, r.syntax) << std::string(r.name.begin(), r.name.end());
        EXPECT_EQ(editor_title_decoration(w), r.decoration) << std::string(r.name.begin(), r.name.end());
    }
    edit_window* cv = editor_window_by_key(open(U"cv"));
    editor_set_syntax(cv, 2);
    EXPECT_EQ(editor_title_decoration(cv), U" Character Vector ( coloured as JSON )");
    editor_set_syntax(cv, 7);  // no such mode: unchanged
    EXPECT_EQ(cv->syntax_mode, 2);
    edit_window* n = editor_window_by_key(open(U"newf"));
    type(n, U"x");
    EXPECT_EQ(editor_title_decoration(n), U" New Modified Function");
    find_wrapped_note = true;
    EXPECT_EQ(editor_title_decoration(n), U"  Search wrapped");
    find_wrapped_note = false;
    // the queries by key
    EXPECT_EQ(window_edit_kind(n->key), 1u);
    EXPECT_EQ(window_edit_kind(0), 0u);
    EXPECT_TRUE(editor_can_fix_kind(n->key));
    EXPECT_FALSE(editor_can_fix_kind(cv->key));
    EXPECT_NE(window_is_read_only(open(U"g")), 0);
    EXPECT_EQ(window_is_read_only(n->key), 0);
    // the AutoFormatScripts switch: a toggle answers the value before it
    int start = auto_format_scripts(-1);
    EXPECT_EQ(auto_format_scripts(-2), start);
    EXPECT_EQ(auto_format_scripts(-2), !start);
    EXPECT_EQ(auto_format_scripts(-1), start);
    EXPECT_EQ(auto_format_scripts(1), start);
    EXPECT_EQ(auto_format_scripts(start), 1);
}


// The status texts: the caret's place, and the shape and depth of an
// unchanged array's window as the flags ask.
TEST_F(EditorWindows, StatusTextsGiveThePlaceAndTheShape) {
    store[U"v"] = {16, {U"a", U"bc"}};
    edit_window* w = editor_window_by_key(open(U"v"));
    editor_command(w, -9);  // DC
    editor_command(w, -18); // RL
    EXPECT_EQ(status_position_text(w), U" Pos: 1/2,2");
    struct row {
        int rank;
        uint64_t shape[2];
        int64_t depth;
        int flags;
        std::u32string text;
    } rows[] = {
        {0, {0, 0}, 0, 15, U"Shape: (scalar)1 (Depth: 0)"},
        {2, {3, 4}, 1, 15, U"Shape: 3x4 (Depth: 1)"},
        {2, {3, 4}, 1, 7, U"Shape: 3x4 (1)"},
        {1, {2, 0}, -2, 5, U" 2 (-2)"},
        {1, {2, 0}, 2, 1, U" 2"},
        {-1, {0, 0}, 0, 15, U""},  // no array
    };
    for (const row& r : rows) {
        w->info.rank = r.rank;
        w->info.shape[0] = r.shape[0];
        w->info.shape[1] = r.shape[1];
        w->info.depth = r.depth;
        EXPECT_EQ(status_shape_text(w, r.flags), r.text) << r.rank << " " << r.flags;
    }
    type(w, U"x");  // a changed window shows no shape
    EXPECT_EQ(status_shape_text(w, 15), U"");
}


// A function fixed apart from its namespace's script says so; a new name
// says only "New".
TEST_F(EditorWindows, AFunctionOutsideItsScriptIsUnscripted) {
    store[U"f"] = {1, {U"f"}};
    edit_window* w = editor_window_by_key(open(U"f"));
    w->info.unscripted = 1;
    EXPECT_EQ(editor_title_decoration(w), U" Unscripted Function");
    type(w, U"x");
    EXPECT_EQ(editor_title_decoration(w), U" Unscripted Modified Function");
    edit_window* n = editor_window_by_key(open(U"newf"));
    n->info.unscripted = 1;
    EXPECT_EQ(editor_title_decoration(n), U" New Function");
}

// Who saved a function last and when, as far as the flags and the room go.
TEST_F(EditorWindows, LastSavedByGivesTheUserAndTheTimeAsTheFlagsAsk) {
    store[U"f"] = {1, {U"f"}};
    edit_window* w = editor_window_by_key(open(U"f"));
    EXPECT_EQ(status_last_saved_text(w, 7), U"");  // no save information
    w->info.saved = 1;
    w->info.saved_at = 1700000000;
    std::u32string ann = U"ann";
    std::copy(ann.begin(), ann.end(), w->info.saved_by);
    w->info.saved_by_length = ann.size();
    time_t t = 1700000000;
    tm l{};
    localtime_r(&t, &l);
    char date[32], when[32];
    strftime(date, sizeof date, "%Y-%m-%d", &l);
    strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &l);
    auto wide = [](const char* c) { return std::u32string(c, c + strlen(c)); };
    struct row {
        int flags;
        size_t room;
        std::u32string text;
    } rows[] = {
        {7, 255, U" Last saved by: ann: " + wide(when)},
        {6, 255, U" Last saved by: ann: " + wide(date)},
        {2, 255, U" Last saved by: ann"},
        {0, 255, U"ann"},
        {2, 16, U"ann"},           // no room for the heading
        {2, 18, U" Last saved by: "},  // nor then for the name
        {4, 15, U"ann: " + wide(date)},
        {4, 14, U"ann"},           // the date does not fit
    };
    for (const row& r : rows) EXPECT_EQ(status_last_saved_text(w, r.flags, r.room), r.text) << r.flags << " " << r.room;
    w->info.saved_at = 0;  // no time kept
    EXPECT_EQ(status_last_saved_text(w, 7), U" Last saved by: ann");
}

// The compiler-errors column, switched on by the kind's column setting:
// lines the compiler names carry its messages, the others pass clean; a
// text that does not fix passes nowhere; a changed line counts as unchecked.
int check_calls = 0;
int check(const char32_t*, size_t, edit_object_lines* in,
          void (*problem)(void* ctx, long line, const char32_t* text, size_t n), void* ctx) {
    check_calls++;
    for (size_t i = 0; i < in->count; i++) {
        size_t k;
        const char32_t* text = in->get(in->ctx, i, &k);
        std::u32string l(text, k);
        if (l.find(U"bad") != std::u32string::npos) return 0;
        if (l.find(U"zz") != std::u32string::npos) {
            problem(ctx, long(i), U"Undefined name: zz", 18);
            problem(ctx, long(i), U"Second", 6);
        }
    }
    return 1;
}

TEST_F(EditorWindows, TheCompilerErrorsColumnMarksTheLinesTheCompilerNames) {
    editor_objects.check = check;
    store[U"f"] = {1, {U"r←f x", U"r←zz+x", U"r←r+1"}};
    store[U"g"] = {1, {U"r←g x", U"bad"}};
    editor_column_masks_reset();
    check_calls = 0;
    edit_window* off = editor_window_by_key(open(U"f"));
    EXPECT_FALSE(editor_column_shown(off, COLUMN_COMPILER_ERRORS));
    EXPECT_EQ(check_calls, 0);
    editor_close_all();
    setenv("Editor\\Columns\\Function", "186", 1);  // the default with column 7
    editor_column_masks_reset();
    edit_window* w = editor_window_by_key(open(U"f"));
    EXPECT_TRUE(editor_column_shown(w, COLUMN_COMPILER_ERRORS));
    EXPECT_TRUE(editor_column_shown(w, COLUMN_TEXT));
    EXPECT_TRUE(editor_line_checked_clean(w, 0));
    EXPECT_FALSE(editor_line_checked_clean(w, 1));
    EXPECT_TRUE(editor_line_checked_clean(w, 2));
    char32_t m[64];
    EXPECT_EQ(editor_line_messages(w, 1, m, 64), 18u + 2 + 6 + 2 + 1);
    EXPECT_EQ(std::u32string(m), U"\tUndefined name: zz\n\tSecond");
    m[0] = U'?';
    EXPECT_EQ(editor_line_messages(w, 1, m, 10), 29u);  // too small: nothing written
    EXPECT_EQ(m[0], U'?');
    EXPECT_EQ(editor_line_messages(w, 0, m, 64), 1u);
    // the window's services by key answer the same
    EXPECT_EQ(editor_line_messages_by_key(w->key, 1, m, 64), 29u);
    // a changed line is not clean until checked again
    editor_command(w, -16);  // UL
    editor_command(w, -18);  // RL
    type(w, U" ");
    EXPECT_FALSE(editor_line_checked_clean(w, 0));
    editor_syntax_check(w);
    EXPECT_TRUE(editor_line_checked_clean(w, 0));
    // switched off and on again: checked when it comes on
    editor_toggle_column(w, COLUMN_COMPILER_ERRORS, 0);
    EXPECT_FALSE(editor_column_shown(w, COLUMN_COMPILER_ERRORS));
    int calls = check_calls;
    editor_syntax_check(w);
    EXPECT_EQ(check_calls, calls);
    editor_toggle_column(w, COLUMN_COMPILER_ERRORS, -1);
    EXPECT_EQ(check_calls, calls + 1);
    // the text column cannot be switched off
    editor_toggle_column(w, COLUMN_TEXT, 0);
    EXPECT_TRUE(editor_column_shown(w, COLUMN_TEXT));
    // a text that does not fix: no line passes
    edit_window* g = editor_window_by_key(open(U"g"));
    EXPECT_FALSE(editor_line_checked_clean(g, 0));
    EXPECT_FALSE(editor_line_checked_clean(g, 1));
    unsetenv("Editor\\Columns\\Function");
    editor_column_masks_reset();
}

// The services by key find the window first: a key that is not open
// answers neutrally.
TEST_F(EditorWindows, ServicesByKeyAnswerNeutrallyForAKeyNotOpen) {
    store[U"f"] = {1, {U"r←f x", U"r←x"}};
    int k = open(U"f");
    for (int key : {0, 999, -1}) {
        bool valid = true;
        char32_t b[8] = {U'?'};
        EXPECT_EQ(editor_kind_of_window(key), 0u);
        EXPECT_EQ(editor_syntax_of_window(key), 0);
        EXPECT_EQ(editor_object_name_text(key, b, 8), 0u);
        EXPECT_EQ(b[0], U'\0');
        EXPECT_EQ(editor_line_marks_by_key(key, 0, &valid), 0);
        EXPECT_FALSE(valid);
        EXPECT_EQ(editor_line_messages_by_key(key, 0, b, 8), 1u);
        EXPECT_FALSE(editor_line_starts_fold(key, 0));
        editor_goto_line(key, 1, 0);
        editor_reformat_window(key);
    }
    EXPECT_EQ(editor_kind_of_window(k), 1u);
    EXPECT_EQ(editor_syntax_of_window(k), 1);
    char32_t b[8];
    EXPECT_EQ(editor_object_name_text(k, b, 8), 1u);
    EXPECT_EQ(std::u32string(b), U"f");
    bool valid = false;
    editor_line_marks_by_key(k, 1, &valid);
    EXPECT_TRUE(valid);
    editor_line_marks_by_key(k, 2, &valid);
    EXPECT_FALSE(valid);
    editor_goto_line(k, 1, 0);
    EXPECT_EQ(editor_window_by_key(k)->text.cursor_row, 1);
}

// CH: a new kind marks the text changed and is what the window fixes as;
// a new name is taken unless another window edits it; a function's name
// is not asked for.
TEST_F(EditorWindows, TheEditTypeDialogRenamesAndChangesTheKind) {
    store[U"m"] = {2, {U"ab", U"cd"}};
    store[U"f"] = {1, {U"f"}};
    edit_window* m = editor_window_by_key(open(U"m"));
    edit_window* f = editor_window_by_key(open(U"f"));
    questions_reset();
    questions_script({IDCANCEL});
    EXPECT_EQ(editor_edit_type_dialog(m), 0);
    EXPECT_EQ(m->info.kind, 2u);
    questions_script({108});  // Character Vector
    questions_script_text({u"f"});  // another window edits f: the object stays
    EXPECT_EQ(editor_edit_type_dialog(m), 1);
    EXPECT_EQ(m->name, U"m");
    EXPECT_EQ(m->info.kind, 128u);
    EXPECT_EQ(editor_title_decoration(m), U" Modified Character Vector");
    questions_script({105});
    questions_script_text({u"v"});
    editor_command(m, -97);  // CH
    EXPECT_EQ(m->name, U"v");
    EXPECT_EQ(m->info.kind, 16u);
    EXPECT_EQ(editor_command(m, -7), 1);  // EP fixes under the new name and kind
    ASSERT_EQ(store.count(U"v"), 1u);
    EXPECT_EQ(store[U"v"].kind, 16u);
    EXPECT_EQ(store[U"v"].lines, (std::vector<std::u32string>{U"ab", U"cd"}));
    size_t asked = questions_transcript().size();
    questions_script({102});  // a function's name is never asked
    EXPECT_EQ(editor_edit_type_dialog(f), 1);
    EXPECT_EQ(questions_transcript().size(), asked + 1);
    EXPECT_EQ(f->info.kind, 2u);
    questions_reset();
}

}  // namespace

}  // namespace editor_windows_test
