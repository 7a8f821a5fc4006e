// The session's keystroke queue, filled by the terminal's key decoder and
// read by the input layer.
#include "key_queue.h"
#include <deque>
#include "colour_sets.h"
#include <cstdlib>
#include "completion_popup.h"
#include "pause_mode.h"
#include "session_paste.h"
#include "shortcuts.h"
#include <cstring>
#include "../apl/dudav/src/keycodes.h"
#include "../apl/dudav/src/util.h"
#include "key_decoder.h"

key_queue_entry key_queue[KEY_QUEUE_SIZE];
int key_queue_count = 0;
uint32_t key_state_word = 0;
int session_keys_queued = 0;

static void no_beep() {}
void (*session_beep_hook)() = no_beep;

static int refuse() {
    session_beep_hook();
    return 0;
}

static void append(int32_t code, int32_t aux) {
    session_keys_queued = 1;
    key_queue[key_queue_count++] = key_queue_entry{code, aux, 1};
}

int session_queue_key(int32_t code) {
    if (key_queue_count >= KEY_QUEUE_SIZE) return refuse();
    append(code, 0);
    return 1;
}

int session_queue_command(int32_t code) {
    // the marker and the command go in together or not at all
    if (key_queue_count > KEY_QUEUE_SIZE - 2) return refuse();
    append(INPUT_TAKE_NEXT, 0);
    append(code, 0);
    return 1;
}

int session_queue_char(uint32_t ch) {
    if (ch == 8 || ch == 9 || ch == 10 || ch == 13 || ch == 27) return 0;
    // a marker without its character would swallow the next key
    if (key_queue_count > KEY_QUEUE_SIZE - 2) return refuse();
    append(INPUT_CHAR_FOLLOWS, 0);
    append(int32_t(ch), 0);
    return 1;
}

int session_queue_vkey(int vk, int mods) {
    key_state_word = (key_state_word & ~7u) | uint32_t(mods & 7);
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) return 1;
    int need = mods & 7 ? 2 : 1;
    if (key_queue_count > KEY_QUEUE_SIZE - need) return refuse();
    if (mods & 7) append(mods & 7, -1);
    append(vk, 0);
    return 1;
}

// Keys read while the queue is nearly full wait here in their order (a
// burst typed or pasted without brackets is longer than the queue), and go
// in as the reader takes the queued ones.
namespace {
std::deque<key_event> overflow;
constexpr int QUEUE_ROOM_KEPT = 8;  // tuned: room left for the session's own commands
constexpr size_t OVERFLOW_LIMIT = size_t(1) << 22;  // tuned: keys held back at most
bool refilling = false;
void take_terminal_key(const key_event& e);

void refill() {
    if (refilling) return;
    refilling = true;
    while (!overflow.empty() && key_queue_count <= KEY_QUEUE_SIZE - QUEUE_ROOM_KEPT) {
        key_event e = overflow.front();
        overflow.pop_front();
        take_terminal_key(e);
    }
    refilling = false;
}
}  // namespace

void session_discard_typeahead() {
    overflow.clear();
    int k = 0;
    for (int i = 0; i < key_queue_count; i++)
        if (key_queue[i].code == KEY_WAKE_EVENT || key_queue[i].code == KEY_WAKE_OTHER) key_queue[k++] = key_queue[i];
    key_queue_count = k;
}

void (*unread_keys_discard_hook)() = nullptr;

void session_discard_unread_keys() {
    if (unread_keys_discard_hook) unread_keys_discard_hook();
    session_discard_typeahead();
}

int key_queue_has_wakeup() {
    for (int i = 0; i < key_queue_count; i++)
        if (key_queue[i].code == KEY_WAKE_EVENT || key_queue[i].code == KEY_WAKE_OTHER) return 1;
    return 0;
}

static void drop_first() {
    memmove(key_queue, key_queue + 1, size_t(key_queue_count - 1) * sizeof key_queue[0]);
    key_queue_count--;
    refill();
}

int key_waiting() {
    while (key_queue_count && key_queue[0].code == 0 && key_queue[0].aux == 0) drop_first();
    return key_queue_count ? 1 : -1;
}

int32_t first_key_code() { return key_waiting() > 0 ? key_queue[0].code : -1; }

bool key_queue_take(int32_t* code, int32_t* aux) {
    if (!key_queue_count) return false;
    *code = key_queue[0].code;
    *aux = key_queue[0].aux;
    drop_first();
    return true;
}

// A bracketed paste is gathered whole, line ends included, and handed to the
// session's paste command instead of being typed key by key.
namespace {
char32_t* paste_text = nullptr;
size_t paste_n = 0, paste_cap = 0;
bool pasting = false;

void paste_add(char32_t c) {
    if (paste_n == paste_cap) {
        size_t cap = paste_cap ? paste_cap * 2 : 256;
        void* p = realloc(paste_text, cap * sizeof(char32_t));
        if (!p) return;  // no memory: the rest of the paste is lost, never the session
        paste_text = static_cast<char32_t*>(p);
        paste_cap = cap;
    }
    paste_text[paste_n++] = c;
}
// The cells of mouse keys queued, oldest first.
constexpr int MOUSE_QUEUE = 16;
struct mouse_cell {
    int row, col;
};
mouse_cell mouse_cells[MOUSE_QUEUE];
int mouse_first = 0, mouse_count = 0;
constexpr int32_t MOUSE_DOWN_CODE = -56, MOUSE_UP_CODE = -61;  // "D1" and "U1"
}  // namespace

bool key_queue_mouse_position(int* row, int* col) {
    if (!mouse_count) return false;
    *row = mouse_cells[mouse_first].row;
    *col = mouse_cells[mouse_first].col;
    mouse_first = (mouse_first + 1) % MOUSE_QUEUE;
    mouse_count--;
    return true;
}

void terminal_key_sink(const key_event& e, void*) {
    if (!overflow.empty() || key_queue_count > KEY_QUEUE_SIZE - QUEUE_ROOM_KEPT) {
        // Pause is not held back behind typed keys
        if (!e.is_char && e.vk == VK_PAUSE && pause_key_from_terminal()) return;
        if (overflow.size() < OVERFLOW_LIMIT) overflow.push_back(e);
        else session_beep_hook();
        return;
    }
    take_terminal_key(e);
}

namespace {

void take_terminal_key(const key_event& e) {
    // Pause goes to the session pane once the decoder is done; paused (or
    // about to be), the session takes nothing else
    if (!e.is_char && e.vk == VK_PAUSE && pause_key_from_terminal()) return;
    if (session_pause_mode || pause_key_waiting()) return;
    if (!e.is_char && e.vk == VK_MOUSE) {
        // the oldest cell is dropped when the reader falls this far behind
        if (mouse_count == MOUSE_QUEUE) mouse_first = (mouse_first + 1) % MOUSE_QUEUE, mouse_count--;
        int32_t code = (e.down ? MOUSE_DOWN_CODE : MOUSE_UP_CODE) - (e.button - 1);
        if (!session_queue_command(code)) return;
        mouse_cells[(mouse_first + mouse_count) % MOUSE_QUEUE] = {e.row, e.col};
        mouse_count++;
        return;
    }
    if (!e.is_char && e.vk == VK_PASTE_BEGIN) {
        pasting = true;
        paste_n = 0;
        return;
    }
    if (pasting) {
        if (!e.is_char && e.vk == VK_PASTE_END) {
            pasting = false;
            if (session_paste_pending_set(paste_text, paste_n)) session_queue_command(-99);  // PU
            paste_n = 0;
        } else if (e.is_char) {
            paste_add(e.ch);
        } else if (e.vk == VK_RETURN || (e.vk == 'J' && e.mods == KEYMOD_CTRL)) {
            paste_add(U'\r');  // CR or LF: a line ends
        } else if (e.vk == VK_TAB) {
            paste_add(U' ');
        }
        return;
    }
    if (completion_popup_wants(e)) {
        session_queue_command(completion_popup_key_code(e));
        return;
    }
    if (scheme_hot_key_terminal(e.vk, e.mods, e.is_char)) return;
    if (e.is_char) {
        key_state_word &= ~7u;
        session_queue_char(e.ch);
    } else if (uint32_t ch = shortcut_char_for_key(uint32_t(e.vk), uint32_t(e.mods))) {
        session_queue_char(ch);  // a user's character key
    } else {
        session_queue_vkey(e.vk, e.mods);
    }
}

}  // namespace
