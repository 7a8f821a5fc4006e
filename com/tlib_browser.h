// The explorer's type-library branch as data: the items under each item of
// the branch and the rows its list view shows, read from the loaded
// libraries' records (tlib_browser.cpp). Nothing here touches the heap, so
// the tree and list views can be filled from it as they are drawn.
#pragma once
#include <string>
#include <vector>

enum tlib_browser_kind : int {
    TB_OBJECT = 256, TB_ROOT = 257, TB_OBJECT_METHOD = 273, TB_OBJECT_METHODS = 293, TB_OBJECT_PROPERTIES = 294,
    TB_REGISTERED = 307, TB_REGISTERED_LIBRARY = 308, TB_LOADED = 310, TB_LIBRARY = 311, TB_ENUMS = 313,
    TB_COCLASSES = 314, TB_OBJECTS = 315, TB_EVENT_SETS = 316, TB_ENUM = 317, TB_COCLASS = 318,
    TB_COCLASS_INTERFACES = 319, TB_COCLASS_EVENT_SETS = 320, TB_INTERFACE = 321, TB_EVENT_SET = 322,
    TB_EVENTS = 323, TB_METHODS = 324, TB_EVENT = 325, TB_METHOD = 326, TB_PROPERTIES = 327, TB_PROPERTY = 328
};

struct tlib_browser_item {
    int kind;
    std::u16string text;
    bool bold;       // the member of DISPID 0
};

// Where an item stands: the texts of its nearest ancestors of the kinds that
// name records (a loaded library, a coclass, an interface or event set).
struct tlib_browser_path {
    std::u16string library, coclass, record;
};

// The children of an item, in the order the branch inserts them.
std::vector<tlib_browser_item> tlib_browser_children(int kind, const tlib_browser_path& at);
// The column titles and rows of the list view for a selected item.
struct tlib_browser_table {
    std::vector<std::u16string> columns;
    std::vector<int> widths;
    std::vector<std::vector<std::u16string>> rows;
};
tlib_browser_table tlib_browser_rows(int kind, const tlib_browser_path& at, const std::u16string& text);
// The image of an item: 46 for a workspace object, 47 for the others.
inline int tlib_browser_image(int kind) { return kind == TB_OBJECT ? 46 : 47; }
