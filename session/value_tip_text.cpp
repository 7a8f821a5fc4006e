// The lines of a value tip, read through the editor's object store.
#include "value_tip_text.h"
#include "editor.h"

namespace {

// Kept here: an APL error inside the read may leave the caller's frame.
std::vector<std::u32string> read_lines;

void put_line(void*, const char32_t* s, size_t n) { read_lines.emplace_back(s, n); }

}  // namespace

int value_tip_lines(const char32_t* name, size_t n, long max_width, long max_height,
                    std::vector<std::u32string>* lines) {
    lines->clear();
    read_lines.clear();
    edit_object_lines out{put_line, nullptr, 0, nullptr};
    edit_object_info info{};
    if (!editor_objects.read || editor_objects.read(name, n, 0, &out, &info) || !info.name_class) return 0;
    size_t count = read_lines.size();
    if (max_height >= 0 && size_t(max_height) < count) count = size_t(max_height);
    for (size_t i = 0; i < count; i++) {
        const std::u32string& l = read_lines[i];
        lines->push_back(max_width >= 0 && size_t(max_width) < l.size() ? l.substr(0, size_t(max_width)) : l);
    }
    read_lines.clear();
    return info.name_class;
}
