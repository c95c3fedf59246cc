// DOS text streams on the host. A log is read as DOS reads a text file:
// carriage returns vanish wherever they stand and a Ctrl-Z ends the input.
// Reports and standard output are written as DOS writes one: every "\n"
// goes out as CR LF. Standard error is the host's own stream, written as is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/file_name.h"

/// Largest piece of a line one read takes: a line buffer of 256 bytes.
inline constexpr int PieceMax = 255;

struct TextIn {
    int fd;
    bool ended;    // a Ctrl-Z was met, or the end of input after the last byte
    bool at_eof;   // the descriptor has nothing more to give
    bool regular;  // a regular file: its size tells whether it was cut while read
    std::size_t pos, len;
    std::uint32_t refills;               // times the bytes ahead were moved to make room
    char piece[PieceMax + 1];            // a piece assembled byte by byte
    char buf[(1 << 18) + PieceMax + 1];  // TextInRoom and a piece
};

/// One read of the log: its text, NUL-terminated, without the newline that ended it. A NUL
/// byte in the log ends the text, as in any C string; the rest of that read is passed over.
struct Piece {
    char* text;       // writable; valid until the next read
    std::size_t len;  // bytes before the terminating zero
    bool newline;     // a newline ended the read
};

struct TextOut {
    int fd;
    bool crlf;
    std::size_t len;
    char name[NameBuffer];  // as the program spells it, for messages
    char buf[1 << 16];
};

/// Opens the named log for reading, the name resolved as DOS would (`typed`: the name as
/// the user typed it, or null). Null with errno set when it cannot be opened. The input is
/// remembered so that no report overwrites it.
TextIn* text_open_read(const char* name, const char* typed);
/// Standard input as a text stream.
TextIn* text_stdin();
/// Reads one piece: the bytes up to and including the next newline, at most 255 of them
/// (carriage returns not counted). Returns 1, 0 at the end of input, or -1 with errno set
/// when the read fails.
int text_read(TextIn* in, Piece* piece);
/// The log's bytes as they stand (carriage returns, Ctrl-Z and all), for readers of
/// formats that count bytes: reads until at least `want` bytes (at most the buffer's
/// room, TextInRoom) lie ahead unless the input ends first. Returns how many lie ahead at
/// *at, or -1 with errno set when a read fails.
inline constexpr std::size_t TextInRoom = 1 << 18;
std::ptrdiff_t text_peek(TextIn* in, std::size_t want, const char** at);
/// The bytes read but not yet handed out, as they stand (carriage returns, a Ctrl-Z or a
/// NUL among them not yet dealt with), without reading more: for a reader that looks
/// ahead. Valid while in->refills stays as it is.
inline std::size_t text_buffered(const TextIn* in, const char** at) {
    *at = in->buf + in->pos;
    return in->len - in->pos;
}
/// Passes over n of the bytes that lie ahead.
inline void text_skip(TextIn* in, std::size_t n) { in->pos += n; }
/// Closes a log file; standard input is left open.
void text_close_read(TextIn* in);

/// Opens a report file for writing, created or emptied, the name resolved as DOS would
/// (its folders first as in `typed`, the name the user typed with the report's extension,
/// or null). A name that resolves to the log being read is refused with EEXIST. Null with
/// errno set when it cannot be opened.
TextOut* text_create(const char* name, const char* typed);
/// The same for a host path as it stands, not resolved (`name`: the report's name in
/// messages): a checker writing thousands of reports into one folder must not search it
/// for each.
TextOut* text_create_at(const char* path, const char* name);
/// Standard output as a text stream; its name in messages is "stdout".
TextOut* text_stdout();
/// The writes below return false, with errno set, at once when the descriptor refuses
/// what is buffered: what failed is dropped, and the caller decides how the run ends.
/// Writes n bytes, each "\n" as CR LF.
[[nodiscard]] bool out_write(TextOut* out, const char* text, std::size_t n);
[[nodiscard]] bool out_text(TextOut* out, const char* text);
/// Writes n bytes that hold no newline (a log line, a callsign), without looking for one.
[[nodiscard]] bool out_plain(TextOut* out, const char* text, std::size_t n);
/// Writes n bytes that hold no newline, then a line end (CR LF).
[[nodiscard]] bool out_line(TextOut* out, const char* text, std::size_t n);
/// Writes |n| spaces: what "%*s" makes of the empty string with the width n.
[[nodiscard]] bool out_spaces(TextOut* out, std::int64_t n);
/// Writes a number in decimal, right-aligned in `width` columns.
[[nodiscard]] bool out_number(TextOut* out, std::uint64_t value, int width);
/// Writes out what is buffered.
[[nodiscard]] bool out_flush(TextOut* out);
/// Flushes and closes a report file (standard output is only flushed); false also when
/// the close fails.
[[nodiscard]] bool out_close(TextOut* out);

/// For drivers that run the program many times in one process: when set, a fatal exit
/// calls it (after flushing) instead of ending the process; it must not return.
extern void (*dos_exit_hook)(int status);

/// Ends the process with `status` (-1 becomes 255). A report still open keeps what was
/// written to it, as the standard library's exit processing would leave it.
[[noreturn]] void dos_exit(int status);

/// The UTF-8 of a Shift-JIS double-byte character (code page 932) in `out` (room for 4
/// bytes): its length, or 0 when `lead` and `trail` are no character.
std::size_t dos_sjis_pair(unsigned char lead, unsigned char trail, char* out);

/// True when standard input is an interactive device.
bool dos_stdin_is_terminal();
/// True when standard error is one: a log's control bytes are then shown, not sent.
bool dos_stderr_is_terminal();
/// Called first: each of descriptors 0, 1 and 2 that is closed is opened on /dev/null, so
/// that no report can take its place, and remembered as closed (reading standard input or
/// writing standard output then fails with EBADF). A write beyond the file-size limit fails
/// with EFBIG instead of ending the process.
void dos_start();
/// True when standard output was closed at start.
bool dos_stdout_closed();
/// Standard error is about to be written outside the reading: what standard output holds
/// goes out first, so that both, sent to one file, keep the order they were written in.
void dos_stderr_turn();
/// Writes n bytes to standard error as they stand (a warning put together whole).
void dos_stderr_write(const char* text, std::size_t n);
/// How the log is read: ::read, or a stand-in that a test installs.
extern std::ptrdiff_t (*dos_read)(int fd, void* buf, std::size_t n);
/// True when the host's terminal convention is UTF-8: the character set of the locale
/// that the environment names. The program itself keeps running in the C locale.
bool dos_terminal_utf8();
