/*
 * Creates scratch folders, runs the tested programs there in child processes, and returns what
 * they leave as strings. A typical test calls make_work_dir, puts a log in with write_file, fills
 * a RunSpec and hands it to run_program; run_record then joins the result with the report files,
 * and run_log does that whole path in one call. The folders go into a list shared with an exit
 * handler, so tests need not delete them. A folder that cannot be set up aborts the test program,
 * while a run that fails before its exec gives a status from 120 to 125. The remaining helpers lay
 * out contact lines and expected texts.
 */
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <iconv.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "index/bands.h"
#include "report/reports.h"

// Every folder made here goes when the test program ends: the large logs would fill a disk.
static std::vector<std::string> made_dirs;
static pid_t maker;  // a child that exits (a fatal message in run_in_child) leaves them alone

// remove() takes files and empty folders alike; a nonzero result makes nftw stop its walk.
static int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

static void remove_made_dirs() {
    if (getpid() != maker) return;
    // FTW_DEPTH visits a folder's contents first, so the folder is empty when its turn comes.
    // FTW_PHYS keeps the walk from following links: those in bin/ are removed, not the programs
    // they point to.
    for (const std::string& d : made_dirs) nftw(d.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string make_work_dir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr ? tmp : "/tmp") + "/torvak-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a null byte.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) std::abort();
    std::string dir(buf.data());
    // The handler is registered once, with the first folder. That is after made_dirs was
    // constructed, so at exit it runs before the list is destroyed.
    if (made_dirs.empty()) {
        maker = getpid();
        std::atexit(remove_made_dirs);
    }
    made_dirs.push_back(dir);
    mkdir((dir + "/bin").c_str(), 0777);
    for (const char* name : {"torvak", "meskar", "veb", "fenro", "MESKAR.EXE"})
        if (symlink(TORVAK_BIN, (dir + "/bin/" + name).c_str()) != 0) std::abort();
    if (symlink(TORVAK_IMPORT_BIN, (dir + "/bin/torvak-import").c_str()) != 0) std::abort();
#ifdef TORVAK_CROSS_BIN
    if (symlink(TORVAK_CROSS_BIN, (dir + "/bin/torvak-cross").c_str()) != 0) std::abort();
#endif
    return dir;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool file_exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::string crlf(const std::string& text) {
    std::string r;
    for (char c : text) {
        if (c == '\n') r += '\r';
        r += c;
    }
    return r;
}

// A run killed by SIGALRM, signal 14, gives 128 + 14 = 142.
static int status_of(int w) { return WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w); }

RunResult run_program(const RunSpec& job) {
    std::string out_path = job.dir + "/.stdout", err_path = job.dir + "/.stderr";
    std::string path = job.dir + "/bin/" + job.program;
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(job.dir.c_str()) != 0) _exit(120);
        // Opened after the chdir, so a relative stdin_path or stdout_path is taken from job.dir.
        int in = open(job.stdin_path.empty() ? "/dev/null" : job.stdin_path.c_str(), O_RDONLY);
        int out = open(job.stdout_path.empty() ? out_path.c_str() : job.stdout_path.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || out < 0 || err < 0) _exit(121);
        dup2(in, 0);
        dup2(out, 1);
        // When merged, .stderr is still created but stays empty, so the result's err is empty and
        // the text is in standard output's file.
        dup2(job.merge_stderr ? out : err, 2);
        for (int fd : {in, out, err})
            if (fd > 2) close(fd);  // the program sees only its three streams
        if (job.close_stdout) close(1);
        if (job.close_stdin) close(0);
        if (job.close_stderr) close(2);
        // Soft and hard limits are set alike, so an unprivileged program cannot raise its own. The
        // limit also covers the files that capture its output.
        if (job.file_size_kb > 0) {
            struct rlimit rl = {rlim_t(job.file_size_kb) * 1024, rlim_t(job.file_size_kb) * 1024};
            if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(125);
        }
        if (job.memory_mb > 0) {
            struct rlimit rl = {rlim_t(job.memory_mb) << 20, rlim_t(job.memory_mb) << 20};
            if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(124);
        }
        // A pending alarm survives execv, so it times the program itself; 0 would set no alarm.
        alarm(unsigned(job.timeout_s));
        setenv("LC_ALL", job.locale.c_str(), 1);
        if (job.stack_kb > 0) {
            struct rlimit rl = {rlim_t(job.stack_kb) * 1024, rlim_t(job.stack_kb) * 1024};
            if (setrlimit(RLIMIT_STACK, &rl) != 0) _exit(122);
        }
        // The pointers borrow from job and path, which outlive the execv. With a wrapper, argv[0]
        // is the wrapper's first word, and execv does not search PATH for it.
        std::vector<char*> argv;
        for (const std::string& w : job.wrapper) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : job.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit skips exit handlers and stdio buffers copied from the parent, which exit would run
        // and flush a second time.
        _exit(123);
    }
    int w = 0;
    waitpid(pid, &w, 0);
    // With stdout_path set, out stays empty and the caller reads that file itself.
    RunResult r{status_of(w), job.stdout_path.empty() ? read_file(out_path) : "", read_file(err_path)};
    return r;
}

std::string run_record(const std::string& dir, const RunResult& r) {
    std::string all = "status " + std::to_string(r.status) + "\nout\n" + r.out + "\nerr\n" + r.err;
    for (const std::string& ext : report_extensions()) {
        // Only reports of a log named LOG are found. A missing report adds nothing, while an empty
        // one still adds its extension, so the two records differ.
        std::string path = dir + "/LOG" + ext;
        if (file_exists(path)) all += "\n" + ext + "\n" + read_file(path);
    }
    return all;
}

std::vector<std::string> report_extensions() {
    std::vector<std::string> all;
    for (const ReportKind& k : report_kinds()) {
        // A null extension marks a kind written once per band, so each band's extension stands in
        // for it.
        if (k.extension != nullptr) {
            all.push_back(k.extension);
            continue;
        }
        for (const BandInfo& b : BandTable) all.push_back(b.extension);
    }
    return all;
}

RunResult run_in_child(const std::function<void()>& body) {
    char templ[] = "/tmp/torvak-child-XXXXXX";
    int fd = mkstemp(templ);
    if (fd < 0) std::abort();
    // Flushed before the fork so that the child does not inherit pending text and write it into
    // the capture file.
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 2);
        body();
        std::fflush(stderr);
        // Reached only if body returns, so status 0 means that it did not exit by itself.
        _exit(0);
    }
    int w = 0;
    waitpid(pid, &w, 0);
    close(fd);
    RunResult r{status_of(w), "", read_file(templ)};
    unlink(templ);
    return r;
}

RunSpec spec_for(const std::string& dir, const std::string& program, const std::vector<std::string>& args) {
    RunSpec job;
    job.dir = dir;
    job.program = program;
    job.args = args;
    return job;
}

RunResult run_on_log(const std::string& dir, const std::string& program,
                     const std::vector<std::string>& args) {
    return run_program(spec_for(dir, program, args));
}

std::string narrow_line(const std::string& call, const std::string& band, int points, int a, int b, int c) {
    char line[128];
    // The widths add up to the columns: 4 + 4 + 4 + 1 puts the callsign at 13, the fixed exchanges
    // fill 28 to 57, and the band's 10 end at 68. A callsign over 15 characters shifts all that
    // follows.
    std::snprintf(line, sizeof line, "%-4d%-4d%04d %-15s599 %-6s    599 %-6s      %-10s%d\n", a, b, c,
                  call.c_str(), "12M", "10M", band.c_str(), points);
    return line;
}

std::string converted_line(int month, int day, int hhmm, const std::string& call, const std::string& band,
                           const std::string& rest, int points) {
    char line[160];
    std::string shown = rest.empty() ? call : call + " " + rest;
    // The callsign and rest share 45 columns, 13 to 57, so the band falls at 58 as in narrow_line;
    // a longer text pushes it right. A time of 901 is written 0901.
    std::snprintf(line, sizeof line, "%-4d%-4d%04d %-45s%-10s%d\n", month, day, hhmm, shown.c_str(),
                  band.c_str(), points);
    return line;
}

std::string run_log(const std::string& log, const char* program, bool from_stdin,
                    const std::vector<std::string>& more) {
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", log);
    std::vector<std::string> args = more;
    if (from_stdin)
        args.push_back("-STDOUT");
    else
        args.insert(args.begin(), "log");
    RunSpec job = spec_for(dir, program, args);
    if (from_stdin) job.stdin_path = dir + "/log.txt";
    return run_record(dir, run_program(job));
}

static std::string convert(const char* to, const char* from, const std::string& text) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) std::abort();
    std::string in = text, out(in.size() * 2 + 8, '\0');
    char* ip = in.data();
    char* op = out.data();
    std::size_t il = in.size(), ol = out.size();
    if (iconv(cd, &ip, &il, &op, &ol) == std::size_t(-1)) std::abort();
    iconv_close(cd);
    // iconv counts ol down to the room left, so the difference is what was written: 9 bytes of
    // UTF-8 kana get a 26-byte buffer, 6 are written, 20 remain, and the text is cut to 6.
    out.resize(out.size() - ol);
    return out;
}

std::string sjis(const std::string& utf8) { return convert("SHIFT_JIS", "UTF-8", utf8); }

std::string utf8_of_sjis(const std::string& sjis_bytes) { return convert("UTF-8", "SHIFT_JIS", sjis_bytes); }

std::string usage_text(const std::string& program) {
    return program + " (TORVAK ver 1.1)\n\n" + sjis(usage_utf8(program));
}

std::string usage_utf8(const std::string& program) {
    return std::string("使い方: " + program +
                       " filename [Num [Len]]\n"
                       " Num: １行に書く局数 (TORVAK,MESKAR,FENRO)\n"
                       " Len: １局あたりの長さ (TORVAK,MESKAR,FENRO)\n"
                       "基本オプション:\n"
                       " -TORVAK, -MESKAR, -VEB, -FENRO\n"
                       "その他のオプション:\n"
                       " -STDOUT, -NOLAST, -CALLORDER, -CALLRIGHT, -MODES, -PORTABLE,\n"
                       " -BODYLINE, -REMARK, -ZEROPOINT, -NOASCII, -JAJHJR, -NOWARN,\n"
                       " -OLDHEADER, -OLDINDEX, -MULTIQSO, -NOEMS, -UTF8, -HTML\n");
}

std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    // A folder that cannot be opened gives an empty set, just as an empty one does.
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
                std::strcmp(e->d_name, ".stdout") != 0 && std::strcmp(e->d_name, ".stderr") != 0)
                names.insert(e->d_name);  // a report's new file begins with "." too
        closedir(d);
    }
    return names;
}
