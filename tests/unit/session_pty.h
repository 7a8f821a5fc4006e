// Runs the program on a pseudo-terminal, types keys and reads the screen
// back through a small reader of the sequences the pane writes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct pty_screen {
    // the cell right of a wide character, which covers it
    static constexpr char32_t WIDE_TAIL = 0xFFFF;
    int rows, cols, row = 0, col = 0;
    int region_top = 0, region_bottom = -1;  // the scroll region; −1: the last row
    bool pending_wrap = false;
    std::vector<std::u32string> cells;
    std::string raw;  // every byte read
    pty_screen(int r, int c) : rows(r), cols(c), cells(size_t(r), std::u32string(size_t(c), U' ')) {}
    void feed(const std::string& bytes);
    // Row r as UTF-8 without its trailing blanks (a wide character once).
    std::string line(int r) const;
    std::string text() const;  // all rows joined by line feeds
    bool contains(const std::string& s) const { return text().find(s) != std::string::npos; }
    int find_row(const std::string& s) const;
    void resize(int r, int c);

  private:
    std::string pending;
    void put(char32_t ch);
    void scroll(bool up);
    void sequence(const std::string& params, char final);
};

struct pty_session {
    int master = -1;
    int pid = -1;
    pty_screen screen;
    // Starts the program on a new pseudo-terminal of the size; env holds
    // NAME=value words added to the environment; with stdout_path standard
    // output goes to that file.
    pty_session(int rows, int cols, const std::vector<std::string>& args = {},
                const std::vector<std::string>& env = {}, const char* stdout_path = nullptr);
    ~pty_session();
    // Waits until the pane has been painted (keys typed before the terminal
    // is raw would be taken by the line discipline).
    bool wait_ready(int ms = 5000);
    void type(const std::string& keys);
    // Reads until the predicate holds or the time is up; the predicate's last answer.
    bool wait_for(const std::string& text, int ms = 5000);
    bool wait_until(bool (*done)(const pty_screen&, const void*), const void* ctx, int ms);
    void pump(int ms);
    // Waits for the program to end: its exit code, or −1.
    int wait_exit(int ms = 5000);
    void resize(int rows, int cols);
};
