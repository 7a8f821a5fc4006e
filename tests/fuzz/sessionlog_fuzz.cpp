// Fuzz target: the session log file reader, with budgets that leave older
// lines out, and the writer on what was read (read back again).
#include <cstring>
#include "log_file.h"
#include "session_driver.h"

namespace {

struct read_lines {
    const log_lines* lines;
};

void from_read(size_t i, log_text* line, void* context) {
    *line = static_cast<read_lines*>(context)->lines->lines[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string path = fuzz_file("s.tlf", data + 1, size - 1);
    // the first byte picks a budget from none to plenty
    uint64_t budget = data[0] < 128 ? uint64_t(data[0]) * 4 : uint64_t(1) << 20;
    log_lines got;
    if (log_file_read(path.c_str(), budget, &got) != LOG_READ_DONE) return 0;
    volatile uint64_t seen = 0;
    for (size_t i = 0; i < got.count; i++) {
        const log_text& t = got.lines[i];
        const uint8_t* c = static_cast<const uint8_t*>(t.chars);
        for (uint64_t k = 0; c && k < t.count; k++) seen = seen + c[k];
    }
    read_lines context = {&got};
    std::string copy = fuzz_folder() + "/copy.tlf";
    if (log_file_write(copy.c_str(), got.count, from_read, &context)) {
        log_lines again;
        if (log_file_read(copy.c_str(), budget * 2 + 64, &again) == LOG_READ_DONE) log_lines_free(&again);
    }
    log_lines_free(&got);
    return 0;
}
