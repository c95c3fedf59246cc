// Every diagnostic of the program. Each begins with the program's name, so a
// user who installed it under several names sees which one spoke. The texts
// are Shift-JIS bytes; four of the operations end the run with status -1.
#pragma once

/// "<program>: <name>: <system's text for errno>" on standard error, then exit -1.
[[noreturn]] void fail_file(const char* name);
/// The invalid-line message with the whole line, then exit -1.
[[noreturn]] void fail_invalid_line(const char* line);
/// The out-of-memory message, then exit -1.
[[noreturn]] void fail_memory();
/// The expanded-memory-full message (try -NOEMS), then exit -1.
[[noreturn]] void fail_ems_memory();
/// A callsign filed again on a band; the run goes on.
void warn_duplicate(const char* call);
/// A station worked again on a band it was already worked on; the run goes on.
void warn_duplicate_band(const char* call, int band);
