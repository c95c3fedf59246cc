// The DOS layer on a POSIX host. POSIX file names are case-sensitive, so every
// component of a name the program opens is looked up in its folder: the
// program spells its own names in upper case (LOG.TXT, LOG.40D), and a log
// saved as log.txt must still be found.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "dos/file_name.h"
#include "dos/host.h"

int host_open_read(const char* path) { return open(path, O_RDONLY); }
int host_create(const char* path) { return open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666); }
int host_close(int fd) { return close(fd); }
std::ptrdiff_t host_read(int fd, void* buf, std::size_t n) { return read(fd, buf, n); }
std::ptrdiff_t host_write(int fd, const void* buf, std::size_t n) { return write(fd, buf, n); }

static void id_of(const struct stat& st, HostFileId* id) {
    id->volume = std::uint64_t(st.st_dev);
    id->file = std::uint64_t(st.st_ino);
}

bool host_file_id(int fd, HostFileId* id) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    id_of(st, id);
    return true;
}

bool host_path_id(const char* path, HostFileId* id) {
    struct stat st;
    if (stat(path, &st) != 0) return false;
    id_of(st, id);
    return true;
}

int host_report_kind(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0) return 1;  // a new name
    bool link = S_ISLNK(st.st_mode);
    if (link && stat(path, &st) != 0) return 1;  // a dangling link: replaced, its target never made
    if (!S_ISREG(st.st_mode)) return 0;          // /dev/null, /dev/full, a FIFO, a folder, or a link to one
    if (link) return 1;                          // a link to a file: replaced, the file left alone
    return access(path, W_OK) == 0 ? 1 : -1;
}

int host_create_beside(const char* path, char* made, std::size_t cap) {
    for (unsigned tries = 0; tries < 100; ++tries) {
        if (!dos_new_file_name(path, host_process_id(), tries, made, cap)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        int fd = open(made, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        struct stat st;  // the report it replaces keeps its permissions
        if (fd >= 0 && lstat(path, &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
        return fd;
    }
    return -1;
}

unsigned long host_process_id() { return static_cast<unsigned long>(getpid()); }

bool host_process_runs(unsigned long id) {
    if (id == 0 || id > 0x7FFFFFFFul) return false;
    return kill(pid_t(id), 0) == 0 || errno == EPERM;
}

int host_replace(const char* made, const char* path) { return rename(made, path); }

void host_remove(const char* path) { unlink(path); }

static void (*on_ending)(int sig);
static void ending_signal(int sig) { on_ending(sig); }

void host_on_ending_signal(void (*ending)(int sig)) {
    on_ending = ending;
    // Every signal whose default ends the run but SIGXFSZ, which host_start ignores: a write
    // past the file-size limit fails, and the run says so.
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM,
                    SIGPROF}) {
        struct sigaction was;
        if (sigaction(sig, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) continue;  // as the caller chose
        struct sigaction act {};
        act.sa_handler = ending_signal;
        sigemptyset(&act.sa_mask);
        sigaction(sig, &act, nullptr);
    }
}

void host_die_by(int sig) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    _exit(128 + sig);  // reached only if the signal is held back
}

bool host_is_regular(int fd) {
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool host_read_past_end(int fd) {
    struct stat st;
    off_t at = lseek(fd, 0, SEEK_CUR);
    return fstat(fd, &st) == 0 && at >= 0 && at > st.st_size;
}

bool host_is_terminal(int fd) { return isatty(fd) != 0; }

unsigned host_start() {
    unsigned closed = 0;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one: no report can be opened in its place.
        int got = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (got >= 0 && got != fd) close(got);
        closed |= 1u << fd;
    }
    std::signal(SIGXFSZ, SIG_IGN);
    return closed;
}

void host_stderr_write(const char* text, std::size_t n) {
#if defined(__GLIBC__)
    fwrite_unlocked(text, 1, n, stderr);
#else
    std::fwrite(text, 1, n, stderr);
#endif
}

// Where the locale the environment names is not installed (usual over ssh from a desktop
// whose LANG the server lacks), the name itself says what the terminal speaks: the first
// of LC_ALL, LC_CTYPE and LANG that is set, naming UTF-8 (ja_JP.UTF-8, en_US.utf8).
static bool named_utf8() {
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v == nullptr || *v == '\0') continue;
        const char* dot = std::strchr(v, '.');
        if (dot == nullptr) return false;
        char set[8] = {};
        std::size_t n = std::strcspn(dot + 1, "@");
        if (n >= sizeof set) return false;
        std::memcpy(set, dot + 1, n);
        return same_word_ascii(set, "UTF-8") || same_word_ascii(set, "UTF8");
    }
    return false;
}

bool host_terminal_utf8() {
    if (std::setlocale(LC_CTYPE, "") == nullptr) return named_utf8();
    const char* set = nl_langinfo(CODESET);
    bool utf8 = set != nullptr && (same_word_ascii(set, "UTF-8") || same_word_ascii(set, "UTF8"));
    std::setlocale(LC_CTYPE, "C");  // nothing else of the run follows the locale
    return utf8;
}

const char* dos_last_component(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool dos_slash_is_option() { return false; }

// Looks in `folder` for an entry equal to `part` (length n) ignoring case as DOS does
// (dos_upper_name: a Shift-JIS character's second byte is no letter); the smallest in
// byte order wins. Writes it over `part`; false when none matches.
static bool match_in_folder(const char* folder, char* part, std::size_t n) {
    char best[256], want[256], entry[256];
    if (n >= sizeof best) return false;
    DIR* d = opendir(folder);
    if (d == nullptr) return false;
    dos_upper_name(want, part, n);
    bool found = false;
    while (const dirent* e = readdir(d)) {
        if (std::strlen(e->d_name) != n) continue;
        dos_upper_name(entry, e->d_name, n);
        bool same = std::memcmp(entry, want, n) == 0;
        if (same && (!found || std::strcmp(e->d_name, best) < 0)) {
            std::memcpy(best, e->d_name, n + 1);
            found = true;
        }
    }
    closedir(d);
    if (found) std::memcpy(part, best, n);
    return found;
}

bool dos_resolve(const char* spelled, const char* typed, bool last_as_spelled, char* out, std::size_t cap) {
    std::size_t len = std::strlen(spelled);
    if (len >= cap) return false;
    if (typed != nullptr && std::strlen(typed) != len) typed = nullptr;  // not the same name
    std::memcpy(out, spelled, len + 1);
    struct stat st;
    std::size_t start = 0;
    while (start < len) {
        std::size_t end = start;
        while (end < len && out[end] != '/') ++end;
        std::size_t n = end - start;
        bool dots = (n == 1 && out[start] == '.') || (n == 2 && out[start] == '.' && out[start + 1] == '.');
        if (n > 0 && !dots) {
            char keep = out[end];
            out[end] = '\0';
            // The spelling the user typed first, so that no look-alike made by someone else
            // takes its place; then the program's; then any case, the first in byte order.
            bool exists = false;
            if (typed != nullptr && !(last_as_spelled && end == len)) {
                std::memcpy(out + start, typed + start, n);
                exists = lstat(out, &st) == 0;
            }
            if (!exists) {
                std::memcpy(out + start, spelled + start, n);
                exists = lstat(out, &st) == 0;
            }
            if (!exists) {
                char part[256];
                bool fits = n < sizeof part;
                if (fits) std::memcpy(part, spelled + start, n);
                out[start] = '\0';  // the folder holding this component: everything before it
                const char* folder = start == 0 ? "." : out;
                bool found = fits && match_in_folder(folder, part, n);
                std::memcpy(out + start, found ? part : spelled + start, n);
                exists = found;
            }
            out[end] = keep;
            if (!exists) return true;  // nothing below a missing name can exist
        }
        start = end + 1;
    }
    return true;
}

std::size_t host_sjis_pair(unsigned char lead, unsigned char trail, char* out) {
    static iconv_t from_932 = iconv_open("UTF-8", "CP932");
    if (from_932 == iconv_t(-1)) return 0;
    char in[2] = {char(lead), char(trail)};
    char* from = in;
    char* to = out;
    std::size_t left = 2, room = 4;
    if (iconv(from_932, &from, &left, &to, &room) == std::size_t(-1) || left != 0) {
        iconv(from_932, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return 0;
    }
    return std::size_t(to - out);
}
