// Fuzz target: the initialisation-file reader. The bytes are the file; a
// few value paths of every form are read from it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "ini_store.h"
#include "session_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path;
    if (path.empty()) {
        // in the target's own folder, which goes with the process
        path = fuzz_file("settings.ini", nullptr, 0);
        setenv("INIFILE", path.c_str(), 1);
        settings_root_forget();
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
    static const char16_t* const paths[] = {u"Threads\\Flags", u"MAXWS", u"a\\b\\c", u"\\x", u"[", u"",
                                            u"\\", u"a\\", u"A\\B", u"=", u"x"};
    for (const char16_t* p : paths) {
        for (size_t cap : {size_t(1), size_t(2), size_t(8), size_t(300)}) {
            char16_t buffer[300];
            settings_read(p, buffer, cap);
            size_t k = 0;
            while (k < cap && buffer[k]) k++;
            if (k == cap) abort();  // not terminated inside the buffer
        }
        settings_read_int(p, 7);
    }
    return 0;
}
