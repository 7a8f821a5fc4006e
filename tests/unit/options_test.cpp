// The parameter table, the one reading rule of the interpreter options, the
// clamps and the trace-stack question.
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>
#include "../../apl/dudav/src/config.h"
#include "../../apl/dudav/src/dfntrace.h"
#include "../../apl/dudav/src/options.h"
#include "../../apl/dudav/src/startup.h"
#include "../../session/completion_popup.h"
#include "../../session/config_lookup.h"
#include "../../session/editor.h"

namespace options_test {

namespace {

std::map<std::u16string, std::u16string> settings;
const char16_t* lookup(const char16_t* name) {
    auto it = settings.find(name);
    return it == settings.end() ? nullptr : it->second.c_str();
}

struct with_settings {
    config_value_fn saved = config_value_hook;
    explicit with_settings(std::initializer_list<std::pair<const std::u16string, std::u16string>> s) {
        settings = s;
        config_value_hook = lookup;
        load_interpreter_options();
    }
    ~with_settings() {
        config_value_hook = saved;
        settings.clear();
        load_interpreter_options();
    }
};

}  // namespace

TEST(ParameterTable, RowsAndLookups) {
    with_settings s({});
    EXPECT_EQ(parameter_count, 159);
    EXPECT_EQ(parameter_table[0].id, 213);
    EXPECT_EQ(parameter_int_value(9999), -1);
    EXPECT_EQ(parameter_int_value(421), 500);
    EXPECT_EQ(parameter_record_by_id(9999), nullptr);
    EXPECT_EQ(std::u16string(parameter_name(204)), u"TabStops");
    EXPECT_EQ(std::u16string(parameter_name(801)), u"");
    EXPECT_EQ(parameter_name(9999), nullptr);
    const interpreter_options& o = options();
    EXPECT_EQ(o.tab_stops, 4);
    EXPECT_EQ(o.code_magnitude, 34);
    EXPECT_EQ(o.trace_level_warn, 16);
    EXPECT_EQ(o.trap_flags, 2);
    EXPECT_EQ(o.confirm_closeall, 1);
}

// The value tips, the URL highlight and the completion options each read
// their own row: a stored value shows in its field alone.
TEST(ParameterTable, EachCompletionAndTipOptionReadsItsOwnRow) {
    struct {
        const char16_t* name;
        int32_t interpreter_options::*field;
        int index;  // into completion (0-7) or completion_keys (8-13); -1 for a plain field
    } rows[] = {
        {u"ValueTips\\Enabled", &interpreter_options::value_tips_enabled, -1},
        {u"ValueTips\\Delay", &interpreter_options::value_tips_delay, -1},
        {u"URLHighlight", &interpreter_options::url_highlight, -1},
        {u"AutoComplete\\Enabled", nullptr, 0}, {u"AutoComplete\\PrefixSize", nullptr, 1},
        {u"AutoComplete\\History", nullptr, 2}, {u"AutoComplete\\HistorySize", nullptr, 3},
        {u"AutoComplete\\Rows", nullptr, 4}, {u"AutoComplete\\Cols", nullptr, 5},
        {u"AutoComplete\\ShowFiles", nullptr, 6}, {u"AutoComplete\\ShowInput", nullptr, 7},
        {u"AutoComplete\\CompleteKey1", nullptr, 8}, {u"AutoComplete\\CompleteKey2", nullptr, 9},
        {u"AutoComplete\\CancelKey1", nullptr, 10}, {u"AutoComplete\\CancelKey2", nullptr, 11},
        {u"AutoComplete\\CommonKey1", nullptr, 12}, {u"AutoComplete\\EvalKey1", nullptr, 13},
    };
    const size_t n = sizeof rows / sizeof rows[0];
    auto fields = [&] {
        const interpreter_options& o = options();
        std::vector<int32_t> v;
        for (const auto& r : rows)
            v.push_back(r.index < 0 ? o.*r.field : r.index < 8 ? o.completion[r.index] : o.completion_keys[r.index - 8]);
        return v;
    };
    std::vector<int32_t> defaults;
    {
        with_settings s({});
        defaults = fields();
    }
    for (size_t i = 0; i < n; i++) {
        // the URL highlight is a 0 or 1 whose default is 1; every other row takes 7
        const char16_t* stored = rows[i].field == &interpreter_options::url_highlight ? u"0" : u"7";
        ASSERT_NE(defaults[i], stored[0] - u'0') << "row " << i << ": a default equal to the stored value proves nothing";
        with_settings s({{rows[i].name, stored}});
        std::vector<int32_t> want = defaults;
        want[i] = stored[0] - u'0';
        EXPECT_EQ(fields(), want) << "row " << i;
    }
}

// SessionOnTop counts only in Morvane mode; the trace focus is a plain
// number; one trace window is forced with pause marking off.
TEST(ParameterTable, SessionOnTopTraceFocusAndForcedSingleTrace) {
    struct {
        const char16_t *morvane, *on_top;
        bool want;
    } rows[] = {
        {u"0", u"1", false}, {u"1", u"1", true}, {u"1", u"0", false}, {u"1", u"", false}, {u"1", u"x", false},
        {u"1", u"2", true},
    };
    for (auto& r : rows) {
        with_settings s({{u"MorvaneMode", r.morvane}, {u"SessionOnTop", r.on_top}});
        EXPECT_EQ(morvane_session_on_top(), r.want) << int(r.morvane[0]) << " " << int(r.on_top[0]);
    }
    {
        with_settings s({});
        EXPECT_EQ(focus_trace_on_error(), 0);
    }
    {
        with_settings s({{u"Focus_trace_on_error", u"1"}});
        EXPECT_EQ(focus_trace_on_error(), 1);
        uint32_t kept = threads_flags;
        threads_flags = 3;
        force_single_trace();
        EXPECT_EQ(threads_flags, 1u);
        EXPECT_EQ(options().single_trace, 1);
        threads_flags = kept;
    }
}

// Reloading the session's options reads the thread flags and the options again.
TEST(ParameterTable, ReloadingTheSessionOptionsReadsThemAgain) {
    with_settings s({{u"Trace_level_warn", u"7"}});
    uint32_t kept = threads_flags;
    threads_flags = 12345;
    set_single_trace(1);
    reload_session_options();
    EXPECT_EQ(threads_flags, 0u);   // nothing stored
    EXPECT_EQ(options().trace_level_warn, 7);
    EXPECT_EQ(options().single_trace, 0);
    threads_flags = kept;
}

// A SkipLines changed in the dialog reaches the tracer when the options reload,
// not at the next start.
TEST(ParameterTable, ReloadingTheSessionOptionsReachesTheTracer) {
    {
        with_settings s({{u"SkipLines", u"0"}});
        trace_skip_option_changed();
        EXPECT_EQ(trace_skip_setting(), 0);
        settings[u"SkipLines"] = u"3";
        reload_session_options();
        EXPECT_EQ(options().skip_lines, 3);
        EXPECT_EQ(trace_skip_setting(), 3);
    }
    trace_skip_option_changed();
}

TEST(ParameterTable, ReadingRule) {
    struct { const char16_t* text; int32_t want; } rows[] = {
        {u"12", 12}, {u"  7", 7}, {u"-3", -3}, {u"+4", 4}, {u"5x", 5}, {u"x", 0}, {u"", 0}, {u"99999999999", INT32_MAX},
    };
    for (auto& r : rows) EXPECT_EQ(option_text_int(r.text), r.want);
    with_settings s({{u"A", u""}, {u"B", u"abc"}});
    EXPECT_EQ(option_int(u"A", 9), 9);       // empty: the default
    EXPECT_EQ(option_int(u"B", 9), 0);       // present, not a number: 0
    EXPECT_EQ(option_int(u"Unset", 9), 9);
}

TEST(ParameterTable, ClampsIntoTheRowRange) {
    struct { const char16_t* magnitude; int32_t want; } rows[] = {
        {u"-1", -1}, {u"0", 2}, {u"1", 2}, {u"2", 2}, {u"3", 3}, {u"99", 34}, {u"-7", 2}, {u"x", 2},
    };
    for (auto& r : rows) {
        with_settings s({{u"APL_CODE_E_MAGNITUDE", r.magnitude}});
        EXPECT_EQ(code_magnitude(), r.want);
        EXPECT_EQ(parameter_int_value(213), r.want);
    }
    struct { const char16_t* tabs; int32_t want; } tab_rows[] = {{u"0", 1}, {u"3", 3}, {u"33", 32}, {u"junk", 1}};
    for (auto& r : tab_rows) {
        with_settings s({{u"TabStops", r.tabs}});
        EXPECT_EQ(tab_stops(), r.want);
    }
    with_settings s({{u"Trace_level_warn", u"1000"}});
    EXPECT_EQ(options().trace_level_warn, 255);
    EXPECT_EQ(set_code_magnitude(0), 34);
    EXPECT_EQ(set_code_magnitude(-1), 2);
    EXPECT_EQ(code_magnitude(), -1);
}

TEST(ParameterTable, DependentOptions) {
    {
        with_settings s({{u"MorvaneModeSavePosition", u"1"}});
        EXPECT_EQ(options().morvane_save_position, 0);
    }
    {
        with_settings s({{u"MorvaneModeSavePosition", u"1"}, {u"MorvaneMode", u"1"}});
        EXPECT_EQ(options().morvane_save_position, 1);
    }
    with_settings s({{u"SkipLines", u"2"}});
    EXPECT_EQ(options().skip_lines & 1, 0);
    EXPECT_EQ(options().skip_lines & 2, 2);
}

namespace {
int asked, refused;
int answer_yes(int32_t) { asked++; return 1; }
void refusal(int32_t) { refused++; }
}  // namespace

TEST(ParameterTable, TraceStackConfirm) {
    trace_confirm_io io{answer_yes, refusal};
    // in order: the warning level, then a remote client, then the room left
    struct { const char16_t* single; const char16_t* warn; int32_t depth, windows; bool remote; bool want; int asks, refusals; } rows[] = {
        {u"0", u"16", 16, 0, false, true, 0, 0},    // within the warning level: no question
        {u"0", u"16", 17, 0, false, true, 1, 0},    // deeper: asked
        {u"0", u"16", 17, 0, true, false, 0, 0},    // remote client attached: no
        {u"0", u"4", 6, 250, false, false, 0, 1},   // 250 + 6 windows do not fit: refused
        {u"0", u"4", 5, 250, false, true, 1, 0},    // 250 + 5 fit: asked
        {u"0", u"16", 6, 250, false, true, 0, 0},   // within the warning level, room or not
        {u"1", u"16", 4, 255, false, true, 0, 0},
        {u"0", u"16", 17, 250, true, false, 0, 0},  // remote: no, without the refusal
        {u"1", u"16", 40, 254, false, true, 0, 0},  // a single window fits
        {u"1", u"16", 40, 255, false, false, 0, 1},
    };
    for (auto& r : rows) {
        with_settings s({{u"Trace_on_error", u"1"}, {u"SingleTrace", r.single}, {u"Trace_level_warn", r.warn}});
        asked = refused = 0;
        EXPECT_EQ(trace_stack_confirm_with(r.depth, r.windows, false, r.remote, io), r.want) << r.depth << " " << r.windows;
        EXPECT_EQ(asked, r.asks) << r.depth << " " << r.windows;
        EXPECT_EQ(refused, r.refusals) << r.depth << " " << r.windows;
    }
    with_settings off({});
    EXPECT_FALSE(trace_stack_confirm_with(1, 0, false, false, io));
    with_settings on({{u"Trace_on_error", u"1"}});
    EXPECT_FALSE(trace_stack_confirm_with(1, 0, true, false, io));
}

// Loading the options hands the completion settings and "StatusOnEdit" to
// the session: a change of the settings takes effect at the next load.
TEST(InterpreterOptions, LoadingHandsSettingsToTheSession) {
    struct row { std::initializer_list<std::pair<const std::u16string, std::u16string>> s; int enabled, rows, cols, key; bool status; };
    const int ctrl_space = 0x20 | 2 << 8;
    row rows[] = {
        {{}, 1, 3, 32, ctrl_space, true},
        {{{u"AutoComplete\\Enabled", u"0"}, {u"AutoComplete\\Rows", u"7"}, {u"AutoComplete\\Cols", u"2"},
          {u"AutoComplete\\CompleteKey1", u"116"}, {u"StatusOnEdit", u"0"}},
         0, 7, 6, 116, false},
        {{{u"AutoComplete\\Rows", u"0"}, {u"AutoComplete\\Cols", u"5000"}, {u"StatusOnEdit", u"x"}}, 1, 1, 999, ctrl_space, false},
    };
    for (auto& r : rows) {
        with_settings s(r.s);
        EXPECT_EQ(completion_popup_setting(0), r.enabled);
        EXPECT_EQ(completion_popup_setting(1), r.rows);
        EXPECT_EQ(completion_popup_setting(2), r.cols);
        EXPECT_EQ(completion_popup_setting(3), r.key);
        EXPECT_EQ(editor_status_line_shown, r.status);
    }
    EXPECT_TRUE(editor_status_line_shown);   // the settings put back, loaded again
}

}  // namespace options_test
