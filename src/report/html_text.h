// Text from the log on a page, escaped so that a callsign or a remark can never
// be markup: what the sheets' cells and the page's own tables both write.
#pragma once

#include <cstddef>

#include "dos/text_stream.h"

/// Writes text from the log (a callsign, a line, a name): its UTF-8 as it stands, or read
/// as Shift-JIS when it is no valid UTF-8 (a byte that is no character there, or a control
/// byte, as U+FFFD), each of < > & " ' as its entity. A newline (of the program's own
/// texts) ends the line. A failed write ends the run.
void put_html_text(TextOut* out, const char* text, std::size_t n);
/// How many bytes from the start of the n at `text` stand on a page as they are.
std::size_t plain_html_run(const char* text, std::size_t n);
