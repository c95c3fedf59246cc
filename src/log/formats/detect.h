// Which format a log is in, told from its start before it is read.
#pragma once

#include "dos/text_stream.h"
#include "log/formats/contact.h"

/// Tells the log's format from its first 64 KB, without taking anything from the input: a
/// log that begins as Cabrillo, ADIF or JARL does, an ADIF log whose header ends in <EOH>,
/// or a Cabrillo or JARL log after other text (a mail's), a line of which begins
/// START-OF-LOG:, <SUMMARYSHEET or <LOGSHEET; *after_text then says so. Any other log is
/// Fixed, and so is one whose start cannot be read (the reading then fails).
LogFormat detect_log_format(TextIn* in, bool* after_text);
