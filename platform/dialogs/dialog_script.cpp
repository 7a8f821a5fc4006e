// The run's dialog script, read once from the environment and taken in turn.
#include "dialog_script.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "startup.h"

namespace {

std::mutex script_lock;
bool loaded = false, given = false;
std::deque<std::u16string> entries;

std::u16string utf16(const char* s) {
    size_t n = strlen(s);
    std::u16string out(n + 1, u'\0');
    out.resize(utf8_to_utf16_lossless(s, n, out.data(), out.size()));
    return out;
}

void load() {
    if (loaded) return;
    loaded = true;
    entries.clear();
    const char* v = getenv("TAVREL_DIALOG_SCRIPT");
    given = v && *v;
    if (!given) return;
    std::u16string all = utf16(v), one;
    for (char16_t c : all) {
        if (c == u'|') {
            entries.push_back(one);
            one.clear();
        } else {
            one += c;
        }
    }
    entries.push_back(one);
}

}  // namespace

bool dialog_script_take(std::u16string* entry) {
    std::lock_guard<std::mutex> hold(script_lock);
    load();
    if (entries.empty()) return false;
    *entry = entries.front();
    entries.pop_front();
    return true;
}

bool dialog_script_take_if(bool (*fits)(const std::u16string&), std::u16string* entry) {
    std::lock_guard<std::mutex> hold(script_lock);
    load();
    if (entries.empty() || !fits(entries.front())) return false;
    *entry = entries.front();
    entries.pop_front();
    return true;
}

bool dialog_script_given() {
    std::lock_guard<std::mutex> hold(script_lock);
    load();
    return given;
}

bool dialog_script_cancels(const std::u16string& entry) {
    if (entry.empty()) return true;
    static const char16_t word[] = u"cancel";
    if (entry.size() != 6) return false;
    for (size_t i = 0; i < 6; i++) {
        char16_t c = entry[i];
        if (c >= u'A' && c <= u'Z') c += u'a' - u'A';
        if (c != word[i]) return false;
    }
    return true;
}

void dialog_script_reload() {
    std::lock_guard<std::mutex> hold(script_lock);
    loaded = false;
}
