// Record-only edit windows over a small object store: a gutter column
// switched for one window holds for its whole kind and is written to the
// settings store; monitoring every line reaches the function when the window
// fixes; the row colours a window's kind and mode give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../../apl/dudav/src/quad_ed.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../session/editor.h"
#include "../../session/editor_by_key.h"
#include "../../session/syntax_check.h"
#include "temp_root.h"

namespace editor_columns_test {

namespace {

std::map<std::u32string, edit_object_info> kinds;  // names that exist, with their kind
std::vector<std::vector<long>> monitored;           // each set_monitors call's lines

int read(const char32_t* name, size_t n, uint32_t kind_wanted, edit_object_lines* out, edit_object_info* info) {
    *info = edit_object_info{kind_wanted ? kind_wanted : 1, 0, 0, 1};
    auto at = kinds.find(std::u32string(name, n));
    if (at != kinds.end()) *info = at->second;
    static const std::u32string lines[] = {U"r←f x", U"r←x+1", U"r←r×2"};
    for (const std::u32string& l : lines) out->put(out->ctx, l.data(), l.size());
    return 0;
}

void fix(const char32_t*, size_t, const edit_object_info*, edit_object_lines*, edit_fix_result* r) {
    r->error = 0;
    r->bad_line = -1;
    r->class_changed = false;
    r->name_length = 0;
}

int set_monitors(const char32_t*, size_t, const long* lines, size_t count) {
    monitored.emplace_back(lines, lines + count);
    return 0;
}

struct EditorColumns : ::testing::Test {
    editor_object_store saved;
    std::string dir;
    void SetUp() override {
        saved = editor_objects;
        editor_objects = {read, fix};
        editor_objects.set_monitors = set_monitors;
        kinds.clear();
        monitored.clear();
        editor_close_all();
        dir = test_support::make_temp_folder("editor_columns");
        registry_set_folder(dir.c_str());
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\ColumnsTest", 1);
        settings_root_forget();
        editor_column_masks_reset();
    }
    void TearDown() override {
        editor_close_all();
        editor_objects = saved;
        unsetenv("INIFILE");
        settings_root_forget();
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
        editor_column_masks_reset();
    }
};

edit_window* open(const std::u32string& name, uint32_t options = 0) {
    int key = editor_open(name.data(), name.size(), 0, options, true, 0);
    return editor_window_by_key(key);
}

std::string stored(const char16_t* path) {
    char16_t buffer[32];
    std::string r;
    for (const char16_t* c = settings_read(path, buffer, 32); *c; c++) r += char(*c);
    return r;
}

}  // namespace

// LN in one function window shows line numbers in every function window,
// now and after the settings are read again; other kinds keep their own.
TEST_F(EditorColumns, LineNumbersSwitchForTheWholeKindAndAreSaved) {
    kinds[U"v"] = edit_object_info{EK_CHAR_ARRAY, 0, 2, 1};
    edit_window* f = open(U"f");
    edit_window* g = open(U"g");
    edit_window* v = open(U"v");
    ASSERT_TRUE(f && g && v);
    EXPECT_FALSE(editor_column_shown(g, COLUMN_LINE_NUMBERS));
    EXPECT_EQ(stored(u"Editor\\Columns\\Function"), "");
    editor_command(f, -52);  // LN
    EXPECT_TRUE(editor_column_shown(g, COLUMN_LINE_NUMBERS));
    EXPECT_FALSE(editor_column_shown(v, COLUMN_LINE_NUMBERS));
    EXPECT_EQ(stored(u"Editor\\Columns\\Function"), "62");  // the default 58 with column 2
    editor_column_masks_reset();
    EXPECT_TRUE(editor_column_shown(f, COLUMN_LINE_NUMBERS));
    EXPECT_EQ(editor_column_mask(EK_FUNCTION), 62u);

    editor_toggle_column(v, COLUMN_COMPILER_ERRORS, 1);
    EXPECT_EQ(stored(u"Editor\\Columns\\Character Array"), "144");
    editor_toggle_column(v, COLUMN_TEXT, 0);  // the text column stays
    EXPECT_EQ(stored(u"Editor\\Columns\\Character Array"), "144");

    editor_command(g, -52);
    EXPECT_FALSE(editor_column_shown(f, COLUMN_LINE_NUMBERS));
    EXPECT_EQ(stored(u"Editor\\Columns\\Function"), "58");
}

// Every line gets the monitor mark; the window counts as changed and its
// fix gives the function exactly the monitored lines, then none again.
TEST_F(EditorColumns, MonitoringEveryLineReachesTheFunctionWhenTheWindowFixes) {
    kinds[U"v"] = edit_object_info{EK_CHAR_ARRAY, 0, 2, 1};
    edit_window* f = open(U"f");
    edit_window* v = open(U"v");
    ASSERT_TRUE(f && v);
    edit_set_line_marks(&f->text, 1, MARK_STOP_BIT);
    editor_monitor_all_lines(f->key, true);
    for (long r = 0; r < 3; r++) EXPECT_TRUE(edit_line_marks(&f->text, r) & MARK_MONITOR_BIT) << r;
    EXPECT_EQ(edit_line_marks(&f->text, 1), MARK_STOP_BIT | MARK_MONITOR_BIT);
    EXPECT_TRUE(f->text.modified & 1);
    ASSERT_TRUE(editor_fix(f));
    ASSERT_EQ(monitored.size(), 1u);
    EXPECT_EQ(monitored[0], (std::vector<long>{0, 1, 2}));
    // a fix defines the function anew, which drops its monitoring: the
    // window's marks are given again
    ASSERT_TRUE(editor_fix(f));
    ASSERT_EQ(monitored.size(), 2u);
    EXPECT_EQ(monitored[1], (std::vector<long>{0, 1, 2}));
    editor_monitor_all_lines(f->key, false);
    EXPECT_EQ(edit_line_marks(&f->text, 1), MARK_STOP_BIT);
    ASSERT_TRUE(editor_fix(f));
    ASSERT_EQ(monitored.size(), 3u);
    EXPECT_TRUE(monitored[2].empty());
    ASSERT_TRUE(editor_fix(f));  // no marks, none changed: nothing to give
    EXPECT_EQ(monitored.size(), 3u);

    // not a function window, or no window: nothing happens
    editor_monitor_all_lines(v->key, true);
    EXPECT_EQ(edit_line_marks(&v->text, 0), 0);
    EXPECT_FALSE(v->text.modified & 1);
    editor_monitor_all_lines(999, true);
    editor_monitor_all_lines(-1, false);
}

// The row colour of an edit window comes from its kind and read-only mode;
// an edit window starts no stack level; a key not open answers 0.
TEST_F(EditorColumns, RowColoursFollowTheKindAndTheReadOnlyMode) {
    struct row {
        std::u32string name;
        uint32_t kind;
        uint32_t options;
        uint8_t code;
    } rows[] = {
        {U"fn", EK_FUNCTION, 0, 254},          {U"fr", EK_FUNCTION, ED_OPT_READ_ONLY, 248},
        {U"ca", EK_CHAR_ARRAY, 0, 236},        {U"cr", EK_CHAR_ARRAY, ED_OPT_READ_ONLY, 237},
        {U"nr", EK_NUMERIC, ED_OPT_READ_ONLY, 239}, {U"ne", EK_NESTED, 0, 242},
        {U"cv", EK_CHAR_VECTOR, 0, 232},       {U"ns", EK_NAMESPACE, ED_OPT_READ_ONLY, 248},
    };
    for (const row& r : rows) {
        kinds[r.name] = edit_object_info{r.kind, 0, r.kind == EK_FUNCTION ? 3 : 2, 1};
        edit_window* w = open(r.name, r.options);
        ASSERT_TRUE(w);
        uint32_t flags = 7;
        EXPECT_EQ(editor_line_background(w->key, 0, &flags), r.code) << int(r.kind);
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(editor_window_picture_colour(w->key), r.code);
        EXPECT_FALSE(editor_window_starts_level(w->key));
    }
    uint32_t flags = 7;
    EXPECT_EQ(editor_line_background(999, 0, &flags), 0);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(editor_window_picture_colour(0), 0);
    EXPECT_FALSE(editor_window_starts_level(-1));
}

}  // namespace editor_columns_test
