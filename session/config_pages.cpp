// The page procedure's work on a page's controls: filling, commands, the
// dependants rule, the special rows' handlers and the apply step.
#include "config_pages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "config_values.h"
#include "print_pages.h"
#include "../apl/dudav/src/config.h"
#include "../apl/dudav/src/options.h"
#include "../platform/settings/registry_store.h"
#include "../platform/comctl/hotkey_model.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/dialogs/questions.h"
#include "../platform/windows/controls.h"

std::string dotnet_config_path_override;
int config_dialog_mode = 0;
bool config_selection_available = false;

namespace {

int id_of(const char16_t* name) {
    for (int i = 0; i < parameter_count; i++)
        if (parameter_table[i].name && std::u16string(parameter_table[i].name) == name) return parameter_table[i].id;
    return -1;
}

bool checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

void enable(HWND page, int id, bool on) {
    if (HWND c = GetDlgItem(page, id)) EnableWindow(c, on ? 1 : 0);
}

std::u16string text_of(HWND page, int id) {
    HWND c = GetDlgItem(page, id);
    int n = c ? GetWindowTextLengthW(c) : 0;
    std::u16string t(size_t(n) + 1, 0);
    if (c) GetWindowTextW(c, t.data(), n + 1);
    t.resize(size_t(n));
    return t;
}

std::u16string decimal(int32_t v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

bool is(const parameter_record& r, const char16_t* name) { return r.name && std::u16string(r.name) == name; }

// The hot-key placeholders of the template: buttons become hot-key controls.
void hotkey_controls_replace(HWND page) {
    for (int id = 407; id <= 412; id++) {
        HWND c = GetDlgItem(page, id);
        char16_t cls[32] = {};
        if (!c || !GetClassNameW(c, cls, 32)) continue;
        std::u16string name = cls;
        for (char16_t& ch : name) ch = ch >= u'a' && ch <= u'z' ? char16_t(ch - 32) : ch;
        if (name != u"BUTTON") continue;
        RECT r;
        GetWindowRect(c, &r);
        POINT tl{r.left, r.top};
        ScreenToClient(page, &tl);
        DestroyWindow(c);
        CreateWindowExW(WS_EX_STATICEDGE, u"msctls_hotkey32", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, tl.x, tl.y,
                        r.right - r.left, r.bottom - r.top, page, uintptr_t(id), 0, nullptr);
    }
}

int dmx_value(HWND page) { return (checked(page, 800) ? 2 : 0) + (checked(page, 801) ? 1 : 0); }

// A row's own handler, at fill (code -1) or on a command.
void handler(HWND page, const parameter_record& r, int code) {
    bool fill = code < 0;
    if ((r.name && std::u16string(r.name).rfind(u"Printing\\", 0) == 0) || r.id == 246 || r.id == 268 ||
        r.id == 276) {
        print_page_handler(page, r.id, code, config_dialog_mode, config_selection_available);
    } else if (is(r, u"MorvaneMode")) {
        bool on = checked(page, r.id);
        enable(page, id_of(u"DockableEditWindows"), !on);
        for (const char16_t* n : {u"SingleTrace", u"SessionOnTop", u"MorvaneModeSavePosition"}) enable(page, id_of(n), on);
    } else if (is(r, u"SingleTrace") && !fill) {
        enable(page, 202, !checked(page, r.id));
    } else if (is(r, u"ValueTips\\Enabled")) {
        bool on = checked(page, r.id);
        enable(page, id_of(u"ValueTips\\Delay"), on);
        enable(page, id_of(u"ValueTips\\ColorScheme"), on);
    } else if (is(r, u"DMXOutputOnError")) {
        config_slot* s = config_slot_of(r.id);
        if (fill) {
            const char16_t* v = config_value(u"DMXOutputOnError");
            int bits = v && *v ? option_text_int(v) : 2;
            CheckDlgButton(page, 800, bits & 2 ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(page, 801, bits & 1 ? BST_CHECKED : BST_UNCHECKED);
        } else if (s) {
            s->changed = true;
        }
        if (s) s->value = dmx_value(page);
    } else if (is(r, u"inifile") && fill) {
        HWND c = GetDlgItem(page, r.id);
        if (c) SendMessageW(c, EM_SETREADONLY, 1, 0);
        std::u16string t = text_of(page, r.id);
        if (t.rfind(u"HKEY_", 0) != 0) SetDlgItemTextW(page, r.id, (u"HKEY_CURRENT_USER\\" + t).c_str());
    } else if (is(r, u"AutoComplete\\Enabled") && fill) {
        hotkey_controls_replace(page);
    } else if (is(r, u"log_file_inuse")) {
        bool on = checked(page, r.id);
        enable(page, 300, on);
        enable(page, 306, on);
    }
}

}  // namespace

void config_dependants_enable(HWND page, int i) {
    const parameter_record& r = parameter_table[i];
    bool on = checked(page, r.id);
    for (int k = r.dependants; k >= 1; k--) {
        if (i + k >= parameter_count) continue;
        enable(page, parameter_table[i + k].id, on);
        config_dependants_enable(page, i + k);
    }
}

void config_page_fill(HWND page) {
    // cleared first: a handler may mark a later row of its group changed
    for (int i = 0; i < parameter_count; i++)
        if (config_slot* s = config_slot_of(parameter_table[i].id); s && GetDlgItem(page, parameter_table[i].id))
            s->changed = false;
    for (int i = 0; i < parameter_count; i++) {
        const parameter_record& r = parameter_table[i];
        config_slot* s = config_slot_of(r.id);
        HWND c = GetDlgItem(page, r.id);
        if (!c || !s) continue;
        // a row without a name only binds its control: it has no value to show
        switch (r.name && *r.name ? r.kind : 7) {
            case 0: case 1: SetDlgItemTextW(page, r.id, decimal(s->value).c_str()); break;
            case 2: case 3: case 4:
                // the field holds the whole text, however long
                if (s->has_text) SetDlgItemTextW(page, r.id, s->text.c_str());
                break;
            case 5: case 6: case 12: CheckDlgButton(page, r.id, s->value ? BST_CHECKED : BST_UNCHECKED); break;
            case 9: SendMessageW(c, HKM_SETHOTKEY, WPARAM(s->value), 0); break;
            default: break;
        }
        if (r.kind != 7) handler(page, r, -1);
        config_dependants_enable(page, i);
    }
    if (GetDlgItem(page, 269)) print_page_handler(page, 269, -1, config_dialog_mode, config_selection_available);
}

void config_page_command(HWND page, int id, int code) {
    if (code != 0 && code != 1 && code != 5 && code != 6 && code != 768 && code != 1001) return;
    if (id == 801) id = 800;  // the second DMX box changes the same value
    for (int i = 0; i < parameter_count; i++) {
        const parameter_record& r = parameter_table[i];
        if (r.id != id) continue;
        if (config_slot* s = config_slot_of(id)) s->changed = true;
        handler(page, r, code);
        config_dependants_enable(page, i);
        return;
    }
}

bool config_page_apply(HWND page) {
    for (int i = 0; i < parameter_count; i++) {
        const parameter_record& r = parameter_table[i];
        config_slot* s = config_slot_of(r.id);
        HWND c = GetDlgItem(page, r.id);
        if (!c || !s || !s->changed) continue;
        switch (r.kind) {
            case 0: case 1: case 2: case 3: case 4: case 11:
                if (!config_apply_text(r.id, text_of(page, r.id))) return false;
                break;
            case 5: case 6: config_apply_value(r.id, checked(page, r.id)); break;
            case 9: config_apply_value(r.id, int32_t(SendMessageW(c, HKM_GETHOTKEY, 0, 0))); break;
            case 12:
                config_apply_value(r.id, checked(page, r.id));
                dotnet_config_write(page, checked(page, r.id));
                break;
            default: break;
        }
    }
    return true;
}

bool config_search_path_chosen(HWND page, int edit, const std::u16string& line) {
    std::string narrow;
    for (char16_t c : line) narrow += char(c < 0x80 ? c : '?');
    if (line.rfind(u"\\\\", 0) == 0) {
        std::u16string t = u"Unable to resolve network path:  " + line +
                           u"\r\nPlease map this network drive onto a drive letter.";
        MessageBoxW(0, t.c_str(), CONFIG_CAPTION, MB_SYSTEMMODAL);
        return false;
    }
    if (access(narrow.c_str(), R_OK | X_OK) != 0) {
        std::u16string t = u"Invalid Search Path:  " + line + u"\r\n";
        MessageBoxW(0, t.c_str(), CONFIG_CAPTION, MB_SYSTEMMODAL);
        return false;
    }
    (void)page;
    (void)edit;
    return true;
}

std::string dotnet_config_path() {
    if (!dotnet_config_path_override.empty()) return dotnet_config_path_override;
    char path[4096];
    ssize_t k = readlink("/proc/self/exe", path, sizeof path - 1);
    if (k <= 0) return std::string();
    path[k] = 0;
    return std::string(path) + ".config";
}

bool dotnet_config_write(HWND page, bool use_file) {
    std::string path = dotnet_config_path();
    if (access(path.c_str(), F_OK) == 0) {
        // the answer may have been saved by the box's don't-ask-again choice
        int a = 0;
        if (!confirmation_load(u"IgnoreConfigFileOverwrite", &a)) {
            bool ticked = false;
            a = MessageBoxCheckW(0, u"The configuration file exists. OK to overwrite?", CONFIG_CAPTION, MB_YESNO,
                                 &ticked);
            if (ticked) confirmation_save(u"IgnoreConfigFileOverwrite", a);
        }
        if (a != IDYES) return false;
        if (unlink(path.c_str()) != 0) {
            MessageBoxW(0, u"Could not delete config file", CONFIG_CAPTION, MB_OK);
            return false;
        }
    }
    if (!use_file) return true;
    // UTF-8 of the code points: a surrogate pair is one character
    std::u16string t = text_of(page, 701).substr(0, CONFIG_TEXT_UNITS);
    std::string bytes;
    for (size_t i = 0; i < t.size(); i++) {
        char32_t c = t[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (t[++i] - 0xDC00);
        if (c < 0x80) bytes += char(c);
        else if (c < 0x800) bytes += char(0xC0 | c >> 6), bytes += char(0x80 | (c & 0x3F));
        else if (c < 0x10000)
            bytes += char(0xE0 | c >> 12), bytes += char(0x80 | ((c >> 6) & 0x3F)), bytes += char(0x80 | (c & 0x3F));
        else
            bytes += char(0xF0 | c >> 18), bytes += char(0x80 | ((c >> 12) & 0x3F)),
                bytes += char(0x80 | ((c >> 6) & 0x3F)), bytes += char(0x80 | (c & 0x3F));
    }
    FILE* f = fopen(path.c_str(), "wb");
    int error = f ? 0 : errno;
    bool written = f && bytes.size() <= CONFIG_TEXT_UNITS && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && !written && !error) error = bytes.size() > CONFIG_TEXT_UNITS ? EFBIG : errno;
    if (f && fclose(f) != 0 && written) written = false, error = errno;
    if (written) return true;
    if (f) unlink(path.c_str());  // a failed write leaves no file behind
    std::string why = strerror(error);
    std::u16string m = u"There was a problem writing configuration information to \"" +
                       std::u16string(path.begin(), path.end()) +
                       u"\".\r\nPlease check the file and its location.\r\nThe error returned was " +
                       decimal(error) + u" (\"" + std::u16string(why.begin(), why.end()) + u"\")";
    MessageBoxW(0, m.c_str(), CONFIG_CAPTION, MB_OK);
    return false;
}
