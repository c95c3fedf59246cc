// The log reader. A log has one of two column layouts, told by its first
// line, and its callsign stands at column 13 or 0, told by its first data
// line. Fields are read in place from the line buffer, in the order that
// decides which fault a bad line shows first: a line worth 0 points is
// dropped before its band is looked at; the callsign's text is stored and its
// key copied before the band is looked up.
#include "log/log_reader.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "dos/file_name.h"
#include "dos/text_stream.h"
#include "index/index_state.h"
#include "index/repeat_table.h"
#include "index/station_index.h"
#include "log/formats/band_word.h"
#include "log/formats/contact.h"
#include "log/formats/fields.h"
#include "log/formats/formats.h"
#include "messages/messages.h"
#include "store/pool.h"
#include "store/text_store.h"

enum class Layout : std::int8_t { Undecided, Narrow, Wide };

struct Columns {
    std::size_t points, band;
};
static constexpr Columns NarrowColumns = {68, 58};
static constexpr Columns WideColumns = {110, 100};

struct ReaderState {
    Layout layout;
    int call_column;            // -1 until the first data line
    std::uint32_t filed_count;  // for the progress marks; never wraps
    int remark_slot;            // letter group for remark lines: the last data line's
    const Contact* contact;     // the contact of a Cabrillo, ADIF or JARL log at hand; else null
    std::uint64_t line;         // the number of the fixed-column line being read
};

LogState log_state;

void note_repeated_contact(TextRef call, int band, std::uint64_t line, std::uint32_t time,
                           std::uint32_t order, std::uint32_t place) {
    RepeatedContact r{call, line <= 0xFFFFFFFFu ? std::uint32_t(line) : 0, time, order, place};
    if (!pool_chain_append(&log_state.repeats[band], r)) fail_memory();
}

// The line of the log a contact stands on: a converted one's own line in its file.
static std::uint64_t line_of(const ReaderState* st) {
    return st->contact != nullptr ? st->contact->line : st->line;
}

static std::size_t skip_space(const char* line, std::size_t len, std::size_t i) {
    while (i < len && is_space_ascii(line[i])) ++i;
    return i;
}

std::int16_t read_number_field(const char* line, std::size_t len, std::size_t col) {
    std::size_t i = skip_space(line, len, col);
    if (i >= len) return 0;
    bool negative = line[i] == '-';
    if (line[i] == '-' || line[i] == '+') ++i;
    std::uint32_t v = 0;  // wraps by definition; only its low 16 bits are kept
    for (; i < len && line[i] >= '0' && line[i] <= '9'; ++i) v = v * 10u + std::uint32_t(line[i] - '0');
    if (negative) v = 0u - v;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

// Where the word at i ends: at the first space at or after it, or at len. Every line's
// callsign (and band) is measured here, so eight bytes are looked at a time for the first
// byte below 0x21 (the spaces and the other control characters), from which the bytes are
// looked at one by one: the borrow of the test is exact at the lowest byte it marks.
static std::size_t word_end(const char* line, std::size_t len, std::size_t i) {
    for (; std::endian::native == std::endian::little && i + 8 <= len; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, line + i, sizeof w);
        std::uint64_t low = (w - 0x2121212121212121u) & ~w & 0x8080808080808080u;
        if (low != 0) {
            i += std::size_t(std::countr_zero(low) / 8);
            break;
        }
    }
    while (i < len && !is_space_ascii(line[i])) ++i;
    return i;
}

std::size_t read_word_field(const char* line, std::size_t len, std::size_t col, const char** start) {
    std::size_t i = skip_space(line, len, col);
    std::size_t j = word_end(line, len, i);
    *start = line + (i < len ? i : len);
    return j > i ? j - i : 0;
}

// The letter slot of a callsign word: its letter is the character before its first "/",
// or its last character. Under letter grouping a lower-case letter files under its
// capital, and anything but a letter makes the line invalid: NoSlot.
static constexpr int NoSlot = -1000;
// `at`: where the word's first "/" stands, or its length.
static int slot_of_word(const char* word, std::size_t at) {
    bool grouped = !log_option(opt::NOLAST);
    if (at == 0) return grouped ? NoSlot : 0;
    char letter = word[at - 1];
    if (!grouped) return std::int8_t(static_cast<unsigned char>(letter)) - 64;
    letter = ascii_upper(letter);
    return letter < 'A' || letter > 'Z' ? NoSlot : letter - 64;
}

static int letter_slot(const char* word, std::size_t at, const char* line) {
    int slot = slot_of_word(word, at);
    if (slot == NoSlot) fail_invalid_line(line);
    return slot;
}

static std::uintptr_t time_key(const char* line, std::size_t len) {
    // Sign-extended, then 32-bit arithmetic modulo 2^32.
    std::uint32_t a = std::uint32_t(std::int32_t(read_number_field(line, len, 0)));
    std::uint32_t b = std::uint32_t(std::int32_t(read_number_field(line, len, 4)));
    std::uint32_t c = std::uint32_t(std::int32_t(read_number_field(line, len, 8)));
    return a * 1000000u + b * 10000u + c;
}

// The date and time of a contact, as its key in time order; a line whose callsign stands
// at column 0 has none.
static std::uint32_t contact_time(const ReaderState* st, const char* line, std::size_t len) {
    return st->call_column == 13 ? std::uint32_t(time_key(line, len)) : NoTime;
}

// The mode class of a line, under MODES: a converted contact's mode, or the word after
// the callsign when it is a mode word.
static ModeClass line_mode(const ReaderState* st, const char* line, std::size_t len, const char* after_call) {
    if (st->contact != nullptr) return mode_class(st->contact->mode.s, st->contact->mode.n);
    const char* m;
    std::size_t n = read_word_field(line, len, std::size_t(after_call - line), &m);
    return mode_class(m, n);
}

// The first "/" of the n bytes of a word at w, or null. A callsign's word is short and its
// line goes on after it: where eight bytes of the line lie at w, they are looked at in one
// (the lowest byte the test marks is exact; any after it may not be).
static const char* first_slash(const char* w, std::size_t n, const char* line_end) {
    if (std::endian::native == std::endian::little && n <= 8 && line_end - w >= 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, w, sizeof bytes);
        std::uint64_t v = bytes ^ 0x2F2F2F2F2F2F2F2Fu;
        std::uint64_t marked = (v - 0x0101010101010101u) & ~v & 0x8080808080808080u;
        std::size_t at = marked != 0 ? std::size_t(std::countr_zero(marked) / 8) : 8;
        return at < n ? w + at : nullptr;
    }
    return static_cast<const char*>(std::memchr(w, '/', n));
}

// The base call of a callsign word of its line: where it starts (past a prefix such as KH6/
// or F/) and its length.
static void base_of_word(const char* w, std::size_t n, const char* line_end, std::size_t* from,
                         std::size_t* base) {
    const char* slash = first_slash(w, n, line_end);
    *from = 0;
    *base = slash != nullptr ? std::size_t(slash - w) : n;
    // Most such words are a call and its mark (JA1ABC/1, /P, /QRP): a first part that
    // ends in a letter and holds a digit, with nothing after it as long, is the base.
    if (slash != nullptr && !(*base > 0 && n - *base - 1 <= *base && is_letter_ascii(w[*base - 1]) &&
                              std::find_if(w, w + *base, is_digit) != w + *base))
        call_base(w, n, from, base);
}

// Reads one line's fields and files it, or passes over it.
static void take_line(ReaderState* st, char* line, std::size_t len) {
    if (st->layout == Layout::Undecided)
        st->layout = (len >= 80 && line[0] == 'm') ? Layout::Wide : Layout::Narrow;
    if (len == 0) return;
    const Columns& col = st->layout == Layout::Wide ? WideColumns : NarrowColumns;
    int band = 0, slot = st->remark_slot;
    std::uintptr_t key = 0, value = 0;
    if (line[0] == 'm' || line[0] == ';') {  // a remark line
        if (!log_option(opt::BODYLINE | opt::REMARK | opt::NOBAND)) return;
        value = store_text(line, len);
        ++log_state.remarks_filed;
    } else {
        if (st->call_column < 0) st->call_column = len > 40 ? 13 : 0;
        if (!log_option(opt::ZEROPOINT) && read_number_field(line, len, col.points) == 0) return;
        const char* w;
        std::size_t n = read_word_field(line, len, std::size_t(st->call_column), &w);
        if (log_option(opt::MODES)) index_state.mode_of_next = std::uint8_t(line_mode(st, line, len, w + n));
        std::size_t from = 0, base = 0;
        base_of_word(w, n, line + len, &from, &base);
        slot = st->remark_slot = letter_slot(w + from, base, line);
        bool portable = log_option(opt::PORTABLE);
        if (!portable) {  // the lists show the base call alone
            w += from;
            from = 0;
        }
        std::size_t shown = portable ? n : base;
        bool multi = log_option(opt::MULTIQSO);
        bool banded = !log_option(opt::NOBAND) || multi;
        // The band is looked up here, where the repeat count's slot can be asked for while
        // the texts are stored; an unknown band still fails only once they are.
        if (banded) {
            const char* bw;
            std::size_t bn = read_word_field(line, len, col.band, &bw);
            band = band_from_word(bw, bn);
            if (band != 0 && base != 0 && warnings_on())
                ask_for_repeat_slot(tree_number(band, log_option(opt::NOLAST) ? 0 : slot), w + from, base);
        }
        // The texts are stored from the line itself: each store takes its length and ends
        // its copy with a zero.
        if (!multi && log_option(opt::BODYLINE))
            value = store_text(line, len);
        else if (!multi)  // a short callsign lives in its reference, a long one in the pool
            value = store_shown_text(w, shown);
        if (log_option(opt::CALLORDER)) {
            if (shown == base && value != 0 && !log_option(opt::BODYLINE) && texts_in_place() &&
                !text_in_ref(value)) {
                key = value;  // the pooled text is the base callsign itself: one copy serves both
            } else {
                key = store_key_text(w + from, base);
            }
        } else {
            key = time_key(line, len);
        }
        if (banded) {
            if (band == 0) fail_invalid_line(line);
            if (multi) {
                value = log_option(opt::HTML)
                            ? located_band_value(band, contact_time(st, line, len), line_of(st))
                            : std::uintptr_t(band);
                band = 0;
            }
        }
    }
    index_ops.insert(band, slot, key, value);
    if (log_option(opt::HTML) && index_state.repeats_of_last != 0) {  // located on the page
        note_repeated_contact(key, band, line_of(st), contact_time(st, line, len),
                              index_state.repeats_of_last + 1, index_state.place_of_last);
        index_state.repeats_of_last = 0;
    }
    if (log_state.settings.base_name[0] != '\0' && ++st->filed_count % 20 == 0) std::fputc('o', stderr);
}

/* ==== looking ahead ==== */

// While a line is filed, the repeat slots of the lines some way after it are asked for, so
// that each slot is in the cache when its line comes: a merged log's trees are too many and
// too large for the cache, and one line ahead is not time enough. The scout only asks:
// nothing is stored, counted, warned of or refused ahead; a line it cannot make out it
// passes over, and each line is read in its turn as ever.
inline constexpr std::uint32_t LinesAhead = 16;
struct Scout {
    const char* at;         // the next line it looks at, in the input's buffer
    std::uint32_t ahead;    // lines it has looked at that the reader has not yet read
    std::uint32_t refills;  // the buffer's, when `at` was taken
};

// Asks for the repeat slot of a line still to come, as take_line will count it.
static void scout_line(const ReaderState* st, const char* line, std::size_t len) {
    if (line[0] == 'm' || line[0] == ';' || st->call_column < 0) return;
    const Columns& col = st->layout == Layout::Wide ? WideColumns : NarrowColumns;
    const char* w;
    std::size_t n = read_word_field(line, len, std::size_t(st->call_column), &w);
    std::size_t from = 0, base = 0;
    base_of_word(w, n, line + len, &from, &base);
    int slot = slot_of_word(w + from, base);
    const char* bw;
    std::size_t bn = read_word_field(line, len, col.band, &bw);
    int band = band_from_word(bw, bn);
    if (slot == NoSlot || band == 0 || base == 0) return;
    prefetch_repeat_slot(tree_number(band, log_option(opt::NOLAST) ? 0 : slot), w + from, base);
}

// Keeps the scout LinesAhead lines ahead of the reader, as far as the buffer holds them.
static void scout_ahead(Scout* sc, const ReaderState* st, const TextIn* in) {
    const char* start;
    std::size_t n = text_buffered(in, &start);
    const char* end = start + n;
    if (sc->refills != in->refills || sc->at < start || sc->at > end) *sc = Scout{start, 0, in->refills};
    if (sc->ahead > 0) --sc->ahead;  // the line just read
    for (; sc->ahead < LinesAhead && sc->at < end; ++sc->ahead) {
        const char* nl = static_cast<const char*>(std::memchr(sc->at, '\n', std::size_t(end - sc->at)));
        if (nl == nullptr) break;
        if (nl > sc->at) scout_line(st, sc->at, std::size_t(nl - sc->at));
        sc->at = nl + 1;
    }
}

void read_log() {
    clear_index();
    bool named = log_state.settings.base_name[0] != '\0';
    TextIn* in =
        named ? text_open_read(log_state.settings.input_name, log_state.settings.typed_input) : text_stdin();
    const char* name = named ? log_state.settings.input_name : "stdin";
    if (in == nullptr) fail_file(name);
    if (named) std::fprintf(stderr, "Reading %s\n", log_state.settings.input_name);
    ReaderState st = {Layout::Undecided, -1, 0, 1, nullptr, 1};
    log_state = LogState{log_state.settings, {}, 0};  // this log's repeats, none yet
    std::uint64_t skipped = 0;  // contacts of a Cabrillo, ADIF or JARL log that gave no line
    bool none = false;          // such a log held no contact at all
    Piece piece;
    bool after_text;
    LogFormat format = detect_log_format(in, &after_text);
    if (format == LogFormat::Fixed) {
        // Only where repeats are counted from tables of slots.
        bool scouting = warnings_on() && !log_option(opt::MODES) && !log_option(opt::NOBAND);
        Scout scout{nullptr, 0, 0};
        for (int got; (got = text_read(in, &piece)) != 0;) {
            if (got < 0) fail_file(name);
            if (scouting && st.layout != Layout::Undecided) scout_ahead(&scout, &st, in);
            take_line(&st, piece.text, piece.len);
            st.line += piece.newline;  // a piece of a long line is on the same line as the next
        }
    } else {
        // Each contact is read as the fixed-column line made from it, which is never
        // refused: its call's base ends in a letter (read_contact passes over any other)
        // and its band word is a band's name.
        FormatState fs;
        format_start(&fs, format, after_text, log_state.settings.call_field, true);
        Contact contact;
        st.contact = &contact;
        char line[FixedLineMax + 1];
        for (int got; (got = read_contact(&fs, in, &contact)) != 0;) {
            if (got < 0) fail_file(name);
            take_line(&st, line, fixed_line(line, contact, false));
        }
        skipped = fs.skipped;
        none = fs.converted == 0;
    }
    text_close_read(in);
    index_ops.order();
    std::fputc('\n', stderr);
    if (skipped > 0) report_skipped(skipped);
    if (none) warn_no_contacts(name, false);
    std::fflush(stderr);  // all that the reading said comes before any report
}
