// The DOS layer on Windows. The file system matches names without regard to
// case already, as DOS did, and "/" begins no path the program needs, so an
// argument beginning with it is always an option. Files are opened in binary:
// the layer writes CR LF itself, and the C library's text mode would write a
// second CR before it.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "dos/file_name.h"
#include "dos/host.h"

int host_open_read(const char* path) { return _open(path, _O_RDONLY | _O_BINARY); }
int host_create(const char* path) {
    return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int host_close(int fd) { return _close(fd); }

// The C library moves at most INT_MAX bytes a call; the layer never asks for more than
// its buffers hold.
std::ptrdiff_t host_read(int fd, void* buf, std::size_t n) {
    return _read(fd, buf, unsigned(n < (1u << 30) ? n : (1u << 30)));
}
std::ptrdiff_t host_write(int fd, const void* buf, std::size_t n) {
    return _write(fd, buf, unsigned(n < (1u << 30) ? n : (1u << 30)));
}

static bool id_of_handle(HANDLE h, HostFileId* id) {
    BY_HANDLE_FILE_INFORMATION info;
    if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) return false;
    id->volume = info.dwVolumeSerialNumber;
    id->file = std::uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

bool host_file_id(int fd, HostFileId* id) { return id_of_handle(HANDLE(_get_osfhandle(fd)), id); }

bool host_path_id(const char* path, HostFileId* id) {
    // Opened for no access at all: only to ask which file the name reaches.
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool known = id_of_handle(h, id);
    CloseHandle(h);
    return known;
}

int host_report_kind(const char* path) {
    DWORD a = GetFileAttributesA(path);
    if (a == INVALID_FILE_ATTRIBUTES) return 1;  // a new name
    if (a & FILE_ATTRIBUTE_DIRECTORY) return 0;  // opened in place: it fails as it always did
    if (a & FILE_ATTRIBUTE_READONLY) {
        errno = EACCES;
        return -1;
    }
    return 1;
}

// The new file is opened sharing deletion, so that an ending signal, which Windows
// delivers on a thread of its own while the file is open, can still remove it.
int host_create_beside(const char* path, char* made, std::size_t cap) {
    for (unsigned tries = 0; tries < 100; ++tries) {
        if (!dos_new_file_name(path, host_process_id(), tries, made, cap)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        HANDLE h = CreateFileA(made, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD e = GetLastError();
            if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
            errno = e == ERROR_ACCESS_DENIED ? EACCES : e == ERROR_PATH_NOT_FOUND ? ENOENT : EIO;
            return -1;
        }
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
        if (fd < 0) CloseHandle(h);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

unsigned long host_process_id() { return static_cast<unsigned long>(GetCurrentProcessId()); }

bool host_process_runs(unsigned long id) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (h == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;  // a process not ours runs
    DWORD code = 0;
    bool runs = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return runs;
}

int host_replace(const char* made, const char* path) {
    if (MoveFileExA(made, path, MOVEFILE_REPLACE_EXISTING)) return 0;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return -1;
}

void host_remove(const char* path) { _unlink(path); }

static void (*on_ending)(int sig);
static void ending_signal(int sig) { on_ending(sig); }

// The console's close, a log-off or a shutdown ends the process as Ctrl-C does.
static BOOL WINAPI console_ending(DWORD event) {
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        on_ending(SIGTERM);
    return FALSE;  // Ctrl-C and Ctrl-Break reach ending_signal through the C library
}

void host_on_ending_signal(void (*ending)(int sig)) {
    on_ending = ending;
    for (int sig : {SIGINT, SIGTERM, SIGBREAK}) std::signal(sig, ending_signal);
    SetConsoleCtrlHandler(console_ending, TRUE);
}

void host_die_by(int sig) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    std::_Exit(128 + sig);
}

bool host_is_regular(int fd) {
    HANDLE h = HANDLE(_get_osfhandle(fd));
    return fd >= 0 && h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK;
}

bool host_read_past_end(int fd) {
    long long at = _lseeki64(fd, 0, SEEK_CUR), size = _filelengthi64(fd);
    return at >= 0 && size >= 0 && at > size;
}

bool host_is_terminal(int fd) { return _isatty(fd) != 0; }

unsigned host_start() {
    unsigned closed = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) != -1) continue;
        int got = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
        if (got >= 0 && got != fd) {
            _dup2(got, fd);
            _close(got);
        }
        closed |= 1u << fd;
    }
    _setmode(0, _O_BINARY);  // a log on standard input is read as the layer reads text
    _setmode(1, _O_BINARY);  // reports to standard output carry their own CR LF
    return closed;
}

void host_stderr_write(const char* text, std::size_t n) { std::fwrite(text, 1, n, stderr); }

bool host_terminal_utf8() { return GetConsoleOutputCP() == CP_UTF8; }

const char* dos_last_component(const char* path) {
    const char* start = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') start = p + 1;
    return start;
}

bool dos_slash_is_option() { return true; }

bool dos_resolve(const char* spelled, const char*, bool, char* out, std::size_t cap) {
    std::size_t len = std::strlen(spelled);
    if (len >= cap) return false;
    std::memcpy(out, spelled, len + 1);
    return true;
}

std::size_t host_sjis_pair(unsigned char lead, unsigned char trail, char* out) {
    char in[2] = {char(lead), char(trail)};
    wchar_t wide[2];
    int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, in, 2, wide, 2);
    if (n != 1) return 0;
    int k = WideCharToMultiByte(CP_UTF8, 0, wide, 1, out, 4, nullptr, nullptr);
    return k > 0 ? std::size_t(k) : 0;
}
