// Text from the log on a page: see html_text.h.
#include "report/html_text.h"

#include <cstring>

#include "report/writes.h"

// The length of the UTF-8 character at s (n bytes left), or 0 when none starts there.
static std::size_t utf8_char(const unsigned char* s, std::size_t n) {
    unsigned char c = s[0];
    if (c < 0x80) return 1;
    std::size_t k = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (k == 0 || k > n) return 0;
    for (std::size_t i = 1; i < k; ++i)
        if ((s[i] & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && s[1] < 0xA0) return 0;  // overlong
    if (c == 0xED && s[1] > 0x9F) return 0;  // a surrogate
    if (c == 0xF0 && s[1] < 0x90) return 0;  // overlong
    if (c == 0xF4 && s[1] > 0x8F) return 0;  // past U+10FFFF
    return k;
}

static bool is_utf8(const unsigned char* s, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
        std::size_t k = utf8_char(s + i, n - i);
        if (k == 0) return false;
        i += k;
    }
    return true;
}

static const char Replacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The code point of a UTF-8 character of k bytes (checked already).
static unsigned code_point(const unsigned char* s, std::size_t k) {
    if (k == 1) return s[0];
    unsigned u = s[0] & (0x7F >> k);
    for (std::size_t i = 1; i < k; ++i) u = u << 6 | (s[i] & 0x3F);
    return u;
}

// A character that a page must not show as it stands: a C1 control (no character, and
// tidy's complaint), a noncharacter, or a control of the text's direction, with which a
// callsign ABC1AJ would show as JA1ABC and reorder its row.
static bool hidden_meaning(unsigned u) {
    return (u >= 0x80 && u <= 0x9F) || (u >= 0xFDD0 && u <= 0xFDEF) || (u & 0xFFFE) == 0xFFFE ||
           u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// An ASCII byte as the page holds it: itself, its entity, or U+FFFD for a control byte
// (which HTML text may not hold, not even as a reference).
static void put_ascii(TextOut* out, unsigned char c) {
    static const char Specials[] = "<>&\"'";
    static const char* const Entities[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&#39;"};
    if (const char* at = c != 0 ? std::strchr(Specials, c) : nullptr)
        put_text(out, Entities[at - Specials]);
    else if (c == '\n')
        put(out, "\n", 1);
    else if (c != '\t' && (c < 0x20 || c == 0x7F))
        put_plain(out, Replacement, 3);
    else
        put_plain(out, reinterpret_cast<const char*>(&c), 1);
}

static bool plain_ascii(unsigned char c) {
    return c >= 0x20 && c < 0x7F && c != '<' && c != '>' && c != '&' && c != '"' && c != '\'';
}

std::size_t plain_html_run(const char* text, std::size_t n) {
    std::size_t i = 0;
    while (i < n && plain_ascii(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

void put_html_text(TextOut* out, const char* text, std::size_t n) {
    auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < n && plain_ascii(s[i])) ++i;
    if (i == n) {  // a callsign, nearly always: as it stands
        put_plain(out, text, n);
        return;
    }
    bool utf8 = is_utf8(s, n);
    for (i = 0; i < n;) {
        std::size_t run_end = i;
        while (run_end < n && plain_ascii(s[run_end])) ++run_end;
        if (run_end > i) put_plain(out, text + i, run_end - i);
        i = run_end;
        if (i == n) break;
        unsigned char c = s[i];
        if (c < 0x80) {
            put_ascii(out, c);
            ++i;
        } else if (utf8) {
            std::size_t k = utf8_char(s + i, n - i);
            if (hidden_meaning(code_point(s + i, k)))
                put_plain(out, Replacement, 3);
            else
                put_plain(out, text + i, k);
            i += k;
        } else if (c >= 0xA1 && c <= 0xDF) {  // a half-width katakana: U+FF61 on
            unsigned u = 0xFF61 + (c - 0xA1);
            char b[3] = {char(0xE0 | u >> 12), char(0x80 | (u >> 6 & 0x3F)), char(0x80 | (u & 0x3F))};
            put_plain(out, b, 3);
            ++i;
        } else {
            char b[4];
            std::size_t k = 0;
            bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
            if (lead && i + 1 < n) k = dos_sjis_pair(c, s[i + 1], b);
            if (k > 0) {
                put_plain(out, b, k);
                i += 2;
            } else {
                put_plain(out, Replacement, 3);
                ++i;
            }
        }
    }
}
