// The workspace search: walks namespaces from a starting point and reports
// every name that passes the request's criteria of name, content, author,
// date, size, class and GUI class.
#pragma once
#include <cstddef>
#include <cstdint>

struct pocket;

// Flags of a request.
constexpr uint32_t WSS_IGNORE_CASE = 0x1, WSS_REGEX = 0x2, WSS_WHOLE_WORD = 0x4, WSS_NAMES_ONLY = 0x8,
                   WSS_SESSION_TOO = 0x10, WSS_GUI_FILTER = 0x20;
// Set on a namespace the search has entered; cleared by the caller between searches.
constexpr uint64_t NSF_SEARCH_VISITED = 0x200;
// Words given to each compiled pattern.
constexpr size_t WSS_PATTERN_WORDS = 1024;
// The answer when the look-in text names no namespace.
constexpr int WSS_NO_PATH = 99;
constexpr int WSS_GUI_CLASSES = 90;

struct search_request {
    const char32_t* look_in;        // empty or "#": the root
    const char32_t* name_pattern;   // empty: every name
    const char32_t* text_pattern;   // empty: no content criterion
    const char32_t* owner_pattern;  // empty: no author criterion
    const char32_t* extra_pattern;  // matched against a GUI namespace's type name
    int64_t modified_from, modified_before;   // seconds since 1970; either negative: no date criterion
    int64_t min_size, max_size;               // bytes; a maximum below 1: no size criterion
    int (*progress)(int entering, void* user); // 1 before a namespace (non-zero allows), 0 after
    uint32_t classes;                          // bit n admits name class n
    uint32_t flags;
    void (*hit)(pocket* node, void* user);
    void* user;
    int32_t* compiled[4];                      // set by the search: name, text, owner, extra
    const uint8_t* gui_classes;                // one flag per GUI class number, read with WSS_GUI_FILTER
};

// 0 when the search ran, WSS_NO_PATH, or the pattern engine's error code.
int workspace_search(search_request* r);
// Set by a stop button: ends the testing of further names at once.
extern volatile int workspace_search_stop;

// The steps of the search taken alone.
int search_pattern_compile(const char32_t* text, int32_t* buffer, bool ignore_case, bool regex, bool whole_word);
bool search_size_match(const search_request* r, int64_t size);
uint64_t search_element_count(pocket* array);
// The further symbol trees the class levels link to a namespace, besides
// its own, in list order: tree index, or null past the last.
pocket* class_member_tree(pocket* ns, size_t index);
// Clears the visited mark of every namespace in the heap.
void search_clear_visited();
// The GUI class number of the object a namespace is and its displayed type
// name (the GUI fills these); without them the GUI filter finds nothing.
extern int (*search_gui_class_hook)(pocket* space);
extern size_t (*search_gui_type_name_hook)(pocket* space, char32_t* out, size_t size);
