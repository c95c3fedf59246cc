// The JARL electronic log, as Japanese loggers write it: tag lines of the
// summary sheet, then log sheets whose lines are contacts. A sheet names its
// columns in a heading line (in any case, "(JST)" after a word, points as PTS
// or PT, multipliers MULTI1 and MULTI2, a transmitter TX#) or takes the JARL
// order; its fields are parted by blanks, tabs or commas, and its dates and
// times come as each logger writes them. A sheet may hold Cabrillo QSO:
// lines, and rules of dashes under its heading. Every line of a sheet that is
// no heading, rule or tag is a contact, or a warning that names it.
#include "log/formats/jarl.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "log/formats/band_word.h"
#include "log/formats/cabrillo.h"
#include "log/formats/fields.h"
#include "log/formats/format_state.h"
#include "log/formats/lines.h"

/* ==== the columns ==== */

// The JARL order of a log sheet's columns, when no heading line names them.
static constexpr JarlRole JarlOrder[] = {JarlRole::Date,   JarlRole::Time, JarlRole::Band, JarlRole::Mode,
                                         JarlRole::Call,   JarlRole::Sent, JarlRole::Rcvd, JarlRole::Multi,
                                         JarlRole::Points, JarlRole::Tx};
// After the exchanges, the JARL order's lines most often end with the multiplier and the points.
static constexpr std::size_t JarlOrderTypical = 2;

struct RoleWord {
    std::string_view word;  // in capitals, without a bracketed tail
    JarlRole role;
    bool prefix;  // a heading word that begins so names the role
};
static constexpr RoleWord RoleWords[] = {
    {"DATE", JarlRole::Date, true},  {"TIME", JarlRole::Time, true},     {"BAND", JarlRole::Band, true},
    {"MHZ", JarlRole::Band, true},   {"FREQ", JarlRole::Band, true},     {"MODE", JarlRole::Mode, true},
    {"CALL", JarlRole::Call, true},  {"SENT", JarlRole::Sent, true},     {"SNT", JarlRole::Sent, true},
    {"RSTS", JarlRole::Sent, true},  {"EXS", JarlRole::Sent, true},      {"RCV", JarlRole::Rcvd, true},
    {"RECV", JarlRole::Rcvd, true},  {"RSTR", JarlRole::Rcvd, true},     {"EXR", JarlRole::Rcvd, true},
    {"MULT", JarlRole::Multi, true}, {"MLT", JarlRole::Multi, false},    {"PTS", JarlRole::Points, false},
    {"PT", JarlRole::Points, false}, {"POINT", JarlRole::Points, false}, {"POINTS", JarlRole::Points, false},
    {"TX", JarlRole::Tx, false},     {"TX#", JarlRole::Tx, false},
};

// A heading word's role: its bytes before a bracketed tail ("DATE(JST)"), without case.
static JarlRole role_of_word(Field w) {
    if (const void* open = std::memchr(w.s, '(', w.n))
        w.n = std::size_t(static_cast<const char*>(open) - w.s);
    for (const RoleWord& r : RoleWords)
        if (r.prefix ? starts_with_word(w.s, w.n, r.word) : same_text(w.s, w.n, r.word)) return r.role;
    return JarlRole::Other;
}

// A word of a heading that only qualifies the one before it: "(JST)", or "No" after "SENT".
static bool qualifies(Field w) {
    return w.s[0] == '(' || same_text(w.s, w.n, "NO") || same_text(w.s, w.n, "NO.") ||
           same_text(w.s, w.n, "#");
}

static bool is_exchange(JarlRole r) { return r == JarlRole::Sent || r == JarlRole::Rcvd; }
// Columns whose field may be several words: the exchanges and the remarks.
static bool takes_words(JarlRole r) { return is_exchange(r) || r == JarlRole::Other; }

static void lay_out(JarlLayout* l) {
    std::size_t first_x = l->count, last_x = 0, known = 0;
    for (std::size_t i = 0; i < l->count; ++i)
        if (is_exchange(l->column[i].role)) {
            first_x = std::min(first_x, i);
            last_x = i;
        }
    std::size_t after = first_x < l->count ? last_x + 1 : l->count;
    for (std::size_t i = after; i < l->count; ++i)
        if (l->column[i].role != JarlRole::Other) known = i - after + 1;
    l->lead = std::uint8_t(first_x);
    l->after = std::uint8_t(after);
    l->known = std::uint8_t(known);
    l->exchanges = first_x < l->count;
    l->remark_last = after + known < l->count;
}

static void jarl_order(JarlLayout* l) {
    *l = JarlLayout{};
    for (JarlRole r : JarlOrder) l->column[l->count++] = {r, 0, 0};
    lay_out(l);
}

// A heading line names the columns: it has a date's and a callsign's. False, and the
// layout as it was, when the line names no such columns.
static bool take_heading(const char* text, std::size_t len, JarlLayout* out) {
    Field f[JarlColumnMax * 2];
    std::ptrdiff_t fields = split_fields(text, len, len, f, std::size(f), true);
    std::size_t count = std::min(std::size_t(std::max<std::ptrdiff_t>(fields, 0)), std::size(f));
    JarlLayout l{};
    bool date = false, call = false;
    for (std::size_t i = 0; i < count; ++i) {
        auto start = std::uint16_t(std::min<std::size_t>(std::size_t(f[i].s - text), 0xFFFF));
        auto end = std::uint16_t(std::min<std::size_t>(std::size_t(f[i].s - text) + f[i].n, 0xFFFF));
        if (l.count > 0 && qualifies(f[i])) {
            l.column[l.count - 1].end = end;
            continue;
        }
        if (l.count == JarlColumnMax) break;
        JarlRole r = role_of_word(f[i]);
        date = date || r == JarlRole::Date;
        call = call || r == JarlRole::Call;
        l.column[l.count++] = {r, start, end};
    }
    if (!date || !call) return false;
    l.headed = true;
    l.aligned = std::memchr(text, '\t', len) == nullptr && std::memchr(text, ',', len) == nullptr;
    lay_out(&l);
    *out = l;
    return true;
}

/* ==== a contact line's fields ==== */

// A line's fields: parted by blanks, which never make an empty field, or by a tab or a
// comma each, between which a field may be empty (a column left blank in a sheet of tabs
// or commas). -1 when the line holds a control byte.
static std::ptrdiff_t jarl_fields(const FormatState* st, const char* s, std::size_t n, Field* f,
                                  std::size_t max, bool* delimited) {
    *delimited = std::memchr(s, '\t', n) != nullptr || std::memchr(s, ',', n) != nullptr;
    if (!*delimited) return split_fields(s, n, st->readable, f, max, false);
    std::size_t count = 0;
    bool expect = true;  // a field is due: at the start, or after a tab or a comma
    for (std::size_t i = 0; i < n;) {
        char c = s[i];
        if (is_control(c)) return -1;
        if (c == ' ') {
            ++i;
        } else if (c == '\t' || c == ',') {
            if (expect && count < max) f[count++] = {s + i, 0};
            expect = true;
            ++i;
        } else {
            std::size_t start = i;
            while (i < n && s[i] != ' ' && s[i] != '\t' && s[i] != ',') {
                if (is_control(s[i])) return -1;
                ++i;
            }
            if (count < max) f[count++] = {s + start, i - start};
            expect = false;
        }
    }
    return std::ptrdiff_t(count);
}

// What a contact line gives each column: a field a role, the exchanges' parts in the
// contact itself.
struct SheetFields {
    Field role[std::size_t(JarlRole::Count)];
    Contact* contact;
};

// A column that is no exchange's: the first field given its role stands (MULTI1 before
// MULTI2). Other is role 0, a slot that nothing reads.
static void give_role(SheetFields* out, JarlRole r, Field f) {
    static_assert(JarlRole::Other == JarlRole(0));
    Field& at = out->role[std::size_t(r)];
    if (at.n == 0) at = f;
}

static void give(SheetFields* out, JarlRole r, Field f) {
    if (r == JarlRole::Sent)
        add_part(&out->contact->sent, f);
    else if (r == JarlRole::Rcvd)
        add_part(&out->contact->rcvd, f);
    else
        give_role(out, r, f);
}

// The fields of a line that stands in the heading's columns, each under the heading word
// it overlaps, or, past the end of one that may hold several words, in that column. False
// when a field overlaps two heading words, or none where it could be placed, or stands
// out of the columns' order: the line is then read by the count of its fields.
// The heading's words and the fields both stand in order, so each field is looked for
// from the column of the one before it: a field after it lies past every column before.
static bool by_columns(const JarlLayout& l, const char* text, const Field* f, std::size_t count,
                       SheetFields* out) {
    int prev = -1;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t start = std::size_t(f[i].s - text), end = start + f[i].n;
        int col = -1, overlaps = 0, zone = prev;
        for (int c = std::max(prev, 0); c < l.count && l.column[c].start < end; ++c) {
            if (start < l.column[c].end) {
                col = c;
                ++overlaps;
            }
            if (l.column[c].start <= start) zone = c;
        }
        if (overlaps > 1) return false;
        if (overlaps == 0) {
            col = zone;
            if (col < 0 || !takes_words(l.column[col].role)) return false;
        }
        if (col == prev && !takes_words(l.column[col].role)) return false;
        give(out, l.column[col].role, f[i]);
        prev = col;
    }
    return true;
}

// The kind of a field, for telling the two exchanges apart: digits, a word with a letter,
// anything else, or empty.
static int field_kind(Field f) {
    if (f.n == 0) return 0;
    if (all_digits(f.s, f.n)) return 1;
    for (std::size_t i = 0; i < f.n; ++i)
        if (is_letter_ascii(f.s[i])) return 2;
    return 3;
}

static bool same_field(Field a, Field b) {
    if (a.n != b.n) return false;
    for (std::size_t i = 0; i < a.n; ++i)
        if (a.s[i] != b.s[i]) return false;
    return true;
}

// How many fields each exchange has, in a line of `rest` fields from the first
// exchange's on. Each count k that leaves a plausible number of fields after the
// exchanges is weighed: the received exchange beginning with what the sent one begins
// with (599 and 599), the two alike field by field (digits under digits), the points
// column given a number; then the number of fields left after them, the sheet's usual
// one first.
static std::size_t exchange_length(const JarlLayout& l, const Field* x, std::size_t rest) {
    std::size_t typical = l.headed ? l.known : JarlOrderTypical;
    std::size_t points_at = 0;  // the points column's place after the exchanges, from 1; 0: none
    for (std::size_t c = l.after; c < l.count; ++c)
        if (l.column[c].role == JarlRole::Points) points_at = c - l.after + 1;
    std::size_t best = rest / 2;
    int best_score = -1;
    auto weigh = [&](std::size_t k, bool* strong, bool* alike, bool* points_ok) {
        std::size_t left = rest - 2 * k;
        *strong = same_field(x[0], x[k]);
        *alike = true;
        for (std::size_t i = 0; i < k && *alike; ++i) *alike = field_kind(x[i]) == field_kind(x[k + i]);
        *points_ok = true;
        if (points_at != 0 && points_at <= left) {
            Field p = x[2 * k + points_at - 1];
            *points_ok = p.n == 0 || all_digits(p.s, p.n) || same_text(p.s, p.n, "-");
        }
    };
    // The usual count of fields after the exchanges, with all else weighing for it, is the
    // best there can be: no other count scores as high.
    if (rest > typical && (rest - typical) % 2 == 0) {
        bool strong, alike, points_ok;
        weigh((rest - typical) / 2, &strong, &alike, &points_ok);
        if (strong && alike && points_ok) return (rest - typical) / 2;
    }
    for (std::size_t k = 1; 2 * k <= rest; ++k) {
        std::size_t left = rest - 2 * k;
        if (!l.remark_last && left > std::size_t(l.count - l.after) + 1) continue;
        bool strong, alike, points_ok;
        weigh(k, &strong, &alike, &points_ok);
        std::size_t off = left >= typical ? left - typical : 64 + (typical - left);
        int score = (strong ? 4096 : 0) + (alike ? 2048 : 0) + (points_ok ? 1024 : 0) +
                    int(1000 - std::min<std::size_t>(off, 999));
        if (score > best_score) {
            best_score = score;
            best = k;
        }
    }
    return best;
}

// The fields of a line read by their count: the columns before the exchanges take a field
// each from the start, the exchanges as exchange_length says, the columns after them
// what is left, in order; fields past the last column (a transmitter number, a remark)
// are passed over.
static void by_count(const JarlLayout& l, const Field* f, std::size_t count, SheetFields* out) {
    std::size_t i = 0;
    for (; i < l.lead && i < count; ++i) give_role(out, l.column[i].role, f[i]);  // no exchange's column
    if (i < l.lead) return;
    std::size_t k = l.exchanges && count - i >= 2 ? exchange_length(l, f + i, count - i) : 0;
    for (std::size_t j = 0; j < k; ++j) {
        add_part(&out->contact->sent, f[i + j]);
        add_part(&out->contact->rcvd, f[i + k + j]);
    }
    i += 2 * k;
    // Past the last column that is not a remark, what follows is passed over.
    for (std::size_t c = l.after; c < std::size_t(l.after + l.known) && i < count; ++c, ++i)
        give_role(out, l.column[c].role, f[i]);
}

/* ==== dates, times, bands ==== */

// Digits from s[*i] on, at most `most` of them: their value, or -1 for fewer than `least`.
static int digits_at(Field f, std::size_t* i, std::size_t least, std::size_t most) {
    std::size_t start = *i;
    while (*i < f.n && *i - start < most && is_digit(f.s[*i])) ++*i;
    if (*i - start < least || (*i < f.n && is_digit(f.s[*i]))) return -1;
    return digits_value(f.s + start, *i - start);
}

// yyyy-mm-dd, yyyy/mm/dd, yyyy/m/d and yy/mm/dd.
static bool jarl_date(Field f, Contact* c) {
    std::size_t i = 0;
    int year = digits_at(f, &i, 2, 4);
    if (year < 0 || i == 3 || i >= f.n || (f.s[i] != '-' && f.s[i] != '/')) return false;
    bool slash = f.s[i] == '/', short_year = i == 2;
    if (short_year && !slash) return false;
    char sep = f.s[i++];
    std::size_t least = slash && !short_year ? 1 : 2;
    int month = digits_at(f, &i, least, 2);
    if (month < 0 || i >= f.n || f.s[i++] != sep) return false;
    int day = digits_at(f, &i, least, 2);
    if (day < 0 || i != f.n) return false;
    c->year = short_year ? 2000 + year : year;
    c->month = month;
    c->day = day;
    return good_date(month, day);
}

// hh:mm or hhmm, perhaps followed by J, Z, JST or UTC.
// A JARL log keeps Japan's time unless a time says otherwise.
static bool jarl_time(Field f, Contact* c) {
    c->jst = true;
    if (f.n > 0 && is_letter_ascii(f.s[f.n - 1]))
        for (std::string_view zone : {"JST", "UTC", "J", "Z"})
            if (f.n > zone.size() && same_text(f.s + f.n - zone.size(), zone.size(), zone)) {
                f.n -= zone.size();
                c->jst = zone[0] == 'J';
                break;
            }
    char hhmm[4];
    if (f.n == 5 && f.s[2] == ':') {
        hhmm[0] = f.s[0], hhmm[1] = f.s[1], hhmm[2] = f.s[3], hhmm[3] = f.s[4];
    } else if (f.n == 4) {
        std::memcpy(hhmm, f.s, 4);
    } else {
        return false;
    }
    if (!all_digits(hhmm, 4) || !good_time(digits_value(hhmm, 4))) return false;
    c->hhmm = digits_value(hhmm, 4);
    return true;
}

// The band of a JARL line: the reports' own name of it (3.5, 430), perhaps with "MHz"
// after it, or a frequency in MHz.
static int jarl_band(Field f, Text* why) {
    if (f.n > 3 && same_text(f.s + f.n - 3, 3, "MHZ")) f.n -= 3;
    return field_band(f, band_from_word(f.s, f.n), 1000000, why);
}

/* ==== the contact ==== */

static bool jarl_contact(FormatState* st, const char* text, const Field* f, std::size_t count, bool delimited,
                         Contact* c, Text* why) {
    const JarlLayout& l = st->jarl.layout;
    begin_contact(c);
    SheetFields got{{}, c};
    bool tried = l.aligned && !delimited && st->jarl.apart < JarlApartMost, placed = false;
    if (tried) {
        placed = by_columns(l, text, f, count, &got);
        st->jarl.apart = placed ? 0 : st->jarl.apart + 1;
    }
    if (!placed) {
        if (tried) {  // what the columns gave is not kept
            got = SheetFields{{}, c};
            c->sent.n = c->rcvd.n = 0;
        }
        by_count(l, f, count, &got);
    }
    auto field = [&got](JarlRole r) { return got.role[std::size_t(r)]; };
    Field call = field(JarlRole::Call), band = field(JarlRole::Band), time = field(JarlRole::Time);
    if (call.n == 0 || band.n == 0 || time.n == 0) {
        *why = Text::FewFields;
        return false;
    }
    if (!jarl_date(field(JarlRole::Date), c)) {
        *why = Text::BadDate;
        return false;
    }
    if (!jarl_time(time, c)) {
        *why = Text::BadTime;
        return false;
    }
    int b = jarl_band(band, why);
    if (b == 0 || !call_taken(st, call, why)) return false;
    c->band = b;
    c->call = call;
    Field points = field(JarlRole::Points);
    if (points.n > 0 && points.n <= 4 && all_digits(points.s, points.n))
        c->points = digits_value(points.s, points.n);
    c->station = station_field(st);
    c->mode = field(JarlRole::Mode);
    return true;
}

static int take_sheet_line(FormatState* st, std::uint64_t number, const char* text, std::size_t len,
                           Contact* c) {
    Field f[LineFieldMax];
    bool delimited;
    std::ptrdiff_t fields = jarl_fields(st, text, len, f, LineFieldMax, &delimited);
    Text why = Text::ControlByte;
    if (fields < 0 ||
        !jarl_contact(st, text, f, std::min(std::size_t(fields), LineFieldMax), delimited, c, &why)) {
        skip_contact(st, number, why);
        return 0;
    }
    keep_source(st, c, number);
    return 1;
}

/* ==== the sheets ==== */

// A rule under a heading: dashes or "=", perhaps with blanks, "+" or "|" between them.
static bool is_rule(const char* s, std::size_t n) {
    bool mark = false;
    for (std::size_t i = 0; i < n; ++i) {
        char ch = s[i];
        if (ch == '-' || ch == '=')
            mark = true;
        else if (ch != ' ' && ch != '\t' && ch != '+' && ch != '|')
            return false;
    }
    return mark;
}

// A Cabrillo header line in a sheet of QSO: lines (START-OF-LOG:, CALLSIGN:, END-OF-LOG:):
// a first word of capitals, digits and "-" that ends in ":".
static bool is_cabrillo_tag(const char* s, std::size_t n) {
    std::size_t i = 0;
    while (i < n && ((s[i] >= 'A' && s[i] <= 'Z') || is_digit(s[i]) || s[i] == '-')) ++i;
    return i > 0 && i < n && s[i] == ':' && !is_digit(s[0]);
}

// A tag line of the summary sheet or of the log sheet's bounds.
static void jarl_tag(FormatState* st, const char* s, std::size_t n) {
    if (starts_with_word(s, n, "<LOGSHEET")) {
        st->jarl.open = true;
        jarl_order(&st->jarl.layout);
        st->jarl.apart = 0;
    } else if (starts_with_word(s, n, "</LOGSHEET")) {
        st->jarl.open = false;
    } else if (starts_with_word(s, n, "<SUMMARYSHEET")) {  // the next log of a merged file
        st->station[0] = '\0';
    } else if (!st->jarl.open && starts_with_word(s, n, "<CALLSIGN>")) {
        keep_station(st, s + 10, n - 10);
    }
}

// A line too long to read is a contact passed over where it stands in a sheet and is no tag.
static bool long_is_contact(const FormatState* st, const char* s, std::size_t n) {
    std::size_t at = skip_white(s, n, 0);
    return st->jarl.open && !(at < n && s[at] == '<');
}

int jarl_read(FormatState* st, TextIn* in, Contact* c) {
    const char* text;
    std::size_t len;
    std::uint64_t number;
    for (int got; (got = next_numbered_line(st, in, &text, &len, &number, long_is_contact)) != 0;) {
        if (got < 0) return -1;
        std::size_t at = skip_white(text, len, 0);
        if (st->before_log) {  // a mail's text, up to the log's first tag
            if (!starts_with_word(text + at, len - at, "<SUMMARYSHEET") &&
                !starts_with_word(text + at, len - at, "<LOGSHEET"))
                continue;
            note_contact(st, number, Text::BeforeLog);
            st->before_log = false;
        }
        if (at < len && text[at] == '<') {
            jarl_tag(st, text + at, len - at);
            continue;
        }
        if (!st->jarl.open || at == len || is_rule(text + at, len - at)) continue;
        if (is_qso_line(text + at, len - at)) {
            if (take_contact_line(st, number, text, len, at + 4, false, cabrillo_contact, c) == 1) return 1;
            continue;
        }
        // A line that begins with no date and names the columns is the sheet's heading.
        if (!is_digit(text[at]) && is_cabrillo_tag(text + at, len - at)) continue;
        if (!is_digit(text[at]) && take_heading(text, len, &st->jarl.layout)) {
            st->jarl.apart = 0;
            continue;
        }
        if (take_sheet_line(st, number, text, len, c) == 1) return 1;
    }
    return 0;
}
