// Messages registered by name: one number per name (without regard to
// case) for the life of the process, from 0xC000 up.
#include <mutex>
#include <string>
#include <vector>

#include "window_extras.h"

namespace {

constexpr unsigned FIRST_REGISTERED = 0xC000, LAST_REGISTERED = 0xFFFF;

std::mutex names_lock;
std::vector<std::u16string> names;   // index + FIRST_REGISTERED is the message

std::u16string folded(const char16_t* s) {
    std::u16string out;
    for (; *s; s++) out.push_back(*s >= u'a' && *s <= u'z' ? char16_t(*s - 32) : *s);
    return out;
}

}  // namespace

unsigned RegisterWindowMessageW(const char16_t* name) {
    if (!name || !name[0]) return 0;
    std::u16string key = folded(name);
    std::lock_guard<std::mutex> hold(names_lock);
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] == key) return FIRST_REGISTERED + unsigned(i);
    if (FIRST_REGISTERED + names.size() > LAST_REGISTERED) return 0;
    names.push_back(key);
    return FIRST_REGISTERED + unsigned(names.size() - 1);
}
