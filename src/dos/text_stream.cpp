// DOS text streams over the host's descriptors, each with a large buffer of
// its own so that a log of a million lines costs few system calls.
#include "dos/text_stream.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/dos_state.h"
#include "dos/file_name.h"
#include "dos/folder.h"
#include "dos/heap.h"
#include "dos/host.h"

// The standard descriptors, as DOS numbers them.
static constexpr int StdIn = 0, StdOut = 1;

/* ==== reading ==== */

static TextIn* start_input(int fd) {
    dos.in_stream.fd = fd;
    dos.in_stream.ended = dos.in_stream.at_eof = false;
    dos.in_stream.pos = dos.in_stream.len = 0;
    dos.in_stream.regular = host_is_regular(fd);
    return &dos.in_stream;
}

TextIn* text_open_read(const char* name, const char* typed) {
    char path[NameBuffer];
    if (!dos_resolve(name, typed, false, path, sizeof path)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    std::fflush(stderr);  // the open of a FIFO may wait: nothing said so far waits with it
    int fd = host_open_read(path);
    if (fd < 0) return nullptr;
    dos.input_known = host_file_id(fd, &dos.input_id);
    return start_input(fd);
}

// A standard input that was closed reads as closed: the read fails with EBADF.
TextIn* text_stdin() { return start_input(dos.stdin_closed ? -1 : StdIn); }

std::ptrdiff_t (*dos_read)(int fd, void* buf, std::size_t n) = host_read;

// At the end of a log file: one that is now shorter than what was read from it was cut by
// another program while it was read, and what was read is not the log. False with errno.
static bool whole_at_end(const TextIn* in) {
    if (!in->regular || !host_read_past_end(in->fd)) return true;
    errno = EIO;
    return false;
}

// Keeps more than `want` bytes ahead of pos, unless the input ends first: moves what is
// left to the front and reads behind it. False on a read error.
static bool fill_to(TextIn* in, std::size_t want) {
    if (in->at_eof || in->len - in->pos > want) return true;
    ++in->refills;
    std::memmove(in->buf, in->buf + in->pos, in->len - in->pos);
    in->len -= in->pos;
    in->pos = 0;
    std::fflush(stderr);  // a read may wait: nothing said so far waits with it
    while (!in->at_eof && in->len <= want) {
        std::ptrdiff_t n = dos_read(in->fd, in->buf + in->len, sizeof in->buf - 1 - in->len);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0 && !whole_at_end(in)) return false;
        if (n == 0) in->at_eof = true;
        in->len += std::size_t(n);
    }
    return true;
}

// At least a whole piece's worth of bytes ahead.
static bool fill(TextIn* in) { return fill_to(in, PieceMax); }

std::ptrdiff_t text_peek(TextIn* in, std::size_t want, const char** at) {
    if (!fill_to(in, std::min(want, TextInRoom) - (want > 0 ? 1 : 0))) return -1;
    *at = in->buf + in->pos;
    return std::ptrdiff_t(in->len - in->pos);
}

// A word of eight bytes has a zero byte: the classic test, exact for every byte value.
static bool has_zero_byte(std::uint64_t w) {
    return ((w - 0x0101010101010101u) & ~w & 0x8080808080808080u) != 0;
}

// Whether the n bytes at p hold a byte that a text stream treats specially: a carriage
// return, a Ctrl-Z, or a NUL (left for the slow path, which passes it on as it is).
static bool plain_bytes(const char* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (has_zero_byte(w) || has_zero_byte(w ^ 0x0D0D0D0D0D0D0D0Du) ||
            has_zero_byte(w ^ 0x1A1A1A1A1A1A1A1Au))
            return false;
    }
    for (; i < n; ++i)
        if (p[i] == '\r' || p[i] == 0x1A || p[i] == '\0') return false;
    return true;
}

// The common line: the newline within the first n bytes at p, when none of the bytes
// before it is special; else null. Sixteen bytes at a time where the host has the
// instructions, since every line of the log passes here.
static char* plain_line(char* p, std::size_t n) {
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i newline = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), ctrl_z = _mm_set1_epi8(0x1A);
    const __m128i nul = _mm_setzero_si128();
    const __m128i controls = _mm_set1_epi8(0x1F);
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Every byte that ends or breaks the common line is a control character: sixteen
        // bytes of a callsign, a time or spaces pass on one test.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(v, controls), nul)) == 0) continue;
        auto ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, newline)));
        auto special = unsigned(_mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, ctrl_z)), _mm_cmpeq_epi8(v, nul))));
        if (ends != 0) {
            unsigned at = unsigned(std::countr_zero(ends));
            return (special & ((1u << at) - 1)) == 0 ? p + i + at : nullptr;
        }
        if (special != 0) return nullptr;
    }
#endif
    auto* nl = static_cast<char*>(std::memchr(p + i, '\n', n - i));
    return nl != nullptr && plain_bytes(p + i, std::size_t(nl - (p + i))) ? nl : nullptr;
}

int text_read(TextIn* in, Piece* piece) {
    if (in->ended) return 0;
    // A whole piece's worth lies ahead nearly always: the buffer is filled only when not.
    if (!in->at_eof && in->len - in->pos <= PieceMax && !fill(in)) return -1;
    // The common line: its newline within reach and nothing special before it. It is
    // handed out in place, its newline turned into the terminating zero.
    char* p = in->buf + in->pos;
    std::size_t avail = in->len - in->pos;
    char* nl = plain_line(p, avail < PieceMax ? avail : PieceMax);
    if (nl != nullptr) {
        *nl = '\0';
        *piece = {p, std::size_t(nl - p), true};
        in->pos += std::size_t(nl - p) + 1;
        return 1;
    }
    // Byte by byte: carriage returns dropped, a Ctrl-Z ends the input, at most 255 bytes.
    std::size_t n = 0;
    bool newline = false;
    while (n < PieceMax) {
        if (in->pos == in->len) {
            if (!fill(in)) return -1;
            if (in->pos == in->len) {
                in->ended = true;
                break;
            }
        }
        char c = in->buf[in->pos++];
        if (c == '\r') continue;
        if (c == 0x1A) {
            in->ended = true;
            break;
        }
        if (c == '\n') {
            newline = true;
            break;
        }
        in->piece[n++] = c;
    }
    if (n == 0 && !newline) return 0;
    in->piece[n] = '\0';
    *piece = {in->piece, strnlen(in->piece, n), newline};  // a NUL byte ends the line's text
    return 1;
}

void text_close_read(TextIn* in) {
    if (in->fd != StdIn) host_close(in->fd);
    in->fd = -1;
}

/* ==== writing ==== */

static TextOut* start_output(int fd, const char* name) {
    dos.out_stream.fd = fd;
    dos.out_stream.crlf = true;
    dos.out_stream.len = 0;
    std::strncpy(dos.out_stream.name, name, sizeof dos.out_stream.name - 1);
    dos.out_stream.name[sizeof dos.out_stream.name - 1] = '\0';
    dos.open_out = &dos.out_stream;
    return &dos.out_stream;
}

// Whether a report's path reaches the log being read, whatever its name's case or links.
static bool reaches_the_log(const char* path) {
    HostFileId there;
    return dos.input_known && host_path_id(path, &there) && there.volume == dos.input_id.volume &&
           there.file == dos.input_id.file;
}

TextOut* text_create(const char* name, const char* typed) {
    char path[NameBuffer];
    if (!dos_resolve(name, typed, true, path, sizeof path)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    return text_create_at(path, name);
}

TextOut* text_create_at(const char* path, const char* name) {
    if (std::strlen(path) >= NameBuffer) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    std::fflush(stderr);  // what was said of the last report comes before this one's open
    if (reaches_the_log(path)) {
        errno = EEXIST;  // the report would replace the log being read
        return nullptr;
    }
    // Whole or absent: the report goes to a new file that takes the name's place when it
    // is complete and closed (out_close); a failure or a signal removes it, and an earlier
    // report stays. A device, a FIFO or a folder is opened in place, as ever.
    int kind = host_report_kind(path);
    if (kind < 0) return nullptr;
    int fd = -1;
    if (kind == 0) {
        fd = host_create(path);
    } else {
        // A run killed outright (SIGKILL) left its new file; the next run in the folder
        // clears such strays, once a folder.
        std::size_t folder = std::size_t(dos_last_component(path) - path);
        if (!dos.strays_cleared || std::strlen(dos.strays_folder) != folder ||
            std::strncmp(dos.strays_folder, path, folder) != 0) {
            dos_remove_stray_new_files(path);
            std::memcpy(dos.strays_folder, path, folder);
            dos.strays_folder[folder] = '\0';
            dos.strays_cleared = true;
        }
        std::memcpy(dos.report_path, path, std::strlen(path) + 1);
        fd = host_create_beside(path, dos.report_new, sizeof dos.report_new);
        if (fd < 0) dos.report_new[0] = '\0';
    }
    if (fd < 0) return nullptr;
    return start_output(fd, name);
}

// The new file of a report that will not be whole goes; the name keeps what it had.
// errno stays as the failure left it.
static void discard_new_report() {
    if (dos.report_new[0] == '\0') return;
    int err = errno;
    host_remove(dos.report_new);
    dos.report_new[0] = '\0';
    errno = err;
}

// Puts a closed report's new file in its name's place, the log being read never replaced
// (checked again now: the name may have come to reach it since the report was opened).
static bool replace_report() {
    if (dos.report_new[0] == '\0') return true;
    if (reaches_the_log(dos.report_path)) {
        errno = EEXIST;
        discard_new_report();
        return false;
    }
    if (host_replace(dos.report_new, dos.report_path) != 0) {
        discard_new_report();
        return false;
    }
    dos.report_new[0] = '\0';
    return true;
}

TextOut* text_stdout() {
    if (dos.open_out == &dos.out_stream && dos.out_stream.fd == StdOut) return dos.open_out;
    return start_output(StdOut, "stdout");
}

// Writes the buffer; false with errno set when the descriptor refuses it.
static bool drain(TextOut* out) {
    std::size_t done = 0;
    if (out->len > 0) std::fflush(stderr);  // what was said before comes first, and never waits
    if (out->fd == StdOut && dos.stdout_closed) {
        out->len = 0;
        errno = EBADF;  // standard output was closed: held on /dev/null only
        return false;
    }
    while (done < out->len) {
        if (++dos.writes == dos_fail_write_at) {
            out->len = 0;
            errno = ENOSPC;  // as a full disk answers
            return false;
        }
        std::ptrdiff_t n = host_write(out->fd, out->buf + done, out->len - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            out->len = 0;  // what failed is lost; the exit must not retry it
            return false;
        }
        done += std::size_t(n);
    }
    out->len = 0;
    return true;
}

bool out_flush(TextOut* out) { return drain(out); }

bool out_write(TextOut* out, const char* text, std::size_t n) {
    while (n > 0) {
        // The run up to the next newline goes in whole; the newline goes out as CR LF.
        const char* nl = out->crlf ? static_cast<const char*>(std::memchr(text, '\n', n)) : nullptr;
        std::size_t stretch = nl != nullptr ? std::size_t(nl - text) : n;
        while (stretch > 0) {
            if (out->len == sizeof out->buf && !drain(out)) return false;
            std::size_t k = std::min(stretch, sizeof out->buf - out->len);
            std::memcpy(out->buf + out->len, text, k);
            out->len += k;
            text += k;
            n -= k;
            stretch -= k;
        }
        if (nl != nullptr) {
            if (out->len + 2 > sizeof out->buf && !drain(out)) return false;
            out->buf[out->len++] = '\r';
            out->buf[out->len++] = '\n';
            ++text;
            --n;
        }
    }
    return true;
}

bool out_text(TextOut* out, const char* text) { return out_write(out, text, std::strlen(text)); }

// A report's cells and lines hold no newline: copied in whole while the buffer has room,
// otherwise written as out_write writes them, so the buffer is drained at the same bytes.
bool out_plain(TextOut* out, const char* text, std::size_t n) {
    if (n > sizeof out->buf - out->len) return out_write(out, text, n);
    std::memcpy(out->buf + out->len, text, n);
    out->len += n;
    return true;
}

bool out_line(TextOut* out, const char* text, std::size_t n) {
    if (!out->crlf || n + 2 > sizeof out->buf - out->len)
        return out_write(out, text, n) && out_write(out, "\n", 1);
    std::memcpy(out->buf + out->len, text, n);
    out->len += n;
    out->buf[out->len++] = '\r';
    out->buf[out->len++] = '\n';
    return true;
}

bool out_spaces(TextOut* out, std::int64_t n) {
    static const char blanks[] = "                                                                ";
    std::uint64_t left = n < 0 ? std::uint64_t(0) - std::uint64_t(n) : std::uint64_t(n);
    if (left <= sizeof out->buf - out->len) {  // the padding of a cell: room for it all
        std::memset(out->buf + out->len, ' ', std::size_t(left));
        out->len += std::size_t(left);
        return true;
    }
    while (left > 0) {
        std::size_t k = left < sizeof blanks - 1 ? std::size_t(left) : sizeof blanks - 1;
        if (!out_write(out, blanks, k)) return false;
        left -= k;
    }
    return true;
}

bool out_number(TextOut* out, std::uint64_t value, int width) {
    char digits[32];
    int n = std::snprintf(digits, sizeof digits, "%*llu", width, static_cast<unsigned long long>(value));
    return out_write(out, digits, std::size_t(n));
}

bool out_close(TextOut* out) {
    if (!drain(out)) return false;
    if (out->fd != StdOut) {
        int fd = out->fd;
        out->fd = -1;
        dos.open_out = nullptr;
        if (host_close(fd) != 0) {
            discard_new_report();
            return false;
        }
        return replace_report();
    }
    return true;
}

/* ==== the process ==== */

void (*dos_exit_hook)(int status);

void dos_exit(int status) {
    if (dos.open_out != nullptr && dos.open_out->fd >= 0) {
        bool in_place = dos.report_new[0] == '\0';
        if (in_place) (void)drain(dos.open_out);  // standard output, a device: keep what was written
        if (dos.open_out->fd != StdOut && (dos_exit_hook != nullptr || !in_place))
            host_close(dos.open_out->fd);
        dos.open_out->fd = -1;
    }
    discard_new_report();  // a report cut short is never left: the earlier one stays
    if (dos.in_stream.fd > StdIn && dos_exit_hook != nullptr) host_close(dos.in_stream.fd);
    std::fflush(stderr);
    if (dos_exit_hook != nullptr) dos_exit_hook(status & 0xFF);
    std::exit(status & 0xFF);
}

bool dos_stdin_is_terminal() { return host_is_terminal(StdIn); }

bool dos_stderr_is_terminal() { return host_is_terminal(2); }

// A signal that ends the run takes the new file of the report being written with it.
static void end_by_signal(int sig) {
    if (dos.report_new[0] != '\0') host_remove(dos.report_new);
    host_die_by(sig);
}

void dos_start() {
    unsigned closed = host_start();
    host_on_ending_signal(end_by_signal);
    dos.stdin_closed = (closed & 1u << StdIn) != 0;
    dos.stdout_closed = (closed & 1u << StdOut) != 0;
}

bool dos_stdout_closed() { return dos.stdout_closed; }

void dos_stderr_turn() {
    if (dos.open_out != nullptr && dos.open_out->fd == StdOut && dos.open_out->len > 0 && !dos.stdout_closed)
        (void)drain(dos.open_out);  // a failure shows at the next write; the message goes on now
}

bool dos_terminal_utf8() { return host_terminal_utf8(); }

void dos_stderr_write(const char* text, std::size_t n) { host_stderr_write(text, n); }

std::size_t dos_sjis_pair(unsigned char lead, unsigned char trail, char* out) {
    return host_sjis_pair(lead, trail, out);
}
