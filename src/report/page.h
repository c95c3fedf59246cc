// The page: under the option HTML every report of the mode goes into one HTML
// page, LOG.HTM beside the log (or standard output where the text would go),
// written by the same walks as the text reports. What it adds to them: a
// header naming the log, the mode and the options; a table of contents; the
// letter index as links; and each repeated contact with its band, time and
// line. The page is UTF-8, needs no script and nothing from the network, and
// prints one band to a page. It holds no date, so the same log and options
// always give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "log/log_reader.h"
#include "report/html_text.h"
#include "report/sheet.h"

/// The pages' one style sheet, in its <style> element: the check's pages take it too.
extern const char PageStyle[];

/// Creates the page, LOG.HTM beside the log (announced on standard error as "Writing
/// LOG.HTM" and `after`, unless null), or takes standard output, as sheet->out.
void page_create(Sheet* sheet, const char* after);
/// Writes the page's head, its header and the start of its contents; `sections` names
/// what the contents list ("Band" or "Bands worked"), and the contents have a column of the
/// repeats in each when `repeats_column`.
void page_head(Sheet* sheet, const char* sections, bool repeats_column);
/// A row of the contents: the section `id`, its title, its count, and the repeats in it.
void page_contents_row(Sheet* sheet, const char* id, const char* title, std::uint64_t count,
                       std::uint32_t repeats);
/// Ends the contents; where the contents have no column of repeats and contacts are
/// located (`repeats_by_band`, by band number, or null), a table of them by band follows,
/// each linked to its part of the repeats section.
void page_contents_end(Sheet* sheet, const std::uint32_t* repeats_by_band);
/// Ends the page and closes it (standard output is flushed).
void page_close(Sheet* sheet);

/// The id of a band's section by its name ("band-7", "band-ALL"), and of its letter group
/// `slot` ("band-7-A").
void band_section_id(char* out, std::size_t cap, int band);
void letter_group_id(char* out, std::size_t cap, int band, int slot);
/// The title of a band's section: "7 MHz", or "All bands" for band 0.
void band_title(char* out, std::size_t cap, int band);

/// Writes the program's own texts one after another (markup, ids, titles).
inline void put_texts(TextOut* out, std::initializer_list<const char*> texts) {
    for (const char* t : texts) put_text(out, t);
}

/// A table row put together before it goes out in one write, as most of its cells are
/// plain text: what a page of a million lines' rows spends its time on.
struct PageRow {
    char text[512];
    std::size_t len;
};
/// Adds the program's own text (no newline) to the row.
inline void row_add(PageRow* row, const char* text, std::size_t n) {
    if (n > sizeof row->text - row->len) return;  // cannot happen: the program's cells are short
    std::memcpy(row->text + row->len, text, n);
    row->len += n;
}
inline void row_add(PageRow* row, const char* text) { row_add(row, text, std::strlen(text)); }
/// Adds text from the log, escaped as put_html_text escapes it.
void row_add_log(TextOut* out, PageRow* row, const char* text, std::size_t n);
/// Adds a number in decimal.
void row_add_number(PageRow* row, std::uint64_t value);
/// Writes what the row holds so far (no line end), and empties it: a row longer than the room.
void row_flush(TextOut* out, PageRow* row);
/// Writes the row and a line end, and empties it.
void row_end(TextOut* out, PageRow* row);

/* ==== blocks ==== */

/// A sheet's text, the sorted log and every long table go to the page in blocks of this many
/// rows, which the browser lays out only as they come into view: a page of a million lines
/// loads and scrolls as one of a few thousand.
inline constexpr std::uint32_t ChunkRows = 256;
/// Opens a sheet's text (`kind` "sheet") or the sorted log's ("log"): a block of <pre> rows.
void page_text_open(Sheet* sheet, const char* kind);
/// Counts a row of the text ended (its newline written); a full block is closed and the next opened.
void page_text_row_done(Sheet* sheet);
void page_text_close(Sheet* sheet);

/* ==== the repeats ==== */

/// The repeats of the band being written, in the order of its table of repeats, so that
/// the walk of its sheet marks each where it stands, linked to its row and back.
struct BandRepeats {
    const RepeatedContact** rows;  // by station (text order), each station's in log order
    std::uint32_t count;
    bool* marked;         // rows[i] is marked in the sheet
    TextRef station;      // the station of the walk's last entry, 0 before the first
    std::uint32_t place;  // and that entry's place among its entries
    char open[128];       // the markup of the mark at hand
};
/// Gathers the repeats of `band`, where it has any, for its sheet (sheet->repeats).
void page_gather_repeats(Sheet* sheet, int band);
/// The walk of the sheet meets the entry of `key` (0: a remark line): where it is a repeat,
/// the cell's text is marked (sheet->cell_open and cell_close), otherwise not.
void page_mark_entry(Sheet* sheet, TextRef key);

/// Whether this run counts repeats: the warnings of the reading or of the multi-band walk.
bool page_counts_repeats();
/// The repeated contacts on `band`, as kept in log_state.
std::uint32_t repeats_on_band(int band);
/// The table of the repeated contacts on `band` that the reading kept (nothing when there
/// are none), grouped by station, each station's contacts in log order, each linked to its
/// mark in the sheet and back (page_gather_repeats), in blocks of fixed columns that line
/// up as one table; frees what was gathered.
void put_band_repeats(Sheet* sheet, int band);
/// The heading of a band's repeats, their section's anchor ("band-7-repeats"), and `note`.
void put_repeats_heading(Sheet* sheet, int band, const char* note);
/// A time as the page shows it: "12-20 2102"; "" for NoTime.
void time_text(char* out, std::size_t cap, std::uint32_t time);
