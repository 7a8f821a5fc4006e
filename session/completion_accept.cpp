// Accepting a candidate: characters into the keystroke queue ahead of keys
// typed after (control characters skipped, stopping once the queue is
// full), and the remembered choices, newest first, within their count.
#include "completion_accept.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "key_queue.h"

namespace {

struct remembered_choice {
    remembered_choice* next;
    char32_t* prefix;
    size_t prefix_n;
    char32_t* choice;
    size_t choice_n;
};
remembered_choice* choices = nullptr;
bool history_on = true;
int history_size = 10;

char32_t* copy(const char32_t* t, size_t n) {
    char32_t* c = static_cast<char32_t*>(malloc((n + 1) * sizeof(char32_t)));
    if (c && n) memcpy(c, t, n * sizeof(char32_t));
    return c;
}

void drop(remembered_choice* r) {
    free(r->prefix);
    free(r->choice);
    free(r);
}

void trim() {
    int kept = 0;
    for (remembered_choice** p = &choices; *p;) {
        if (!history_on || ++kept > history_size) {
            remembered_choice* r = *p;
            *p = r->next;
            drop(r);
        } else {
            p = &(*p)->next;
        }
    }
}

bool same(const char32_t* a, size_t an, const char32_t* b, size_t bn) {
    return an == bn && (an == 0 || memcmp(a, b, an * sizeof(char32_t)) == 0);
}

void remember(const char32_t* prefix, size_t pn, const char32_t* choice, size_t cn) {
    if (!history_on) return;
    for (remembered_choice** p = &choices; *p; p = &(*p)->next)
        if (same((*p)->prefix, (*p)->prefix_n, prefix, pn)) {
            remembered_choice* r = *p;
            *p = r->next;
            drop(r);
            break;
        }
    remembered_choice* r = static_cast<remembered_choice*>(calloc(1, sizeof(remembered_choice)));
    if (!r) return;
    r->prefix = copy(prefix, pn);
    r->choice = copy(choice, cn);
    if (!r->prefix || !r->choice) {
        drop(r);
        return;
    }
    r->prefix_n = pn;
    r->choice_n = cn;
    r->next = choices;
    choices = r;
    trim();
}

// One character typed; false once the queue has no more room.
bool type(char32_t c, size_t* typed) {
    if (c == 8 || c == 9 || c == 10 || c == 13 || c == 27) return true;
    // a character takes two entries (its marker and itself)
    if (key_queue_count > KEY_QUEUE_SIZE - 2 || !session_queue_char(c)) return false;
    (*typed)++;
    return true;
}

}  // namespace

size_t completion_accept(const char32_t* prefix, size_t prefix_n, const char32_t* candidate, size_t n, size_t start,
                         int number, const char32_t* folder, size_t folder_n) {
    size_t typed = 0;
    bool room = true;
    int waiting = key_queue_count;
    if (number < 100) {
        for (size_t i = start; i < n && room; i++) room = type(candidate[i], &typed);
    } else {
        // the command up to its blank, then the folder quoted
        size_t i = start;
        for (; i < n && candidate[i] != U' ' && room; i++) room = type(candidate[i], &typed);
        if (room) room = type(U' ', &typed);
        if (room) room = type(U'"', &typed);
        for (size_t k = 0; k < folder_n && room; k++) room = type(folder[k], &typed);
        if (room) type(U'"', &typed);
    }
    // keys typed ahead (an Enter right after the one that chose) come after
    // the name's characters
    std::rotate(key_queue, key_queue + waiting, key_queue + key_queue_count);
    remember(prefix, prefix_n, candidate, n);
    return typed;
}

const char32_t* completion_remembered(const char32_t* prefix, size_t n, size_t* choice_n) {
    for (remembered_choice* r = choices; r; r = r->next)
        if (same(r->prefix, r->prefix_n, prefix, n)) {
            *choice_n = r->choice_n;
            return r->choice;
        }
    *choice_n = 0;
    return nullptr;
}

void completion_history_configure(bool on, int size) {
    history_on = on;
    history_size = size < 0 ? 0 : size > 999 ? 999 : size;
    trim();
}

void completion_history_clear() {
    while (choices) {
        remembered_choice* r = choices;
        choices = r->next;
        drop(r);
    }
}
