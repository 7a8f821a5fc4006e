// The parameter table and the interpreter options: one reading rule for
// every option and each numeric option clamped into its row's range.
#include "options.h"
#include "status.h"
#include "startup.h"
#include "config.h"

// Columns: control id, option name, kind, least, greatest, default, when a change
// applies, dependants.
const parameter_record parameter_table[] = {
    {213, u"APL_CODE_E_MAGNITUDE", PK_NUMBER, 2, 34, 34, APPLIES_AT_RESTART, 0},
    {125, u"maxws", PK_TEXT, 4096, 4194304, 16384, APPLIES_AT_RESTART, 0},
    {162, u"wspath", PK_TEXT, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {127, u"aplnid", PK_NUMBER, 0, 65535, 0, APPLIES_AT_RESTART, 0},
    {129, u"session_rows", PK_NUMBER, 0, 1000, 0, APPLIES_AT_RESTART, 0},
    {130, u"session_cols", PK_NUMBER, 0, 1000, 0, APPLIES_AT_RESTART, 0},
    {131, u"edit_rows", PK_NUMBER, 2, 1000, 10, APPLIES_AT_RESTART, 0},
    {132, u"edit_cols", PK_NUMBER, 16, 1000, 60, APPLIES_AT_RESTART, 0},
    {133, u"edit_first_x", PK_NUMBER, 0, 1000, 0, APPLIES_NOW, 0},
    {134, u"edit_first_y", PK_NUMBER, 0, 1000, 0, APPLIES_NOW, 0},
    {135, u"edit_offset_x", PK_NUMBER, -1000, 1000, 3, APPLIES_NOW, 0},
    {136, u"edit_offset_y", PK_NUMBER, -1000, 1000, 3, APPLIES_NOW, 0},
    {137, u"sm_rows", PK_NUMBER, 0, 1000, 25, APPLIES_AT_RESTART, 0},
    {138, u"sm_cols", PK_NUMBER, 0, 1000, 79, APPLIES_AT_RESTART, 0},
    {139, u"trace_rows", PK_NUMBER, 0, 1000, 0, APPLIES_AT_RESTART, 0},
    {140, u"trace_cols", PK_NUMBER, 0, 1000, 0, APPLIES_AT_RESTART, 0},
    {141, u"trace_first_x", PK_NUMBER, 0, 1000, 0, APPLIES_NOW, 0},
    {142, u"trace_first_y", PK_NUMBER, 0, 1000, 0, APPLIES_NOW, 0},
    {143, u"trace_offset_x", PK_NUMBER, -1000, 1000, 3, APPLIES_NOW, 0},
    {144, u"trace_offset_y", PK_NUMBER, -1000, 1000, 3, APPLIES_NOW, 0},
    {149, u"skip1", PK_CHECK, 0, 0, 1, APPLIES_NOW, 0},
    {151, u"skip2", PK_CHECK, 0, 0, 1, APPLIES_NOW, 0},
    {150, u"AddClassHeaders", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {160, u"AutoTrace", PK_CHECK, 0, 0, 1, APPLIES_NOW, 0},
    {145, u"SingleTrace", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {147, u"MorvaneMode", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {148, u"MorvaneModeSavePosition", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {167, u"StatusOnEdit", PK_CHECK, 0, 0, 1, APPLIES_NOW, 0},
    {224, u"ToolBarsOnEdit", PK_CHECK, 0, 0, 1, APPLIES_NOW, 0},
    {225, u"RulersOnEdit", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {121, u"lines_on_functions", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {178, u"qcmd_timeout", PK_NUMBER, 0, 32767, 5000, APPLIES_AT_RESTART, 0},
    {179, u"files\\file_stack_size", PK_NUMBER, 0, 256, 10, APPLIES_AT_RESTART, 0},
    {420, u"ValueTips\\Enabled", PK_CHECK, 0, 0, 1, APPLIES_NOW, 0},
    {421, u"ValueTips\\Delay", PK_TEXT, 0, 9999, 500, APPLIES_NOW, 0},
    {422, u"ValueTips\\ColorScheme", PK_TEXT, 0, 0, 0, APPLIES_NOW, 0},
    {450, u"XPLookAndFeel", PK_CHECK, 0, 1, 1, APPLIES_AT_RESTART, 1},
    {800, u"DMXOutputOnError", PK_PAGE_OWNED, 0, 3, 0, APPLIES_AT_RESTART, 0},
    {801, u"", PK_CHECK, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {802, u"UseExternalHelp", PK_CHECK, 0, 1, 1, APPLIES_NOW, 1},
    {803, u"ExternalHelpURL", PK_TEXT, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {452, u"URLHighlight", PK_CHECK, 0, 1, 1, APPLIES_NOW, 0},
    {180, u"inifile", PK_TEXT, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {161, u"aplk", PK_TEXT, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {165, u"aplt", PK_TEXT, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {163, u"aplkeys", PK_TEXT, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {164, u"apltrans", PK_TEXT, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {170, u"default_io", PK_TWO_VALUED, 0, 1, 1, APPLIES_AT_RESTART, 0},
    {171, u"default_ml", PK_NUMBER, 0, 3, 1, APPLIES_AT_RESTART, 0},
    {172, u"default_pp", PK_NUMBER, 1, 34, 10, APPLIES_AT_RESTART, 0},
    {173, u"default_pw", PK_NUMBER, 42, 32767, 76, APPLIES_AT_RESTART, 0},
    {221, u"auto_pw", PK_CHECK, 0, 1, 0, APPLIES_NOW, 0},
    {174, u"default_rl", PK_NUMBER, 1, 2147483646, 16807, APPLIES_AT_RESTART, 0},
    {176, u"default_rtl", PK_NUMBER, 0, 32767, 0, APPLIES_AT_RESTART, 0},
    {175, u"default_div", PK_TWO_VALUED, 0, 1, 0, APPLIES_AT_RESTART, 0},
    {169, u"default_wx", PK_NUMBER, 0, 3, 3, APPLIES_AT_RESTART, 0},
    {182, u"default_fr", PK_NUMBER, 645, 1287, 645, APPLIES_AT_RESTART, 0},
    {177, u"session_file", PK_FILE, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {181, u"", PK_CHECK, 0, 0, 1, APPLIES_AT_RESTART, 0},
    {200, u"Lose Trace windows on branch", PK_CHECK, 0, 1, 0, APPLIES_NOW, 0},
    {201, u"Trace_on_error", PK_CHECK, 0, 1, 0, APPLIES_NOW, 0},
    {202, u"Trace_level_warn", PK_NUMBER, 0, 255, 16, APPLIES_NOW, 0},
    {214, u"SessionOnTop", PK_CHECK, 0, 1, 0, APPLIES_NOW, 0},
    {203, u"AutoIndent", PK_CHECK, 0, 0, 1, APPLIES_NOW, 0},
    {212, u"AutoFormat", PK_CHECK, 0, 0, 1, APPLIES_NOW, 0},
    {166, u"DockableEditWindows", PK_CHECK, 0, 0, 1, APPLIES_NOW, 0},
    {204, u"TabStops", PK_NUMBER, 1, 32, 4, APPLIES_NOW, 0},
    {211, u"DoubleClickEdit", PK_CHECK, 0, 0, 1, APPLIES_NOW, 0},
    {216, u"WrapSearch", PK_CHECK, 0, 0, 1, APPLIES_NOW, 0},
    {217, u"WrapSearchMsgBox", PK_CHECK, 0, 0, 1, APPLIES_NOW, 0},
    {207, u"confirm_close", PK_CHECK, 0, 1, 0, APPLIES_NOW, 0},
    {208, u"confirm_fix", PK_CHECK, 0, 1, 0, APPLIES_NOW, 0},
    {209, u"confirm_abort", PK_CHECK, 0, 1, 0, APPLIES_NOW, 0},
    {215, u"confirm_closeall", PK_CHECK, 0, 1, 1, APPLIES_NOW, 0},
    {210, u"confirm_session_delete", PK_CHECK, 0, 1, 1, APPLIES_NOW, 0},
    {168, u"UnicodeToClipboard", PK_CHECK, 0, 1, 0, APPLIES_NOW, 0},
    {1102, u"PropertyExposeRoot", PK_CHECK, 0, 1, 0, APPLIES_AT_RESTART, 0},
    {1101, u"PropertyExposeSe", PK_CHECK, 0, 1, 0, APPLIES_AT_RESTART, 0},
    {1104, u"PropertyExposeGui", PK_CHECK, 0, 1, 0, APPLIES_AT_RESTART, 0},
    {128, u"", PK_CONTROL_ONLY, 0, 0, 0, APPLIES_NOW, 0},
    {220, u"", PK_CONTROL_ONLY, 0, 0, 0, APPLIES_NOW, 0},
    {264, u"", PK_CONTROL_ONLY, 0, 0, 0, APPLIES_NOW, 0},
    {265, u"", PK_CONTROL_ONLY, 0, 0, 0, APPLIES_NOW, 0},
    {266, u"", PK_CONTROL_ONLY, 0, 0, 0, APPLIES_NOW, 0},
    {2, u"", PK_CONTROL_ONLY, 0, 0, 0, APPLIES_NOW, 0},
    {1, u"", PK_CONTROL_ONLY, 0, 0, 0, APPLIES_NOW, 0},
    {240, u"Printing\\SchemeName", PK_TEXT, 0, 0, 0, APPLIES_NOW, 0},
    {286, u"Printing\\LineNumsFns", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {287, u"Printing\\LineNumsVars", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {243, u"Printing\\InColour", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {246, u"", PK_CONTROL_ONLY, 0, 0, 0, APPLIES_NOW, 0},
    {267, u"Printing\\UseMargins", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {249, u"Printing\\MarginLeft", PK_REAL, 0, 1000, 0, APPLIES_NOW, 0},
    {251, u"Printing\\MarginRight", PK_REAL, 0, 1000, 0, APPLIES_NOW, 0},
    {253, u"Printing\\MarginTop", PK_REAL, 0, 1000, 0, APPLIES_NOW, 0},
    {255, u"Printing\\MarginBottom", PK_REAL, 0, 1000, 0, APPLIES_NOW, 0},
    {256, u"Printing\\MarginInch", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {257, u"Printing\\MarginCM", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {268, u"", PK_CONTROL_ONLY, 0, 0, 0, APPLIES_NOW, 0},
    {276, u"", PK_CONTROL_ONLY, 0, 0, 0, APPLIES_NOW, 0},
    {258, u"Printing\\WrapLeadText", PK_TEXT, 0, 0, 0, APPLIES_NOW, 0},
    {259, u"Printing\\WrapLeadSpaces", PK_NUMBER, 0, 1000, 0, APPLIES_NOW, 0},
    {260, u"Printing\\WrapWithText", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {261, u"Printing\\WrapWithSpaces", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {262, u"Printing\\DoHeader", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {263, u"Printing\\DoFooter", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {245, u"Printing\\HeaderText", PK_TEXT, 0, 0, 0, APPLIES_NOW, 0},
    {247, u"Printing\\FooterText", PK_TEXT, 0, 0, 0, APPLIES_NOW, 0},
    {280, u"Printing\\DoSepFn", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {281, u"Printing\\SepFnText", PK_TEXT, 0, 0, 0, APPLIES_NOW, 0},
    {282, u"Printing\\DoSepVar", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {283, u"Printing\\SepVarText", PK_TEXT, 0, 0, 0, APPLIES_NOW, 0},
    {284, u"Printing\\DoSepOther", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {285, u"Printing\\SepOtherText", PK_TEXT, 0, 0, 0, APPLIES_NOW, 0},
    {270, u"Printing\\PrintEntire", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {271, u"Printing\\PrintThisLog", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {272, u"Printing\\PrintSelText", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {274, u"Printing\\PrinterField", PK_TEXT, 0, 0, 0, APPLIES_NOW, 0},
    {400, u"AutoComplete\\Enabled", PK_CHECK, 0, 0, 1, APPLIES_NOW, 14},
    {401, u"AutoComplete\\PrefixSize", PK_NUMBER, 0, 256, 1, APPLIES_NOW, 0},
    {402, u"AutoComplete\\History", PK_CHECK, 0, 0, 1, APPLIES_NOW, 1},
    {403, u"AutoComplete\\HistorySize", PK_NUMBER, 0, 999, 10, APPLIES_NOW, 0},
    {404, u"AutoComplete\\Rows", PK_NUMBER, 0, 999, 3, APPLIES_NOW, 0},
    {405, u"AutoComplete\\Cols", PK_NUMBER, 0, 999, 32, APPLIES_NOW, 0},
    {406, u"AutoComplete\\ShowFiles", PK_CHECK, 0, 0, 1, APPLIES_NOW, 0},
    {413, u"AutoComplete\\ShowInput", PK_CHECK, 0, 0, 0, APPLIES_NOW, 0},
    {407, u"AutoComplete\\CompleteKey1", PK_HOT_KEY, 0, 9999, 0, APPLIES_NOW, 0},
    {408, u"AutoComplete\\CompleteKey2", PK_HOT_KEY, 0, 9999, 0, APPLIES_NOW, 0},
    {409, u"AutoComplete\\CancelKey1", PK_HOT_KEY, 0, 9999, 0, APPLIES_NOW, 0},
    {410, u"AutoComplete\\CancelKey2", PK_HOT_KEY, 0, 9999, 0, APPLIES_NOW, 0},
    {411, u"AutoComplete\\CommonKey1", PK_HOT_KEY, 0, 9999, 0, APPLIES_NOW, 0},
    {412, u"AutoComplete\\EvalKey1", PK_HOT_KEY, 0, 9999, 0, APPLIES_NOW, 0},
    {414, u"KeyboardInputDelay", PK_NUMBER, 0, 10000, 400, APPLIES_NOW, 0},
    {510, u"QOLT\\AddQOLT", PK_CHECK, 0, 0, 1, APPLIES_AT_RESTART, 3},
    {512, u"QOLT\\CompareCmd", PK_TEXT, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {513, u"QOLT\\SourceFolder", PK_TEXT, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {514, u"QOLT\\Editor", PK_TEXT, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {511, u"QOLT\\CommandFolder", PK_TEXT, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {305, u"log_file_inuse", PK_CHECK, 0, 0, 1, APPLIES_AT_RESTART, 0},
    {300, u"log_file", PK_TEXT, 0, 0, 0, APPLIES_NOW, 0},
    {306, u"", PK_CHECK, 0, 0, 1, APPLIES_AT_RESTART, 0},
    {301, u"log_size", PK_TEXT, 80, 2097152, 80, APPLIES_AT_RESTART, 0},
    {302, u"input_size", PK_TEXT, 4, 2097152, 10, APPLIES_AT_RESTART, 0},
    {303, u"history_size", PK_TEXT, 4, 2097152, 10, APPLIES_AT_RESTART, 0},
    {304, u"pfkey_size", PK_TEXT, 4, 2097152, 10, APPLIES_AT_RESTART, 0},
    {223, u"apl_font", PK_TEXT, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {505, u"KeyboardShortcuts\\UseXCV", PK_CHECK, 0, 0, 1, APPLIES_NOW, 0},
    {522, u"", PK_CONTROL_ONLY, 0, 0, 0, APPLIES_NOW, 0},
    {521, u"", PK_CONTROL_ONLY, 0, 0, 0, APPLIES_NOW, 0},
    {601, u"InitialKeyboardLayoutInUse", PK_CHECK, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {600, u"InitialKeyboardLayout", PK_LIST, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {602, u"InitialKeyboardLayoutShowAll", PK_CHECK, 0, 0, 0, APPLIES_AT_RESTART, 0},
    {603, u"", PK_CHECK, 0, 0, 1, APPLIES_AT_RESTART, 0},
    {700, u"DotNetVer", PK_LIST, 0, 1, 0, APPLIES_AT_RESTART, 0},
    {702, u"DotNetUseConfig", PK_DOTNET_CHECK, 0, 1, 0, APPLIES_AT_RESTART, 0},
    {810, u"Editor\\InitFullScriptNormal", PK_PAGE_OWNED, 0, 1, 1, APPLIES_NOW, 0},
    {811, u"Editor\\InitFullScriptSusp", PK_PAGE_OWNED, 0, 1, 0, APPLIES_NOW, 0},
    {226, u"AutoDPI", PK_CHECK, 0, 1, 1, APPLIES_AT_RESTART, 0},
    {227, u"TAVREL_PIXEL_TYPE", PK_CHECK, 0, 1, 0, APPLIES_AT_RESTART, 0},
};
const int parameter_count = int(sizeof parameter_table / sizeof parameter_table[0]);

void (*options_loaded_hook)(const interpreter_options&) = nullptr;
uint8_t remote_initialised = 0;

namespace {

interpreter_options current;
bool loaded = false;
int32_t stored_save_position = 0;  // MorvaneModeSavePosition as read, before MorvaneMode counts
int32_t last_read;

int32_t clamp_to(const parameter_record* r, int64_t v) {
    if (r->id == 213) return code_magnitude_clamp(v);
    if (r->max > r->min) v = v < r->min ? r->min : v > r->max ? r->max : v;
    return int32_t(v);
}

// A row's value by name, through the one rule and its range.
int32_t row_value(const char16_t* name) {
    for (int i = 0; i < parameter_count; i++) {
        const parameter_record* r = &parameter_table[i];
        const char16_t* a = r->name;
        const char16_t* b = name;
        while (*a && *a == *b) a++, b++;
        if (*a || *b) continue;
        return last_read = parameter_int_value(r->id);
    }
    return last_read = 0;
}

int32_t named(const char16_t* name, int32_t dflt) { return last_read = option_int(name, dflt); }

}  // namespace

const parameter_record* parameter_record_by_id(int32_t id) {
    for (int i = 0; i < parameter_count; i++)
        if (parameter_table[i].id == id) return &parameter_table[i];
    return nullptr;
}

const char16_t* parameter_name(int32_t id) {
    const parameter_record* r = parameter_record_by_id(id);
    return r ? r->name : nullptr;
}

int32_t option_text_int(const char16_t* t) {
    while (*t == u' ' || *t == u'\t') t++;
    bool negative = *t == u'-';
    if (*t == u'-' || *t == u'+') t++;
    int64_t v = 0;
    for (; *t >= u'0' && *t <= u'9'; t++)
        if (v <= INT32_MAX) v = v * 10 + (*t - u'0');
    if (negative) v = -v;
    return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

int32_t option_int(const char16_t* name, int32_t dflt) {
    const char16_t* t = config_value(name);
    return !t || !t[0] ? dflt : option_text_int(t);
}

int32_t code_magnitude_clamp(int64_t v) {
    if (v == -1) return -1;
    return int32_t(v < 2 ? 2 : v > 34 ? 34 : v);
}

int32_t parameter_int_value(int32_t id) {
    const parameter_record* r = parameter_record_by_id(id);
    if (!r) return -1;
    if (!r->name[0]) return r->dflt;
    const char16_t* t = config_value(r->name);
    if (!t || !t[0]) return r->dflt;
    return clamp_to(r, option_text_int(t));
}

int32_t load_interpreter_options() {
    interpreter_options& o = current;
    o.tab_stops = row_value(u"TabStops");
    o.code_magnitude = row_value(u"APL_CODE_E_MAGNITUDE");
    o.auto_format = row_value(u"AutoFormat");
    o.auto_indent = row_value(u"AutoIndent");
    o.trace_on_error = row_value(u"Trace_on_error");
    o.trace_level_warn = row_value(u"Trace_level_warn");
    o.double_click_edit = row_value(u"DoubleClickEdit");
    o.wrap_search = row_value(u"WrapSearch");
    o.wrap_search_msgbox = row_value(u"WrapSearchMsgBox");
    o.confirm_close = row_value(u"confirm_close");
    o.confirm_abort = row_value(u"confirm_abort");
    o.confirm_fix = row_value(u"confirm_fix");
    o.confirm_closeall = row_value(u"confirm_closeall");
    o.show_status_on_error = named(u"ShowStatusOnError", 1);
    show_status_on_error = o.show_status_on_error != 0;
    o.auto_pw = named(u"auto_pw", 0);
    o.trap_flags = named(u"TrapFlags", 2);
    o.dockable_edit_windows = row_value(u"DockableEditWindows");
    o.morvane_mode = row_value(u"MorvaneMode");
    stored_save_position = row_value(u"MorvaneModeSavePosition");
    o.morvane_save_position = o.morvane_mode && stored_save_position ? 1 : 0;
    o.single_trace = row_value(u"SingleTrace") != 0 || remote_initialised ? 1 : 0;
    o.add_class_headers = row_value(u"AddClassHeaders");
    o.skip_lines = named(u"SkipLines", 0);
    o.status_on_edit = row_value(u"StatusOnEdit");
    o.toolbars_on_edit = row_value(u"ToolBarsOnEdit");
    o.rulers_on_edit = row_value(u"RulersOnEdit");
    o.unicode_to_clipboard = row_value(u"UnicodeToClipboard");
    o.init_full_script_normal = named(u"Editor\\InitFullScriptNormal", 1);
    o.init_full_script_susp = named(u"Editor\\InitFullScriptSusp", 0);
    o.value_tips_enabled = row_value(u"ValueTips\\Enabled");
    o.value_tips_delay = row_value(u"ValueTips\\Delay");
    o.url_highlight = row_value(u"URLHighlight");
    static const char16_t* const completion_rows[8] = {
        u"AutoComplete\\Enabled", u"AutoComplete\\PrefixSize", u"AutoComplete\\History",
        u"AutoComplete\\HistorySize", u"AutoComplete\\Rows", u"AutoComplete\\Cols",
        u"AutoComplete\\ShowFiles", u"AutoComplete\\ShowInput"};
    for (int i = 0; i < 8; i++) o.completion[i] = row_value(completion_rows[i]);
    static const char16_t* const completion_key_rows[6] = {
        u"AutoComplete\\CompleteKey1", u"AutoComplete\\CompleteKey2", u"AutoComplete\\CancelKey1",
        u"AutoComplete\\CancelKey2", u"AutoComplete\\CommonKey1", u"AutoComplete\\EvalKey1"};
    for (int i = 0; i < 6; i++) o.completion_keys[i] = row_value(completion_key_rows[i]);
    o.use_external_help = row_value(u"UseExternalHelp");
    o.use_xcv = row_value(u"KeyboardShortcuts\\UseXCV") != 0;
    loaded = true;
    if (options_loaded_hook) options_loaded_hook(o);
    return last_read;
}

const interpreter_options& options() {
    if (!loaded) load_interpreter_options();
    return current;
}

bool morvane_session_on_top() {
    if (!options().morvane_mode) return false;
    const char16_t* t = config_value(u"SessionOnTop");
    return t && *t && option_text_int(t) != 0;
}

int32_t focus_trace_on_error() { return option_int(u"Focus_trace_on_error", 0); }

void force_single_trace() {
    threads_flags &= ~2u;
    set_single_trace(1);
}

int32_t tab_stops() { return options().tab_stops; }
int32_t auto_format() { return options().auto_format; }
int32_t auto_indent() { return options().auto_indent; }
int32_t code_magnitude() { return options().code_magnitude; }

int32_t set_morvane_mode(int32_t v) {
    int32_t previous = options().morvane_mode;
    current.morvane_mode = v != 0;
    current.morvane_save_position = current.morvane_mode && stored_save_position ? 1 : 0;
    return previous;
}

int32_t set_single_trace(int32_t v) {
    int32_t previous = options().single_trace;
    current.single_trace = v != 0;
    return previous;
}

int32_t set_code_magnitude(int32_t v) {
    int32_t previous = options().code_magnitude;
    current.code_magnitude = code_magnitude_clamp(v);
    return previous;
}

bool trace_stack_confirm_with(int32_t depth, int32_t windows, bool run_time, bool remote_attached,
                              const trace_confirm_io& io) {
    const interpreter_options& o = options();
    if (!o.trace_on_error || run_time) return false;
    if (depth <= o.trace_level_warn) return true;
    if (remote_attached) return false;
    constexpr int32_t WINDOW_LIMIT = 256;  // the window table's size
    // with SingleTrace one window serves the whole stack
    bool room = o.single_trace ? windows + 1 < WINDOW_LIMIT : windows + depth < WINDOW_LIMIT;
    if (!room) {
        if (io.refuse) io.refuse(depth);
        return false;
    }
    if (o.single_trace) return true;
    return io.ask && io.ask(depth) == 1;
}
