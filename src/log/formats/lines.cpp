// The lines of Cabrillo and JARL logs: see lines.h.
#include "log/formats/lines.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

static constexpr std::size_t LineStart = 512;  // most lines are short; a longer one asks for more
static constexpr std::size_t LongHead = 32;    // what is kept of a line too long to read

// Where the line at `at` ends: its first LF or CR, or a Ctrl-Z (which ends the input), or
// n. One pass over the bytes, sixteen at a time where the host has the instructions.
static std::size_t line_end(const char* at, std::size_t n) {
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), ctrl_z = _mm_set1_epi8(0x1A);
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
        auto hit = unsigned(_mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, ctrl_z))));
        if (hit != 0) return i + unsigned(__builtin_ctz(hit));
    }
#endif
    for (; i < n; ++i)
        if (at[i] == '\n' || at[i] == '\r' || at[i] == 0x1A) return i;
    return n;
}

// The next line of the log as it stands in the buffer, without its line end (LF, CR LF or
// a lone CR), cut at a Ctrl-Z (which ends the input). A line longer than the buffer is
// passed over, with its first bytes copied to `head` (*head_n of them). 1, 0 at the end,
// or -1.
static int next_line(FormatState* st, TextIn* in, const char** text, std::size_t* len, char* head,
                     std::size_t* head_n) {
    *head_n = 0;
    bool too_long = false;
    if (st->ended) return 0;
    std::size_t want = LineStart;
    const char* at;
    std::size_t n, k;
    for (;;) {
        std::ptrdiff_t got = text_peek(in, want, &at);
        if (got < 0) return -1;
        n = std::size_t(got);
        k = line_end(at, n);
        // A CR needs the byte after it: a LF there belongs to the same line end.
        if (k < n && (at[k] != '\r' || k + 1 < n || n < want || want >= TextInRoom)) break;
        if (k == n && n < want) break;  // the input ends
        if (want < TextInRoom) {
            want = std::min(want * 16, TextInRoom);
        } else {
            if (!too_long) {
                *head_n = std::min(n, LongHead);
                std::memcpy(head, at, *head_n);
            }
            text_skip(in, n);  // a line longer than the buffer: not a line to read
            too_long = true;
        }
    }
    if (n == 0 && !too_long) {
        st->ended = true;
        return 0;
    }
    if (k == n || at[k] == 0x1A) {  // the last line
        text_skip(in, k);
        st->ended = true;
    } else {
        text_skip(in, k + (at[k] == '\r' && k + 1 < n && at[k + 1] == '\n' ? 2 : 1));
    }
    if (too_long) return 2;
    *text = at;
    *len = k;
    st->readable = n;
    return 1;
}

int next_numbered_line(FormatState* st, TextIn* in, const char** text, std::size_t* len,
                       std::uint64_t* number,
                       bool (*is_contact)(const FormatState* st, const char* s, std::size_t n)) {
    char head[LongHead];
    std::size_t head_n;
    for (int got; (got = next_line(st, in, text, len, head, &head_n)) != 0;) {
        if (got < 0) return -1;
        *number = st->line++;
        if (got == 1) return 1;
        if (is_contact(st, head, head_n)) skip_contact(st, *number, Text::LongLine);
    }
    return 0;
}

// The bytes of a block of up to 64 of a contact line, as two masks (bit i for byte i):
// those that part fields (blanks and tabs, commas too in a JARL line), and the control
// bytes, which no contact line holds. Bytes past n count as blanks. `readable`: how many
// bytes from s may be read (the line's and the input's after it); a block is copied out
// only when fewer than 64 may, at the end of the input.
struct ByteMasks {
    std::uint64_t apart, control;
};
static ByteMasks classify_block(const char* s, std::size_t n, std::size_t readable, bool commas) {
    char block[64];
    if (readable < 64) {
        std::memset(block, ' ', sizeof block);
        std::memcpy(block, s, n);
        s = block;
    }
    ByteMasks m{0, 0};
#ifdef __SSE2__
    const __m128i blank = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), del = _mm_set1_epi8(0x7F);
    const __m128i comma = _mm_set1_epi8(commas ? ',' : ' '), low = _mm_set1_epi8(0x1F);
    for (int k = 0; k < 4; ++k) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
        __m128i is_tab = _mm_cmpeq_epi8(v, tab);
        __m128i apart =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, blank), is_tab), _mm_cmpeq_epi8(v, comma));
        __m128i below = _mm_cmpeq_epi8(_mm_max_epu8(v, low), low);  // 0x00 to 0x1F
        __m128i control = _mm_or_si128(_mm_andnot_si128(is_tab, below), _mm_cmpeq_epi8(v, del));
        m.apart |= std::uint64_t(unsigned(_mm_movemask_epi8(apart))) << (16 * k);
        m.control |= std::uint64_t(unsigned(_mm_movemask_epi8(control))) << (16 * k);
    }
#else
    for (int i = 0; i < 64; ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\t' || (commas && c == ',')) m.apart |= std::uint64_t(1) << i;
        if ((c < ' ' && c != '\t') || c == 0x7F) m.control |= std::uint64_t(1) << i;
    }
#endif
    if (n < 64) {  // the bytes after the line are no part of it
        m.apart |= ~std::uint64_t(0) << n;
        m.control &= ~(~std::uint64_t(0) << n);
    }
    return m;
}

// Every contact line passes here: its bytes are classed 64 at a time, and the fields found
// from the masks, not byte by byte.
std::ptrdiff_t split_fields(const char* s, std::size_t n, std::size_t readable, Field* f, std::size_t max,
                            bool commas) {
    std::size_t count = 0, start = 0;
    bool in_field = false;
    for (std::size_t base = 0; base < n; base += 64) {
        ByteMasks m = classify_block(s + base, std::min<std::size_t>(64, n - base), readable - base, commas);
        if (m.control != 0) return -1;
        std::uint64_t field = ~m.apart;
        unsigned pos = 0;
        while (pos < 64) {
            std::uint64_t rest = (in_field ? m.apart : field) >> pos;
            if (rest == 0) break;  // the state holds to the end of the block
            pos += unsigned(__builtin_ctzll(rest));
            if (!in_field) {
                start = base + pos;
            } else {
                if (count < max) f[count] = {s + start, base + pos - start};
                ++count;
            }
            in_field = !in_field;
        }
    }
    if (in_field) {  // a field that runs to the end of a line of a multiple of 64 bytes
        if (count < max) f[count] = {s + start, n - start};
        ++count;
    }
    return std::ptrdiff_t(count);
}

void keep_source(const FormatState* st, Contact* c, std::uint64_t number) {
    c->file = st->file;
    c->line = number;
}

int take_contact_line(FormatState* st, std::uint64_t number, const char* text, std::size_t len,
                      std::size_t from, bool commas, LineContact read, Contact* c) {
    Field f[LineFieldMax];
    std::ptrdiff_t fields =
        split_fields(text + from, len - from, st->readable - from, f, LineFieldMax, commas);
    Text why = Text::ControlByte;
    if (fields < 0 || !read(st, f, std::size_t(fields), c, &why)) {
        skip_contact(st, number, why);
        return 0;
    }
    keep_source(st, c, number);
    return 1;
}
