// What the DOS layer asks of the host it runs on, in one place: the few calls
// whose form differs between POSIX and Windows. Each host has its own file
// (host_posix.cpp, host_windows.cpp) and the build takes one. Descriptors are
// the C library's on both. Every call reports failure by its result and errno.
#pragma once

#include <cstddef>
#include <cstdint>

/// Opens a file for reading, or creates (or empties) one for writing. In binary, always:
/// the layer itself reads as DOS reads text and writes CR LF. -1 with errno set.
int host_open_read(const char* path);
int host_create(const char* path);
int host_close(int fd);
/// As read(2) and write(2): the bytes moved, 0 at the end of input, -1 with errno set.
std::ptrdiff_t host_read(int fd, void* buf, std::size_t n);
std::ptrdiff_t host_write(int fd, const void* buf, std::size_t n);

/// A report is written to a new file beside its name and put in its place when whole.
/// How the name is written to: 1, a new file beside it (the name is free or a regular
/// file, or a link to one or to nothing, which is replaced, not followed); 0, in place (a
/// device, a FIFO, a folder, or a link to one, as any program opens them); -1 with errno
/// set when an existing report may not be written (EACCES), as creating it would have said.
int host_report_kind(const char* path);
/// Creates a new file for the report `path` in its folder, exclusively, under a name of
/// its own written to `made` (cap bytes; dos_new_file_name), with the mode of the report
/// it will replace (a new file's where there is none); -1 with errno.
int host_create_beside(const char* path, char* made, std::size_t cap);
/// The process's number, which a new file's name holds; whether a process of that number
/// runs (a new file whose process no longer runs is a stray, left by a run killed outright).
unsigned long host_process_id();
bool host_process_runs(unsigned long id);
/// Puts the file `made` in the place of `path` (whatever was there, a link included,
/// goes); -1 with errno set.
int host_replace(const char* made, const char* path);
/// Removes a file. Safe in a signal handler on POSIX.
void host_remove(const char* path);
/// Calls `ending(signal)` when a signal whose default is to end the process comes (an
/// interrupt, a quit, a termination, a hang-up, a broken pipe, an alarm, a user's signal,
/// a CPU-time limit; unless it was ignored at start): `ending` cleans up and then dies by
/// the same signal with host_die_by.
void host_on_ending_signal(void (*ending)(int sig));
[[noreturn]] void host_die_by(int sig);

/// What tells one file from another, whatever name reaches it: device and inode on POSIX,
/// volume serial number and file index on Windows.
struct HostFileId {
    std::uint64_t volume, file;
};
bool host_file_id(int fd, HostFileId* id);
/// The identity of the file a path names; false when there is none.
bool host_path_id(const char* path, HostFileId* id);
/// True when `fd` is a regular file (whose size can be asked).
bool host_is_regular(int fd);
/// True when reading `fd` has gone past the file's end as it is now: the file was cut.
bool host_read_past_end(int fd);
bool host_is_terminal(int fd);
/// Writes n bytes to the standard error stream, which only the program's one thread ever
/// writes: without taking the stream's lock, where the host has such a call.
void host_stderr_write(const char* text, std::size_t n);

/// At start: every standard descriptor (0, 1, 2) that is closed is opened on the null
/// device, so that no report can take its place; bit fd of the result says it was closed.
/// Standard input and output are put in binary, and a write beyond a file-size limit fails
/// (EFBIG) rather than ending the process.
unsigned host_start();
/// The UTF-8 of one Shift-JIS double-byte character of code page 932 (`lead` 0x81-0x9F or
/// 0xE0-0xFC, then `trail`), written to `out` (room for 4 bytes): its length, or 0 when
/// the two bytes are no character there.
std::size_t host_sjis_pair(unsigned char lead, unsigned char trail, char* out);
/// True when the terminal speaks UTF-8: the character set of the locale the environment
/// names (POSIX), or the console's output code page 65001 (Windows).
bool host_terminal_utf8();

// Each host file also implements the name functions of file_name.h whose form is the
// host's: dos_last_component, dos_slash_is_option and dos_resolve.
