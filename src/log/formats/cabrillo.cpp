// Cabrillo: a log read a line at a time; only its QSO: lines hold contacts.
// START-OF-LOG: begins a log (the next log of a merged file too), CALLSIGN:
// names the logging station, and every other header line is passed over,
// however long.
#include "log/formats/cabrillo.h"

#include <algorithm>

#include "log/formats/fields.h"
#include "log/formats/lines.h"

bool is_qso_line(const char* s, std::size_t n) {
    std::size_t at = skip_white(s, n, 0);
    return starts_with_word(s + at, n - at, "QSO:");
}

// The band of a QSO: line's frequency field: kHz, or a word for the bands above 30 MHz.
static int cabrillo_band(const Field& f, Text* why) {
    return field_band(f, cabrillo_band_word(f.s, f.n), 1000, why);
}

static bool cabrillo_date(const Field& d, Contact* c) {
    if (d.n != 10 || d.s[4] != '-' || d.s[7] != '-' || !all_digits(d.s, 4) || !all_digits(d.s + 5, 2) ||
        !all_digits(d.s + 8, 2))
        return false;
    c->year = digits_value(d.s, 4);
    c->month = digits_value(d.s + 5, 2);
    c->day = digits_value(d.s + 8, 2);
    return good_date(c->month, c->day);
}

// The fields of a QSO: line after its tag: frequency, mode, date, time, then the sent callsign and exchange,
// the received callsign and exchange, and perhaps a transmitter number. With n fields from the sent callsign
// on, the two exchanges being alike, the worked callsign is field n / 2 + 1, or (n + 1) / 2 when n is odd and
// the last field is the transmitter's.
bool cabrillo_contact(const FormatState* st, const Field* f, std::size_t count, Contact* c, Text* why) {
    if (count < 6) {
        *why = Text::FewFields;
        return false;
    }
    std::size_t n = count - 4;
    std::size_t which = st->call_field > 0 ? std::size_t(st->call_field)
                        : n % 2 == 0       ? n / 2 + 1
                                           : (n + 1) / 2;
    if (which > n) {
        *why = Text::NoCall;
        return false;
    }
    if (3 + which >= LineFieldMax) {
        *why = Text::LongLine;
        return false;
    }
    begin_contact(c);
    const Field& time = f[3];
    const Field& call = f[3 + which];
    if (!cabrillo_date(f[2], c)) {  // Cabrillo's dates have dashes
        *why = Text::BadDate;
        return false;
    }
    if (time.n != 4 || !all_digits(time.s, 4) || !good_time(digits_value(time.s, 4))) {
        *why = Text::BadTime;
        return false;
    }
    int band = cabrillo_band(f[0], why);
    if (band == 0 || !call_taken(st, call, why)) return false;
    c->hhmm = digits_value(time.s, 4);
    c->call = call;
    c->band = band;
    c->station = st->station[0] != '\0' ? station_field(st) : f[4];
    c->mode = f[1];
    // The exchanges: what was sent after the sent callsign, what was received after the
    // worked one, without the transmitter number that an odd count tells of.
    std::size_t last = std::min(count, LineFieldMax);
    if (st->call_field == 0 && n % 2 == 1) --last;
    for (std::size_t i = 5; i < 3 + which; ++i) add_part(&c->sent, f[i]);
    for (std::size_t i = 4 + which; i < last; ++i) add_part(&c->rcvd, f[i]);
    return true;
}

// A line too long to read is a contact passed over where it begins QSO: inside the log.
static bool long_is_contact(const FormatState* st, const char* s, std::size_t n) {
    return !st->before_log && is_qso_line(s, n);
}

int cabrillo_read(FormatState* st, TextIn* in, Contact* c) {
    const char* text;
    std::size_t len;
    std::uint64_t number;
    for (int got; (got = next_numbered_line(st, in, &text, &len, &number, long_is_contact)) != 0;) {
        if (got < 0) return -1;
        std::size_t at = skip_white(text, len, 0);
        if (starts_with_word(text + at, len - at, "START-OF-LOG:")) {  // the next log of a merged file
            if (st->before_log) note_contact(st, number, Text::BeforeLog);
            st->before_log = false;
            st->station[0] = '\0';
            continue;
        }
        if (st->before_log) continue;  // a mail's text, before the log
        if (starts_with_word(text + at, len - at, "CALLSIGN:")) {
            keep_station(st, text + at + 9, len - at - 9);
            continue;
        }
        if (!starts_with_word(text + at, len - at, "QSO:")) continue;  // a header line, X-QSO: too
        // The fields may follow the tag without a blank.
        if (take_contact_line(st, number, text, len, at + 4, false, cabrillo_contact, c) == 1) return 1;
    }
    return 0;
}
