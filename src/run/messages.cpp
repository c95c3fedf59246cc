// The diagnostics. The Japanese texts are written out as their Shift-JIS
// bytes; a string literal is split wherever a hex escape would otherwise run
// into a following hex digit.
#include "run/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dos/text_stream.h"
#include "run/run_state.h"

// Starts with "\n": the reader's progress marks end no line, and the message
// must not follow them on theirs.
static const char InvalidLineText[] =
    "\n%s: \x95s\x93\x96\x82\xc8\x8ds\x82\xc5\x82\xb7\x81"
    "B\n%s\n";  // 不当な行です。
static const char MemoryText[] = "\n%s: \x83\x81\x83\x82\x83\x8a\x83I\x81[\x83o\x81[\n";  // メモリオーバー
static const char
    EmsMemoryText[] =  // EMSメモリオーバー (-NOEMSでお試しください) ; one space before the newline
    "\n%s: EMS\x83\x81\x83\x82\x83\x8a\x83I\x81[\x83o\x81[ "
    "(-NOEMS\x82\xc5\x82\xa8\x8e\x8e\x82\xb5\x82\xad\x82\xbe\x82\xb3\x82\xa2) \n";
static const char DuplicateText[] =  // 重複コールサイン: between the program's name and the callsign
    ": \x8f"
    "d\x95\xa1\x83R\x81[\x83\x8b\x83T\x83"
    "C\x83\x93: ";

void fail_file(const char* name) {
    int err = errno;
    std::fprintf(stderr, "%s: %s: %s\n", run.program_name, name, std::strerror(err));
    dos_exit(-1);
}

void fail_invalid_line(const char* line) {
    std::fprintf(stderr, InvalidLineText, run.program_name, line);
    dos_exit(-1);
}

void fail_memory() {
    std::fprintf(stderr, MemoryText, run.program_name);
    dos_exit(-1);
}

void fail_ems_memory() {
    std::fprintf(stderr, EmsMemoryText, run.program_name);
    dos_exit(-1);
}

// A merged log repeats callsigns by the hundred thousand: a warning is put together here
// and goes out in one write to the stream, a fraction of the cost of formatting it. The
// warnings of the reading start a line of their own, after the progress marks; those of
// the multi-band report (written after reading) name the band.
static void write_duplicate(bool own_line, const char* call, const char* band) {
    const char* start = own_line ? "\n" : "";
    std::size_t call_len = std::strlen(call);  // a word of a log line: at most PieceMax bytes
    if (call_len > PieceMax || (band != nullptr && std::strlen(band) > 8)) {
        std::fprintf(stderr, "%s%s%s%s%s%s%s\n", start, run.program_name, DuplicateText, call,
                     band != nullptr ? " (" : "", band != nullptr ? band : "",
                     band != nullptr ? " MHz)" : "");
        return;
    }
    char text[1 + NameBuffer + sizeof DuplicateText + PieceMax + 16];
    std::size_t n = 0;
    auto put = [&](const char* s, std::size_t len) {
        std::memcpy(text + n, s, len);
        n += len;
    };
    put(start, std::strlen(start));
    put(run.program_name, strnlen(run.program_name, NameBuffer - 1));
    put(DuplicateText, sizeof DuplicateText - 1);
    put(call, call_len);
    if (band != nullptr) {
        put(" (", 2);
        put(band, std::strlen(band));
        put(" MHz)", 5);
    }
    put("\n", 1);
    std::fwrite(text, 1, n, stderr);
}

void warn_duplicate(const char* call) { write_duplicate(true, call, nullptr); }

void warn_duplicate_band(const char* call, int band) { write_duplicate(false, call, BandTable[band].name); }
