// DOS text streams over POSIX descriptors, each with a large buffer of its
// own so that a log of a million lines costs few system calls.
#include "dos/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/file_name.h"
#include "run/messages.h"

static TextIn in_stream;    // the run reads one log
static TextOut out_stream;  // one report open at a time
static TextOut* open_out;   // the report being written, flushed at a fatal exit
static bool input_known;    // the log's identity, so that no report replaces it
static dev_t input_dev;
static ino_t input_ino;

/* ==== reading ==== */

static TextIn* start_input(int fd) {
    in_stream.fd = fd;
    in_stream.ended = false;
    in_stream.pos = in_stream.len = 0;
    return &in_stream;
}

TextIn* text_open_read(const char* name) {
    char path[NameBuffer];
    if (!dos_resolve(name, path, sizeof path)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    int fd = open(path, O_RDONLY);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) == 0) {
        input_known = true;
        input_dev = st.st_dev;
        input_ino = st.st_ino;
    }
    return start_input(fd);
}

TextIn* text_stdin() { return start_input(STDIN_FILENO); }

// Refills the buffer; false at the end of input, or on an error (errno set, -1 kept in len).
static bool refill(TextIn* in, bool* failed) {
    for (;;) {
        ssize_t n = read(in->fd, in->buf, sizeof in->buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) *failed = true;
        if (n <= 0) return false;
        in->pos = 0;
        in->len = std::size_t(n);
        return true;
    }
}

int text_read(TextIn* in, char* piece) {
    int n = 0;
    bool failed = false;
    while (n < PieceMax && !in->ended) {
        if (in->pos == in->len && !refill(in, &failed)) {
            if (failed) return -1;
            in->ended = true;
            break;
        }
        unsigned char c = in->buf[in->pos++];
        if (c == '\r') continue;  // CRs vanish wherever they stand
        if (c == 0x1A) {          // Ctrl-Z ends a DOS text file
            in->ended = true;
            break;
        }
        piece[n++] = char(c);
        if (c == '\n') break;
    }
    piece[n] = '\0';
    return n;
}

void text_close_read(TextIn* in) {
    if (in->fd != STDIN_FILENO) close(in->fd);
}

/* ==== writing ==== */

static TextOut* start_output(int fd, const char* name) {
    out_stream.fd = fd;
    out_stream.crlf = true;
    out_stream.len = 0;
    std::strncpy(out_stream.name, name, sizeof out_stream.name - 1);
    out_stream.name[sizeof out_stream.name - 1] = '\0';
    open_out = &out_stream;
    return &out_stream;
}

TextOut* text_create(const char* name) {
    char path[NameBuffer];
    if (!dos_resolve(name, path, sizeof path)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    struct stat st;
    if (input_known && stat(path, &st) == 0 && st.st_dev == input_dev && st.st_ino == input_ino) {
        errno = EEXIST;  // the report would replace the log being read
        return nullptr;
    }
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return nullptr;
    return start_output(fd, name);
}

TextOut* text_stdout() {
    if (open_out == &out_stream && out_stream.fd == STDOUT_FILENO) return open_out;
    return start_output(STDOUT_FILENO, "stdout");
}

// Writes the buffer; false with errno set when the descriptor refuses it.
static bool drain(TextOut* out) {
    std::size_t done = 0;
    while (done < out->len) {
        ssize_t n = write(out->fd, out->buf + done, out->len - done);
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

void out_flush(TextOut* out) {
    if (!drain(out)) fail_file(out->name);
}

void out_write(TextOut* out, const char* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (out->len + 2 > sizeof out->buf) out_flush(out);
        if (text[i] == '\n' && out->crlf) out->buf[out->len++] = '\r';
        out->buf[out->len++] = text[i];
    }
}

void out_text(TextOut* out, const char* text) { out_write(out, text, std::strlen(text)); }

void out_spaces(TextOut* out, std::int64_t n) {
    static const char blanks[] = "                                                                ";
    std::uint64_t left = n < 0 ? std::uint64_t(0) - std::uint64_t(n) : std::uint64_t(n);
    while (left > 0) {
        std::size_t k = left < sizeof blanks - 1 ? std::size_t(left) : sizeof blanks - 1;
        out_write(out, blanks, k);
        left -= k;
    }
}

void out_number(TextOut* out, std::uint64_t value, int width) {
    char digits[32];
    int n = std::snprintf(digits, sizeof digits, "%*llu", width, static_cast<unsigned long long>(value));
    out_write(out, digits, std::size_t(n));
}

void out_close(TextOut* out) {
    out_flush(out);
    if (out->fd != STDOUT_FILENO) {
        int fd = out->fd;
        out->fd = -1;
        open_out = nullptr;
        if (close(fd) != 0) fail_file(out->name);
    }
}

/* ==== the process ==== */

void dos_exit(int status) {
    if (open_out != nullptr && open_out->fd >= 0) (void)drain(open_out);  // keep what was written
    std::fflush(stderr);
    std::exit(status & 0xFF);
}

bool dos_stdin_is_terminal() { return isatty(STDIN_FILENO) != 0; }
