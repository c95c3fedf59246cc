// What the readers of every format share: the warnings of a contact passed over
// or mended, and the logging station. See format_state.h.
#include "log/formats/format_state.h"

#include <algorithm>
#include <cstring>

#include "log/formats/fields.h"

bool call_taken(const FormatState* st, Field call, Text* why) {
    return good_call(call, why) || (st->tell != nullptr && *why == Text::NoDigitOrLetter);
}

void skip_contact(FormatState* st, std::uint64_t line, Text reason) {
    if (st->tell != nullptr)
        st->tell(st->tell_to, line, Text::Skipped, reason, Field{nullptr, 0});
    else
        warn_contact(st->file, line, Text::Skipped, reason, st->own_line);
    ++st->skipped;
}

void skip_contact_call(FormatState* st, std::uint64_t line, Text reason, Field call) {
    // (never under `tell`: read_contact keeps such a call for the checker)
    warn_contact_call(st->file, line, reason, call.s, call.n, st->own_line);
    ++st->skipped;
}

void note_contact(const FormatState* st, std::uint64_t line, Text what) {
    if (st->tell != nullptr)
        st->tell(st->tell_to, line, Text::Noted, what, Field{nullptr, 0});
    else
        warn_contact(st->file, line, Text::Noted, what, st->own_line);
}

void keep_station(FormatState* st, const char* s, std::size_t n) {
    std::size_t i = skip_white(s, n, 0);
    std::size_t j = i;
    while (j < n && !is_space_ascii(s[j]) && s[j] != '<' && !is_control(s[j])) ++j;
    std::size_t k = std::min(j - i, StationMax);
    std::memcpy(st->station, s + i, k);
    st->station[k] = '\0';
}

Field station_field(const FormatState* st) { return {st->station, std::strlen(st->station)}; }
