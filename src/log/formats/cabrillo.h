// The Cabrillo log: a header of tagged lines, and a contact on each QSO: line.
#pragma once

#include <cstddef>

#include "dos/text_stream.h"
#include "log/formats/contact.h"
#include "log/formats/format_state.h"

/// The next contact of a Cabrillo log: 1, 0 at the end of the input, or -1 with errno set.
int cabrillo_read(FormatState* st, TextIn* in, Contact* c);
/// Whether the n bytes at s begin a QSO: line.
bool is_qso_line(const char* s, std::size_t n);
/// The contact of a QSO: line whose fields after the tag are f: true, or false with *why set.
bool cabrillo_contact(const FormatState* st, const Field* f, std::size_t count, Contact* c, Text* why);
