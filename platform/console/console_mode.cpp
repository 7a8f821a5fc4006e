// Console mode on a POSIX terminal: finds the console among the standard
// descriptors, saves its mode at start-up and gives it back on the way out.
#include "console_mode.h"
#include "term_mode.h"
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

int console_fd = -1;
int console_output_fd = 1;
int no_console = 1;
int console_mode_saved = 0;
const char* console_device_name = "";
struct termios saved_console_mode;
struct termios console_output_mode, console_raw_mode, console_line_mode;
unsigned console_marked_fds = 0;
int console_io_enabled = 1;

// A character device (or one of unknown type) that is marked or a terminal.
static int looks_like_console(int fd) {
    struct stat st;
    bool chr_or_unknown = fstat(fd, &st) != 0 || S_ISCHR(st.st_mode);
    bool marked = fd < 32 && (console_marked_fds >> fd) & 1;
    return chr_or_unknown && (marked || isatty(fd));
}

void console_setup() {
    static const int order[3] = {0, 2, 1};
    console_fd = -1;
    for (int fd : order)
        if (looks_like_console(fd)) { console_fd = fd; break; }
    if (console_fd < 0) { no_console = 1; return; }
    console_device_name = "/dev/console";
    console_mode_saved = 1;
    if (tcgetattr(console_fd, &saved_console_mode) == 0) {
        no_console = 0;
        console_output_mode = console_raw_mode = console_line_mode = saved_console_mode;
        // processed input, line input and echo on the working modes
        struct termios* modes[3] = {&console_output_mode, &console_raw_mode, &console_line_mode};
        for (struct termios* m : modes) {
            m->c_lflag |= ICANON | ECHO | ISIG;
            m->c_iflag |= ICRNL;
        }
        console_raw_mode.c_lflag &= ~(ICANON | ECHO);
    } else {
        no_console = 1;
    }
}

int is_console_device(int fd) {
    return looks_like_console(fd) && strcmp(console_device_name, "/dev/console") == 0;
}

void console_set_mode(int fd, const struct termios* mode) {
    if (!console_io_enabled || no_console || fd < 0) return;
    if (fd == 0 && console_fd != 0) return;
    if (isatty(fd)) tcsetattr(fd, TCSADRAIN, mode);
}

void console_set_line_mode() { console_set_mode(0, &console_line_mode); }
void console_set_raw_mode() { console_set_mode(0, &console_raw_mode); }
void console_set_saved_mode() {
    if (console_mode_saved) console_set_mode(0, &saved_console_mode);
}

void restore_console_modes() {
    if (!console_io_enabled || no_console) return;
    if (console_output_fd != 0 && console_output_fd == console_fd) console_set_mode(console_output_fd, &saved_console_mode);
    if (console_fd == 0) console_set_mode(0, &console_line_mode);
}

void console_mode_restore() {
    term_raw_end();  // the terminal pane's raw mode goes on every way out too
    console_set_saved_mode();
}
