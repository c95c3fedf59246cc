// The log reader: the one place that knows a contest log's text format.
#pragma once

#include <cstddef>
#include <cstdint>

/// Reads the whole log (the named file, or standard input when none is named) once and
/// files every line that the run's options select in the station index.
void read_log();

/// A number field read as "%d" reads it from column `col` on, kept modulo 2^16; a column
/// past the end of the line, or one with no digits, reads as 0.
std::int16_t read_number_field(const char* line, std::size_t len, std::size_t col);
/// A word field from column `col` on: white space skipped, then up to the next white space.
/// Sets *start and returns the word's length; 0 (the empty word) past the end of the line.
std::size_t read_word_field(const char* line, std::size_t len, std::size_t col, const char** start);
/// The band (1 to 12) that a band word names, byte for byte; 0 when it names none.
int band_from_word(const char* word, std::size_t n);
