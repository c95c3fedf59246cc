// The check's reports: see cross_reports.h. A contact is shown as its own log
// gives it (date and time by its own clock, band, mode, call, exchanges sent
// and received), so that an entrant finds it in the log it sent.
#include "cross/cross_reports.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cross/cross_check.h"
#include "dos/heap.h"
#include "dos/text_stream.h"
#include "index/bands.h"
#include "report/html_text.h"
#include "report/page.h"
#include "report/writes.h"

// Turns the finished check into files in the run's output folder: one report for each log that
// counts, a summary of them all, and a tab-separated table of contacts. Control starts in
// cross_write_reports, and everything comes from the shared state in cross, which is read here and
// not changed, so the logs must be settled and their contacts classed beforehand. The entrant
// reports and the summary have a text and an HTML form built by the same functions, with a page
// flag choosing the markup and the escaping. Each writer opens its file with create_report and
// ends it with close_report. The entrants' file names and the summary's links both come from
// entrant_report_name, which keeps them in step.
static const char* FormatName[] = {"fixed columns", "Cabrillo", "ADIF", "JARL"};  // ORDER: LogFormat

static CrossContact& contact(std::uint32_t i) { return at(cross.contacts, i); }
static CrossLog& log_of(std::uint32_t i) { return at(cross.logs, i); }

// The inverse of days_from_civil in cross_read.cpp: day 0 is 1970-01-01. Years are counted from 1
// March, so that a leap day falls at the end of a year and needs no case of its own.
static void civil_from_days(std::int32_t z, int* y, int* m, int* d) {
    z += 719468;
    // Eras are 400 years of 146097 days. The subtraction for a negative z makes the division round
    // down, so doe stays within 0 to 146096.
    int era = (z >= 0 ? z : z - 146096) / 146097;
    int doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. For z = 0, doe is 135080 and this gives
    // (135080 - 92 + 3 - 0) / 365 = 369, a year that began in March 1969.
    int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so 10 and 11 are January and February of the next civil year.
    // Day 306 of the year gives mp = 10, which becomes 1 January, and the year goes up by one.
    int mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = yoe + era * 400 + (*m <= 2);
}

// Writes exactly `width` digits with leading zeros and no closing zero byte; higher digits are
// dropped. 7 in width 2 gives "07".
static void put_digits(char* out, unsigned v, int width) {
    for (int i = width - 1; i >= 0; --i, v /= 10) out[i] = char('0' + v % 10);
}

// "yyyy-mm-dd hhmm" of a time in minutes from 2000-01-01 (16 bytes and a zero): every row
// of the table has one, so the date of the last day asked for is kept.
static void format_time(std::int32_t minute, char* out, std::size_t cap) {
    // The kept date is static, so it is shared by all callers. INT32_MIN cannot be a day made from
    // a 32-bit count of minutes, so the first call is sure to fill the date.
    static std::int32_t last_day = INT32_MIN;
    static char date[11];
    // With too small a buffer nothing is written at all, not even a zero, so callers must pass at
    // least 17. The text itself is 15 characters long.
    if (cap < 17) return;
    // Rounds down for times before 2000 too, so that in_day is always a valid index from 0 to
    // 1439. Minute -1 gives day -1 and minute 1439, shown as 1999-12-31 2359; minute -1440 gives
    // day -1 and minute 0.
    std::int32_t day = minute >= 0 ? minute / 1440 : -((-minute + 1439) / 1440);
    std::int32_t in_day = minute - day * 1440;
    if (day != last_day) {
        int y, m, d;
        civil_from_days(day + 10957, &y, &m, &d);  // 10957: the days from 1970 to 2000
        // The year is held to four digits because the date has a fixed width: the dashes and the
        // space have set places.
        put_digits(date, unsigned(y < 0 ? 0 : y > 9999 ? 9999 : y), 4);
        date[4] = date[7] = '-';
        put_digits(date + 5, unsigned(m), 2);
        put_digits(date + 8, unsigned(d), 2);
        date[10] = ' ';
        last_day = day;
    }
    // Copies the date with its trailing space; neither piece carries a zero, so one is put at the
    // end.
    std::memcpy(out, date, 11);
    static char clock[1440][4];  // hhmm of each minute of a day, made once
    // A filled entry holds digit characters, whose codes are not 0, so a zero byte here means the
    // table has not been made yet. Minute 754 is stored as 12 * 100 + 34, the text "1234".
    if (clock[1][3] == 0)
        for (int m = 0; m < 1440; ++m) put_digits(clock[m], unsigned(m / 60 * 100 + m % 60), 4);
    std::memcpy(out + 11, clock[in_day], 4);
    out[15] = '\0';
}

// Makes a file name of the log's own call: separators, colons and control characters become "_",
// so S58Y/P with ".HTM" gives S58Y_P.HTM. A page and the summary's link to it agree only while
// both callers pass the same extension and buffer size.
void entrant_report_name(const CrossLog& g, const char* extension, char* out, std::size_t cap) {
    std::size_t n = 0;
    for (const char* p = g.call; *p != '\0' && n + 1 < cap; ++p) {
        char c = *p;
        out[n++] = c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < ' ' ? '_' : c;
    }
    // An empty call would leave only the extension, and "." or ".." have a meaning of their own as
    // path components. The first character is set to "_", so ".." becomes "_." and an empty call
    // becomes "_".
    if (n == 0 || (n == 1 && out[0] == '.') || (n == 2 && out[0] == '.' && out[1] == '.'))
        out[0] = '_', n = n == 0 ? 1 : n;
    std::snprintf(out + n, cap - n, "%s", extension);
}

// The report's path in the reports' folder.
static TextOut* create_report(const char* name, bool crlf) {
    char path[NameBuffer];
    const char* dir = cross.settings.out;
    std::size_t dn = std::strlen(dir);
    // Counts one byte for a slash that may have to be added and, by the >=, one for the closing
    // zero, so the copies below fit in path.
    if (dn + 1 + std::strlen(name) >= sizeof path) {
        errno = ENAMETOOLONG;
        fail_file(name);
    }
    std::memcpy(path, dir, dn);
    // An empty folder gets no slash, since that would turn the name into one at the root; a folder
    // already ending in a slash gets no second one.
    if (dn > 0 && dir[dn - 1] != '/') path[dn++] = '/';
    std::memcpy(path + dn, name, std::strlen(name) + 1);
    // The path is built on the stack and ends with this call. It is also passed as the second
    // argument, the name of the output.
    TextOut* out = text_create_at(path, path);
    if (out == nullptr) fail_file(path);
    out->crlf = crlf;
    return out;
}

static void putf(TextOut* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Meant for short pieces: a result over 1023 bytes is cut. Text of no known length, such as a
// file's name, goes through put_log_text instead.
static void putf(TextOut* out, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, which may exceed the buffer, so
    // it is limited to what was really stored. A negative result, an error, writes nothing.
    if (n > 0) put(out, text, std::min<std::size_t>(std::size_t(n), sizeof text - 1));
}

// Text of the log (a call, an exchange) as it stands, or escaped on a page.
static void put_log_text(TextOut* out, const char* s, std::size_t n, bool page) {
    if (page)
        put_html_text(out, s, n);
    else
        put_plain(out, s, n);
}

static void put_parts(TextOut* out, const Field* part, int n, bool page) {
    for (int i = 0; i < n; ++i) {
        if (i > 0) put_plain(out, " ", 1);
        put_log_text(out, part[i].s, part[i].n, page);
    }
}

// Pads a text to `width` columns on the right.
static std::size_t padded(char* out, const char* text, std::size_t width) {
    std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    for (; n < width; ++n) out[n] = ' ';
    return n;
}

// A contact as its log gives it: line, date and time, band, mode, call, exchanges. In
// text it is put together first and goes out in one write.
static void put_contact(TextOut* out, std::uint32_t i, bool page) {
    const CrossContact& c = contact(i);
    // Room for the fixed columns, a call of 255 bytes, and ExchangePartMax parts of 255 bytes on
    // each side with a separator for each. The copies below do not check the space, so these
    // limits must hold, and a new column needs its share here.
    char text[80 + 255 + 2 * (ExchangePartMax * 256) + 8];
    std::size_t n = 0;
    char number[12];
    std::size_t digits = 0;
    for (std::uint32_t v = c.line;; v /= 10) {
        number[10 - digits++] = char('0' + v % 10);
        if (v < 10) break;
    }
    number[11] = '\0';
    std::memmove(number, number + 11 - digits, digits + 1);
    n += padded(text, "line ", 5);
    n += padded(text + n, number, 6);
    text[n++] = ' ';
    format_time(c.minute, text + n, 24);
    // Steps over the 15 characters of the time but not its closing zero, which the next space
    // overwrites.
    n += 15;
    text[n++] = ' ';
    n += padded(text + n, BandTable[c.band].name, 4);
    text[n++] = ' ';
    n += padded(text + n, ModeClassName[int(c.mode)], 2);
    text[n++] = ' ';
    const CallText& call = call_text(c.call);
    StoredExchanges x;
    load_exchanges(c.exch, &x);
    // Escaping can make text longer than the buffer allows for, so on a page the log's text goes
    // straight to the output. Only the columns made by the program itself are written unescaped.
    if (page) {  // the log's text escaped, a piece at a time
        put_plain(out, text, n);
        put_log_text(out, call.s, call.n, page);
        if (x.sent_n + x.rcvd_n > 0) {
            put_plain(out, "  ", 2);
            put_parts(out, x.sent, x.sent_n, page);
            put_plain(out, " / ", 3);
            put_parts(out, x.rcvd, x.rcvd_n, page);
        }
        return;
    }
    auto add = [&](const char* s, std::size_t k) {
        std::memcpy(text + n, s, k);
        n += k;
    };
    add(call.s, call.n);
    // The slash is shown when either side has a part, so an exchange received without one sent
    // still stands on the right of it. With no parts at all, as for a fixed-column log, the row
    // ends after the call.
    if (x.sent_n + x.rcvd_n > 0) {
        add("  ", 2);
        for (int k = 0; k < x.sent_n; ++k) {
            if (k > 0) add(" ", 1);
            add(x.sent[k].s, x.sent[k].n);
        }
        add(" / ", 3);
        for (int k = 0; k < x.rcvd_n; ++k) {
            if (k > 0) add(" ", 1);
            add(x.rcvd[k].s, x.rcvd[k].n);
        }
    }
    put_plain(out, text, n);
}

// Adds what explains the class: the call taken to be right for a bust, then the matching contact
// from the other log on a line of its own. That contact is shown with its own log's clock, so the
// two times may differ even for a good match.
static void put_other_side(TextOut* out, std::uint32_t i, bool page) {
    const CrossContact& c = contact(i);
    if (c.cls == CheckClass::Bust) {
        put_text(out, "  right call ");
        const CallText& r = call_text(c.right);
        put_log_text(out, r.s, r.n, page);
    }
    // A contact with no match has no other side to show, and NoContact must not be used as an
    // index.
    if (c.match == NoContact) return;
    const CrossLog& other = log_of(contact(c.match).log);
    put_text(out, page ? "<br>\n    " : "\n      ");
    put_log_text(out, other.call, std::strlen(other.call), page);
    put_text(out, ": ");
    put_contact(out, c.match, page);
}

// Per cent of the contacts that count as errors. Duplicates are left out above and below the line,
// while unique and unchecked contacts are in the total but are not errors. With 200 contacts, 10
// duplicates and 19 errors it is 100 * 19 / 190 = 10.0.
static double error_rate(const CrossLog& g) {
    std::uint64_t errors = g.count[int(CheckClass::Bust)] + g.count[int(CheckClass::Nil)] +
                           g.count[int(CheckClass::Xch)] + g.count[int(CheckClass::Band)] +
                           g.count[int(CheckClass::Time)];
    std::uint64_t judged = g.n - g.count[int(CheckClass::Dupe)];
    // A log of nothing but duplicates, or a total over no entrants, would divide by zero.
    return judged == 0 ? 0.0 : 100.0 * double(errors) / double(judged);
}

// Contacts kept after the check: the good ones and those that could not be shown to be wrong.
// Duplicates and the error classes are left out.
static std::uint64_t checked_contacts(const CrossLog& g) {
    return g.count[int(CheckClass::Ok)] + g.count[int(CheckClass::Unique)] +
           g.count[int(CheckClass::Unchecked)];
}

// The notes of each log, found by a walk of them all in order of log.
static std::size_t first_note_of(std::uint32_t log) {
    std::size_t lo = 0, hi = cross.notes.n;
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (at(cross.notes, mid).log < log)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

static void put_note(TextOut* out, const CrossNote& note, bool page) {
    putf(out, "line %-6llu ", static_cast<unsigned long long>(note.line));
    put_text(out, note.lead == Text::Skipped ? "not read: " : "read, mended: ");
    const char* why = own_text(note.reason, page);
    // The reason may end in a colon, a space or a newline. These are cut off, since a call may
    // follow after a colon of its own and the caller ends the line.
    std::size_t n = std::strlen(why);
    while (n > 0 && (why[n - 1] == '\n' || why[n - 1] == ' ' || why[n - 1] == ':')) --n;
    if (page)
        put(out, why, n);
    else
        put_plain(out, why, n);
    if (note.call != NoCall) {
        put_plain(out, ": ", 2);
        put_log_text(out, call_text(note.call).s, call_text(note.call).n, page);
    }
}

/* ==== an entrant's report ==== */

static void entrant_heading(TextOut* out, std::uint32_t l, bool page) {
    const CrossLog& g = log_of(l);
    // The opening and closing of a paragraph, or nothing and a newline, so that one format string
    // serves both forms.
    const char* p = page ? "<p>" : "";
    const char* e = page ? "</p>\n" : "\n";
    put_text(out, page ? "<h1>" : "Log check of ");
    put_log_text(out, g.call, std::strlen(g.call), page);
    put_text(out, page ? "</h1>\n<p>File: " : "\nFile:         ");
    put_log_text(out, g.file, std::strlen(g.file), page);
    putf(out, " (%s)%s%sContacts: %s%u%s", FormatName[int(g.format)], e, p, page ? "" : "    ", g.n, e);
    // The offset is printed with its sign and also when clocks are not corrected, with a remark
    // that it was not applied.
    putf(out, "%sClock offset: %+d min%s%s%sWindow: %s%d min%s", p, g.offset,
         cross.settings.clock ? "" : " (not corrected)", e, p, page ? "" : "      ", cross.settings.window,
         e);
    for (std::uint32_t k = 0; k < cross.logs.n && cross.set_aside > 0; ++k) {
        const CrossLog& set_aside = log_of(k);
        // A log's `later` starts as its own number and is changed only when a later log of the
        // same call replaces it. The other tests keep out this log, logs that still count and logs
        // that could not be read.
        if (k != l && set_aside.later == l && !set_aside.entrant && set_aside.read) {
            put_text(out, page ? "<p>Set aside for this log: " : "Set aside for this log: ");
            put_log_text(out, set_aside.file, std::strlen(set_aside.file), page);
            put_text(out, e);
        }
    }
    put_text(out, page ? "<table>\n<tr><th>Class</th><th>Contacts</th></tr>\n" : "\n");
    for (int k = 0; k < ClassCount; ++k)
        if (page)
            putf(out, "<tr><td><a href=\"#%s\">%s</a></td><td class=\"n\">%llu</td></tr>\n", ClassName[k],
                 ClassName[k], static_cast<unsigned long long>(g.count[k]));
        else
            putf(out, "%-10s %8llu\n", ClassName[k], static_cast<unsigned long long>(g.count[k]));
    if (page) put_text(out, "</table>\n");
    putf(out, "%s%sClaimed:  %u contacts, %llu points%s", page ? "" : "\n", p, g.n,
         static_cast<unsigned long long>(g.claimed_points), e);
    putf(out, "%sChecked:  %llu contacts, %llu points%s", p,
         static_cast<unsigned long long>(checked_contacts(g)),
         static_cast<unsigned long long>(g.checked_points), e);
}

static void write_entrant(std::uint32_t l, bool page) {
    const CrossLog& g = log_of(l);
    char name[64];
    entrant_report_name(g, page ? ".HTM" : ".UBN", name, sizeof name);
    // The entrant reports and the summary are opened with the carriage return setting on, the
    // table with it off.
    TextOut* out = create_report(name, true);
    if (page) {
        put_text(out,
                 "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                 "<meta name=\"generator\" content=\"TORVAK\">\n<title>");
        put_html_text(out, g.call, std::strlen(g.call));
        put_text(out, "</title>\n");
        put_text(out, PageStyle);
        put_text(out, "</head>\n<body>\n<p><a href=\"INDEX.HTM\">All entrants</a></p>\n");
    }
    entrant_heading(out, l, page);
    // Walks the log once for each class that has contacts, so the contacts of a class stay in the
    // order of the log. The counts must agree with the contacts' classes: a class counted as 0 is
    // passed over without a look at its contacts.
    for (int k = 1; k < ClassCount; ++k) {  // every class but OK
        if (g.count[k] == 0) continue;
        if (page)
            putf(out, "<section id=\"%s\">\n<h2>%s</h2>\n<ol class=\"log\">\n", ClassName[k], ClassName[k]);
        else
            putf(out, "\n%s\n", ClassName[k]);
        for (std::uint32_t i = g.first; i < g.first + g.n; ++i) {
            if (int(contact(i).cls) != k) continue;
            put_text(out, page ? "<li>" : "  ");
            put_contact(out, i, page);
            put_other_side(out, i, page);
            put_text(out, page ? "</li>\n" : "\n");
        }
        if (page) put_text(out, "</ol>\n</section>\n");
    }
    // The log's notes stand together, so the list runs from the first one until a note of another
    // log or the end.
    std::size_t note = first_note_of(l);
    if (note < cross.notes.n && at(cross.notes, note).log == l) {
        put_text(out, page ? "<section id=\"lines\">\n<h2>Lines</h2>\n<ol class=\"log\">\n" : "\nLINES\n");
        for (; note < cross.notes.n && at(cross.notes, note).log == l; ++note) {
            put_text(out, page ? "<li>" : "  ");
            put_note(out, at(cross.notes, note), page);
            put_text(out, page ? "</li>\n" : "\n");
        }
        if (page) put_text(out, "</ol>\n</section>\n");
    }
    if (page) put_text(out, "</body>\n</html>\n");
    close_report(out);
}

/* ==== the summary ==== */

static std::uint32_t* entrants_by_call(std::size_t* n) {
    // One element more than needed, so that a run with no logs does not ask for zero bytes and
    // take a null answer for lack of memory.
    auto* list = static_cast<std::uint32_t*>(dos_heap_alloc((cross.logs.n + 1) * sizeof(std::uint32_t)));
    if (list == nullptr) fail_memory();
    *n = 0;
    for (std::uint32_t l = 0; l < cross.logs.n; ++l)
        if (log_of(l).entrant) list[(*n)++] = l;
    // Calls are compared byte by byte. Equal calls would fall back on the order of the logs,
    // because std::sort does not keep the order of equals.
    std::sort(list, list + *n, [](std::uint32_t a, std::uint32_t b) {
        int c = std::strcmp(log_of(a).call, log_of(b).call);
        return c != 0 ? c < 0 : a < b;
    });
    return list;
}

// Writes one row in either form, for an entrant or for the totals. The totals pass a null link and
// an empty clock.
static void summary_row(TextOut* out, const char* call, const char* link, std::uint64_t claimed,
                        std::uint64_t checked, const std::uint64_t* count, double rate, const char* clock,
                        bool page) {
    if (page) {
        put_text(out, "<tr><td>");
        if (link != nullptr) {
            put_text(out, "<a href=\"");
            put_html_text(out, link, std::strlen(link));
            put_text(out, "\">");
        }
        put_html_text(out, call, std::strlen(call));
        if (link != nullptr) put_text(out, "</a>");
        putf(out, "</td><td class=\"n\">%llu</td><td class=\"n\">%llu</td>",
             static_cast<unsigned long long>(claimed), static_cast<unsigned long long>(checked));
        for (int k = 0; k < ClassCount; ++k)
            putf(out, "<td class=\"n\">%llu</td>", static_cast<unsigned long long>(count[k]));
        putf(out, "<td class=\"n\">%.1f</td><td class=\"n\">%s</td></tr>\n", rate, clock);
        return;
    }
    putf(out, "%-14s %8llu %8llu", call, static_cast<unsigned long long>(claimed),
         static_cast<unsigned long long>(checked));
    // The widths, 9 for unchecked and 6 for the rest, must be the same as in the heading that
    // write_summary prints, or the columns part.
    for (int k = 0; k < ClassCount; ++k)
        putf(out, " %*llu", k == int(CheckClass::Unchecked) ? 9 : 6,
             static_cast<unsigned long long>(count[k]));
    // Leaves out the last column instead of padding it, so the totals do not end in spaces.
    if (clock[0] == '\0')
        putf(out, " %6.1f\n", rate);  // the totals: no clock
    else
        putf(out, " %6.1f %6s\n", rate, clock);
}

static void write_summary(bool page) {
    TextOut* out = create_report(page ? "INDEX.HTM" : "SUMMARY.TXT", true);
    if (page) {
        put_text(out,
                 "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                 "<meta name=\"generator\" content=\"TORVAK\">\n<title>Log check</title>\n");
        put_text(out, PageStyle);
        put_text(out,
                 "</head>\n<body>\n<h1>Log "
                 "check</h1>\n<table>\n<tr><th>Call</th><th>Claimed</th><th>Checked</th>");
        for (int k = 0; k < ClassCount; ++k) putf(out, "<th>%s</th>", ClassName[k]);
        put_text(out, "<th>Error %</th><th>Clock</th></tr>\n");
    } else {
        putf(out, "%-14s %8s %8s", "Call", "Claimed", "Checked");
        for (int k = 0; k < ClassCount; ++k)
            putf(out, " %*s", k == int(CheckClass::Unchecked) ? 9 : 6, ClassName[k]);
        putf(out, " %6s %6s\n", "Error%", "Clock");
    }
    std::size_t n;
    std::uint32_t* list = entrants_by_call(&n);
    std::uint64_t total[ClassCount] = {}, claimed = 0, checked = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const CrossLog& g = log_of(list[k]);
        char clock[16], link[64];
        std::snprintf(clock, sizeof clock, "%+d", g.offset);
        // The link always names the .HTM page, as links are written only in the HTML form; the
        // text form ignores it.
        entrant_report_name(g, ".HTM", link, sizeof link);
        summary_row(out, g.call, link, g.n, checked_contacts(g), g.count, error_rate(g), clock, page);
        for (int c = 0; c < ClassCount; ++c) total[c] += g.count[c];
        claimed += g.n;
        checked += checked_contacts(g);
    }
    dos_heap_free(list);
    // A log made up only to let error_rate work on the sums, so the total is weighted by contacts
    // and is not the mean of the entrants' rates. Only its n and counts are filled.
    CrossLog all{};
    // The sum is kept in 64 bits but a log's n has 32, so a larger sum is held at the limit
    // instead of wrapping round.
    all.n = std::uint32_t(std::min<std::uint64_t>(claimed, 0xFFFFFFFFu));
    std::memcpy(all.count, total, sizeof total);
    summary_row(out, "Total", nullptr, claimed, checked, total, error_rate(all), "", page);
    if (page) put_text(out, "</table>\n");
    bool heading = false;
    // Names every log that has no report, in the order read, with the reason. The heading appears
    // only if there is such a log, and the flag also tells whether a list must be closed at the
    // end.
    for (std::uint32_t l = 0; l < cross.logs.n; ++l) {
        const CrossLog& g = log_of(l);
        if (g.entrant) continue;
        if (!heading) put_text(out, page ? "<h2>Logs not checked</h2>\n<ul>\n" : "\nLogs not checked\n");
        heading = true;
        put_text(out, page ? "<li>" : "  ");
        put_log_text(out, g.file, std::strlen(g.file), page);
        put_text(out, ": ");
        // Must be tested first: a log that failed in reading has had its contacts dropped, so its
        // n is 0 too and it would otherwise be reported as merely empty.
        if (!g.read) {
            put_text(out, "cannot be read: ");
            put_text(out, std::strerror(g.error));
        } else if (g.n == 0) {
            put_text(out, "holds no contact");
        } else {
            put_text(out, "set aside: a later log of ");
            put_log_text(out, g.call, std::strlen(g.call), page);
            put_text(out, " counts, ");
            put_log_text(out, log_of(g.later).file, std::strlen(log_of(g.later).file), page);
        }
        put_text(out, page ? "</li>\n" : "\n");
    }
    if (page) put_text(out, (heading ? "</ul>\n</body>\n</html>\n" : "</body>\n</html>\n"));
    close_report(out);
}

/* ==== the table of every contact ==== */

// A row of the table put together before it goes out in one write.
struct Row {
    char text[4 * 256 + 128];
    std::size_t n;
};
// Tabs and line ends become spaces, since a tab inside a field would start a new column and a line
// end a new row. What does not fit is cut.
static void row_text(Row* r, const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n && r->n < sizeof r->text; ++i)  // (its fields are at most 255 bytes)
        r->text[r->n++] = s[i] == '\t' || s[i] == '\n' || s[i] == '\r' ? ' ' : s[i];
}
static void row_text(Row* r, const char* s) { row_text(r, s, std::strlen(s)); }
// A call, copied whole where it holds nothing that would shift the row.
static void row_call(Row* r, std::uint32_t id) {
    const CallText& c = call_text(id);
    if (!c.plain || c.n > sizeof r->text - r->n) return row_text(r, c.s, c.n);
    std::memcpy(r->text + r->n, c.s, c.n);
    r->n += c.n;
}
// The program's own short texts (a band's name, a class).
static void row_own(Row* r, const char* s, std::size_t n) {
    std::memcpy(r->text + r->n, s, n);
    r->n += n;
}
static void row_number(Row* r, std::uint32_t v) {
    char digits[10];
    int k = 10;
    // The loop runs at least once, so 0 gives "0". Ten digits hold the largest 32-bit value.
    do digits[--k] = char('0' + v % 10);
    while ((v /= 10) != 0);
    std::memcpy(r->text + r->n, digits + k, std::size_t(10 - k));
    r->n += std::size_t(10 - k);
}
static void row_tab(Row* r) {
    if (r->n < sizeof r->text) r->text[r->n++] = '\t';
}

// Covers every log with contacts, those set aside for a later log included, in the order read.
// Unlike the other reports it has a single form.
static void write_table() {
    TextOut* out = create_report("CHECKED.TSV", false);
    put_text(out,
             "entrant\tfile\tline\tband\tmode\ttime\tcall\tclass\tright_call\tmatch_entrant\tmatch_line\n");
    for (std::uint32_t l = 0; l < cross.logs.n; ++l) {
        const CrossLog& g = log_of(l);
        // Built once for a log and copied to the front of each of its rows, so only the contact's
        // own columns are put together anew.
        Row head{};  // the entrant and the file: the same on every row of the log
        row_text(&head, g.call);
        row_tab(&head);
        row_text(&head, g.file, std::min<std::size_t>(std::strlen(g.file), 512));
        row_tab(&head);
        for (std::uint32_t i = g.first; i < g.first + g.n; ++i) {
            const CrossContact& c = contact(i);
            Row r;
            std::memcpy(r.text, head.text, head.n);
            r.n = head.n;
            row_number(&r, c.line);
            row_tab(&r);
            row_own(&r, BandTable[c.band].name, std::strlen(BandTable[c.band].name));
            row_tab(&r);
            row_own(&r, ModeClassName[int(c.mode)], std::strlen(ModeClassName[int(c.mode)]));
            row_tab(&r);
            char when[24];
            format_time(c.minute, when, sizeof when);
            // 15 is the length format_time writes before its zero.
            row_own(&r, when, 15);
            row_tab(&r);
            row_call(&r, c.call);
            row_tab(&r);
            row_own(&r, ClassName[int(c.cls)], std::strlen(ClassName[int(c.cls)]));
            row_tab(&r);
            if (c.right != NoCall) row_call(&r, c.right);
            row_tab(&r);
            // The other side's log and line are taken from the contact's own record, so match_log
            // and match_line must be set whenever match is. An empty column still gets its tab,
            // which keeps each row at the eleven columns of the heading.
            if (c.match != NoContact) {
                row_text(&r, log_of(c.match_log).call);
                row_tab(&r);
                row_number(&r, c.match_line);
            } else {
                row_tab(&r);
            }
            if (r.n < sizeof r.text) r.text[r.n++] = '\n';
            put(out, r.text, r.n);
        }
    }
    close_report(out);
}

// Call it last, after cross_settle_logs has chosen the logs that count and cross_check has classed
// the contacts. The html setting changes the form of the entrant reports and the summary; the
// table is written either way.
void cross_write_reports() {
    bool page = cross.settings.html;
    for (std::uint32_t l = 0; l < cross.logs.n; ++l)
        if (log_of(l).entrant) write_entrant(l, page);
    write_summary(page);
    write_table();
}
