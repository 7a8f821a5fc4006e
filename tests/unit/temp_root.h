// The folder unit tests make their files and folders in: TMPDIR (under
// CTest each test's own, removed when it ends), else /tmp.
#pragma once
#include <cstdlib>
#include <string>

namespace test_support {

inline std::string temp_root() {
    const char* t = getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

}  // namespace test_support
