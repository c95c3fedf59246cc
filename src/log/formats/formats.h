// The logs of today's loggers, read a contact at a time: Cabrillo, ADIF and
// the JARL electronic log, each by a reader of its own.
#pragma once

#include "dos/text_stream.h"
#include "log/formats/contact.h"
#include "log/formats/detect.h"
#include "log/formats/format_state.h"

/// Starts the reading of a log of the given format; `after_text` as detect_log_format said.
void format_start(FormatState* st, LogFormat format, bool after_text, int call_field, bool own_line);
/// The next contact: 1, 0 at the end of the input, or -1 with errno set when a read fails.
/// A contact that cannot be read, or whose worked call has no base that ends in a letter
/// (BV400, JH1P**, KH6/7), is passed over with a warning naming its line and counted in
/// `skipped`; none is dropped in silence.
int read_contact(FormatState* st, TextIn* in, Contact* c);
