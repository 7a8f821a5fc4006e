// The style table: each class's style words with their getters and setters,
// and the bits each keyword or Boolean value of a style property sets.
#include "style_table.h"

#include "error.h"
#include "gui_model.h"
#include "gui_shared_answers.h"
#include "hwnd_data.h"
#include "../platform/windows/controls.h"

// Translates style properties between their APL-side values (a keyword or 0/1) and the bits of up
// to three style words of a control. The rows table leads from a class to its properties and to
// the values of each, and also gives the functions that read and write each word. Going in,
// style_table_set gathers bits and masks in a style_record, and style_table_apply merges them into
// the words the control has now. Coming out, style_table_read_words fetches the words and
// style_table_decode finds the value that fits them. gui_style_check tests a value by the same
// matching rule without changing anything.
int coolband_index_of(int band);   // its band's place on its bar, -1 when none

namespace {

// ---- bits ----
constexpr uint32_t TCS_SCROLLOPPOSITE = 0x1, TCS_BOTTOM = 0x2, TCS_RIGHT = 0x2, TCS_MULTISELECT = 0x4,
                   TCS_FLATBUTTONS = 0x8, TCS_FORCEICONLEFT = 0x10, TCS_FORCELABELLEFT = 0x20, TCS_HOTTRACK = 0x40,
                   TCS_VERTICAL = 0x80, TCS_BUTTONS = 0x100, TCS_MULTILINE = 0x200, TCS_RAGGEDRIGHT = 0x800,
                   TCS_FOCUSONBUTTONDOWN = 0x1000, TCS_FOCUSNEVER = 0x8000, TCS_EX_FLATSEPARATORS = 0x1;
// CCS_BOTTOM (0x3) contains CCS_TOP (0x1), so testing the top bit alone cannot tell the two apart;
// compare under the full mask.
constexpr uint32_t CCS_TOP = 0x1, CCS_BOTTOM = 0x3, CCS_NODIVIDER = 0x40, CCS_VERT = 0x80;
constexpr uint32_t TBSTYLE_WRAPABLE = 0x200, TBSTYLE_FLAT = 0x800, TBSTYLE_LIST = 0x1000,
                   TBSTYLE_TRANSPARENT = 0x8000, TBSTYLE_EX_DRAWDDARROWS = 0x1;
constexpr uint32_t RBS_VARHEIGHT = 0x200, RBS_BANDBORDERS = 0x400, RBS_FIXEDORDER = 0x800,
                   RBS_VERTICALGRIPPER = 0x4000, RBS_DBLCLKTOGGLE = 0x8000;
constexpr uint32_t RBBS_BREAK = 0x1, RBBS_FIXEDSIZE = 0x2, RBBS_CHILDEDGE = 0x4, RBBS_VARIABLEHEIGHT = 0x40,
                   RBBS_GRIPPERALWAYS = 0x80, RBBS_NOGRIPPER = 0x100;
// BTNS_CHECKGROUP (0x6) contains BTNS_CHECK (0x2): a radio button also has the check bit set.
constexpr uint32_t BTNS_SEP = 0x1, BTNS_CHECK = 0x2, BTNS_CHECKGROUP = 0x6, BTNS_DROPDOWN = 0x8;
constexpr uint32_t LVS_SHOWSELALWAYS = 0x8, LVS_EX_GRIDLINES = 0x1, LVS_EX_CHECKBOXES = 0x4,
                   LVS_EX_FULLROWSELECT = 0x20;
constexpr uint32_t PBS_SMOOTH = 0x1, PBS_MARQUEE = 0x8;
constexpr uint32_t TVS_SHOWSELALWAYS = 0x20, TVS_CHECKBOXES = 0x100, TVS_SINGLEEXPAND = 0x400,
                   TVS_FULLROWSELECT = 0x1000;
constexpr uint32_t MCS_WEEKNUMBERS = 0x4, MCS_NOTODAYCIRCLE = 0x8, MCS_NOTODAY = 0x10;
constexpr uint32_t DTS_UPDOWN = 0x1, DTS_SHOWNONE = 0x2;
constexpr uint32_t BIF_EDITBOX = 0x10, BIF_BROWSEFORCOMPUTER = 0x1000, BIF_BROWSEFORPRINTER = 0x2000,
                   BIF_BROWSEINCLUDEFILES = 0x4000;
constexpr uint32_t CBES_EX_NOEDITIMAGE = 0x1, CBES_EX_NOEDITIMAGEINDENT = 0x2, CBES_EX_PATHWORDBREAKPROC = 0x4,
                   CBES_EX_CASESENSITIVE = 0x10;
constexpr uint32_t ACS_CENTER = 0x1, ACS_TRANSPARENT = 0x2, ACS_AUTOPLAY = 0x4;
constexpr uint32_t MCIWNDF_NOAUTOSIZEWINDOW = 0x1, MCIWNDF_NOPLAYBAR = 0x2, MCIWNDF_NOAUTOSIZEMOVIE = 0x4,
                   MCIWNDF_NOMENU = 0x8, MCIWNDF_SHOWNAME = 0x10, MCIWNDF_SHOWPOS = 0x20, MCIWNDF_SHOWMODE = 0x40,
                   MCIWNDF_NOERRORDLG = 0x4000, MCIWNDF_NOOPEN = 0x8000;

// ---- messages of the word functions ----
constexpr unsigned TCM_SETEXTENDEDSTYLE = 0x1334, TCM_GETEXTENDEDSTYLE = 0x1335, TB_SETEXTENDEDSTYLE = 0x454,
                   TB_GETEXTENDEDSTYLE = 0x455, LVM_SETEXTENDEDLISTVIEWSTYLE = 0x1036,
                   LVM_GETEXTENDEDLISTVIEWSTYLE = 0x1037, CBEM_SETEXTENDEDSTYLE = 0x40E,
                   CBEM_GETEXTENDEDSTYLE = 0x409, RB_SETBANDINFOW = 0x40B, RB_GETBANDINFOW = 0x41C,
                   TB_GETBUTTONINFOW = 0x43F, TB_SETBUTTONINFOW = 0x440, MCIWNDM_CHANGESTYLES = 0x487,
                   MCIWNDM_GETSTYLES = 0x488, RBBIM_STYLE = 0x1, TBIF_STYLE = 0x8;
constexpr int32_t HWD_COLOR_BUTTON = 28;   // the colour button's record: its style word first

// Enough of the band and button information records for their style.
struct band_info {
    // The mask given with the record limits the message to fStyle, so the band's other settings
    // stay as they are.
    unsigned cbSize, fMask, fStyle;
};
struct button_info {
    unsigned cbSize, dwMask;
    int idCommand, iImage;
    // The button's style is a single byte here, so set_button narrows the word to 8 bits.
    uint8_t fsState, fsStyle;
};

// ---- the table ----
struct value_entry {
    const char16_t* keyword;   // null: a number
    int number;
    uint32_t mask, bits;
    int word;
};
struct property_entry {
    int id;
    const value_entry* values;   // ended by mask 0
};
// Both kinds get the window and the object number: most use the window, while bands, tool buttons
// and BrowseBoxes, which are reached through their object, use the number.
typedef uint32_t (*word_get)(HWND w, int n);
// word is the complete new word, already merged with the old one, and mask tells which bits were
// meant to change. Setters that replace the whole word ignore the mask.
typedef void (*word_set)(HWND w, int n, uint32_t mask, uint32_t word);
struct class_row {
    int cls;
    const property_entry* props;   // ended by id 0
    // Slot 0 is the main style word, slot 1 the window's extended style and slot 2 the control's
    // own extended word; null where the class has none. A value_entry's word indexes these slots.
    word_get get[3];
    word_set set[3];
};

// FLAG_ON is for a bit that means yes: 1 sets it and 0 clears it. FLAG_OFF is for a bit that means
// no: 1 clears it and 0 sets it. Each makes two number entries and the end mark.
#define FLAG_ON(bit, w) {{nullptr, 0, bit, 0, w}, {nullptr, 1, bit, bit, w}, {nullptr, 0, 0, 0, 0}}
#define FLAG_OFF(bit, w) {{nullptr, 1, bit, 0, w}, {nullptr, 0, bit, bit, w}, {nullptr, 0, 0, 0, 0}}
// Keyword values live in word 0; only the FLAG macros take a word index.
#define KW(k, m, b) {k, 0, m, b, 0}
#define END_VALUES {nullptr, 0, 0, 0, 0}

// TabControl
const value_entry tc_multiline[] = FLAG_ON(TCS_MULTILINE, 0);
// Property 348 is a single bit seen from two sides: "None" sets the ragged-right bit, "Right"
// clears it.
const value_entry tc_justify[] = {KW(u"None", TCS_RAGGEDRIGHT, TCS_RAGGEDRIGHT), KW(u"Right", TCS_RAGGEDRIGHT, 0),
                                  END_VALUES};
constexpr uint32_t TC_ALIGN = TCS_BOTTOM | TCS_VERTICAL | TCS_RIGHT;
// The mask is 0x82. Bottom is 0x02, Right 0x82, Left 0x80 and Top 0, so each of the four patterns
// has one keyword.
const value_entry tc_align[] = {KW(u"Bottom", TC_ALIGN, TCS_BOTTOM), KW(u"Top", TC_ALIGN, 0),
                                KW(u"Right", TC_ALIGN, TCS_VERTICAL | TCS_RIGHT), KW(u"Left", TC_ALIGN, TCS_VERTICAL),
                                END_VALUES};
constexpr uint32_t TC_TABJ = TCS_FORCEICONLEFT | TCS_FORCELABELLEFT;
// Both spellings of the centred value have bits 0. Decoding takes the first, so "Center" is
// accepted but reads back as "Centre".
const value_entry tc_tabjustify[] = {KW(u"IconEdge", TC_TABJ, TCS_FORCEICONLEFT), KW(u"Edge", TC_TABJ, TCS_FORCELABELLEFT),
                                     KW(u"Centre", TC_TABJ, 0), KW(u"Center", TC_TABJ, 0), END_VALUES};
constexpr uint32_t TC_STYLE = TCS_BUTTONS | TCS_FLATBUTTONS;
const value_entry tc_style[] = {KW(u"FlatTabs", TC_STYLE, TCS_FLATBUTTONS),
                                KW(u"FlatButtons", TC_STYLE, TCS_BUTTONS | TCS_FLATBUTTONS),
                                KW(u"Buttons", TC_STYLE, TCS_BUTTONS), KW(u"Tabs", TC_STYLE, 0), END_VALUES};
const value_entry tc_multiselect[] = FLAG_ON(TCS_MULTISELECT, 0);
constexpr uint32_t TC_FOCUS = TCS_FOCUSNEVER | TCS_FOCUSONBUTTONDOWN;
const value_entry tc_tabfocus[] = {KW(u"Normal", TC_FOCUS, 0), KW(u"Never", TC_FOCUS, TCS_FOCUSNEVER),
                                   KW(u"ButtonDown", TC_FOCUS, TCS_FOCUSONBUTTONDOWN), END_VALUES};
const value_entry tc_hottrack[] = FLAG_ON(TCS_HOTTRACK, 0);
const value_entry tc_scrollopposite[] = FLAG_ON(TCS_SCROLLOPPOSITE, 0);
const value_entry tc_flatseparators[] = FLAG_ON(TCS_EX_FLATSEPARATORS, 2);
const property_entry tabcontrol[] = {{346, tc_multiline}, {348, tc_justify},       {350, tc_align},
                                     {349, tc_tabjustify}, {20, tc_style},          {351, tc_multiselect},
                                     {352, tc_tabfocus},   {353, tc_hottrack},      {354, tc_scrollopposite},
                                     {355, tc_flatseparators}, {0, nullptr}};
// Grid
const value_entry grid_showsel[] = FLAG_OFF(0x1, 0);
const value_entry grid_showborder[] = FLAG_OFF(0x2, 0);
const property_entry grid[] = {{423, grid_showsel}, {424, grid_showborder}, {0, nullptr}};
// ToolControl and ButtonEdit
const value_entry tb_divider[] = FLAG_OFF(CCS_NODIVIDER, 0);
const value_entry tb_multiline[] = FLAG_ON(TBSTYLE_WRAPABLE, 0);
constexpr uint32_t TB_STYLE = TBSTYLE_LIST | TBSTYLE_FLAT;
const value_entry tb_style[] = {KW(u"List", TB_STYLE, TBSTYLE_LIST), KW(u"FlatList", TB_STYLE, TBSTYLE_LIST | TBSTYLE_FLAT),
                                KW(u"FlatButtons", TB_STYLE, TBSTYLE_FLAT), KW(u"Buttons", TB_STYLE, 0), END_VALUES};
const value_entry tb_transparent[] = FLAG_ON(TBSTYLE_TRANSPARENT, 0);
const value_entry tb_dropdown[] = FLAG_ON(TBSTYLE_EX_DRAWDDARROWS, 2);
const property_entry toolcontrol[] = {{363, tb_divider}, {346, tb_multiline}, {20, tb_style},
                                      {356, tb_transparent}, {370, tb_dropdown}, {0, nullptr}};
// a ButtonEdit's button takes the bar's Style and Transparent only
const property_entry buttonedit[] = {{20, tb_style}, {356, tb_transparent}, {0, nullptr}};
// CoolBar
constexpr uint32_t CB_ALIGN = CCS_BOTTOM | CCS_TOP | CCS_VERT;
// None of the four patterns is 0 (0x03, 0x01, 0x83, 0x81), so a bar with none of these bits set
// decodes to no value at all.
const value_entry cb_align[] = {KW(u"Bottom", CB_ALIGN, CCS_BOTTOM), KW(u"Top", CB_ALIGN, CCS_TOP),
                                KW(u"Right", CB_ALIGN, CCS_VERT | CCS_BOTTOM), KW(u"Left", CB_ALIGN, CCS_VERT | CCS_TOP),
                                END_VALUES};
const value_entry cb_bandborders[] = FLAG_ON(RBS_BANDBORDERS, 0);
const value_entry cb_dblclk[] = FLAG_ON(RBS_DBLCLKTOGGLE, 0);
const value_entry cb_fixedorder[] = FLAG_ON(RBS_FIXEDORDER, 0);
const value_entry cb_varheight[] = FLAG_ON(RBS_VARHEIGHT, 0);
const value_entry cb_vgripper[] = FLAG_ON(RBS_VERTICALGRIPPER, 0);
const property_entry coolbar[] = {{364, cb_align},      {357, cb_bandborders}, {359, cb_dblclk},
                                  {360, cb_fixedorder}, {361, cb_varheight},   {362, cb_vgripper}, {0, nullptr}};
// CoolBand
const value_entry band_newline[] = FLAG_ON(RBBS_BREAK, 0);
const value_entry band_childedge[] = FLAG_ON(RBBS_CHILDEDGE, 0);
const value_entry band_fixed[] = FLAG_ON(RBBS_FIXEDSIZE, 0);
constexpr uint32_t BAND_GRIP = RBBS_NOGRIPPER | RBBS_GRIPPERALWAYS;
// "Auto" is the absence of both bits. It is also what decoding answers if both are set, as that
// pattern fits no other entry.
const value_entry band_gripper[] = {KW(u"Auto", BAND_GRIP, 0), KW(u"Never", BAND_GRIP, RBBS_NOGRIPPER),
                                    KW(u"Always", BAND_GRIP, RBBS_GRIPPERALWAYS), END_VALUES};
// every band keeps RBBS_VARIABLEHEIGHT: no property clears it
const property_entry coolband[] = {{365, band_newline}, {358, band_childedge}, {366, band_fixed},
                                   {367, band_gripper}, {0, nullptr}};
// ToolButton
const value_entry button_style[] = {KW(u"DropDown", 0xF, BTNS_DROPDOWN), KW(u"Separator", 0xF, BTNS_SEP),
                                    KW(u"Check", 0xF, BTNS_CHECK), KW(u"Radio", 0xF, BTNS_CHECKGROUP),
                                    KW(u"Push", 0xF, 0), END_VALUES};
const property_entry toolbutton[] = {{20, button_style}, {0, nullptr}};
// ListView
const value_entry lv_checkboxes[] = FLAG_ON(LVS_EX_CHECKBOXES, 2);
const value_entry lv_fullrow[] = FLAG_ON(LVS_EX_FULLROWSELECT, 2);
const value_entry lv_gridlines[] = FLAG_ON(LVS_EX_GRIDLINES, 2);
// Unlike the three before it, this is an ordinary window style, so it goes to word 0 and not to
// the extended word. The same property, 423, is an inverted bit for the Grid.
const value_entry lv_showsel[] = FLAG_ON(LVS_SHOWSELALWAYS, 0);
const property_entry listview[] = {{371, lv_checkboxes}, {372, lv_fullrow}, {373, lv_gridlines}, {423, lv_showsel},
                                   {0, nullptr}};
// ProgressBar
constexpr uint32_t PB_STYLE = PBS_MARQUEE | PBS_SMOOTH;
const value_entry pb_style[] = {KW(u"Normal", PB_STYLE, 0), KW(u"Marquee", PB_STYLE, PBS_MARQUEE),
                                KW(u"Smooth", PB_STYLE, PBS_SMOOTH), END_VALUES};
const property_entry progressbar[] = {{374, pb_style}, {0, nullptr}};
// TreeView
const value_entry tv_checkboxes[] = FLAG_ON(TVS_CHECKBOXES, 0);
const value_entry tv_fullrow[] = FLAG_ON(TVS_FULLROWSELECT, 0);
const value_entry tv_single[] = FLAG_ON(TVS_SINGLEEXPAND, 0);
const value_entry tv_showsel[] = FLAG_ON(TVS_SHOWSELALWAYS, 0);
const property_entry treeview[] = {{371, tv_checkboxes}, {372, tv_fullrow}, {375, tv_single}, {423, tv_showsel},
                                   {0, nullptr}};
// Calendar
const value_entry cal_weeks[] = FLAG_ON(MCS_WEEKNUMBERS, 0);
const value_entry cal_today[] = FLAG_OFF(MCS_NOTODAY, 0);
const value_entry cal_circle[] = FLAG_OFF(MCS_NOTODAYCIRCLE, 0);
const property_entry calendar[] = {{125, cal_weeks}, {123, cal_today}, {124, cal_circle}, {0, nullptr}};
// DateTimePicker
const value_entry dtp_check[] = FLAG_ON(DTS_SHOWNONE, 0);
const value_entry dtp_style[] = {KW(u"UpDown", DTS_UPDOWN, DTS_UPDOWN), KW(u"Combo", DTS_UPDOWN, 0), END_VALUES};
const property_entry datetimepicker[] = {{127, dtp_check}, {20, dtp_style}, {0, nullptr}};
// BrowseBox
constexpr uint32_t BB_FOR = BIF_BROWSEINCLUDEFILES | BIF_BROWSEFORPRINTER | BIF_BROWSEFORCOMPUTER;
const value_entry bb_for[] = {KW(u"File", BB_FOR, BIF_BROWSEINCLUDEFILES), KW(u"Printer", BB_FOR, BIF_BROWSEFORPRINTER),
                              KW(u"Computer", BB_FOR, BIF_BROWSEFORCOMPUTER), KW(u"Directory", BB_FOR, 0), END_VALUES};
const value_entry bb_edit[] = FLAG_ON(BIF_EDITBOX, 0);
const property_entry browsebox[] = {{41, bb_for}, {44, bb_edit}, {0, nullptr}};
// ColorButton
const value_entry cbtn_dropdown[] = FLAG_OFF(0x1, 2);
const value_entry cbtn_other[] = FLAG_OFF(0x2, 2);
const property_entry colorbutton[] = {{370, cbtn_dropdown}, {24, cbtn_other}, {0, nullptr}};
// ComboEx
const value_entry cbx_case[] = FLAG_ON(CBES_EX_CASESENSITIVE, 2);
const value_entry cbx_image[] = FLAG_OFF(CBES_EX_NOEDITIMAGE, 2);
const value_entry cbx_path[] = FLAG_ON(CBES_EX_PATHWORDBREAKPROC, 2);
const value_entry cbx_indent[] = FLAG_OFF(CBES_EX_NOEDITIMAGEINDENT, 2);
const property_entry comboex[] = {{111, cbx_case}, {112, cbx_image}, {114, cbx_path}, {113, cbx_indent}, {0, nullptr}};
// Animation
const value_entry anim_play[] = FLAG_ON(ACS_AUTOPLAY, 0);
// "Center" comes before "Centre" here, so the set bit reads back as "Center", the reverse of the
// tab justification above.
const value_entry anim_align[] = {KW(u"None", ACS_CENTER, 0), KW(u"Center", ACS_CENTER, ACS_CENTER),
                                  KW(u"Centre", ACS_CENTER, ACS_CENTER), END_VALUES};
const value_entry anim_transparent[] = FLAG_ON(ACS_TRANSPARENT, 0);
const property_entry animation[] = {{391, anim_play}, {393, anim_align}, {392, anim_transparent}, {0, nullptr}};
// MMControl
const value_entry mci_sizewin[] = FLAG_OFF(MCIWNDF_NOAUTOSIZEWINDOW, 0);
const value_entry mci_sizemovie[] = FLAG_OFF(MCIWNDF_NOAUTOSIZEMOVIE, 0);
const value_entry mci_errdlg[] = FLAG_OFF(MCIWNDF_NOERRORDLG, 0);
const value_entry mci_menu[] = FLAG_OFF(MCIWNDF_NOMENU, 0);
const value_entry mci_open[] = FLAG_OFF(MCIWNDF_NOOPEN, 0);
const value_entry mci_playbar[] = FLAG_OFF(MCIWNDF_NOPLAYBAR, 0);
const value_entry mci_mode[] = FLAG_ON(MCIWNDF_SHOWMODE, 0);
const value_entry mci_name[] = FLAG_ON(MCIWNDF_SHOWNAME, 0);
const value_entry mci_pos[] = FLAG_ON(MCIWNDF_SHOWPOS, 0);
const property_entry mmcontrol[] = {{400, mci_sizewin}, {401, mci_sizemovie}, {402, mci_errdlg},
                                    {403, mci_menu},    {404, mci_open},      {405, mci_playbar},
                                    {406, mci_mode},    {407, mci_name},      {408, mci_pos},
                                    {0, nullptr}};

// ---- word functions ----
uint32_t get_style(HWND w, int) { return uint32_t(GetWindowLongPtrW(w, GWL_STYLE)); }
uint32_t get_exstyle(HWND w, int) { return uint32_t(GetWindowLongPtrW(w, GWL_EXSTYLE)); }
// SetWindowLongPtrW replaces the whole word, so v must carry the bits to be kept;
// style_table_apply sees to that.
void set_style(HWND w, int, uint32_t, uint32_t v) {
    if (IsWindow(w)) SetWindowLongPtrW(w, GWL_STYLE, intptr_t(v));
}
void set_exstyle(HWND w, int, uint32_t, uint32_t v) {
    if (IsWindow(w)) SetWindowLongPtrW(w, GWL_EXSTYLE, intptr_t(v));
}
uint32_t get_tc_ex(HWND w, int) { return uint32_t(SendMessageW(w, TCM_GETEXTENDEDSTYLE, 0, 0)); }
// A zero wParam makes the message apply to all extended styles, so v has to be the merged word
// here as well.
void set_tc_ex(HWND w, int, uint32_t, uint32_t v) { SendMessageW(w, TCM_SETEXTENDEDSTYLE, 0, LPARAM(v)); }
uint32_t get_tb_ex(HWND w, int) { return uint32_t(SendMessageW(w, TB_GETEXTENDEDSTYLE, 0, 0)); }
void set_tb_ex(HWND w, int, uint32_t, uint32_t v) { SendMessageW(w, TB_SETEXTENDEDSTYLE, 0, LPARAM(v)); }
uint32_t get_lv_ex(HWND w, int) { return uint32_t(SendMessageW(w, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)); }
// The list view changes only the bits named in the mask passed as wParam.
void set_lv_ex(HWND w, int, uint32_t m, uint32_t v) { SendMessageW(w, LVM_SETEXTENDEDLISTVIEWSTYLE, m, LPARAM(v)); }
uint32_t get_cbx_ex(HWND w, int) { return uint32_t(SendMessageW(w, CBEM_GETEXTENDEDSTYLE, 0, 0)); }
void set_cbx_ex(HWND w, int, uint32_t m, uint32_t v) { SendMessageW(w, CBEM_SETEXTENDEDSTYLE, m, LPARAM(v)); }
uint32_t get_mci(HWND w, int) { return uint32_t(SendMessageW(w, MCIWNDM_GETSTYLES, 0, 0)); }
void set_mci(HWND w, int, uint32_t m, uint32_t v) { SendMessageW(w, MCIWNDM_CHANGESTYLES, m, LPARAM(v)); }

// A band is found on its CoolBar by its band identifier.
HWND parent_window(int n) {
    int32_t* h = gui_head(n);
    return h ? HWND(gui_window_handle(h[H_PARENT])) : 0;
}
uint32_t get_band(HWND, int n) {
    band_info b{sizeof b, RBBIM_STYLE, 0};
    // The message takes the band's present position, so the index is looked up for each call and
    // not kept. fStyle starts at 0, which is what remains if nothing is filled in.
    SendMessageW(parent_window(n), RB_GETBANDINFOW, WPARAM(coolband_index_of(n)), LPARAM(&b));
    return b.fStyle;
}
void set_band(HWND, int n, uint32_t, uint32_t v) {
    band_info b{sizeof b, RBBIM_STYLE, v};
    SendMessageW(parent_window(n), RB_SETBANDINFOW, WPARAM(coolband_index_of(n)), LPARAM(&b));
}
uint32_t get_button(HWND, int n) {
    button_info b{sizeof b, TBIF_STYLE, n, 0, 0, 0};
    // The object number doubles as the button's command identifier on the bar.
    SendMessageW(parent_window(n), TB_GETBUTTONINFOW, WPARAM(n), LPARAM(&b));
    return b.fsStyle;
}
void set_button(HWND, int n, uint32_t, uint32_t v) {
    button_info b{sizeof b, TBIF_STYLE, n, 0, 0, uint8_t(v)};
    HWND bar = parent_window(n);
    SendMessageW(bar, TB_SETBUTTONINFOW, WPARAM(n), LPARAM(&b));
    // The whole bar is invalidated, background included, so that the button is redrawn in its new
    // style.
    InvalidateRect(bar, nullptr, 1);
}
// A ButtonEdit's style properties are its button's window style.
HWND button_child(HWND w) {
    // Looks through the direct children for the one with control identifier 1; a null window gives
    // 0 without a search.
    for (HWND c = w ? GetWindow(w, GW_CHILD) : 0; c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongPtrW(c, GWLP_ID) == 1) return c;
    return 0;
}
// With no such child the word reads as 0, and the setter below does nothing.
uint32_t get_child_style(HWND w, int n) { return button_child(w) ? get_style(button_child(w), n) : 0; }
void set_child_style(HWND w, int n, uint32_t m, uint32_t v) {
    if (HWND c = button_child(w)) set_style(c, n, m, v);
}

// A BrowseBox has no window: its word is made from the values its record
// keeps, so it goes with the object and is saved with it.
uint32_t get_browse(HWND, int n) {
    style_record rec;
    for (const property_entry* p = browsebox; p->id; p++)
        if (word v = gui_other_value(n, p->id)) style_table_set_value(80, p->id, v, &rec);
    return rec.value[0];
}
// Nothing to write: the next get_browse works the word out from the stored values.
void set_browse(HWND, int, uint32_t, uint32_t) {}
uint32_t get_color_button(HWND w, int) {
    auto* rec = reinterpret_cast<const uint32_t*>(hwnd_data_find(w, HWD_COLOR_BUTTON));
    // Without a record all bits read as set, and as both properties are inverted, each then
    // decodes as 0.
    return rec ? rec[0] : 0xFFFFFFFFu;
}
void set_color_button(HWND w, int, uint32_t, uint32_t v) {
    if (auto* rec = reinterpret_cast<uint32_t*>(hwnd_data_find(w, HWD_COLOR_BUTTON))) rec[0] = v;
}

// One row per class number, ended by class 0. Each getter has its setter in the same slot, so a
// merge starts from the control's real word. No entry in the tables above uses word 1, so the
// extended window style is read but changes only if a caller's own record asks for it.
const class_row rows[] = {
    {70, tabcontrol, {get_style, get_exstyle, get_tc_ex}, {set_style, set_exstyle, set_tc_ex}},
    {43, grid, {get_style, get_exstyle, nullptr}, {set_style, set_exstyle, nullptr}},
    {67, toolcontrol, {get_style, get_exstyle, get_tb_ex}, {set_style, set_exstyle, set_tb_ex}},
    {89, buttonedit, {get_child_style, nullptr, nullptr}, {set_child_style, nullptr, nullptr}},
    {66, coolbar, {get_style, get_exstyle, nullptr}, {set_style, set_exstyle, nullptr}},
    {76, coolband, {get_band, nullptr, nullptr}, {set_band, nullptr, nullptr}},
    {68, toolbutton, {get_button, nullptr, nullptr}, {set_button, nullptr, nullptr}},
    {51, listview, {get_style, get_exstyle, get_lv_ex}, {set_style, set_exstyle, set_lv_ex}},
    {49, progressbar, {get_style, nullptr, nullptr}, {set_style, nullptr, nullptr}},
    {50, treeview, {get_style, nullptr, nullptr}, {set_style, nullptr, nullptr}},
    {77, calendar, {get_style, nullptr, nullptr}, {set_style, nullptr, nullptr}},
    {78, datetimepicker, {get_style, nullptr, nullptr}, {set_style, nullptr, nullptr}},
    {80, browsebox, {get_browse, nullptr, nullptr}, {set_browse, nullptr, nullptr}},
    {73, colorbutton, {nullptr, nullptr, get_color_button}, {nullptr, nullptr, set_color_button}},
    {79, comboex, {get_style, get_exstyle, get_cbx_ex}, {set_style, set_exstyle, set_cbx_ex}},
    {82, animation, {get_style, nullptr, nullptr}, {set_style, nullptr, nullptr}},
    {53, mmcontrol, {get_mci, nullptr, nullptr}, {set_mci, nullptr, nullptr}},
    {0, nullptr, {}, {}},
};

const class_row* row_of(int cls) {
    for (const class_row* r = rows; r->cls; r++)
        if (r->cls == cls) return r;
    return nullptr;
}

// Null means the class or the property is not in the table; the public functions take that as "not
// a style property".
const value_entry* values_of(int cls, int id) {
    const class_row* r = row_of(cls);
    if (!r) return nullptr;
    for (const property_entry* p = r->props; p->id; p++)
        if (p->id == id) return p->values;
    return nullptr;
}

// Exact comparison, for the table's own spellings; keywords given by a user go through
// same_folded.
bool same_text(const char16_t* a, const char16_t* b) {
    for (; *a && *a == *b; a++, b++) {}
    return *a == *b;
}

// The table's keywords, each spelling once, in table order.
constexpr int MAX_KEYWORDS = 64;   // more than the table holds
struct keyword_list {
    const char16_t* k[MAX_KEYWORDS];
    int count = 0;
};

// Built on first use and kept. The numbering follows the rows: "None" is 0, "Right" 1, "Bottom" 2,
// "Top" 3, and the "Right" of the alignment is skipped as already seen. gui_style_value adds this
// number to GSA_STYLE_KEYWORDS, so inserting or reordering keywords moves the shared answers with
// it.
const keyword_list& keywords() {
    static const keyword_list list = [] {
        keyword_list l;
        for (const class_row* r = rows; r->cls; r++)
            for (const property_entry* p = r->props; p->id; p++)
                for (const value_entry* e = p->values; e->mask; e++) {
                    if (!e->keyword) continue;
                    bool seen = false;
                    for (int i = 0; i < l.count && !seen; i++) seen = same_text(l.k[i], e->keyword);
                    // A keyword beyond the limit would be left out, and style_table_keyword_index
                    // would then answer -1 for it.
                    if (!seen && l.count < MAX_KEYWORDS) l.k[l.count++] = e->keyword;
                }
        return l;
    }();
    return list;
}

bool same_folded(const char16_t* a, const char16_t* b) {
    // Folds only A to Z; other letters must match exactly.
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (; *a && *b; a++, b++)
        if (fold(*a) != fold(*b)) return false;
    return *a == *b;
}

}  // namespace

bool style_table_has(int cls, int id) { return values_of(cls, id) != nullptr; }

// Adds one property to a record that may already hold others. For a TabControl, "Right" for
// property 350 gives value and mask 0x82; "FlatButtons" for property 20 then makes both 0x18A. A
// null keyword means that number is to be matched.
uint32_t style_table_set(int cls, int id, const char16_t* keyword, int number, style_record* rec) {
    const value_entry* e = values_of(cls, id);
    for (; e && e->mask; e++) {
        bool match = keyword ? e->keyword && same_folded(keyword, e->keyword) : !e->keyword && e->number == number;
        if (!match) continue;
        rec->value[e->word] = (rec->value[e->word] & ~e->mask) | (e->bits & e->mask);
        // The mask is recorded even when the bits are 0: "Top" leaves value 0 with mask 0x82, and
        // only the mask tells style_table_apply to clear those bits.
        rec->mask[e->word] |= e->mask;
        return rec->value[0];
    }
    // Reached for an unlisted value, and also for a class or property the table does not have, as
    // the loop then makes no pass.
    signal_error(ERR_DOMAIN, 0, 0, "style", __LINE__);
    return rec->value[0];
}

uint32_t style_table_set_value(int cls, int id, word value, style_record* rec) {
    static char32_t t[64];
    static char16_t k[64];
    if (gui_is_text(value)) {
        // 63 characters at most, which leaves a place for the terminator written below.
        if (gui_count(value) >= 64) signal_error(ERR_DOMAIN, 0, 0, "style", __LINE__);
        uint64_t n = gui_text(value, t, 64);
        for (uint64_t i = 0; i < n; i++) k[i] = char16_t(t[i]);
        k[n] = 0;
        return style_table_set(cls, id, k, 0, rec);
    }
    bool ok;
    int64_t v = gui_int_of(value, &ok);
    if (!ok) signal_error(ERR_DOMAIN, 0, 0, "style", __LINE__);
    return style_table_set(cls, id, nullptr, int(v), rec);
}

int style_table_read_words(int cls, HWND w, int n, uint32_t words[3]) {
    const class_row* r = row_of(cls);
    if (!r) return 0;
    // A word without a getter is left untouched, so the caller has to set the array beforehand, as
    // style_table_get does with zeros.
    for (int i = 0; i < 3; i++)
        if (r->get[i]) words[i] = r->get[i](w, n);
    return 1;
}

int style_table_decode(int cls, int id, const uint32_t words[3], const char16_t** keyword, int* number) {
    const value_entry* list = values_of(cls, id);
    if (!list) return 0;
    const value_entry* hit = nullptr;
    // Patterns with bits come first and must equal the masked word exactly. With word 0x82,
    // "Right" fits, but "Bottom" (0x02) does not, although its bit is set.
    for (const value_entry* e = list; e->mask && !hit; e++)
        if (e->bits && e->bits == (words[e->word] & e->mask)) hit = e;
    // Only when no pattern fits is the first value with bits 0 taken. So 0 reads as "Top" for tab
    // alignment, and a mixed pattern, such as both force-left bits (0x30), reads as "Centre".
    for (const value_entry* e = list; e->mask && !hit; e++)
        if (!e->bits) hit = e;
    if (!hit) return 0;
    *keyword = hit->keyword;
    *number = hit->number;
    return 1;
}

int style_table_get(int n, int cls, int id, const char16_t** keyword, int* number) {
    if (!style_table_has(cls, id)) return 0;
    uint32_t words[3] = {0, 0, 0};
    style_table_read_words(cls, HWND(gui_window_handle(n)), n, words);
    return style_table_decode(cls, id, words, keyword, number);
}

// Changes only the bits the record's mask names. With an old word of 0x50000200, mask 0x82 and
// value 0x80, the control gets 0x50000280. A word with mask 0 is not written at all.
void style_table_apply(int cls, HWND w, int n, const style_record& rec) {
    const class_row* r = row_of(cls);
    if (!r) return;
    for (int i = 0; i < 3; i++) {
        if (!rec.mask[i] || !r->set[i]) continue;
        uint32_t old = r->get[i] ? r->get[i](w, n) : 0;
        r->set[i](w, n, rec.mask[i], (old & ~rec.mask[i]) | (rec.value[i] & rec.mask[i]));
    }
}

pocket* gui_style_value(int n, int cls, int id) {
    // Class 80, the BrowseBox, is let through without a window because its word comes from stored
    // values. Null is also the answer when the bits decode to nothing.
    if (!style_table_has(cls, id) || (!gui_window_handle(n) && cls != 80)) return nullptr;
    const char16_t* keyword;
    int number;
    if (!style_table_get(n, cls, id, &keyword, &number)) return nullptr;
    // a keyword the object table keeps, a flag the shared 0 or 1
    if (keyword) {
        int k = style_table_keyword_index(keyword);
        // Falls back to a new text when the keyword has no number or no shared answer is kept for
        // it.
        if (pocket* kept = k < 0 ? nullptr : gui_shared_answer(GSA_STYLE_KEYWORDS + k)) return kept;
        return gui_text_value(keyword);
    }
    if (number == 0 || number == 1) return add_ref(number ? shared_one() : shared_zero());
    return int_scalar_from_i64(number);
}

int style_table_keyword_count() { return keywords().count; }

const char16_t* style_table_keyword(int k) { return k >= 0 && k < keywords().count ? keywords().k[k] : u""; }

// Expects the spelling of the table, which is what style_table_decode hands out; a keyword in
// another case gives -1.
int style_table_keyword_index(const char16_t* keyword) {
    const keyword_list& l = keywords();
    for (int i = 0; i < l.count; i++)
        if (same_text(l.k[i], keyword)) return i;
    return -1;
}

int gui_style_check(int cls, int id, word value) {
    const value_entry* e = values_of(cls, id);
    // A property outside the table is not an error here: 0 means there is nothing to object to.
    if (!e) return 0;
    static char32_t t[64];
    static char16_t k[64];
    const char16_t* keyword = nullptr;
    int64_t number = 0;
    if (gui_is_text(value)) {
        if (gui_count(value) >= 64) return ERR_DOMAIN;
        uint64_t n = gui_text(value, t, 64);
        for (uint64_t i = 0; i < n; i++) k[i] = char16_t(t[i]);
        k[n] = 0;
        keyword = k;
    } else {
        bool ok;
        number = gui_int_of(value, &ok);
        if (!ok) return ERR_DOMAIN;
    }
    for (; e->mask; e++)
        if (keyword ? e->keyword && same_folded(keyword, e->keyword) : !e->keyword && e->number == number) return 0;
    return ERR_DOMAIN;
}

// Gathers every stored style value of the object in one record first, so each style word is
// written at most once, however many properties share it. A property without a stored value stays
// out of the mask and keeps what the control has.
void gui_style_apply_all(int n, HWND w) {
    int32_t* h = gui_head(n);
    const class_row* r = h ? row_of(h[H_CLASS]) : nullptr;
    if (!r) return;
    style_record rec;
    for (const property_entry* p = r->props; p->id; p++)
        if (word v = gui_other_value(n, p->id)) style_table_set_value(r->cls, p->id, v, &rec);
    style_table_apply(r->cls, w, n, rec);
}

// For a change of one property: its record holds only that property's mask, so the other styles of
// the control survive. Does nothing for a property the table does not have.
void gui_style_apply_value(int n, int cls, int id, word value) {
    if (!style_table_has(cls, id)) return;
    style_record rec;
    style_table_set_value(cls, id, value, &rec);
    style_table_apply(cls, HWND(gui_window_handle(n)), n, rec);
}
