// The readers of today's loggers' logs, chosen by format.
#include "log/formats/formats.h"

#include <algorithm>
#include <cstring>

#include "log/formats/adif.h"
#include "log/formats/cabrillo.h"
#include "log/formats/fields.h"
#include "log/formats/jarl.h"

void format_start(FormatState* st, LogFormat format, bool after_text, int call_field, bool own_line) {
    *st = FormatState{};
    st->format = format;
    st->before_log = after_text;
    st->call_field = call_field;
    st->own_line = own_line;
    st->line = 1;
}

static int read_in_format(FormatState* st, TextIn* in, Contact* c) {
    switch (st->format) {
        case LogFormat::Fixed:  // read as it stands, by the fixed-column reader: no contacts here
            return 0;
        case LogFormat::Cabrillo:
            return cabrillo_read(st, in, c);
        case LogFormat::Adif:
            return adif_read(st, in, c);
        case LogFormat::Jarl:
            return jarl_read(st, in, c);
    }
    return 0;
}

// A worked call's base ends in a letter, or the fixed columns would refuse its line and
// stop the run: one odd call (a special-event BV400) must not cost every report.
static bool base_ends_in_letter(Field call) {
    if (call.n > 0 && is_letter_ascii(call.s[call.n - 1]) && std::memchr(call.s, '/', call.n) == nullptr)
        return true;  // most calls: no "/", and their last character a letter
    std::size_t from, len;
    return call_base(call.s, call.n, &from, &len) && len > 0 && is_letter_ascii(call.s[from + len - 1]);
}

int read_contact(FormatState* st, TextIn* in, Contact* c) {
    for (;;) {
        int got = read_in_format(st, in, c);
        if (got != 1) return got;
        if (st->tell != nullptr || base_ends_in_letter(c->call)) {
            ++st->converted;
            return 1;
        }
        skip_contact_call(st, c->line, Text::NoLetterEnd, c->call);
    }
}
