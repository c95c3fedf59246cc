// Every diagnostic of the program, and the one table of the program's own
// texts. Each diagnostic begins with the program's name, so a user who
// installed it under several names sees which one spoke. The texts are kept
// in Shift-JIS and in UTF-8: standard error takes the terminal's encoding,
// reports and standard output Shift-JIS unless the option UTF8 is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "dos/file_name.h"

/// What the messages need of the run: the program's name, which begins every one, and
/// whether standard error takes the program's own texts in UTF-8. Set by the command line
/// as it is read; zero at start.
struct MessageState {
    char program_name[NameBuffer];  // the executable's name
    bool terminal_utf8;             // the locale's character set is UTF-8: so is standard error
    bool utf8;                      // the option UTF8: the own texts in UTF-8 everywhere
    bool stderr_terminal;           // standard error is a terminal: a log's control bytes shown as ^X
};
static_assert(std::is_trivial_v<MessageState>);
extern MessageState message_state;

/// The program's own texts with something beyond ASCII in them, or that are shown to
/// the user in either encoding. "%s" in a text is the program's name unless said.
enum class Text : std::uint8_t {
    // ORDER: OwnTexts
    InvalidLine,      // "%s: ... \n%s\n": the program, then the line
    Memory,           //
    EmsMemory,        //
    Duplicate,        // between the program's name and the callsign
    Usage,            // the usage text of the four modes, up to the list of the modes
    UsageOthers,      // its heading of the other options' list
    Help,             // the end of the English summary that --help adds to the usage text
    ImportUsage,      // the usage text of the converter
    ImportHelp,       // its English summary
    NotImported,      // a log given to the converter that is none of Cabrillo, ADIF and JARL
    Skipped,          // between the line number and the reason
    SkipCount,        // before the number of contacts passed over
    NoBand,           // reasons a contact of a Cabrillo, ADIF or JARL log is passed over
    BadFrequency,     //
    NoCall,           //
    BadCall,          //
    BadDate,          //
    BadTime,          //
    FewFields,        //
    LongLine,         //
    PastEnd,          //
    NoEor,            //
    Noted,            // between the line number and what was mended in a contact that was converted
    Overrun,          // what was mended
    RepeatedField,    //
    ControlByte,      // a reason to pass a contact over, or a mended one (ADIF)
    NoDigitOrLetter,  // a reason
    NoLetterEnd,      // a reason, before the worked call that gives it
    BeforeLog,        // what was passed over: the text before a Cabrillo or JARL log
    NoContacts,       // "%s: %s: ...": the program, then the log
    CrossUsage,       // the usage text of the checker of a contest's logs
    CrossHelp,        // its English summary
    Count
};

/// One of the program's own texts, in UTF-8 or in Shift-JIS.
const char* own_text(Text id, bool utf8);
/// Whether the program's own texts go to standard error in UTF-8: the terminal's
/// locale says so, or the option UTF8 is given.
bool stderr_utf8();
/// Writes the full-width capital of a letter slot (1 to 26) to `out`, which holds at
/// least 3 bytes; returns its length: 2 in Shift-JIS, 3 in UTF-8.
std::size_t fullwidth_letter(char* out, int slot, bool utf8);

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
/// The same for a callsign of n bytes, measured already.
void warn_duplicate(const char* call, std::size_t n);
/// A station worked again on a band it was already worked on (the band's name, "7"); the
/// run goes on.
void warn_duplicate_band(const char* call, const char* band);
/// The same for a callsign of n bytes, measured already.
void warn_duplicate_band(const char* call, std::size_t n, const char* band);
/// A contact of a Cabrillo, ADIF or JARL log passed over (lead Text::Skipped) or converted
/// with something mended (Text::Noted), with the line it stands on and why; `file` named
/// first unless null; on a line of its own when `own_line`. The run goes on.
void warn_contact(const char* file, std::uint64_t line, Text lead, Text reason, bool own_line);
/// A contact passed over for its worked call, as warn_contact says with Text::Skipped, then
/// the reason, ": " and the call (n bytes). The run goes on.
void warn_contact_call(const char* file, std::uint64_t line, Text reason, const char* call, std::size_t n,
                       bool own_line);
/// A Cabrillo, ADIF or JARL log that holds no contact at all; the run goes on.
void warn_no_contacts(const char* name, bool own_line);
/// How many contacts were passed over, once the log has been read.
void report_skipped(std::uint64_t count);
