// The shared Find state: texts kept outside the workspace, the compiled
// pattern, the option word, and the services I-beam 4454 reads and sets.
#include "find_state.h"
#include <cstdlib>
#include <cstring>
#include "find_pattern.h"
#include "root.h"
#include "searchtext.h"
#include "../platform/dialogs/questions.h"

// Keeps one shared record of the search text, its compiled pattern, the replacement text and the
// option bits, with each text held as an allocated copy that the record owns. Setting a search
// text drops the old text and pattern together, copies the new text and compiles it under the
// options in force at that moment. The views lend out the stored pointers, so a caller must
// neither free them nor keep them past the next set or release. The service table and the regex
// interrupt test reach the same state through small adapters.
find_state_record find_state = {};
void (*search_options_changed_hook)() = nullptr;

namespace {

char32_t* copy_text(const char32_t* t, size_t n) {
    // The extra element holds the terminator, so an empty text still gets a real block and null
    // means the allocation failed.
    char32_t* c = static_cast<char32_t*>(malloc((n + 1) * sizeof(char32_t)));
    if (!c) return nullptr;
    if (n) memcpy(c, t, n * sizeof(char32_t));
    c[n] = 0;
    return c;
}

void drop_search() {
    free(find_state.search);
    free(find_state.pattern);
    find_state.search = nullptr;
    find_state.search_n = 0;
    find_state.pattern = nullptr;
    find_state.pattern_words = 0;
    find_state.anchored = false;
}

size_t z_length(const char32_t* z) {
    size_t n = 0;
    while (z && z[n]) n++;
    return n;
}

const char32_t* service_text(int which, size_t* n) {
    return which == 0 ? search_text_view(n) : replace_text_view(n);
}
void service_search(const char32_t* t, size_t n) { search_set_text(t, n); }
void service_replace(const char32_t* t, size_t n) { replace_set_text(t, n); }

int interrupt_waiting() { return weak_interrupt_waiting() ? 1 : 0; }

}  // namespace

void find_state_init(bool wrap_search) {
    drop_search();
    free(find_state.replace);
    find_state = {};
    find_state.options = wrap_search ? FIND_WRAP : 0;
}

void find_state_release() {
    drop_search();
    free(find_state.replace);
    find_state.replace = nullptr;
    find_state.replace_n = 0;
}

int search_set_text(const char32_t* text, size_t n) {
    // The old text is freed before the new one is copied, so text must not point into the stored
    // search text.
    drop_search();
    int code = 0;
    find_state.search = copy_text(text, n);
    if (!find_state.search) {
        code = 1;
    } else {
        find_state.search_n = n;
        // An empty text is stored and counts as success, but has no pattern, so find_pattern_ready
        // stays false.
        if (n == 0) return 0;
        size_t words = regex_pattern_words(n);
        // A length of SIZE_MAX / 12 or more skips the allocation and ends with the same code 1 as
        // exhausted memory.
        find_state.pattern = static_cast<int32_t*>(n < SIZE_MAX / 12 ? calloc(words, sizeof(int32_t)) : nullptr);
        if (!find_state.pattern) {
            code = 1;
        } else {
            find_state.pattern_words = words;
            uint32_t o = find_state.options;
            code = regex_compile(text, n, find_state.pattern, find_state.pattern + words, !(o & FIND_MATCH_CASE),
                                 (o & FIND_REGEX) != 0, (o & FIND_WHOLE_WORD) != 0);
            find_state.anchored = regex_last_compile.anchored;
        }
    }
    if (code) {
        MessageBoxW(0, regex_error_text(code), u"Search Error", MB_OK);
        drop_search();
    }
    return code;
}

bool replace_set_text(const char32_t* text, size_t n) {
    // Copying before freeing keeps the old replacement when memory runs out.
    char32_t* c = copy_text(text, n);
    if (!c) return false;
    free(find_state.replace);
    find_state.replace = c;
    find_state.replace_n = n;
    return true;
}

int search_set_string(const char32_t* z) { return search_set_text(z, z_length(z)); }
bool replace_set_string(const char32_t* z) { return replace_set_text(z, z_length(z)); }

const char32_t* search_text_view(size_t* n) {
    *n = find_state.search ? find_state.search_n : 0;
    return find_state.search;
}

const char32_t* replace_text_view(size_t* n) {
    *n = find_state.replace ? find_state.replace_n : 0;
    return find_state.replace;
}

uint32_t search_options_get() { return find_state.options; }

void search_options_set(uint32_t set, uint32_t clear) {
    // A bit in both masks ends up set: options 0x21 with set 0x4 and clear 0x5 become 0x20, then
    // 0x24.
    find_state.options = (find_state.options & ~clear) | set;
    if (search_options_changed_hook) search_options_changed_hook();
}

bool find_pattern_ready() { return find_state.search && find_state.search_n && find_state.pattern; }

void find_services_install() {
    find_services.text = service_text;
    find_services.set_flags = search_options_set;
    find_services.set_search = service_search;
    find_services.set_replace = service_replace;
    regex_interrupt_test = interrupt_waiting;
}
