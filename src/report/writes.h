// The writes of a report, to its file or to standard output: each that fails
// ends the run with the report's message, so that no writer goes on past a
// full disk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/text_stream.h"
#include "messages/messages.h"

/// The writes of a report. A write that fails ends the run with the report's message.
inline void put(TextOut* out, const char* text, std::size_t n) {
    if (!out_write(out, text, n)) fail_file(out->name);
}
/// A text that holds no newline; put_line ends the line after it.
inline void put_plain(TextOut* out, const char* text, std::size_t n) {
    if (!out_plain(out, text, n)) fail_file(out->name);
}
inline void put_line(TextOut* out, const char* text, std::size_t n) {
    if (!out_line(out, text, n)) fail_file(out->name);
}
inline void put_text(TextOut* out, const char* text) {
    if (!out_text(out, text)) fail_file(out->name);
}
inline void put_spaces(TextOut* out, std::int64_t n) {
    if (!out_spaces(out, n)) fail_file(out->name);
}
inline void put_number(TextOut* out, std::uint64_t value, int width) {
    if (!out_number(out, value, width)) fail_file(out->name);
}
inline void flush_report(TextOut* out) {
    if (!out_flush(out)) fail_file(out->name);
}
inline void close_report(TextOut* out) {
    if (!out_close(out)) fail_file(out->name);
}
