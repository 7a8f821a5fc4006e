// Runs session transcripts through the interpreter binary and compares output.
//
// A transcript file holds cases. A case starts with a line "⍝ case NAME" and
// may carry directives right after it:
//   ⍝ args WORD...     extra command-line words (before -script); a word in
//                      double quotes may hold blanks (the quotes go, as
//                      a shell takes them)
//   ⍝ env NAME=VALUE   environment entry for the run ("{private}" in VALUE
//                      stands for the private folder of a private case)
//   ⍝ exit N           expected exit code (default 0)
//   ⍝ stderr TEXT      a line expected on standard error (repeatable; exact)
//   ⍝ nostderr         standard error must stay empty
//   ⍝ noscript         run with no -script switch and the input on stdin
//   ⍝ stdout PATH      standard output goes to PATH (e.g. /dev/full), not
//                      to the runner; the case then expects no output lines
// A runner switch --prelude=LINE puts LINE before every case's input (cases
// fed through a pipe for interrupts excepted); the line must print nothing.
// A run works in a folder of its own, removed when it ends: TMPDIR, HOME
// and the XDG folders of every case point into it, so that what a case
// writes there (saved files, settings, the registry's store, dumps) can meet
// the later cases of the run but no other run. "{tmp}" in a case's input,
// expected output, args and env lines stands for that TMPDIR. A case's core
// file is written there too unless its env lines name another.
//   ⍝ private          runs in a fresh working folder of its own, removed
//                      afterwards: files named without a folder cannot meet
//                      those of a parallel run of the same transcript
//   ⍝ plain            skipped when extra switches are given: for cases whose
//                      allocation count makes the relocation run take minutes
//   ⍝ interrupt SECS   the input comes on a pipe kept open; the lines before a
//                      body line "⍝ SIGINT" are written first, and once the
//                      interpreter has read them all, SIGINT follows SECS
//                      seconds later and then the next lines (several markers
//                      give several signals). The run must end within
//                      INTERRUPT_GRACE_S seconds of the interpreter's own CPU
//                      time after the last signal (a loaded machine stretches
//                      wall time, not the work done), and INTERRUPT_WALL_CAP_S
//                      of wall time at most.
//   ⍝ ready            with interrupt: each SIGINT waits, besides, until the
//                      file named by TAVREL_TEST_READY (set for the run)
//                      exists, then the SECS; the file is removed after it.
//                      The case's code (or a process it starts) makes the
//                      file once the work to interrupt is under way.
// Then lines indented by six blanks are input, as typed at the session; any
// other line is expected output. A leading "\" on an output line is dropped
// (so an output line may itself begin with six blanks). Lines beginning with
// "⍝⍝" are comments.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <poll.h>
#include <signal.h>
#include <time.h>

struct test_case {
    std::string name;
    std::vector<std::string> args, env, stderr_lines;
    std::string stdout_path;
    int exit_code = 0;
    bool noscript = false;
    bool plain = false;
    bool no_stderr = false;
    double interrupt_after = -1;  // seconds; below 0 when the case sends none
    bool ready = false;           // each SIGINT waits for the ready file too
    bool private_dir = false;     // runs in a working folder of its own
    std::string input, expected;
    int line = 0;
};

static int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

// A case's private folder and everything the case left in it.
static void remove_tree(const char* path) {
    nftw(path, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

static const std::string CASE = "\xe2\x8d\x9d case ";  // "⍝ case "
static const std::string DIR = "\xe2\x8d\x9d ";         // "⍝ "
static const std::string COMMENT = "\xe2\x8d\x9d\xe2\x8d\x9d";
static const std::string SIGINT_MARK = "\xe2\x8d\x9d SIGINT";  // "⍝ SIGINT"
static const char SEGMENT_END = '\x01';  // where a marker stood in the input
// Tuned: CPU seconds of the interpreter; the interrupt itself is due within a second.
static const double INTERRUPT_GRACE_S = 10;
// Tuned: wall seconds after which a run that burns no CPU (a lost wake-up) fails.
static const double INTERRUPT_WALL_CAP_S = 300;
// Tuned: CPU seconds the interpreter may take to reach the ready sign.
static const double READY_LIMIT_S = 120;
// Tuned: between a SIGINT and the lines after it, as a person types after Ctrl-C.
static const double SIGINT_SETTLE_S = 0.2;

static bool starts(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

static void replace_all(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
}

static bool make_folder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

static std::vector<test_case> parse(const char* path) {
    std::ifstream in(path);
    if (!in) { std::cerr << "cannot open " << path << "\n"; exit(2); }
    std::vector<test_case> cases;
    std::string line;
    int n = 0;
    bool in_header = false;
    while (std::getline(in, line)) {
        n++;
        if (starts(line, COMMENT)) continue;
        if (starts(line, CASE)) {
            cases.emplace_back();
            cases.back().name = line.substr(CASE.size());
            cases.back().line = n;
            in_header = true;
            continue;
        }
        if (cases.empty()) continue;
        test_case& c = cases.back();
        if (in_header && starts(line, DIR)) {
            std::string d = line.substr(DIR.size());
            std::istringstream ds(d);
            std::string key;
            ds >> key;
            std::string rest;
            std::getline(ds, rest);
            if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
            if (key == "args") {
                for (size_t i = 0; i < rest.size();) {
                    if (rest[i] == ' ') { i++; continue; }
                    std::string w;
                    while (i < rest.size() && rest[i] != ' ') {
                        if (rest[i] == '"') {
                            size_t close = rest.find('"', i + 1);
                            if (close == std::string::npos) close = rest.size();
                            w += rest.substr(i + 1, close - i - 1);
                            i = close + 1;
                        } else {
                            w += rest[i++];
                        }
                    }
                    c.args.push_back(w);
                }
            } else if (key == "env") c.env.push_back(rest);
            else if (key == "exit") c.exit_code = atoi(rest.c_str());
            else if (key == "stderr") c.stderr_lines.push_back(rest);
            else if (key == "noscript") c.noscript = true;
            else if (key == "nostderr") c.no_stderr = true;
            else if (key == "stdout") c.stdout_path = rest;
            else if (key == "plain") c.plain = true;
            else if (key == "interrupt") c.interrupt_after = atof(rest.c_str());
            else if (key == "ready") c.ready = true;
            else if (key == "private") c.private_dir = true;
            else { std::cerr << path << ":" << n << ": unknown directive " << key << "\n"; exit(2); }
            continue;
        }
        in_header = false;
        if (line == SIGINT_MARK) {
            if (c.interrupt_after < 0) { std::cerr << path << ":" << n << ": SIGINT mark without interrupt\n"; exit(2); }
            c.input += SEGMENT_END;
        } else if (starts(line, "      ")) c.input += line.substr(6) + "\n";
        else {
            if (!line.empty() && line[0] == '\\') line.erase(0, 1);
            c.expected += line + "\n";
        }
    }
    return cases;
}

// Both pipes at once: a child that fills one while the other is read to its
// end would wait for ever (a sanitizer's report on stderr does).
static void slurp_both(int out_fd, int err_fd, std::string& out, std::string& err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* into[2] = {&out, &err};
    char buf[65536];
    int open_fds = 2;
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !fds[i].revents) continue;
            ssize_t k = read(fds[i].fd, buf, sizeof buf);
            if (k > 0) {
                into[i]->append(buf, size_t(k));
            } else if (k == 0 || errno != EINTR) {
                fds[i].fd = -1;
                open_fds--;
            }
        }
    }
}

static double now_s() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU seconds (user and system, all threads) the process has used so far.
static double cpu_s(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* f = fopen(path, "r");
    if (!f) return 0;
    char buf[1024];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    const char* p = strrchr(buf, ')');  // the command name may hold blanks
    if (!p) return 0;
    unsigned long long utime = 0, stime = 0;
    // after ") ": state, then fields 4..13, then utime and stime
    if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return 0;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A grace period counted in the child's CPU time, capped in wall time.
struct grace {
    pid_t pid;
    double limit, cpu0, wall0;
    grace(pid_t p, double cpu_limit) : pid(p), limit(cpu_limit), cpu0(cpu_s(p)), wall0(now_s()) {}
    bool over() const {
        return cpu_s(pid) - cpu0 > limit || now_s() - wall0 > INTERRUPT_WALL_CAP_S;
    }
};

// Reads what the child writes on fds[0] (output) and fds[1] (error) for up
// to `seconds`; a closed pipe's descriptor becomes -1. False once both are
// closed.
static bool pump(int fds[2], std::string* into[2], double seconds) {
    double end = now_s() + seconds;
    for (;;) {
        pollfd p[2];
        int k = 0, which[2];
        for (int i = 0; i < 2; i++)
            if (fds[i] >= 0) { p[k] = {fds[i], POLLIN, 0}; which[k++] = i; }
        if (k == 0) return false;
        double left = end - now_s();
        if (left <= 0) return true;
        int r = poll(p, nfds_t(k), int(left * 1000) + 1);
        if (r < 0 && errno != EINTR) return false;
        for (int j = 0; r > 0 && j < k; j++) {
            if (!p[j].revents) continue;
            char buf[65536];
            ssize_t got = read(p[j].fd, buf, sizeof buf);
            if (got > 0) into[which[j]]->append(buf, size_t(got));
            else { close(p[j].fd); fds[which[j]] = -1; }
        }
    }
}

// The parent's side of an interrupt case: feeds the input segment by segment,
// a SIGINT between two, while it collects the output. Returns false when the
// run outlives its grace after the last signal (it is then killed).
static bool drive_interrupt_case(pid_t pid, int in_fd, int fds[2], const test_case& c, std::string* into[2],
                                 const std::string& ready_path) {
    std::vector<std::string> segments(1);
    for (char ch : c.input) {
        if (ch == SEGMENT_END) segments.emplace_back();
        else segments.back() += ch;
    }
    if (segments.size() == 1) segments.emplace_back();  // no marker: one signal after all the input
    for (size_t i = 0; i < segments.size(); i++) {
        if (i > 0) {
            // The interpreter has taken the lines so far once the pipe is empty.
            grace g(pid, INTERRUPT_GRACE_S);
            for (;;) {
                int unread = 0;
                if (ioctl(in_fd, FIONREAD, &unread) != 0 || unread == 0 || g.over()) break;
                if (!pump(fds, into, 0.01)) break;
            }
            if (c.ready) {
                grace r(pid, READY_LIMIT_S);
                while (access(ready_path.c_str(), F_OK) != 0 && !r.over())
                    if (!pump(fds, into, 0.01)) break;
            }
            pump(fds, into, c.interrupt_after);
            kill(pid, SIGINT);
            if (c.ready) unlink(ready_path.c_str());
            pump(fds, into, SIGINT_SETTLE_S);
        }
        const std::string& s = segments[i];
        if (!s.empty() && write(in_fd, s.data(), s.size()) != ssize_t(s.size())) break;
    }
    close(in_fd);
    grace g(pid, INTERRUPT_GRACE_S);
    while (!g.over())
        if (!pump(fds, into, 0.1)) return true;
    kill(pid, SIGKILL);
    return false;
}

int main(int argc, char** argv) {
    std::vector<std::string> extra;
    std::string prelude;
    int ai = 1;
    for (; ai < argc; ai++) {
        if (starts(argv[ai], "--extra=")) extra.push_back(argv[ai] + 8);
        else if (starts(argv[ai], "--prelude=")) prelude = std::string(argv[ai] + 10) + "\n";
        else break;
    }
    if (argc - ai != 2) {
        std::cerr << "usage: transcript_runner [--extra=WORD]... [--prelude=LINE] BINARY FILE.tt\n";
        return 2;
    }
    const char* binary = argv[ai];
    signal(SIGPIPE, SIG_IGN);  // a child that died early must not take the runner with it
    const char* file = argv[ai + 1];
    auto cases = parse(file);
    int passed = 0, failed = 0;
    // the run's own folder: the input file, the ready sign, the folders the
    // environment names and the private cases' working folders
    const char* outer = getenv("TMPDIR");
    std::string root_tmpl = std::string(outer && *outer ? outer : "/tmp") + "/tt-XXXXXX";
    if (!mkdtemp(root_tmpl.data())) { perror("mkdtemp"); return 2; }
    const std::string root = root_tmpl;
    const std::string script = root + "/input.apl";
    const char* tmpl = script.c_str();
    const std::string case_tmp = root + "/t", home = root + "/home", config = root + "/config",
                      runtime = root + "/run", work = root + "/work";
    for (const std::string& d : {case_tmp, home, config, runtime})
        if (!make_folder(d)) { perror(d.c_str()); return 2; }
    for (auto& c : cases) {
        if (c.plain && !extra.empty()) continue;
        if (c.private_dir) {
            remove_tree(work.c_str());
            if (!make_folder(work)) { perror(work.c_str()); return 2; }
        }
        replace_all(c.input, "{tmp}", case_tmp);
        replace_all(c.expected, "{tmp}", case_tmp);
        for (auto& a : c.args) replace_all(a, "{tmp}", case_tmp);
        for (auto& e : c.env) replace_all(e, "{tmp}", case_tmp);
        {
            std::ofstream s(tmpl, std::ios::trunc);
            if (c.interrupt_after < 0) s << prelude;
            s << c.input;
        }
        bool interrupting = c.interrupt_after >= 0;
        std::string ready_path = root + "/ready";
        unlink(ready_path.c_str());
        int outp[2], errp[2], inp[2] = {-1, -1};
        if (pipe(outp) || pipe(errp) || (interrupting && pipe(inp))) { perror("pipe"); return 2; }
        pid_t pid = fork();
        if (pid == 0) {
            signal(SIGPIPE, SIG_DFL);
            if (c.private_dir && chdir(work.c_str()) != 0) { perror("chdir"); _exit(127); }
            setenv("TMPDIR", case_tmp.c_str(), 1);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
            setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
            setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
            dup2(outp[1], 1);
            dup2(errp[1], 2);
            if (!c.stdout_path.empty()) {
                int o = open(c.stdout_path.c_str(), O_WRONLY);
                if (o < 0) { perror(c.stdout_path.c_str()); _exit(127); }
                dup2(o, 1);
                close(o);
            }
            close(outp[0]); close(outp[1]); close(errp[0]); close(errp[1]);
            std::vector<std::string> words{binary};
            for (auto& a : c.args) words.push_back(a);
            for (auto& e : extra) words.push_back(e);
            if (interrupting) {
                // a runner started in the background may have SIGINT ignored,
                // which the interpreter would keep
                signal(SIGINT, SIG_DFL);
                dup2(inp[0], 0);
                close(inp[0]);
                close(inp[1]);
            } else if (c.noscript) {
                int in = open(tmpl, O_RDONLY);
                dup2(in, 0);
                close(in);
            } else {
                int devnull = open("/dev/null", O_RDONLY);
                dup2(devnull, 0);
                close(devnull);
                words.push_back("-script");
                words.push_back(tmpl);
            }
            // a core file from a failing case goes with the run's folder, not
            // into the folder the tests run in; a case may name another
            setenv("RIROREZNAME", (case_tmp + "/rirorez").c_str(), 1);
            for (auto e : c.env) {
                // "{private}" stands for the case's private folder
                for (size_t at; c.private_dir && (at = e.find("{private}")) != std::string::npos;)
                    e.replace(at, 9, work);
                putenv(strdup(e.c_str()));
            }
            if (c.ready) setenv("TAVREL_TEST_READY", ready_path.c_str(), 1);
            std::vector<char*> av;
            for (auto& w : words) av.push_back(const_cast<char*>(w.c_str()));
            av.push_back(nullptr);
            execv(binary, av.data());
            perror("execv");
            _exit(127);
        }
        close(outp[1]);
        close(errp[1]);
        std::string out, err;
        bool in_time = true;
        if (interrupting) {
            close(inp[0]);
            int fds[2] = {outp[0], errp[0]};
            std::string* into[2] = {&out, &err};
            in_time = drive_interrupt_case(pid, inp[1], fds, c, into, ready_path);
            for (int fd : fds)
                if (fd >= 0) close(fd);
        } else {
            slurp_both(outp[0], errp[0], out, err);
            close(outp[0]);
            close(errp[0]);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (c.private_dir) remove_tree(work.c_str());
        std::string expected_err;
        for (auto& l : c.stderr_lines) expected_err += l + "\n";
        bool ok = in_time && out == c.expected && code == c.exit_code &&
                  (c.stderr_lines.empty() || err == expected_err) && (!c.no_stderr || err.empty());
        if (ok) { passed++; continue; }
        failed++;
        std::cout << "FAIL " << file << ":" << c.line << " case " << c.name << "\n";
        if (!in_time) std::cout << "  still running " << INTERRUPT_GRACE_S << " CPU s after the last SIGINT: killed\n";
        if (code != c.exit_code) std::cout << "  exit code " << code << ", expected " << c.exit_code << "\n";
        if (out != c.expected)
            std::cout << "  --- expected output ---\n" << c.expected << "  --- actual output ---\n" << out;
        if ((!c.stderr_lines.empty() || c.no_stderr) && err != expected_err)
            std::cout << "  --- expected stderr ---\n" << expected_err << "  --- actual stderr ---\n" << err;
        else if (code != c.exit_code && !err.empty())
            std::cout << "  --- stderr ---\n" << err;
    }
    remove_tree(root.c_str());
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed ? 1 : 0;
}
