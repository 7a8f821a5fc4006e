// MsgBox, FileBox and BrowseBox objects: their values checked and given
// their defaults, and the boxes run by ⎕DQ through the layer's message box,
// file dialogs and folder browser, each answer raised as the object's event.
#include "modal_boxes.h"
#include "image_index.h"

#include <cstdlib>
#include <cstring>

#include "../platform/dialogs/file_dialog.h"
#include "../platform/dialogs/folder_dialog.h"
#include "../platform/dialogs/popups.h"
#include "../platform/dialogs/questions.h"
#include "elemread.h"
#include "error.h"
#include "gui_class_hooks.h"
#include "gui_filters.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "modal_run.h"
#include "style_table.h"
#include "sysvars.h"
#include "text_cut.h"

namespace {

constexpr int GC_MSGBOX = 15, GC_FILEBOX = 17, GC_BROWSEBOX = 80;
constexpr int ID_DIRECTORY = 40, ID_BROWSEFOR = 41, ID_TARGET = 42, ID_STARTIN = 43, ID_HASEDIT = 44,
              ID_FILTERS = 45, ID_FILE = 46, ID_FILEMODE = 51, ID_BTNS = 53, ID_FILESTYLE = 20, ID_INDEX = 174;
constexpr int EV_MSGBTN1 = 61, EV_MSGBTN2 = 62, EV_MSGBTN3 = 63, EV_FILEBOXOK = 71, EV_FILEBOXCANCEL = 72;

constexpr int BTN_NAME_MAX = 128;     // a longer button name is refused
constexpr int FILE_UNITS = 8192;      // the file buffer before a longer choice asks for more
constexpr int FOLDER_UNITS = 512;
constexpr int TITLE_UNITS = 256;
constexpr int BROWSE_UNITS = 260;

// ---- MsgBox ----

// The button sets in their type order (MB_OK … MB_RETRYCANCEL).
const char* const button_sets[6][3] = {
    {"ok", nullptr, nullptr},      {"ok", "cancel", nullptr},  {"abort", "retry", "ignore"},
    {"yes", "no", "cancel"},       {"yes", "no", nullptr},     {"retry", "cancel", nullptr},
};

struct btn_names {
    char name[3][BTN_NAME_MAX + 1];
    int count;
};

// One name, lower case and without trailing blanks; false when too long or
// not plain characters.
bool take_name(pocket* p, uint64_t from, uint64_t n, char* out) {
    while (n && pocket_char(p, from + n - 1) == U' ') n--;
    if (n > uint64_t(BTN_NAME_MAX)) return false;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = pocket_char(p, from + i);
        if (c >= 0x80) c = 0x7F;   // matches no set
        out[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    out[n] = 0;
    return true;
}

// The names of a Btns value; false for anything that is no text, lines or texts.
bool btn_names_of(word v, btn_names* b) {
    b->count = 0;
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (gui_is_text(v) && pocket_kind_of(p) == KIND_SIMPLE_ARRAY) {
        if (pocket_rank(p) > 2) return false;
        uint64_t rows = pocket_rank(p) == 2 ? pocket_shape(p)[0] : 1;
        uint64_t cols = pocket_rank(p) == 2 ? pocket_shape(p)[1] : pocket_element_count(p);
        if (rows > 3) return false;
        for (uint64_t r = 0; r < rows; r++)
            if (!take_name(p, r * cols, cols, b->name[b->count++])) return false;
        return true;
    }
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY || pocket_rank(p) > 1) return false;
    uint64_t n = pocket_element_count(p);
    if (n > 3) return false;
    for (uint64_t i = 0; i < n; i++) {
        word t = gui_items(v)[i];
        if (!gui_is_text(t) || pocket_rank(as_pocket(t)) > 1) return false;
        if (!take_name(as_pocket(t), 0, pocket_element_count(as_pocket(t)), b->name[b->count++])) return false;
    }
    return true;
}

// The type code (0 MB_OK … 5 MB_RETRYCANCEL) of a Btns value, -1 when it names no set.
int btns_code(word v) {
    btn_names b;
    if (!btn_names_of(v, &b)) return -1;
    for (int s = 0; s < 6; s++) {
        int k = 0;
        while (k < 3 && button_sets[s][k]) k++;
        if (k != b.count) continue;
        bool same = true;
        for (int i = 0; i < k; i++) same = same && strcmp(button_sets[s][i], b.name[i]) == 0;
        if (same) return s;
    }
    return -1;
}

const char16_t* const msg_styles[] = {u"Msg", u"Info", u"Warn", u"Error", u"Query"};
const unsigned msg_icons[] = {0, MB_ICONASTERISK, MB_ICONEXCLAMATION, MB_ICONHAND, MB_ICONQUESTION};

int msg_style(int n) {
    if (!gui_given(n, PX_STYLE)) return 0;
    word v = gui_value(n, REC_PROPS + PX_STYLE);
    static const char* const names[] = {"Msg", "Info", "Warn", "Error", "Query"};
    for (int i = 0; i < 5; i++)
        if (gui_text_equals(v, names[i])) return i;
    return 0;
}

int64_t given_int(int n, int prop, int64_t dflt) {
    if (!gui_given(n, prop)) return dflt;
    bool ok;
    int64_t x = gui_int_of(gui_value(n, REC_PROPS + prop), &ok);
    return ok ? x : dflt;
}

pocket* two_row_names(const char* a, const char* b) {
    size_t cols = strlen(a) > strlen(b) ? strlen(a) : strlen(b);
    pocket* m = pocket_alloc_matrix(ET_WCHAR8, 2, cols);
    auto* d = static_cast<uint8_t*>(pocket_data(m));
    for (size_t i = 0; i < cols; i++) {
        d[i] = uint8_t(i < strlen(a) ? a[i] : ' ');
        d[cols + i] = uint8_t(i < strlen(b) ? b[i] : ' ');
    }
    return m;
}

void msgbox_stage(int id, word v) {
    if (id == ID_BTNS && btns_code(v) < 0) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
}

// Creation: Style by Btns, Btns by Style, Default 1.
void msgbox_created(int n) {
    word btns = gui_other_value(n, ID_BTNS);
    int code = btns ? btns_code(btns) : -1;
    if (!gui_given(n, PX_STYLE)) {
        gui_store(n, REC_PROPS + PX_STYLE, gui_text_value(code <= 0 ? u"Msg" : u"Query"));
        gui_set_given(n, PX_STYLE, true);
    }
    if (!btns) {
        int style = msg_style(n);
        pocket* value = style <= 1   ? gui_text_value(u"OK")
                        : style <= 3 ? two_row_names("OK", "CANCEL")
                                     : two_row_names("YES", "NO");
        gui_other_store(n, ID_BTNS, value);
    }
    if (given_int(n, PX_DEFAULT, 0) == 0) {
        gui_store(n, REC_PROPS + PX_DEFAULT, int_scalar_from_i64(1));
        gui_set_given(n, PX_DEFAULT, true);
    }
}

// The event of the button pressed, by its place in the box's set.
int msgbox_event(int answer, int code) {
    switch (answer) {
        case IDNO: return EV_MSGBTN2;
        case IDIGNORE: return EV_MSGBTN3;
        case IDRETRY: return code == MB_RETRYCANCEL ? EV_MSGBTN1 : EV_MSGBTN2;
        case IDCANCEL: return code == MB_YESNOCANCEL ? EV_MSGBTN3 : EV_MSGBTN2;
        default: return EV_MSGBTN1;   // IDOK, IDYES, IDABORT
    }
}

void msgbox_run(int n, HWND owner) {
    word btns = gui_other_value(n, ID_BTNS);
    int code = btns ? btns_code(btns) : 0;
    if (code < 0) code = 0;
    int64_t dflt = given_int(n, PX_DEFAULT, 1);
    if (dflt < 1 || dflt > 3) dflt = 1;
    unsigned type = unsigned(code) | unsigned(dflt - 1) << 8 | msg_icons[msg_style(n)];
    uint64_t len;
    char16_t* text = gui_given(n, PX_TEXT) ? gui_text16_alloc(gui_value(n, REC_PROPS + PX_TEXT), &len) : nullptr;
    char16_t* caption =
        gui_given(n, PX_CAPTION) ? gui_text16_alloc(gui_value(n, REC_PROPS + PX_CAPTION), &len) : nullptr;
    // nobody to see the box: its default button answers at once
    int answer = popups_suppressed() ? message_box_default(type)
                                     : MessageBoxW(owner, text ? text : u"", caption ? caption : u"", type);
    free(text);
    free(caption);
    gui_post_event(n, msgbox_event(answer, code), 0);
    gui_dq_box_answered(n);
}

// ---- texts of the file and folder boxes ----

bool text_or_texts(word v) {
    if (!is_pocket_word(v)) return false;
    if (gui_is_text(v)) return pocket_rank(as_pocket(v)) <= 1;
    if (pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY || pocket_rank(as_pocket(v)) > 1) return false;
    for (uint64_t i = 0; i < gui_count(v); i++) {
        word t = gui_items(v)[i];
        if (!gui_is_text(t) || pocket_rank(as_pocket(t)) > 1) return false;
    }
    return true;
}

// A text, or the first item of a vector of texts, cut to units.
int first_text(word v, char16_t* out, int units) {
    out[0] = 0;
    if (!v || !is_pocket_word(v)) return 0;
    if (pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY) {
        if (!gui_count(v)) return 0;
        v = gui_items(v)[0];
    }
    return text16_cut(v, out, units);
}

bool text_is(word v, const char* a) { return v && gui_text_equals(v, a); }

void store_text(int n, int id, const char16_t* text) { gui_other_store(n, id, gui_text_value(text)); }

// ---- FileBox ----

void filebox_stage(int id, word v) {
    int e = 0;
    switch (id) {
        case ID_FILEMODE: e = text_is(v, "Read") || text_is(v, "Write") ? 0 : ERR_DOMAIN; break;
        case ID_FILESTYLE: e = text_is(v, "Single") || text_is(v, "Multi") ? 0 : ERR_DOMAIN; break;
        case ID_FILTERS: e = filter_value_check(v); break;
        case ID_DIRECTORY: case ID_FILE: e = text_or_texts(v) ? 0 : ERR_DOMAIN; break;
        case ID_INDEX: {
            bool ok;
            gui_int_of(v, &ok);
            e = ok ? 0 : ERR_DOMAIN;
            break;
        }
        default: break;
    }
    if (e) signal_error(uint32_t(e), 0, 0, "qwind1", __LINE__);
}

pocket* filebox_get(int n, int id) {
    if (gui_other_value(n, id)) return nullptr;
    switch (id) {
        case ID_FILEMODE: return gui_text_value(u"Read");
        case ID_FILESTYLE: return gui_text_value(u"Single");
        case ID_INDEX: return int_scalar_from_i64(gui_index_origin());
        case ID_DIRECTORY: case ID_FILE: return gui_text_value(u"");
        default: return nullptr;
    }
}

char16_t* filter_buffer = nullptr;   // kept until the next call
size_t filter_units = 0;

// The file buffer: 8192 units, larger once a longer choice asked for it.
char16_t* file_buffer = nullptr;
size_t file_units = 0;

bool file_buffer_fit(size_t units) {
    if (units <= file_units) return true;
    auto* b = static_cast<char16_t*>(realloc(file_buffer, units * sizeof(char16_t)));
    if (!b) return false;
    file_buffer = b;
    file_units = units;
    return true;
}

// A longer choice is read again into a buffer that holds it.
char16_t* grow_file_buffer(size_t units, void*) { return file_buffer_fit(units) ? file_buffer : nullptr; }

// The folder as the dialog takes it: "//" at the end made one, the last "/"
// dropped except for the root; the working folder when empty.
void initial_folder(int n, char16_t* out) {
    int k = first_text(gui_other_value(n, ID_DIRECTORY), out, FOLDER_UNITS - 1);
    if (k >= 2 && out[k - 1] == u'/' && out[k - 2] == u'/') out[--k] = 0;
    if (k > 1 && out[k - 1] == u'/') out[--k] = 0;
}

// The chosen names as File: a text for Single, a vector for Multi.
pocket* file_value(const char16_t* first, int count, bool multi) {
    if (!multi) return gui_text_value(first);
    temps_node list;
    temps_push(&list, pocket_alloc(ET_NESTED, 1, uint64_t(count)));
    for (int i = 0; i < count; i++) gui_items(list.pocket)[i] = as_word(add_ref(shared_zero()));
    const char16_t* name = first;
    for (int i = 0; i < count; i++) {
        pocket* t = gui_text_value(name);
        word* cell = &gui_items(list.pocket)[i];
        release_slot(cell);
        *cell = as_word(t);
        name += std::char_traits<char16_t>::length(name) + 1;
    }
    temps_pop(&list);
    return as_pocket(list.pocket);
}

void filebox_run(int n, HWND owner) {
    if (!file_buffer_fit(FILE_UNITS)) {
        gui_post_event(n, EV_FILEBOXCANCEL, 0);
        gui_dq_box_answered(n);
        return;
    }
    first_text(gui_other_value(n, ID_FILE), file_buffer, FILE_UNITS - 1);
    static char16_t folder[FOLDER_UNITS], title[TITLE_UNITS];
    initial_folder(n, folder);
    bool save = text_is(gui_other_value(n, ID_FILEMODE), "Write");
    bool multi = text_is(gui_other_value(n, ID_FILESTYLE), "Multi");
    title[0] = 0;
    if (gui_given(n, PX_CAPTION)) text16_cut(gui_value(n, REC_PROPS + PX_CAPTION), title, TITLE_UNITS - 1);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filebox_filter_string(n);
    bool ok;
    word index = gui_other_value(n, ID_INDEX);
    int64_t i = index ? gui_int_of(index, &ok) : gui_index_origin();
    ofn.nFilterIndex = uint32_t(i - gui_index_origin() + 1);
    ofn.lpstrFile = file_buffer;
    ofn.nMaxFile = FILE_UNITS;
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    ofn.lpstrTitle = title[0] ? title : save ? u"Save As" : u"Open";
    ofn.Flags = OFN_LONGNAMES | OFN_EXPLORER | OFN_NOTESTFILECREATE | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
                (multi ? OFN_ALLOWMULTISELECT : 0);
    int chosen = file_dialog_whole(&ofn, save, grow_file_buffer, nullptr);
    if (chosen) {
        int count = 1;
        char16_t* b = ofn.lpstrFile;
        size_t offset = ofn.nFileOffset;
        if (multi) {
            // folder/name1, NUL, name2, … : the names counted to the empty one
            b[offset - 1] = u'/';
            count = 0;
            for (const char16_t* p = b + offset; *p; p += std::char_traits<char16_t>::length(p) + 1) count++;
        } else if (std::char_traits<char16_t>::length(b) + 1 < size_t(ofn.nMaxFile)) {
            b[std::char_traits<char16_t>::length(b) + 1] = 0;
        }
        // the folder with its "/", the names after it
        char16_t keep = b[offset];
        b[offset] = 0;
        store_text(n, ID_DIRECTORY, b);
        b[offset] = keep;
        gui_other_store(n, ID_FILE, file_value(b + offset, count, multi));
        gui_other_store(n, ID_INDEX, int_scalar_from_i64(int64_t(ofn.nFilterIndex) + gui_index_origin() - 1));
    }
    gui_post_event(n, chosen ? EV_FILEBOXOK : EV_FILEBOXCANCEL, 0);
    gui_dq_box_answered(n);
}

// ---- BrowseBox ----

void browsebox_stage(int id, word v) {
    if ((id == ID_TARGET || id == ID_STARTIN) && !text_or_texts(v)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
}

pocket* browsebox_get(int n, int id) {
    if (gui_other_value(n, id)) return nullptr;
    return id == ID_TARGET || id == ID_STARTIN ? gui_text_value(u"") : nullptr;
}

// The BROWSEINFOW flags of BrowseFor and HasEdit, as the record keeps them.
uint32_t browse_flags(int n) {
    uint32_t words[3] = {0, 0, 0};
    style_table_read_words(GC_BROWSEBOX, 0, n, words);
    return words[0];
}

void browsebox_run(int n, HWND owner) {
    static char16_t name[BROWSE_UNITS], title[BROWSE_UNITS], path[BROWSE_UNITS + 1];
    first_text(gui_other_value(n, ID_STARTIN), name, BROWSE_UNITS - 1);
    PIDLIST_ABSOLUTE root = nullptr;
    if (name[0]) SHParseDisplayName(name, &root);
    title[0] = 0;
    if (gui_given(n, PX_CAPTION)) text16_cut(gui_value(n, REC_PROPS + PX_CAPTION), title, BROWSE_UNITS - 1);
    uint32_t flags = browse_flags(n);
    BROWSEINFOW bi{};
    bi.hwndOwner = owner;
    bi.pszDisplayName = name;
    bi.lpszTitle = title[0] ? title : u"Open";
    bi.ulFlags = flags | (flags & BIF_BROWSEFORPRINTER ? 0 : BIF_NEWDIALOGSTYLE);
    if (!root && (flags & BIF_BROWSEFORCOMPUTER)) SHGetFolderLocation(owner, CSIDL_NETWORK, &root);
    else if (!root && (flags & BIF_BROWSEFORPRINTER)) SHGetFolderLocation(owner, CSIDL_PRINTERS, &root);
    bi.pidlRoot = root;
    name[0] = 0;
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&bi);
    if (item) {
        int k = 0;
        if (SHGetPathFromIDListW(item, path)) {
            while (path[k]) k++;
        } else {
            for (; name[k] && k < BROWSE_UNITS - 1; k++) path[k] = name[k];
            path[k] = 0;
        }
        // a folder ends with its "/"
        bool folder = !(flags & (BIF_BROWSEINCLUDEFILES | BIF_BROWSEFORCOMPUTER | BIF_BROWSEFORPRINTER));
        if (folder && k && path[k - 1] != u'/') path[k++] = u'/', path[k] = 0;
        ILFree(item);
    }
    if (root) ILFree(root);
    if (item) store_text(n, ID_TARGET, path);
    gui_post_event(n, item ? EV_FILEBOXOK : EV_FILEBOXCANCEL, 0);
    gui_dq_box_answered(n);
}

const gui_class_hook msgbox_row = {msgbox_stage, nullptr, msgbox_created, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr};
const gui_class_hook filebox_row = {filebox_stage, nullptr, nullptr, filebox_get, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr};
const gui_class_hook browsebox_row = {browsebox_stage, nullptr, nullptr, browsebox_get, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

const char16_t* filebox_filter_string(int n) {
    word v = gui_other_value(n, ID_FILTERS);
    static const char16_t all[] = u"All Files (*.*)\0*.*\0";
    size_t need = v ? filter_text(v, nullptr, 0) : 0;
    if (need <= 1) {
        // no filters: every file
        v = 0;
        need = sizeof all / sizeof all[0];
    }
    if (need > filter_units) {
        auto* b = static_cast<char16_t*>(realloc(filter_buffer, need * sizeof(char16_t)));
        if (!b) return all;
        filter_buffer = b;
        filter_units = need;
    }
    if (v) filter_text(v, filter_buffer, filter_units);
    else memcpy(filter_buffer, all, sizeof all);
    return filter_buffer;
}

void modal_boxes_install() {
    gui_class_hook_set(GC_MSGBOX, &msgbox_row);
    gui_class_hook_set(GC_FILEBOX, &filebox_row);
    gui_class_hook_set(GC_BROWSEBOX, &browsebox_row);
    gui_modal_routine_set(GC_MSGBOX, msgbox_run);
    gui_modal_routine_set(GC_FILEBOX, filebox_run);
    gui_modal_routine_set(GC_BROWSEBOX, browsebox_run);
}
