// The option flags that the command line sets. Each layer's record holds a copy
// of the options word, handed to it when the run starts (hand_out_settings), and
// tests its flags with has_flags.
#pragma once

#include <cstdint>

namespace opt {
inline constexpr std::uint32_t STDOUT = 0x00000001;     // read stdin when no file is named
inline constexpr std::uint32_t NOLAST = 0x00000002;     // no letter groups
inline constexpr std::uint32_t NOBAND = 0x00000004;     // everything in band 0
inline constexpr std::uint32_t CALLORDER = 0x00000008;  // order by callsign, not time
inline constexpr std::uint32_t CALLRIGHT = 0x00000010;  // compare callsigns from the right
inline constexpr std::uint32_t MODES = 0x00000200;      // repeats counted within a mode class
inline constexpr std::uint32_t PORTABLE = 0x00000400;   // keep the "/" part in the text
inline constexpr std::uint32_t BODYLINE = 0x00001000;   // whole log lines, one per line
inline constexpr std::uint32_t REMARK = 0x00002000;     // keep remark lines (with BODYLINE, NOBAND)
inline constexpr std::uint32_t ZEROPOINT = 0x00004000;  // keep 0-point lines
inline constexpr std::uint32_t NOASCII = 0x00008000;    // order by call area and prefix
inline constexpr std::uint32_t JAJHJR = 0x00010000;     // recorded only
inline constexpr std::uint32_t NOWARN = 0x00040000;     // no duplicate warnings
inline constexpr std::uint32_t OLDHEADER = 0x00080000;  // dupe-sheet heading and footing
inline constexpr std::uint32_t OLDINDEX = 0x00100000;   // full-width letter index
inline constexpr std::uint32_t MULTIQSO = 0x00200000;   // the multi-band report
inline constexpr std::uint32_t NOEMS = 0x00400000;      // never use expanded memory
inline constexpr std::uint32_t EMSDEBUG = 0x00800000;   // expanded-memory figures, read-back checks
inline constexpr std::uint32_t UTF8 = 0x01000000;       // the program's own texts in UTF-8 everywhere
inline constexpr std::uint32_t HTML = 0x02000000;       // every report of the mode as one page
}  // namespace opt

/// True when every bit of `flags` is set in `options`.
constexpr bool has_flags(std::uint32_t options, std::uint32_t flags) { return (options & flags) == flags; }
