// Reading the entrants' logs: see cross_read.h. A log checker must see every
// contact, so the readers here pass nothing over in silence: a contact whose
// call the sheets could not file is kept, and a line that is no contact is
// noted for the entrant's report instead of standard error.
#include "cross/cross_read.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cross/cross_check.h"
#include "dos/text_stream.h"
#include "log/formats/band_word.h"
#include "log/formats/fields.h"
#include "log/formats/formats.h"
#include "log/log_reader.h"

static std::int32_t days_from_civil(int y, int m, int d) {
    y -= m <= 2;
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Minutes from 2000-01-01 00:00 of a date and time.
static std::int32_t minute_of(int year, int month, int day, int hhmm) {
    return (days_from_civil(year, month, day) - days_from_civil(2000, 1, 1)) * 1440 + hhmm / 100 * 60 +
           hhmm % 100;
}

// A log of fixed columns has no year: its contacts keep month, day and time packed until
// the contest's year is known.
static std::int32_t packed_date(int month, int day, int hhmm) { return (month * 100 + day) * 10000 + hhmm; }

static void tell_note(void* to, std::uint64_t line, Text lead, Text reason, Field call) {
    auto log = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(to));
    std::uint32_t id = call.n > 0 ? call_number(call.s, call.n) : NoCall;
    *add(&cross.notes) = CrossNote{log, line, lead, reason, id};
}

// The worked call's numbers: as logged, and its base in capitals.
static void number_call(CrossContact* k, Field call) {
    k->call = call_number(call.s, call.n);
    bool plain = true;  // most calls: no "/", no small letter; their own base
    for (std::size_t i = 0; i < call.n && plain; ++i)
        plain = call.s[i] != '/' && ascii_upper(call.s[i]) == call.s[i];
    if (plain) {
        k->base = k->call;
        return;
    }
    std::size_t from = 0, len = call.n;
    if (std::memchr(call.s, '/', call.n) != nullptr && !call_base(call.s, call.n, &from, &len)) {
        from = 0;
        len = call.n;  // no base: the call as it stands
    }
    char up[256];
    if (len > 255) len = 255;
    for (std::size_t i = 0; i < len; ++i) up[i] = ascii_upper(call.s[from + i]);
    k->base = call_number(up, len);
}

static void keep_contact(std::uint32_t log, const Contact& c, std::int32_t minute) {
    CrossContact* k = add(&cross.contacts);
    *k = CrossContact{};
    k->log = log;
    k->line = c.line <= 0xFFFFFFFFu ? std::uint32_t(c.line) : 0xFFFFFFFFu;
    k->minute = minute;
    number_call(k, c.call);
    k->exch = store_exchanges(c.sent, c.rcvd);
    exchange_digests(c.sent, c.rcvd, &k->sent_digest, &k->rcvd_digest, &k->rcvd_short_digest);
    k->match = NoContact;
    k->right = NoCall;
    k->points = std::uint16_t(c.points < 0 ? 0 : c.points > 9999 ? 9999 : c.points);
    k->band = std::uint8_t(c.band);
    k->mode = mode_class(c.mode.s, c.mode.n);
    k->cls = CheckClass::Unchecked;
}

// The own call a log names: its station, as far as it is a call.
static void take_own_call(CrossLog* g, Field station) {
    std::size_t n = 0;
    while (n < station.n && n + 1 < sizeof g->call && !is_space_ascii(station.s[n])) {
        g->call[n] = ascii_upper(station.s[n]);
        ++n;
    }
    g->call[n] = '\0';
}

// The call a file's name gives: its last component without its extension, in capitals,
// "_" read as "/" (a portable's S58Y_P is S58Y/P).
static void call_from_file_name(CrossLog* g) {
    const char* name = dos_last_component(g->file);
    const char* dot = std::strrchr(name, '.');
    std::size_t n = dot != nullptr && dot != name ? std::size_t(dot - name) : std::strlen(name);
    std::size_t k = 0;
    for (; k < n && k + 1 < sizeof g->call; ++k) g->call[k] = name[k] == '_' ? '/' : ascii_upper(name[k]);
    g->call[k] = '\0';
}

// A fixed-column log: the layout told by its first line, the call at column 13 with the
// date and time before it, the mode the word after the call where it is a mode word. Its
// exchanges cannot be told apart, so they are not compared.
static int read_fixed(std::uint32_t log, TextIn* in) {
    bool first = true, wide = false;
    Piece piece;
    std::uint64_t number = 0;
    Contact c;
    int got;
    while ((got = text_read(in, &piece)) == 1) {
        ++number;
        char* line = piece.text;
        std::size_t len = piece.len;
        if (first) wide = len >= 80 && line[0] == 'm';
        first = false;
        if (len == 0 || line[0] == 'm' || line[0] == ';') continue;  // a remark line: no contact
        const char* w;
        std::size_t n = len > 13 ? read_word_field(line, len, 13, &w) : 0;
        const char* bw;
        std::size_t bn = read_word_field(line, len, wide ? 100 : 58, &bw);
        int band = band_from_word(bw, bn);
        int month = read_number_field(line, len, 0), day = read_number_field(line, len, 4);
        int hhmm = read_number_field(line, len, 8);
        Text why = n == 0 ? Text::NoCall : band == 0 ? Text::NoBand : Text::Count;
        if (why == Text::Count && !good_date(month, day)) why = Text::BadDate;
        if (why == Text::Count && (hhmm < 0 || !good_time(hhmm))) why = Text::BadTime;
        if (why != Text::Count) {
            *add(&cross.notes) = CrossNote{log, number, Text::Skipped, why, NoCall};
            continue;
        }
        begin_contact(&c);
        c.call = Field{w, n};
        c.band = band;
        c.line = number;
        c.points = read_number_field(line, len, wide ? 110 : 68);
        const char* mw;
        std::size_t mn = read_word_field(line, len, std::size_t(w + n - line), &mw);
        if (mw < line + (wide ? 100 : 58)) c.mode = Field{mw, mn};
        keep_contact(log, c, packed_date(month, day, hhmm));
    }
    return got;
}

void cross_read_log(const char* file) {
    std::uint32_t log = std::uint32_t(cross.logs.n);
    CrossLog* g = add(&cross.logs);
    *g = CrossLog{};
    g->file = file;
    g->base = NoCall;
    g->later = log;
    g->first = std::uint32_t(cross.contacts.n);
    TextIn* in = text_open_read(file, file);
    const char* start;
    if (in == nullptr || text_peek(in, 1, &start) < 0) {
        g->error = errno != 0 ? errno : EIO;
        if (in != nullptr) text_close_read(in);
        call_from_file_name(g);
        return;
    }
    bool after_text;
    g->format = detect_log_format(in, &after_text);
    int got;
    if (g->format == LogFormat::Fixed) {
        got = read_fixed(log, in);
    } else {
        static FormatState st;  // large: the readers' buffers
        format_start(&st, g->format, after_text, cross.settings.call_field, false);
        st.tell = tell_note;
        st.tell_to = reinterpret_cast<void*>(std::uintptr_t(log));
        Contact c;
        while ((got = read_contact(&st, in, &c)) == 1) {
            if (g->call[0] == '\0' && c.station.n > 0) take_own_call(g, c.station);
            std::int32_t minute = minute_of(c.year, c.month, c.day, c.hhmm) - (c.jst ? 9 * 60 : 0);
            keep_contact(log, c, minute);
        }
        if (g->call[0] == '\0' && st.station[0] != '\0') take_own_call(g, station_field(&st));
    }
    if (got < 0) g->error = errno != 0 ? errno : EIO;
    text_close_read(in);
    g->read = g->error == 0;
    if (!g->read) cross.contacts.n = g->first;  // a log read in part is not checked at all
    g->n = std::uint32_t(cross.contacts.n - g->first);
    if (g->call[0] == '\0') call_from_file_name(g);
}

// The base call of an entrant's own call, in capitals.
static std::uint32_t own_base(const char* call) {
    std::size_t n = std::strlen(call), from = 0, len = n;
    if (std::memchr(call, '/', n) != nullptr && !call_base(call, n, &from, &len)) from = 0, len = n;
    return call_number(call + from, len);
}

void cross_settle_logs() {
    int year = 0;  // the contest's: of the first contact with a date
    for (std::size_t l = 0; l < cross.logs.n && year == 0; ++l) {
        const CrossLog& g = at(cross.logs, l);
        if (g.format != LogFormat::Fixed && g.n > 0) {
            std::int32_t days = at(cross.contacts, g.first).minute / 1440 + days_from_civil(2000, 1, 1);
            // the civil year of a day number, near enough: a year's first day is before it
            for (year = 1999; days_from_civil(year + 1, 1, 1) <= days;) ++year;
        }
    }
    if (year == 0) year = 2000;
    for (std::size_t l = 0; l < cross.logs.n; ++l) {
        CrossLog& g = at(cross.logs, l);
        if (g.read && g.format == LogFormat::Fixed)
            for (std::uint32_t i = g.first; i < g.first + g.n; ++i) {
                std::int32_t& m = at(cross.contacts, i).minute;
                m = minute_of(year, m / 1000000, m / 10000 % 100, m % 10000);
            }
    }
    for (std::uint32_t l = 0; l < cross.logs.n; ++l) {
        CrossLog& g = at(cross.logs, l);
        if (!g.read || g.n == 0) continue;
        g.base = own_base(g.call);
        std::uint32_t earlier = at(cross.calls, g.base).entrant;
        if (earlier != NoCall) {
            CrossLog& e = at(cross.logs, earlier);
            e.entrant = false;
            e.later = l;
            ++cross.set_aside;
            std::fprintf(stderr, "%s: %s and %s are both logs of %s: %s counts\n", message_state.program_name,
                         e.file, g.file, g.call, g.file);
        }
        at(cross.calls, g.base).entrant = l;
        g.entrant = true;
    }
}
