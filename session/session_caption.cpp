// The session's caption from its template; refreshed whenever the
// workspace name changes.
#include "session_caption.h"
#include "../apl/dudav/src/captions.h"

void (*session_caption_hook)(const std::u32string& caption) = nullptr;

namespace {

constexpr size_t CAPTION_MAX = 256;  // characters a caption keeps
std::u32string current;

}  // namespace

bool session_update_caption() {
    char16_t text[CAPTION_MAX + 1];
    size_t n = caption_text(u"SESSION", u"{WSID} {SNSID}- {PRODUCT}", u"Session", text, CAPTION_MAX + 1);
    std::u32string c(text, text + n);
    if (c == current) return false;
    current = c;
    if (session_caption_hook) session_caption_hook(current);
    return true;
}

void session_caption_forget() { current.clear(); }



// ⎕WSID changes in the middle of )LOAD, )CLEAR and the like, where the
// workspace cannot be read: the caption is computed again each time the
// session waits for a line (which also follows )CS).
void session_caption_refresh() { session_update_caption(); }
