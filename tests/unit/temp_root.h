// The folder unit tests make their files and folders in: TMPDIR (under
// CTest each test's own, removed when it ends), else /tmp; the folders a
// test makes there and removes; and the test program's own folder.
#pragma once
#include <unistd.h>
#include <cstdlib>
#include <string>

namespace test_support {

inline std::string temp_root() {
    const char* t = getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// A new folder under temp_root() whose name begins with prefix; empty when
// none could be made.
inline std::string make_temp_folder(const char* prefix) {
    std::string path = temp_root() + "/" + prefix + "XXXXXX";
    return mkdtemp(path.data()) ? path : std::string();
}

// Removes a folder made by make_temp_folder with all it holds; true when done.
inline bool remove_temp_folder(const std::string& path) {
    if (path.empty()) return true;
    return system(("rm -rf '" + path + "'").c_str()) == 0;
}

// A folder made for one scope and removed when it ends, by the process that
// made it: a child forked by a death test that ends through exit() runs the
// destructors of the parent's process-lived folders too.
struct temp_folder {
    std::string path;
    pid_t owner = getpid();
    explicit temp_folder(const char* prefix) : path(make_temp_folder(prefix)) {}
    ~temp_folder() {
        if (getpid() == owner) remove_temp_folder(path);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
};

// The folder of the test program, where the stand-in libraries are built.
inline std::string program_folder() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = 0;
    std::string s = self;
    return s.substr(0, s.rfind('/'));
}

}  // namespace test_support
