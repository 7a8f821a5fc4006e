// Runs an APL script through the real interpreter (ending with )off) and
// gives back what it printed, standard error included.
#pragma once
#include <cstdio>
#include <fstream>
#include <string>

inline std::string run_script(const std::string& dir, const std::string& text) {
    std::string path = dir + "/script";
    {
        std::ofstream f(path);
        f << text << ")off\n";
    }
    std::string out;
    FILE* p = popen((std::string(TAVREL_PROGRAM) + " -script " + path + " 2>&1").c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}
