// DOS-style file names on the host: a name is upper-cased by the program,
// and every folder and file in it is then found ignoring ASCII case.
#pragma once

#include <cstddef>

/// Longest name (program, log, report stem) the program accepts.
inline constexpr std::size_t NameMax = 4095;
/// Room for a name, ".TXT" or a band extension, and the terminating zero.
inline constexpr std::size_t NameBuffer = NameMax + 8;

/// Resolves a name as DOS would, component by component: the spelling the user typed
/// (`typed`, the same name before upper-casing; null when there is none) first, then the
/// program's spelling (`spelled`), then an entry matching it ignoring ASCII case, the first
/// in byte order; what does not exist keeps the program's spelling. With
/// `last_as_spelled`, the last component is never taken as typed (a report is named by the
/// program). Writes the host path to `out` (as long as the name). False when `out` cannot
/// hold it.
bool dos_resolve(const char* spelled, const char* typed, bool last_as_spelled, char* out, std::size_t cap);

/// The executable's name from its path: the text after the last "/", cut at its last ".".
/// Returns false (and writes nothing useful) when `cap` cannot hold it.
bool dos_program_name(const char* path, char* out, std::size_t cap);

/// Where the last path component of `name` begins (after the last "/"; on Windows also
/// after the last "\" or a drive's ":").
const char* dos_last_component(const char* name);

/// The name of a report's new file: in the report's folder, ".torvak-", the process's number
/// in 8 hex digits, "-", `tries` in 2 digits, ".new": short and of one length, whatever the
/// report's name. False when `cap` cannot hold it.
bool dos_new_file_name(const char* report, unsigned long pid, unsigned tries, char* out, std::size_t cap);
/// Whether a file's name (its last component) is a new file's, and of which process.
bool dos_is_new_file_name(const char* name, unsigned long* pid);
/// True when an argument beginning with "/" is always an option, as on DOS (Windows);
/// false where "/" also begins a path (POSIX).
bool dos_slash_is_option();
/// ASCII white space as "%d" skips it; bytes 0x80-0xFF are never space, whatever char is.
inline bool is_space_ascii(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/// ASCII-only case folding: a-z become A-Z, every other byte stays as it is.
inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

/// An ASCII letter, A-Z or a-z; no other byte, whatever char is.
inline bool is_letter_ascii(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/// Upper-cases a file name of n bytes as DOS does (a-z become A-Z) into `out`, which may
/// be the name itself. In a name that is not valid UTF-8, the byte after a Shift-JIS lead
/// byte (0x81-0x9F, 0xE0-0xFC) belongs to its character and is never changed: テスト stays
/// テスト. The case-insensitive match of names folds them the same way.
void dos_upper_name(char* out, const char* name, std::size_t n);

/// True when `a` and `b` are equal ignoring the case of ASCII letters.
bool same_word_ascii(const char* a, const char* b);
