// ADIF: its lengths count bytes, so the log is read as the bytes stand, and a
// length is never trusted to lie inside the input, nor to end before the next
// tag unless it ends where a field may (at white space, "<" or the end of the
// file). Lines end at LF, CR LF or a lone CR, and are counted for the warnings.
#include "log/formats/adif.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "log/formats/fields.h"
#include "log/formats/format_state.h"
#include "log/formats/lines.h"

static bool is_name_byte(char c) { return is_letter_ascii(c) || is_digit(c) || c == '_'; }

static constexpr std::size_t TagMaxBytes = 128;  // a tag longer than this is taken for text

struct Tag {
    std::size_t size;    // bytes from "<" to ">", both included
    std::size_t name_n;  // the name's bytes after "<"
    bool has_length;
    std::uint64_t length;
};

// Reads a tag at `at` (which begins with "<"): a name, then ":" and a length, and
// perhaps ":" and a type, then ">". False when the bytes are no tag.
static bool parse_tag(const char* at, std::size_t n, Tag* t) {
    std::size_t i = 1;
    while (i < n && is_name_byte(at[i])) ++i;
    if (i == 1 || i >= n) return false;
    *t = {0, i - 1, false, 0};
    if (at[i] == ':') {
        std::size_t d = ++i;
        for (; i < n && is_digit(at[i]); ++i)
            t->length =
                std::min<std::uint64_t>(t->length * 10 + std::uint64_t(at[i] - '0'), std::uint64_t(1) << 60);
        if (i == d) return false;
        t->has_length = true;
        if (i < n && at[i] == ':')
            for (++i; i < n && is_name_byte(at[i]);) ++i;
    }
    if (i >= n || at[i] != '>') return false;
    t->size = i + 1;
    return true;
}

bool is_field_tag(const char* at, std::size_t n) {
    Tag t;
    return n > 0 && at[0] == '<' && parse_tag(at, std::min(n, TagMaxBytes), &t) && t.has_length;
}

static constexpr std::string_view AdifNames[] = {
    "CALL",       "QSO_DATE", "TIME_ON",          "BAND",    "FREQ",
    "MODE",       "RST_SENT", "STX_STRING",       "STX",     "RST_RCVD",
    "SRX_STRING", "SRX",      "STATION_CALLSIGN", "OPERATOR"};  // ORDER: AdifField
static_assert(std::size(AdifNames) == AdifFieldCount);

// Counts the line ends in bytes passed over: LF, CR LF, and a lone CR. A CR is counted
// where it stands; a LF just after it, in this piece or at the start of the next, is
// the same line end.
static void count_lines(FormatState* st, const char* s, std::size_t n) {
    if (n == 0) return;
    std::uint64_t lines = std::uint64_t(std::count(s, s + n, '\n'));
    if (st->adif.after_cr && s[0] == '\n') --lines;
    for (const char* p = s; (p = static_cast<const char*>(std::memchr(p, '\r', n - std::size_t(p - s))));) {
        ++p;
        if (p == s + n || *p != '\n') ++lines;
        if (p == s + n) break;
    }
    st->adif.after_cr = s[n - 1] == '\r';
    st->line += lines;
}

// Passes over n bytes that lie ahead at `at`, their lines counted.
static void pass_over(FormatState* st, TextIn* in, const char* at, std::size_t n) {
    count_lines(st, at, n);
    text_skip(in, n);
}

static void forget_record(AdifRecord* r) {
    r->open = r->overran = r->repeated = false;
    for (AdifValue& v : r->field) v.seen = false;
}

static void begin_record(FormatState* st) {
    AdifRecord* r = &st->adif;
    r->first_line = st->line;
    r->open = true;
}

// A field's value without the blanks around it; empty when the record has no such field.
static Field adif_value(const AdifValue& v) {
    if (!v.seen) return {v.text, 0};
    std::size_t n = std::size_t(std::min<std::uint64_t>(v.len, AdifValueMax)), i = 0;
    while (i < n && is_space_ascii(v.text[i])) ++i;
    while (n > i && is_space_ascii(v.text[n - 1])) --n;
    return {v.text + i, n - i};
}

// The band: BAND when it names one, else FREQ in MHz.
static int adif_band(const AdifValue* v, Text* why) {
    Field band = adif_value(v[AdifBand]), freq = adif_value(v[AdifFreq]);
    if (v[AdifBand].seen && band.n > 0)
        if (int b = adif_band_word(band.s, band.n)) return b;
    bool readable = false;
    int b = v[AdifFreq].seen ? band_of_frequency(freq.s, freq.n, 1000000, &readable) : 0;
    *why = readable || (v[AdifBand].seen && band.n > 0) ? Text::NoBand : Text::BadFrequency;
    return b;
}

// The value of one of two fields that say the same (STX_STRING and STX): the first given.
static Field either(const AdifValue* v, AdifField a, AdifField b) {
    return adif_value(v[a].seen ? v[a] : v[b]);
}

static bool adif_contact(const FormatState* st, const AdifRecord* r, Contact* c, Text* why) {
    const AdifValue* v = r->field;
    Field call = adif_value(v[AdifCall]), date = adif_value(v[AdifDate]), time = adif_value(v[AdifTime]);
    if (!v[AdifCall].seen || call.n == 0) {
        *why = Text::NoCall;
        return false;
    }
    if (v[AdifCall].len > AdifValueMax) {
        *why = Text::BadCall;
        return false;
    }
    if (!call_taken(st, call, why)) return false;
    if (!v[AdifDate].seen || date.n != 8 || !all_digits(date.s, 8) ||
        !good_date(digits_value(date.s + 4, 2), digits_value(date.s + 6, 2))) {
        *why = Text::BadDate;
        return false;
    }
    if (!v[AdifTime].seen || (time.n != 4 && time.n != 6) || !all_digits(time.s, time.n) ||
        !good_time(digits_value(time.s, 4)) || (time.n == 6 && digits_value(time.s + 4, 2) > 59)) {
        *why = Text::BadTime;
        return false;
    }
    int band = adif_band(v, why);
    if (band == 0) return false;
    begin_contact(c);
    c->year = digits_value(date.s, 4);
    c->month = digits_value(date.s + 4, 2);
    c->day = digits_value(date.s + 6, 2);
    c->hhmm = digits_value(time.s, 4);
    c->call = call;
    c->band = band;
    c->sanitize = true;
    c->station = either(v, AdifStation, AdifOperator);
    c->mode = adif_value(v[AdifMode]);
    add_part(&c->sent, adif_value(v[AdifRstSent]));
    add_part(&c->sent, either(v, AdifStxString, AdifStx));
    add_part(&c->rcvd, adif_value(v[AdifRstRcvd]));
    add_part(&c->rcvd, either(v, AdifSrxString, AdifSrx));
    return true;
}

// Whether a value that the line shows holds a control byte (made a blank on the line).
static bool shows_control(const Contact& c, bool with_station) {
    if ((with_station && has_control(c.station.s, c.station.n)) || has_control(c.mode.s, c.mode.n))
        return true;
    for (const Exchange* x : {&c.sent, &c.rcvd})
        for (std::uint8_t i = 0; i < x->n; ++i)
            if (has_control(x->part[i].s, x->part[i].n)) return true;
    return false;
}

// The end of the input: a record begun and never ended is named, not taken.
static int adif_end(FormatState* st) {
    st->ended = true;
    if (st->adif.open) skip_contact(st, st->adif.first_line, Text::NoEor);
    forget_record(&st->adif);
    return 0;
}

// A value's bytes end before a tag that stands within them (<EOR>, <EOH> or a field's)
// when the length counted more than the file holds: line ends converted after the file
// was written (LF for CR LF) make every multi-line value one byte too long a line. The
// first `k` bytes at `at` are the value's; the tag may reach past them.
static std::size_t before_tag(const char* at, std::size_t k, std::size_t avail) {
    for (const char* p = at; (p = static_cast<const char*>(std::memchr(p, '<', k - std::size_t(p - at))));) {
        Tag t;
        std::size_t rest = std::min(avail - std::size_t(p - at), TagMaxBytes);
        if (parse_tag(p, rest, &t) &&
            (t.has_length || same_text(p + 1, t.name_n, "EOR") || same_text(p + 1, t.name_n, "EOH")))
            return std::size_t(p - at);
        ++p;
    }
    return k;
}

// Whether a value of `length` bytes at the input's position ends where a field may end:
// at white space, "<" or the end of the file. Such a value is taken whole, tags and all
// (a comment that quotes <CALL:5>K1ABC). Only a value that lies whole in view is looked at.
static bool ends_at_boundary(TextIn* in, std::uint64_t length, bool* failed) {
    if (length >= TextInRoom) return false;
    const char* at;
    std::ptrdiff_t got = text_peek(in, std::size_t(length) + 1, &at);
    if (got < 0) {
        *failed = true;
        return false;
    }
    auto n = std::size_t(got);
    if (n == length) return true;  // the file ends there
    return n > length && (is_space_ascii(at[length]) || at[length] == '<');
}

// Takes the field's value (its first AdifValueMax bytes kept) and passes over its bytes,
// however many the length says, or up to a tag that stands among them (overran); false
// when the input ends first.
static bool take_value(FormatState* st, TextIn* in, AdifValue* keep, std::uint64_t length, bool* failed) {
    bool whole = ends_at_boundary(in, length, failed);
    if (*failed) return false;
    std::uint64_t done = 0;
    while (done < length) {
        const char* at;
        std::uint64_t left = length - done;
        std::ptrdiff_t got =
            text_peek(in, std::size_t(std::min<std::uint64_t>(left + TagMaxBytes, TextInRoom)), &at);
        if (got < 0) {
            *failed = true;
            return false;
        }
        if (got == 0) return false;
        auto avail = std::size_t(got);
        std::size_t k = std::size_t(std::min<std::uint64_t>(left, avail));
        // More of the value lies beyond: look for tags only where the whole of one is in view.
        if (k < left && k > TagMaxBytes) k -= TagMaxBytes;
        std::size_t cut = whole ? k : before_tag(at, k, avail);
        if (keep != nullptr && done < AdifValueMax)
            std::memcpy(keep->text + done, at, std::min<std::size_t>(cut, AdifValueMax - std::size_t(done)));
        pass_over(st, in, at, cut);
        done += cut;
        if (cut < k) {
            st->adif.overran = true;
            if (keep != nullptr) keep->len = done;
            return true;
        }
    }
    return true;
}

// The record at hand has ended at <EOR>: its contact, or a warning.
static int adif_record(FormatState* st, Contact* c) {
    AdifRecord* r = &st->adif;
    std::uint64_t line = r->first_line;
    Text why = Text::NoCall;
    bool ok = adif_contact(st, r, c, &why);
    bool overran = r->overran, repeated = r->repeated;
    if (!ok) {
        forget_record(r);
        skip_contact(st, line, why);
        return 0;
    }
    if (overran)
        note_contact(st, line, Text::Overrun);
    else if (repeated)
        note_contact(st, line, Text::RepeatedField);
    else if (shows_control(*c, st->with_station))
        note_contact(st, line, Text::ControlByte);
    forget_record(r);
    keep_source(st, c, line);
    return 1;
}

// One field of a record: its tag is at `at`.
static bool adif_field(FormatState* st, TextIn* in, const char* at, const Tag& tag, bool* failed) {
    const char* name = at + 1;
    AdifValue* keep = nullptr;
    for (std::size_t f = 0; f < AdifFieldCount; ++f)
        if (same_text(name, tag.name_n, AdifNames[f])) keep = &st->adif.field[f];
    if (!st->adif.open) begin_record(st);
    pass_over(st, in, at, tag.size);
    if (keep != nullptr && keep->seen) {
        st->adif.repeated = true;  // the first value stands
        keep = nullptr;
    }
    if (keep != nullptr) {
        keep->seen = true;
        keep->len = tag.length;
    }
    return take_value(st, in, keep, tag.length, failed);
}

int adif_read(FormatState* st, TextIn* in, Contact* c) {
    if (st->ended) return 0;
    for (;;) {
        // Text between tags (the header's, blanks, line ends) is passed over up to the next "<".
        const char* at;
        std::ptrdiff_t got = text_peek(in, TagMaxBytes, &at);
        if (got < 0) return -1;
        if (got == 0) return adif_end(st);
        auto n = std::size_t(got);
        const auto* lt = static_cast<const char*>(std::memchr(at, '<', n));
        std::size_t text_n = lt != nullptr ? std::size_t(lt - at) : n;
        if (const void* z = std::memchr(at, 0x1A, text_n)) {  // a Ctrl-Z ends the input
            count_lines(st, at, std::size_t(static_cast<const char*>(z) - at));
            return adif_end(st);
        }
        pass_over(st, in, at, text_n);
        if (lt == nullptr) continue;
        if ((got = text_peek(in, TagMaxBytes, &at)) < 0) return -1;
        Tag tag;
        if (!parse_tag(at, std::min(std::size_t(got), TagMaxBytes), &tag)) {
            pass_over(st, in, at, 1);  // a "<" that begins no tag is text
            continue;
        }
        if (!tag.has_length) {
            const char* name = at + 1;
            bool eor = same_text(name, tag.name_n, "EOR"), eoh = same_text(name, tag.name_n, "EOH");
            pass_over(st, in, at, tag.size);
            if (eoh) forget_record(&st->adif);     // the header's fields were no contact's
            if (!eor || !st->adif.open) continue;  // an empty record: nothing was worked
            if (adif_record(st, c) == 1) return 1;
            continue;
        }
        bool failed = false;
        if (!adif_field(st, in, at, tag, &failed)) {
            if (failed) return -1;
            skip_contact(st, st->adif.first_line, Text::PastEnd);
            forget_record(&st->adif);
            st->ended = true;
            return 0;
        }
    }
}
