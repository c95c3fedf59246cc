// Which format a log is in: see detect.h.
#include "log/formats/detect.h"

#include <cstring>

#include "log/formats/adif.h"
#include "log/formats/fields.h"

static constexpr std::size_t LookAhead = 1 << 16;

// The format whose first line this is, or Fixed.
static LogFormat first_line_of(const char* p, std::size_t left) {
    if (starts_with_word(p, left, "START-OF-LOG:")) return LogFormat::Cabrillo;
    if (starts_with_word(p, left, "<SUMMARYSHEET") || starts_with_word(p, left, "<LOGSHEET"))
        return LogFormat::Jarl;
    return LogFormat::Fixed;
}

LogFormat detect_log_format(TextIn* in, bool* after_text) {
    *after_text = false;
    const char* at;
    std::ptrdiff_t got = text_peek(in, LookAhead, &at);
    if (got <= 0) return LogFormat::Fixed;
    auto n = std::size_t(got);
    if (n > LookAhead) n = LookAhead;
    if (const void* z = std::memchr(at, 0x1A, n)) n = std::size_t(static_cast<const char*>(z) - at);
    if (n >= 3 && std::memcmp(at, "\xEF\xBB\xBF", 3) == 0) {  // a byte-order mark some loggers write
        at += 3;
        n -= 3;
    }
    std::size_t i = skip_white(at, n, 0);
    const char* p = at + i;
    std::size_t left = n - i;
    if (LogFormat f = first_line_of(p, left); f != LogFormat::Fixed) return f;
    if (is_field_tag(p, left) || starts_with_word(p, left, "<EOH>")) return LogFormat::Adif;
    // A header of free text first: its <EOH> is followed by the first record's field.
    for (const char* q = at; (q = static_cast<const char*>(std::memchr(q, '<', n - std::size_t(q - at))));) {
        std::size_t rest = n - std::size_t(q - at);
        if (starts_with_word(q, rest, "<EOH>")) {
            std::size_t k = skip_white(q, rest, 5);
            if (is_field_tag(q + k, rest - k)) return LogFormat::Adif;
        }
        ++q;
    }
    // A Cabrillo or JARL log after a mail's text: a line (after LF or CR) that begins one.
    for (std::size_t k = 0; k < n; ++k) {
        if (at[k] != '\n' && at[k] != '\r') continue;
        std::size_t s = k + 1;
        while (s < n && (at[s] == ' ' || at[s] == '\t')) ++s;
        if (LogFormat f = first_line_of(at + s, n - s); f != LogFormat::Fixed) {
            *after_text = true;
            return f;
        }
    }
    return LogFormat::Fixed;
}
