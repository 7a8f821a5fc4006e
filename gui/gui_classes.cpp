// The classes the object model knows, the properties each takes and their
// positional order, and the event and method names with their numbers.
#include <cstring>
#include "gui_model.h"
#include "gui_class_hooks.h"
#include "error.h"
#include "gui_tables.h"
#include <algorithm>
#include <utility>

namespace {

const char16_t* const class_names[GUI_CLASS_COUNT] = {
    u"Root", u"Form", u"Button", u"Static", u"Edit", u"Label", u"MenuBar", u"Menu", u"MenuItem", u"Separator",
    u"List", u"Group", u"Scroll", u"Combo", u"SM", u"MsgBox", u"Font", u"FileBox", u"Poly", u"Ellipse",
    u"Circle", u"Text", u"Rect", u"Marker", u"Printer", u"Bitmap", u"Icon", u"Cursor", u"Image", u"Clipboard",
    u"Locator", u"Timer", u"Metafile", u"Clip", u"Class", u"MDIClient", u"ToolBar", u"StatusBar",
    u"StatusField", u"TipField", u"TabBtn", u"TabBar", u"Session", u"Grid", u"SubForm", u"NameSpace",
    u"TrackBar", u"RichEdit", u"DragList", u"ProgressBar", u"TreeView", u"ListView", u"UpDown", u"MMControl",
    u"ImageList", u"PropertySheet", u"PropertyPage", u"Spinner", u"OCXClass", u"OCXControl", u"VBXControl",
    u"OLEServer", u"OLEClient", u"Interface", u"TCPSocket", u"Splitter", u"CoolBar", u"ToolControl",
    u"ToolButton", u"SysTrayItem", u"TabControl", u"TabButton", u"ColorPicker", u"ColorButton",
    u"ActiveXContainer", u"ActiveXControl", u"CoolBand", u"Calendar", u"DateTimePicker", u"ComboEx",
    u"BrowseBox", u"HotKeyControl", u"Animation", u"NetClient", u"NetType", u"SessionStatus",
    u"SessionEditor", u"SessionScriptCompiler", u"NetControl", u"ButtonEdit",
};

bool same(const char16_t* a, const char32_t* t, uint64_t n) {
    uint64_t i = 0;
    for (; i < n; i++)
        if (!a[i] || char32_t(a[i]) != t[i]) return false;
    return a[i] == 0;
}

}  // namespace

// Value rules of the properties (gui_values.cpp reads them).
enum : uint8_t {
    K_TYPE, K_TEXT, K_TEXTS, K_PAIR, K_BOOL, K_INT, K_NUMBER, K_ANY, K_COLOUR, K_STYLE, K_COORD, K_EVENT,
    K_ATTACH, K_NONCE, K_LIST, K_STATE, K_TABINDEX, K_BORDER, K_DEFAULT, K_VALUE,
};

// In ascending id order: ⎕WS applies what it is given in this order.
const gui_property gui_properties[] = {
    {0, u"Type", K_TYPE, 0},          {1, u"Caption", K_TEXT, 0},      {12, u"Interval", K_NUMBER, 0},
    {15, u"Text", K_TEXTS, 0},        {16, u"Posn", K_PAIR, 0},        {19, u"Size", K_PAIR, 0},
    {27, u"FCol", K_COLOUR, 0},       {28, u"BCol", K_COLOUR, 0},      {52, u"Style", K_STYLE, 0},
    {57, u"Coord", K_COORD, 0},       {62, u"State", K_STATE, 0},      {63, u"Default", K_DEFAULT, 0},
    {64, u"Cancel", K_BOOL, 0},       {65, u"Border", K_BORDER, 0},    {67, u"Active", K_BOOL, 0},
    {68, u"Visible", K_BOOL, 0},      {75, u"Event", K_EVENT, 0},      {140, u"Sizeable", K_BOOL, 0},
    {141, u"Moveable", K_BOOL, 0},    {178, u"Data", K_ANY, 0},        {179, u"Attach", K_ATTACH, 0},
    {190, u"TextSize", K_NONCE, 0},   {197, u"Handle", K_NONCE, 0},    {212, u"Hint", K_TEXTS, 0},
    {214, u"Tip", K_TEXTS, 0},        {218, u"MaxLength", K_INT, 0},   {220, u"Password", K_TEXT, 0},
    {222, u"ReadOnly", K_BOOL, 0},    {235, u"Value", K_VALUE, 0},     {288, u"APLVersion", K_LIST, 1},
    {321, u"KeepOnClose", K_BOOL, 0}, {421, u"TabIndex", K_TABINDEX, 0}, {442, u"MethodList", K_LIST, 1},
    {443, u"ChildList", K_LIST, 1},   {444, u"EventList", K_LIST, 1},  {445, u"PropList", K_LIST, 1},
};
const int gui_property_count = sizeof gui_properties / sizeof gui_properties[0];
static_assert(sizeof gui_properties / sizeof gui_properties[0] == PX_COUNT);

namespace {

// The classes built here: the properties they take by position.
struct class_row {
    int code;
    int8_t positional[5];
};

const class_row class_rows[] = {
    {GC_FORM, {PX_CAPTION, PX_POSN, PX_SIZE, -1}},
    {GC_SUBFORM, {PX_POSN, PX_SIZE, -1}},
    {GC_BUTTON, {PX_CAPTION, PX_POSN, PX_SIZE, PX_STYLE, -1}},
    {GC_LABEL, {PX_CAPTION, PX_POSN, PX_SIZE, -1}},
    {GC_STATIC, {PX_POSN, PX_SIZE, -1}},
    {GC_GROUP, {PX_CAPTION, PX_POSN, PX_SIZE, -1}},
    {GC_EDIT, {PX_TEXT, PX_POSN, PX_SIZE, PX_STYLE, -1}},
    {GC_TIMER, {PX_INTERVAL, -1}},
    {16, {PX_COUNT + 7, PX_COUNT + 19, -1}},   // Font: its face and size
    {35 /* MDIClient */, {PX_POSN, PX_SIZE, -1}},
    {65 /* Splitter */, {-1}},
    // status bars and their fields
    {37 /* StatusBar */, {PX_POSN, PX_SIZE, -1}},
    {36 /* ToolBar */, {PX_POSN, PX_SIZE, -1}},
    {38 /* StatusField */, {PX_CAPTION, PX_TEXT, PX_POSN, PX_SIZE, -1}},
    {6 /* MenuBar */, {-1}},
    {7 /* Menu */, {PX_CAPTION, -1}},
    {8 /* MenuItem */, {PX_CAPTION, -1}},
    {9 /* Separator */, {-1}},
    // lists, combo boxes and bars: Items, Posn, Size, Style (ids 13 and 20 kept as given)
    {10 /* List */, {PX_COUNT + 13, PX_POSN, PX_SIZE, PX_COUNT + 20, -1}},
    {13 /* Combo */, {PX_COUNT + 13, PX_TEXT, PX_POSN, PX_SIZE, -1}},
    {79 /* ComboEx */, {PX_COUNT + 13, PX_TEXT, PX_POSN, PX_SIZE, -1}},
    {12 /* Scroll */, {PX_POSN, PX_SIZE, -1}},
    {46 /* TrackBar */, {PX_POSN, PX_SIZE, PX_COUNT + 20, -1}},
    {49 /* ProgressBar */, {PX_POSN, PX_SIZE, PX_COUNT + 20, -1}},
    {52 /* UpDown */, {PX_POSN, PX_SIZE, -1}},
    // graphical objects: Points, then Size, Radius or Text (kept as given)
    {18 /* Poly */, {PX_COUNT + 17, -1}},
    {19 /* Ellipse */, {PX_COUNT + 17, PX_COUNT + 19, -1}},
    {20 /* Circle */, {PX_COUNT + 17, PX_COUNT + 26, -1}},
    {21 /* Text */, {PX_COUNT + 15, PX_COUNT + 17, -1}},
    {22 /* Rect */, {PX_COUNT + 17, PX_COUNT + 19, -1}},
    {23 /* Marker */, {PX_COUNT + 17, -1}},
    // tree, list and rich-edit views and property sheets (ids 13 and 20 kept as given)
    {50 /* TreeView */, {PX_COUNT + 13, PX_POSN, PX_SIZE, PX_COUNT + 20, -1}},
    {51 /* ListView */, {PX_COUNT + 13, PX_POSN, PX_SIZE, PX_COUNT + 20, -1}},
    {47 /* RichEdit */, {PX_TEXT, PX_POSN, PX_SIZE, PX_COUNT + 20, -1}},
    {55 /* PropertySheet */, {PX_CAPTION, PX_POSN, PX_SIZE, -1}},
    {56 /* PropertyPage */, {PX_CAPTION, PX_POSN, PX_SIZE, -1}},
    // modal boxes: Caption first, a MsgBox's Text, Style and Btns (id 53) after it
    {15 /* MsgBox */, {PX_CAPTION, PX_TEXT, PX_STYLE, PX_COUNT + 53, -1}},
    {17 /* FileBox */, {PX_CAPTION, -1}},
    {80 /* BrowseBox */, {PX_CAPTION, -1}},
    {28 /* Image */, {PX_COUNT + 17, -1}},
    // the Grid: Values (kept by the Grid's record), Posn, Size
    {43 /* Grid */, {PX_COUNT + 6, PX_POSN, PX_SIZE, -1}},
    // cool bars and their bands, tool controls and their buttons (id 20 kept as given)
    {66 /* CoolBar */, {PX_POSN, PX_SIZE, -1}},
    {76 /* CoolBand */, {PX_CAPTION, PX_POSN, PX_SIZE, -1}},
    {67 /* ToolControl */, {PX_POSN, PX_SIZE, PX_COUNT + 20, -1}},
    {68 /* ToolButton */, {PX_CAPTION, PX_POSN, PX_SIZE, PX_COUNT + 20, -1}},
    {89 /* ButtonEdit */, {PX_TEXT, PX_POSN, PX_SIZE, PX_COUNT + 20, -1}},
    // the SM object's container window
    {14 /* SM */, {PX_POSN, PX_SIZE, -1}},
    // Spinner, tabs, dates, hot keys and Animation
    {57 /* Spinner */, {PX_POSN, PX_SIZE, -1}},
    {70 /* TabControl */, {PX_POSN, PX_SIZE, -1}},
    {71 /* TabButton */, {PX_CAPTION, -1}},
    {77 /* Calendar */, {PX_POSN, PX_SIZE, -1}},
    {78 /* DateTimePicker */, {PX_POSN, PX_SIZE, -1}},
    {81 /* HotKeyControl */, {PX_POSN, PX_SIZE, -1}},
    {82 /* Animation */, {PX_POSN, PX_SIZE, -1}},
    {41 /* TabBar */, {PX_POSN, PX_SIZE, -1}},
    {40 /* TabBtn */, {PX_CAPTION, PX_POSN, PX_SIZE, -1}},
    // the Locator: no window, run by ⎕DQ (locator.cpp)
    {30 /* Locator */, {-1}},
    // colour buttons
    {73 /* ColorButton */, {PX_POSN, PX_SIZE, -1}},
    // hosted .NET controls: the control's class (BaseClass, id 8, kept as given) first
    {88 /* NetControl */, {PX_COUNT + 8, PX_POSN, PX_SIZE, -1}},
    // hosted controls: the class by its ClassName (id 9, kept as given); controls made from it
    {58 /* OCXClass */, {PX_COUNT + 9, -1}},
    {59 /* OCXControl */, {PX_POSN, PX_SIZE, -1}},
};

const class_row* row_of(int cls) {
    for (const class_row& r : class_rows)
        if (r.code == cls) return &r;
    return nullptr;
}

bool same16(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

char32_t fold(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; }

// Case-blind order of names, shorter first where one is the other's start.
int compare_folded(const char16_t* a, const char32_t* t, uint64_t n) {
    for (uint64_t i = 0;; i++) {
        if (i == n) return a[i] ? 1 : 0;
        if (!a[i]) return -1;
        char32_t x = fold(a[i]), y = fold(t[i]);
        if (x != y) return x < y ? -1 : 1;
    }
}

// Event rows in name order, made once.
int16_t by_name[GUI_EVENT_ROWS];
bool by_name_made = false;

void make_by_name() {
    for (int i = 0; i < GUI_EVENT_ROWS; i++) by_name[i] = int16_t(i);
    std::sort(by_name, by_name + GUI_EVENT_ROWS, [](int16_t a, int16_t b) {
        const char16_t *x = gui_event_rows[a].name, *y = gui_event_rows[b].name;
        for (;; x++, y++) {
            char32_t f = fold(*x), g = fold(*y);
            if (f != g || !f) return f < g;
        }
    });
    by_name_made = true;
}

const gui_event_row* row_of_number(int number) {
    int lo = 0, hi = GUI_EVENT_ROWS - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (gui_event_rows[mid].number == number) return &gui_event_rows[mid];
        if (gui_event_rows[mid].number < number) lo = mid + 1;
        else hi = mid - 1;
    }
    return nullptr;
}

const int16_t* class_list(int cls, int list) {
    static const int16_t none[1] = {0};
    if (cls < 0 || cls >= GUI_CLASS_COUNT) return none;
    return list == 1 ? gui_class_event_data + gui_class_event_data_at[cls]
                     : gui_class_method_data + gui_class_method_data_at[cls];
}

bool internal(int number) {
    const gui_event_row* r = row_of_number(number);
    return !r || (r->flags & EF_INTERNAL);
}

pocket* name_list(const int16_t* numbers) {
    uint64_t n = 0;
    for (uint64_t i = 0; numbers[i]; i++) n += !internal(numbers[i]);
    temps_node list;
    temps_push(&list, pocket_alloc(ET_NESTED, 1, n));
    for (uint64_t i = 0; i < n; i++) gui_items(list.pocket)[i] = as_word(add_ref(shared_zero()));
    uint64_t k = 0;
    for (uint64_t i = 0; numbers[i]; i++) {
        if (internal(numbers[i])) continue;
        pocket* t = gui_text_value(gui_event_name(numbers[i]));
        word* cell = &gui_items(list.pocket)[k++];
        release_slot(cell);
        *cell = as_word(t);
    }
    temps_pop(&list);
    return as_pocket(list.pocket);
}

}  // namespace

const char16_t* gui_class_name(int code) { return code >= 0 && code < GUI_CLASS_COUNT ? class_names[code] : u""; }

int gui_class_of_name(const char32_t* text, uint64_t n) {
    for (int i = 0; i < GUI_CLASS_COUNT; i++)
        if (same(class_names[i], text, n)) return i;
    return -1;
}

bool gui_class_built(int code) { return code != GC_ROOT && (row_of(code) != nullptr || gui_class_hook_of(code)); }

int gui_property_index(const char32_t* text, uint64_t n) {
    for (int i = 0; i < gui_property_count; i++)
        if (same(gui_properties[i].name, text, n)) return i;
    return -1;
}

int gui_property_of_id(int id) {
    static int8_t index[GUI_PROPERTY_IDS];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < GUI_PROPERTY_IDS; i++) index[i] = -1;
        for (int i = 0; i < gui_property_count; i++) index[gui_properties[i].id] = int8_t(i);
        made = true;
    }
    return id >= 0 && id < GUI_PROPERTY_IDS ? index[id] : -1;
}

bool gui_property_known(const char32_t* text, uint64_t n) {
    for (int id = 0; id < GUI_PROPERTY_IDS; id++)
        if (same(gui_property_names[id], text, n)) return true;
    return false;
}

int gui_prop_id(int index) { return index < PX_COUNT ? gui_properties[index].id : index - PX_COUNT; }

bool gui_class_has_property(int cls, int index) {
    return index >= 0 && index < PX_COUNT + GUI_PROPERTY_IDS && gui_matrix_cell(gui_prop_id(index), cls) != 0;
}

bool gui_prop_settable(int cls, int index) { return gui_matrix_cell(gui_prop_id(index), cls) & PM_SET; }

int gui_property_resolve(int cls, const char32_t* text, uint64_t n) {
    // the names asked for last, as given, with their class: members of
    // outside objects are looked up here on every use
    constexpr int SEEN_ROWS = 8;        // tuned
    constexpr uint64_t SEEN_TEXT = 32;  // tuned
    static char32_t seen[SEEN_ROWS][SEEN_TEXT];
    static uint64_t seen_n[SEEN_ROWS];
    static int seen_cls[SEEN_ROWS], seen_result[SEEN_ROWS], seen_next = 0;
    for (int i = 0; i < SEEN_ROWS; i++)
        if (seen_n[i] == n && n && seen_cls[i] == cls && !memcmp(seen[i], text, n * sizeof(char32_t)))
            return seen_result[i];
    int result = -1;
    for (int id = 0; id < GUI_PROPERTY_IDS && result < 0; id++) {
        if (!same(gui_property_names[id], text, n) || !gui_matrix_cell(id, cls)) continue;
        int px = gui_property_of_id(id);
        // a Font's Size is its height, kept with its other values; an image's
        // or image list's Size is its picture's, kept by its class; graphical
        // objects keep their Text, Size and colours per item
        bool kept = (id == 19 && (cls == 16 || (cls >= 25 && cls <= 27) || cls == 54)) || (id == 52 && cls == 26);
        bool per_item = ((cls >= 18 && cls <= 23) || cls == 28) && (id == 15 || id == 19 || id == 27 || id == 28);
        result = px >= 0 && !kept && !per_item ? px : PX_COUNT + id;
    }
    if (n && n <= SEEN_TEXT) {
        int i = seen_next;
        seen_next = (seen_next + 1) % SEEN_ROWS;
        memcpy(seen[i], text, n * sizeof(char32_t));
        seen_n[i] = n;
        seen_cls[i] = cls;
        seen_result[i] = result;
    }
    return result;
}

const int8_t* gui_positional_properties(int cls) {
    const class_row* r = row_of(cls);
    static const int8_t none[1] = {-1};
    return r ? r->positional : none;
}

bool gui_may_own(int parent_cls, int child_cls) {
    if (parent_cls < 0 || parent_cls >= GUI_CLASS_COUNT) return false;
    for (const int8_t* c = gui_ownership_data + gui_ownership_at[parent_cls]; *c >= 0; c++)
        if (*c == child_cls) return true;
    return false;
}

int gui_event_number(const char32_t* text, uint64_t n, bool* exact) {
    // the names asked for last, as given: the table never changes
    constexpr int SEEN_ROWS = 4;        // tuned
    constexpr uint64_t SEEN_TEXT = 32;  // tuned
    static char32_t seen[SEEN_ROWS][SEEN_TEXT];
    static uint64_t seen_n[SEEN_ROWS];
    static int seen_number[SEEN_ROWS], seen_next = 0;
    static bool seen_exact[SEEN_ROWS];
    for (int i = 0; i < SEEN_ROWS; i++)
        if (seen_n[i] == n && n && !memcmp(seen[i], text, n * sizeof(char32_t))) {
            if (exact) *exact = seen_exact[i];
            return seen_number[i];
        }
    if (!by_name_made) make_by_name();
    int lo = 0, hi = GUI_EVENT_ROWS - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        const gui_event_row& r = gui_event_rows[by_name[mid]];
        int c = compare_folded(r.name, text, n);
        if (c == 0) {
            bool same_case = same(r.name, text, n);
            if (exact) *exact = same_case;
            if (n < SEEN_TEXT) {
                memcpy(seen[seen_next], text, n * sizeof(char32_t));
                seen_n[seen_next] = n;
                seen_number[seen_next] = r.number;
                seen_exact[seen_next] = same_case;
                seen_next = (seen_next + 1) % SEEN_ROWS;
            }
            return r.number;
        }
        if (c < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

int gui_event_number_exact(const char32_t* text, uint64_t n) {
    int e = gui_event_number(text, n);
    return e >= 0 && same(gui_event_name(e), text, n) ? e : -1;
}

const char16_t* gui_event_name(int number) {
    const gui_event_row* r = row_of_number(number);
    return r ? r->name : nullptr;
}

uint32_t gui_event_flags(int number) {
    const gui_event_row* r = row_of_number(number);
    return r ? r->flags : 0;
}

bool gui_class_has_event(int cls, int number) {
    for (int list = 1; list <= 2; list++)
        for (const int16_t* e = class_list(cls, list); *e; e++)
            if (*e == number) return true;
    return false;
}

pocket* gui_event_list(int cls) { return name_list(class_list(cls, 1)); }

pocket* gui_method_list(int cls) { return name_list(class_list(cls, 2)); }

int gui_event_count() { return GUI_EVENT_ROWS; }

int gui_event_at(int i, const char16_t** name) {
    *name = gui_event_rows[i].name;
    return gui_event_rows[i].number;
}

void gui_class_names(int cls, int list, void (*fn)(const char16_t* name, void* context), void* context) {
    switch (list) {
        case 0:
            // Type first, whatever the class's own rows; a name that several
            // identifiers of the class carry is listed once
            fn(gui_property_names[0], context);
            for (int id = 1; id < GUI_PROPERTY_IDS; id++) {
                uint8_t c = gui_matrix_cell(id, cls);
                if (!c || (c & PM_HIDDEN)) continue;
                bool seen = false;
                for (int j = 0; j < id && !seen; j++) {
                    uint8_t d = gui_matrix_cell(j, cls);
                    seen = d && !(d & PM_HIDDEN) && same16(gui_property_names[j], gui_property_names[id]);
                }
                if (!seen) fn(gui_property_names[id], context);
            }
            break;
        case 1: case 2:
            for (const int16_t* e = class_list(cls, list); *e; e++)
                if (!internal(*e)) fn(gui_event_name(*e), context);
            break;
        default:
            for (int c = 0; c < GUI_CLASS_COUNT; c++)
                if (c != GC_NAMESPACE && gui_may_own(cls, c)) fn(class_names[c], context);
            break;
    }
}
