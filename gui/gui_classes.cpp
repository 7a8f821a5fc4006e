// The classes the object model knows, the properties each takes and their
// positional order, and the event and method names with their numbers.
#include <cstring>
#include "gui_model.h"
#include "error.h"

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

constexpr uint64_t bit(int i) { return uint64_t(1) << i; }
constexpr uint64_t COMMON = bit(PX_TYPE) | bit(PX_EVENT) | bit(PX_DATA) | bit(PX_KEEPONCLOSE) |
                            bit(PX_METHODLIST) | bit(PX_CHILDLIST) | bit(PX_EVENTLIST) | bit(PX_PROPLIST) |
                            bit(PX_HANDLE);
constexpr uint64_t WINDOW = COMMON | bit(PX_POSN) | bit(PX_SIZE) | bit(PX_FCOL) | bit(PX_BCOL) | bit(PX_COORD) |
                            bit(PX_ACTIVE) | bit(PX_VISIBLE) | bit(PX_TEXTSIZE) | bit(PX_HINT) | bit(PX_TIP);
constexpr uint64_t CONTROL = WINDOW | bit(PX_ATTACH) | bit(PX_TABINDEX);

struct class_row {
    int code;
    uint64_t props;
    int8_t positional[5];
    int parents;          // bit per owner kind below
    int16_t events[16];   // 0 ended
    int16_t methods[8];
};
enum { OWN_ROOT = 1, OWN_FORM = 2, OWN_CONTAINER = 4, OWN_CONTROL = 8 };

const class_row class_rows[] = {
    {GC_ROOT, COMMON | bit(PX_CAPTION) | bit(PX_COORD) | bit(PX_APLVERSION) | bit(PX_SIZE) | bit(PX_TEXTSIZE),
     {-1}, 0, {131, 132, 140, 820, 821, 822, 0}, {145, 147, 148, 263, 264, 510, 0}},
    {GC_FORM,
     WINDOW | bit(PX_CAPTION) | bit(PX_STYLE) | bit(PX_STATE) | bit(PX_BORDER) | bit(PX_SIZEABLE) |
         bit(PX_MOVEABLE),
     {PX_CAPTION, PX_POSN, PX_SIZE, -1}, OWN_ROOT | OWN_FORM,
     {1, 2, 3, 5, 22, 31, 32, 33, 34, 35, 40, 41, 0}, {147, 0}},
    {GC_SUBFORM, WINDOW | bit(PX_STATE) | bit(PX_BORDER) | bit(PX_ATTACH) | bit(PX_TABINDEX) | bit(PX_CAPTION),
     {PX_POSN, PX_SIZE, -1}, OWN_FORM | OWN_CONTAINER,
     {1, 2, 3, 5, 22, 31, 32, 33, 34, 35, 40, 41, 0}, {147, 0}},
    {GC_BUTTON, CONTROL | bit(PX_CAPTION) | bit(PX_STYLE) | bit(PX_STATE) | bit(PX_DEFAULT) | bit(PX_CANCEL),
     {PX_CAPTION, PX_POSN, PX_SIZE, PX_STYLE, -1}, OWN_FORM | OWN_CONTAINER,
     {1, 2, 3, 5, 22, 30, 31, 33, 34, 40, 41, 0}, {0}},
    {GC_LABEL, CONTROL | bit(PX_CAPTION), {PX_CAPTION, PX_POSN, PX_SIZE, -1}, OWN_FORM | OWN_CONTAINER,
     {1, 2, 3, 5, 31, 33, 34, 0}, {0}},
    {GC_STATIC, CONTROL | bit(PX_STYLE) | bit(PX_BORDER), {PX_POSN, PX_SIZE, -1}, OWN_FORM | OWN_CONTAINER,
     {1, 2, 3, 5, 31, 32, 33, 34, 0}, {0}},
    {GC_GROUP, CONTROL | bit(PX_CAPTION), {PX_CAPTION, PX_POSN, PX_SIZE, -1}, OWN_FORM | OWN_CONTAINER,
     {1, 2, 3, 5, 31, 33, 34, 0}, {0}},
    {GC_EDIT,
     CONTROL | bit(PX_TEXT) | bit(PX_STYLE) | bit(PX_MAXLENGTH) | bit(PX_PASSWORD) | bit(PX_READONLY) |
         bit(PX_VALUE),
     {PX_TEXT, PX_POSN, PX_SIZE, PX_STYLE, -1}, OWN_FORM | OWN_CONTAINER,
     {1, 2, 3, 5, 22, 31, 33, 34, 36, 40, 41, 0}, {0}},
    {GC_TIMER, COMMON | bit(PX_INTERVAL) | bit(PX_ACTIVE), {PX_INTERVAL, -1},
     OWN_ROOT | OWN_FORM | OWN_CONTAINER | OWN_CONTROL, {33, 34, 140, 0}, {0}},
};

const class_row* row_of(int cls) {
    for (const class_row& r : class_rows)
        if (r.code == cls) return &r;
    return nullptr;
}

int owner_kind(int cls) {
    switch (cls) {
        case GC_ROOT: return OWN_ROOT;
        case GC_FORM: return OWN_FORM;
        case GC_SUBFORM: case GC_GROUP: case GC_STATIC: return OWN_CONTAINER;
        default: return OWN_CONTROL;
    }
}

struct event_row {
    int number;
    const char16_t* name;
};
const event_row event_rows[] = {
    {0, u"All"},           {1, u"MouseDown"},    {2, u"MouseUp"},        {3, u"MouseMove"},
    {5, u"MouseDblClick"}, {6, u"MouseEnter"},   {7, u"MouseLeave"},     {11, u"DragDrop"},
    {22, u"KeyPress"},     {30, u"Select"},      {31, u"Configure"},     {32, u"Expose"},
    {33, u"Close"},        {34, u"Create"},      {35, u"StateChange"},   {36, u"Change"},
    {40, u"GotFocus"},     {41, u"LostFocus"},   {131, u"ExitWindows"},  {132, u"ExitApp"},
    {140, u"Timer"},       {145, u"GetCommandLine"}, {147, u"Wait"},     {148, u"GetCommandLineArgs"},
    {263, u"IDNToDate"},   {264, u"DateToIDN"},  {510, u"GetEnvironment"}, {547, u"SetEventInfo"},
    {548, u"GetAllEvents"}, {820, u"Fix"},        {821, u"Format"},       {822, u"AfterFix"},
};

pocket* name_list(const int16_t* numbers, bool on) {
    uint64_t n = 0;
    while (numbers[n]) n++;
    temps_node list;
    temps_push(&list, pocket_alloc(ET_NESTED, 1, n));
    for (uint64_t i = 0; i < n; i++) gui_items(list.pocket)[i] = as_word(add_ref(shared_zero()));
    for (uint64_t i = 0; i < n; i++) {
        char16_t buf[64] = u"on";
        const char16_t* name = gui_event_name(numbers[i]);
        uint64_t k = on ? 2 : 0;
        for (uint64_t j = 0; name[j] && k < 63; j++) buf[k++] = name[j];
        buf[k] = 0;
        pocket* t = gui_text_value(buf);
        word* cell = &gui_items(list.pocket)[i];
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

bool gui_class_built(int code) { return code != GC_ROOT && row_of(code) != nullptr; }

int gui_property_index(const char32_t* text, uint64_t n) {
    for (int i = 0; i < gui_property_count; i++)
        if (same(gui_properties[i].name, text, n)) return i;
    return -1;
}

int gui_property_of_id(int id) {
    for (int i = 0; i < gui_property_count; i++)
        if (gui_properties[i].id == id) return i;
    return -1;
}

bool gui_class_has_property(int cls, int index) {
    if (cls == GC_NAMESPACE)
        return index == PX_TYPE || index == PX_CHILDLIST || index == PX_EVENTLIST || index == PX_PROPLIST;
    const class_row* r = row_of(cls);
    return r && index >= 0 && index < PX_COUNT && (r->props >> index) & 1;
}

const int8_t* gui_positional_properties(int cls) {
    const class_row* r = row_of(cls);
    static const int8_t none[1] = {-1};
    return r ? r->positional : none;
}

bool gui_may_own(int parent_cls, int child_cls) {
    const class_row* r = row_of(child_cls);
    return r && (r->parents & owner_kind(parent_cls));
}

int gui_event_number(const char32_t* text, uint64_t n) {
    for (const event_row& e : event_rows)
        if (same(e.name, text, n)) return e.number;
    return -1;
}

const char16_t* gui_event_name(int number) {
    for (const event_row& e : event_rows)
        if (e.number == number) return e.name;
    return nullptr;
}

bool gui_class_has_event(int cls, int number) {
    const class_row* r = row_of(cls);
    if (!r) return false;
    for (int i = 0; r->events[i]; i++)
        if (r->events[i] == number) return true;
    for (int i = 0; r->methods[i]; i++)
        if (r->methods[i] == number) return true;
    return false;
}

pocket* gui_event_list(int cls) {
    const class_row* r = row_of(cls);
    static const int16_t none[1] = {0};
    return name_list(r ? r->events : none, false);
}

pocket* gui_method_list(int cls) {
    const class_row* r = row_of(cls);
    static const int16_t none[1] = {0};
    return name_list(r ? r->methods : none, false);
}

int gui_event_count() { return int(sizeof event_rows / sizeof event_rows[0]); }

int gui_event_at(int i, const char16_t** name) {
    *name = event_rows[i].name;
    return event_rows[i].number;
}

void gui_class_names(int cls, int list, void (*fn)(const char16_t* name, void* context), void* context) {
    const class_row* r = row_of(cls);
    switch (list) {
        case 0:
            for (int i = 0; i < gui_property_count; i++)
                if (gui_class_has_property(cls, i)) fn(gui_properties[i].name, context);
            break;
        case 1: case 2: {
            const int16_t* numbers = !r ? nullptr : list == 1 ? r->events : r->methods;
            for (int i = 0; numbers && numbers[i]; i++)
                if (const char16_t* name = gui_event_name(numbers[i])) fn(name, context);
            break;
        }
        default:
            for (const class_row& c : class_rows)
                if (c.code != GC_ROOT && gui_may_own(cls, c.code)) fn(class_names[c.code], context);
            break;
    }
}
