// The JARL electronic log: a summary sheet of tagged fields and log sheets
// (<LOGSHEET TYPE=...> ... </LOGSHEET>) of contact lines, in the columns a
// heading line names or in the JARL order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/text_stream.h"
#include "log/formats/contact.h"

/// The columns of a JARL log sheet, from its heading line or in the JARL order.
enum class JarlRole : std::uint8_t {
    Other,
    Date,
    Time,
    Band,
    Mode,
    Call,
    Sent,
    Rcvd,
    Multi,
    Points,
    Tx,
    Count
};
inline constexpr std::size_t JarlColumnMax = 24;

/// One column of a sheet, and where its heading word stands in the heading line.
struct JarlColumn {
    JarlRole role;
    std::uint16_t start, end;  // the heading word's bytes [start, end), "(JST)" and all
};

/// A sheet's columns. The columns before the exchanges take a field each from the start;
/// the exchanges (sent and received alike in length) what the columns after them leave.
/// Where the heading parts its words by blanks alone, a line that stands in its columns
/// (each field under one heading word) is read by where its fields stand instead, so that
/// a column left blank is empty.
struct JarlLayout {
    JarlColumn column[JarlColumnMax];
    std::uint8_t count;
    std::uint8_t lead;   // columns before the exchanges; all of them when there are none
    std::uint8_t after;  // the first column after the exchanges
    std::uint8_t known;  // columns after the exchanges, up to the last that is not Other
    bool exchanges;      // the sheet has any
    bool remark_last;    // an Other column follows the known ones: it may hold any number of words
    bool headed;         // the columns come from a heading line
    bool aligned;        // that heading parts its words by blanks alone
};

/// A sheet whose first lines stand in no columns of its heading is not written so: after
/// this many such lines in a row, its lines are read by their count alone.
inline constexpr std::uint32_t JarlApartMost = 64;

/// The log sheet at hand.
struct JarlSheet {
    bool open;            // between <LOGSHEET ...> and </LOGSHEET>
    std::uint32_t apart;  // lines in a row that stood in no columns of the heading
    JarlLayout layout;
};

struct FormatState;
/// The next contact of a JARL log: 1, 0 at the end of the input, or -1 with errno set.
int jarl_read(FormatState* st, TextIn* in, Contact* c);
