// Fuzz target: the start-up parameters. The bytes are the command line the
// parameters are looked up in (NAME=value words) and the sizes they give
// are read as MAXWS and the other size parameters are.
#include <cstdlib>
#include <vector>
#include "config.h"
#include "startup.h"
#include "config_lookup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char16_t> line(size + 1);
    size_t n = utf8_to_utf16_lossless(reinterpret_cast<const char*>(data), size, line.data(), size + 1);
    if (n > size) abort();
    line[n] = 0;
    char16_t* saved = command_line_copy;
    command_line_copy = line.data();
    static const char16_t* const names[] = {u"MAXWS", u"APL_WS_BASEADDR", u"INIFILE", u"TAVREL", u"", u"="};
    for (const char16_t* name : names) {
        for (size_t cap : {size_t(1), size_t(2), size_t(8), size_t(4096)}) {
            std::vector<char16_t> value(cap);
            size_t k = command_line_value(name, value.data(), cap);
            if (k >= cap || value[k] != 0) abort();
            uint64_t bytes = 0;
            parse_size_value(value.data(), &bytes);
        }
    }
    uint64_t bytes = 0;
    parse_size_value(line.data(), &bytes);
    command_line_copy = saved;
    return 0;
}
