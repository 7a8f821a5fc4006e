// The session's recall history, outside the workspace in its own budget.
#include "history.h"
#include <cstdlib>
#include <cstring>
#include "../platform/dialogs/questions.h"

// Keeps the lines that were run in an array, plus one separate slot for the line being typed.
// history_add puts a line at the front and returns the position to 0; history_back fills the slot
// when it leaves position 0, and both step functions go through recall, which replaces the edit
// line. Entries and slot are charged to one byte count, and the oldest entries are dropped when it
// passes the budget.
int history_position = 0;

namespace {

struct entry {
    char32_t* text;
    size_t n;
};

// entries[0] is the newest stored line; the placeholder is kept apart.
entry* entries = nullptr;
size_t count = 0, capacity = 0;
entry placeholder = {nullptr, 0};
size_t budget = HISTORY_MIN_BYTES, used = 0;
constexpr size_t RECORD_BYTES = 48;  // what an entry costs besides its text

// The text is rounded up to 8 bytes: 3 characters take 12, counted as 16, so the entry costs 64.
// Adding and removing must both use this function, or used drifts.
size_t cost(size_t n) { return RECORD_BYTES + (n * sizeof(char32_t) + 7) / 8 * 8; }

char32_t* copy_of(const char32_t* t, size_t n) {
    // An empty text still gets storage, because recall takes a null pointer to mean there is no
    // placeholder.
    char32_t* p = static_cast<char32_t*>(malloc((n ? n : 1) * sizeof(char32_t)));
    if (p && n) memcpy(p, t, n * sizeof(char32_t));
    return p;
}

void drop_oldest() {
    if (!count) return;
    count--;
    used -= cost(entries[count].n);
    free(entries[count].text);
}

void set_placeholder(const char32_t* t, size_t n) {
    char32_t* p = copy_of(t, n);
    if (!p) return;
    used -= cost(placeholder.n);
    free(placeholder.text);
    placeholder = {p, n};
    used += cost(n);
    while (used > budget && count) drop_oldest();
}

void say(const char16_t* text) { MessageBoxW(0, text, u"Tavrel APL-64", MB_OK | MB_ICONASTERISK); }

bool recall(edit_line* l, int position, int direction) {
    // position 0 is the placeholder, 1 the newest stored line
    bool found = position >= 0 && size_t(position) <= count;
    const entry* e = !found ? nullptr : position == 0 ? &placeholder : &entries[position - 1];
    if (!e || !e->text) {
        say(direction == 0 ? u"There is no previous line" : u"There is no next line");
        // A step past either end stays at that end: position 4 with 3 entries gives 3, and -1
        // gives 0.
        history_position = position < 0 ? 0 : int(count) < position ? int(count) : history_position;
        return false;
    }
    // Built aside first, so a failed edit_line_init leaves the user's line as it was.
    edit_line fresh;
    if (!edit_line_init(&fresh, e->text, e->n, l->state[LE_LAST] + 1)) return false;
    memcpy(fresh.state, l->state, sizeof fresh.state);
    edit_line_free(l);
    *l = fresh;
    l->state[LE_UNCHANGED] = 0;
    l->state[LE_LEFT] = 0;
    l->state[LE_CARET] = session_prompt_indent ? SESSION_PROMPT_WIDTH : 0;
    line_redraw_state = 2;
    history_position = position;
    return true;
}

}  // namespace

void history_init(size_t bytes) {
    history_release();
    budget = bytes < HISTORY_MIN_BYTES ? HISTORY_MIN_BYTES : bytes;
    used = cost(0);
}

void history_release() {
    while (count) drop_oldest();
    free(entries);
    entries = nullptr;
    capacity = 0;
    free(placeholder.text);
    placeholder = {nullptr, 0};
    used = 0;
    history_position = 0;
}

void history_add(const char32_t* text, size_t n) {
    history_position = 0;
    if (n > SESSION_LINE_LIMIT) n = SESSION_LINE_LIMIT;
    size_t i = 0;
    while (i < n && text[i] == ' ') i++;
    if (i == n) return;
    if (count && entries[0].n == n && memcmp(entries[0].text, text, n * sizeof(char32_t)) == 0) return;
    if (count == capacity) {
        size_t c = capacity ? capacity * 2 : 64;
        void* p = realloc(entries, c * sizeof(entry));
        if (!p) return;
        entries = static_cast<entry*>(p);
        capacity = c;
    }
    // Copied before the shift, so a failed allocation leaves the list intact.
    char32_t* t = copy_of(text, n);
    if (!t) return;
    memmove(entries + 1, entries, count * sizeof(entry));
    entries[0] = {t, n};
    count++;
    used += cost(n);
    // the placeholder starts empty again
    used -= cost(placeholder.n);
    free(placeholder.text);
    placeholder = {nullptr, 0};
    // The empty slot still costs its 48-byte record. The loop below spares the newest entry even
    // when it is over budget.
    used += cost(0);
    while (used > budget && count > 1) drop_oldest();
}

bool history_back(edit_line* l) {
    // Saving at any later position would overwrite the typed line with a recalled one.
    if (history_position == 0) set_placeholder(l->text, l->length);
    return recall(l, history_position + 1, 0);
}

bool history_forward(edit_line* l) { return recall(l, history_position - 1, 1); }

size_t history_count() { return count; }

const char32_t* history_entry(size_t i, size_t* n) {
    if (i >= count) return nullptr;
    *n = entries[i].n;
    return entries[i].text;
}
