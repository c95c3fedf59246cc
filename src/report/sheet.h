// Writing a report: opening its file (or standard output), the writes that end
// the run when the file refuses them, and the grid of cells that the check
// lists and the multi-band report both lay out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/file_name.h"
#include "dos/text_stream.h"
#include "messages/messages.h"
#include "report/writes.h"

/// A report being written: its stream, its file's name, and where the walk that writes
/// it stands in the grid. Each writer keeps one for the report at hand and passes it to
/// the index's walk as the visit's context.
struct Sheet {
    TextOut* out;
    char name[NameBuffer];        // the report file, as the program spells it; "" for standard output
    char typed[NameBuffer];       // and as the user typed the log's name
    std::uint32_t group_count;    // keyed entries of the letter group so far; never wraps
    std::int64_t pad;             // spaces before the next cell; its magnitude counts
    std::int8_t letter;           // slot of the letter group being written
    bool html;                    // the page (HTML): the log's texts escaped
    std::int8_t band;             // on the page: the band being written
    bool anchored;                // on the page: the letter group's anchor is written
    bool repeats_column;          // on the page: the contents count each section's repeats
    bool counts_contacts;         // on the page: the contents count contacts (a band's), not stations
    std::uint32_t contents_rows;  // on the page: the sections the contents list so far
    std::uint32_t chunk_rows;     // on the page: rows of the sheet's block (page.h) so far
    const char* table_class;      // on the page: the class of the table being written
    const char* cell_open;        // on the page: markup around the next cell's text (a repeat's
    const char* cell_close;       // mark), or null
    struct BandRepeats* repeats;  // on the page: the band's repeats, to be marked (page.cpp)
};

/// Creates the report file base_name + `extension` as sheet->out, its folders found as the
/// user typed the log's; sheet->name is its name as the program spells it. Ends the run
/// with fail_file when it cannot be created.
void create_report(Sheet* sheet, const char* extension);
/// The stream of a report: the file of `extension` when a log was named, announced on
/// standard error as "Writing NAME" followed by `after`; otherwise standard output, with
/// sheet->name "".
void open_report(Sheet* sheet, const char* extension, const char* after);

/// Puts a text of `len` bytes in cell `cell` (counted from 0) of a grid of `per_line` cells
/// a row, each `width` columns wide: `margin` opens each row, the spaces that sheet->pad
/// holds go in front of the text, and the row ends after its last cell. sheet->pad is then
/// what this cell leaves for the next: its width less the text's, negative when the text
/// overran it (the next cell is preceded by as many spaces as it overran), 0 at a row's
/// end. So no row ends in spaces. On the page the text is escaped, the layout the same.
void put_cell(Sheet* sheet, std::uint32_t cell, std::uint32_t per_line, std::int64_t width,
              const char* margin, std::size_t margin_len, const char* text, std::size_t len);
/// The name of the report file of `extension` (base_name + extension) in `out`.
void report_name(char* out, const char* extension);
