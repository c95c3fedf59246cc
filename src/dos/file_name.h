// DOS-style file names on the host: a name is upper-cased by the program,
// and every folder and file in it is then found ignoring ASCII case.
#pragma once

#include <cstddef>

/// Resolves `name` as DOS would: each existing folder and file matches ignoring ASCII
/// case, component by component, an exact match first, else the first match in byte
/// order; what does not exist keeps its spelling. Writes the host path to `out` (same
/// length as `name`). Returns false when `out` cannot hold it.
bool dos_resolve(const char* name, char* out, std::size_t cap);

/// The executable's name from its path: the text after the last "/", cut at its last ".".
/// Returns false (and writes nothing useful) when `cap` cannot hold it.
bool dos_program_name(const char* path, char* out, std::size_t cap);

/// Where the last path component of `name` begins (after the last "/").
const char* dos_last_component(const char* name);

/// ASCII white space as "%d" skips it; bytes 0x80-0xFF are never space, whatever char is.
inline bool is_space_ascii(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/// ASCII-only case folding: a-z become A-Z, every other byte stays as it is.
inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

/// True when `a` and `b` are equal ignoring the case of ASCII letters.
bool same_word_ascii(const char* a, const char* b);
