// The Object Properties sheet's page list for a name, its size text and the
// check a name must pass to be exported.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the sheet needs to know of a name to choose its pages.
struct properties_name_facts {
    int name_class = 0;            // 2 variable, 3 function, 4 operator, 9 namespace, 1 label
    bool system_variable = false;
    bool gui_placeholder = false;  // a property whose value stands for a GUI, OLE or member property
    bool ole_member = false;       // a method or property of an OLE object
    bool ole_enumeration = false;  // a property whose value is an OLE enumeration
    // namespaces: the GUI object behind it
    bool gui_drawable = false;
    bool gui_has_events = false;
    bool net_type = false;
    bool ole_server = false;       // an OLEServer or ActiveXControl
    // functions and variables inside such namespaces
    bool in_net_type = false;
    bool in_ole_server = false;
};

// Page kinds in the order they are added: 0 PROPERTIES, 1 DISPVALUE,
// 4 EVENTS, 3 MONITOR, 5 OLEFN, 11 ENUM, 15-17 .NET, 8-10 OLE, 13-14 and 6-7
// single-member export pages.
std::vector<int> properties_page_kinds(const properties_name_facts& f);
// The member kind of an export page: 0 functions, 1 events, 2 variables; -1 for other pages.
int properties_export_member_kind(int page_kind);

// A size as the sheet shows it: "N/A" for the all-ones size, else scaled by
// 1024 with its unit ("1.5Kb"), with_bytes adding " (1536 bytes)".
std::string format_byte_size(uint64_t size, bool with_bytes);
// The sheet's caption for a qualified name: "#.v - Properties".
std::string properties_caption(const std::string& qualified_name);
// Whether a name may be exported: letters and digits only.
bool export_name_acceptable(const std::u32string& name);
// The message for a name that may not.
inline constexpr const char* EXPORT_NAME_REFUSED = "Cannot export an object of this name";
