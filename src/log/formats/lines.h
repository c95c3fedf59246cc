// The lines of a Cabrillo log and of a JARL log: read as they stand in the
// input's buffer, ended by LF, CR LF or a lone CR, and parted into fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/text_stream.h"
#include "log/formats/contact.h"
#include "log/formats/format_state.h"

/// The next line that fits the buffer, without its line end, cut at a Ctrl-Z (which ends
/// the input), and its number: 1, 0 at the end, or -1 with errno set. A line that does not
/// fit (a SOAPBOX: of 300 KB) is passed over; where `is_contact` says its first bytes begin
/// a contact, it is named as a contact passed over.
int next_numbered_line(FormatState* st, TextIn* in, const char** text, std::size_t* len,
                       std::uint64_t* number,
                       bool (*is_contact)(const FormatState* st, const char* s, std::size_t n));

/// The fields of a contact line that are kept.
inline constexpr std::size_t LineFieldMax = 64;

/// Splits a line of n bytes at blanks and tabs, and at commas too when `commas`; returns
/// how many fields it has, keeping the first `max`, or -1 when the line holds a control
/// byte. `readable`: how many bytes from s may be read (the line's and the input's after it).
std::ptrdiff_t split_fields(const char* s, std::size_t n, std::size_t readable, Field* f, std::size_t max,
                            bool commas);

/// Where the contact stands: its file and line.
void keep_source(const FormatState* st, Contact* c, std::uint64_t number);

/// A contact's fields from the fields of its line: true, or false with *why set.
using LineContact = bool (*)(const FormatState* st, const Field* f, std::size_t count, Contact* c, Text* why);

/// A contact line, its fields from `from` on (parted at commas too when `commas`), read by
/// `read`: the contact and 1; or a warning and 0.
int take_contact_line(FormatState* st, std::uint64_t number, const char* text, std::size_t len,
                      std::size_t from, bool commas, LineContact read, Contact* c);
