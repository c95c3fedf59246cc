// The page (-HTML): one file for every report of a mode, holding what the text
// reports hold, byte for byte once its markup is taken away; the repeats
// located in the log; everything from the log escaped; and a page as whole or
// absent as any report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "index/bands.h"

namespace {

const std::string SamplePath = std::string(TORVAK_SOURCE_DIR) + "/examples/cq2026.txt";
const std::string SampleLog = read_file(SamplePath);

// The text of HTML: tags dropped, the page's entities read back.
std::string text_of(const std::string& html) {
    std::string t = std::regex_replace(html, std::regex("<[^>]*>"), "");
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&middot;", "\xC2\xB7"},
        {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (std::size_t at = 0; (at = t.find(from, at)) != std::string::npos; at += std::strlen(to))
            t.replace(at, std::strlen(from), to);
    return t;
}

// Every piece of `html` between `open` (a regex whose first group is the piece's name) and
// `close`, by name in the order found.
std::vector<std::pair<std::string, std::string>> pieces(const std::string& html, const std::string& open,
                                                        const std::string& close) {
    std::vector<std::pair<std::string, std::string>> found;
    std::regex re(open);
    for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it) {
        std::size_t from = std::size_t(it->position() + it->length());
        std::size_t to = html.find(close, from);
        found.emplace_back((*it)[1].str(), html.substr(from, to - from));
    }
    return found;
}

// The text of a sheet or of the sorted log on the page (`kind`): its blocks of rows joined
// as one <pre>, its markup taken away.
std::string block_text(const std::string& html, const std::string& kind) {
    std::string open = "<div class=\"" + kind + "\"><pre>\r\n";
    std::size_t from = html.find(open);
    if (from == std::string::npos) return "(no " + kind + ")";
    from += open.size();
    std::string text = html.substr(from, html.find("</pre></div>", from) - from);
    for (std::size_t at = 0; (at = text.find("</pre><pre>\r\n", at)) != std::string::npos;)
        text.erase(at, 13);
    return text_of(text);
}

std::string lf(std::string s) {
    for (std::size_t at = 0; (at = s.find("\r\n", at)) != std::string::npos;) s.erase(at, 1);
    return s;
}

struct RunIn {
    RunResult result;
    std::string dir;
};

RunIn run_in(const std::string& log, const std::string& program, const std::vector<std::string>& args) {
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", log);
    return {run_on_log(dir, program, args), dir};
}

TEST(Page, EachModeWritesOnePageBesideTheLogAndTheSameStandardErrorAndStatus) {
    for (const char* program : {"torvak", "meskar", "veb", "fenro"}) {
        SCOPED_TRACE(program);
        RunIn text = run_in(SampleLog, program, {"log"});
        RunIn page = run_in(SampleLog, program, {"-HTML", "log"});
        ASSERT_EQ(page.result.status, text.result.status);
        // Each "Writing" names the page in place of the text report.
        EXPECT_EQ(
            page.result.err,
            std::regex_replace(text.result.err, std::regex("Writing LOG\\.[0-9A-Z]{3}"), "Writing LOG.HTM"));
        for (const std::string& ext : report_extensions())
            EXPECT_FALSE(file_exists(page.dir + "/LOG" + ext)) << ext;
        std::string html = read_file(page.dir + "/LOG.HTM");
        EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n")) << html.substr(0, 80);
        EXPECT_TRUE(html.ends_with("</main>\r\n</body>\r\n</html>\r\n"));
        EXPECT_EQ(html.find("<script"), std::string::npos);
        EXPECT_EQ(html.find("http"), std::string::npos);  // nothing from the network
        // The same log and options give the same bytes: the page holds no date.
        EXPECT_EQ(read_file(run_in(SampleLog, program, {"-HTML", "log"}).dir + "/LOG.HTM"), html);
    }
}

TEST(Page, ToStandardOutputWhereTheTextGoesThere) {
    for (const char* program : {"veb", "fenro"}) {
        SCOPED_TRACE(program);
        std::string dir = make_work_dir();
        RunSpec job = spec_for(dir, program, {"-HTML"});
        job.stdin_path = SamplePath;
        RunResult r = run_program(job);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.starts_with("<!DOCTYPE html>")) << r.out.substr(0, 80);
        RunSpec text = spec_for(dir, program, {});
        text.stdin_path = SamplePath;
        EXPECT_EQ(r.err, run_program(text).err);
    }
}

// The sheets of the page are the text reports, cell for cell: each band's <pre> is the
// band's file once its markup is taken away and its Shift-JIS read.
TEST(Page, EachBandsSheetIsItsTextReport) {
    const std::vector<std::vector<std::string>> option_sets = {{"-torvak", "log"},
                                                               {"-meskar", "log"},
                                                               {"-meskar", "log", "3", "14"},
                                                               {"-torvak", "-NOLAST", "log"},
                                                               {"-torvak", "-NOBAND", "log"}};
    for (const auto& options : option_sets) {
        std::string trace;
        for (const std::string& o : options) trace += o + " ";
        SCOPED_TRACE(trace);
        std::vector<std::string> with_log = options;
        RunIn text = run_in(SampleLog, "torvak", with_log);
        with_log.insert(with_log.begin(), "-HTML");
        RunIn page = run_in(SampleLog, "torvak", with_log);
        std::string html = read_file(page.dir + "/LOG.HTM");
        auto sheets = pieces(html, "<section class=\"part band\" id=\"band-([0-9.A-Z]+)\">", "</section>");
        int bands = 0;
        for (int band = 0; band < BandCount; ++band) {
            std::string file = text.dir + "/LOG" + BandTable[band].extension;
            if (!file_exists(file)) continue;
            ASSERT_LT(bands, int(sheets.size()));
            EXPECT_EQ(sheets[bands].first, BandTable[band].name);  // its anchor by its name
            EXPECT_EQ(lf(block_text(sheets[bands].second, "sheet")), lf(utf8_of_sjis(read_file(file))))
                << BandTable[band].name;
            ++bands;
        }
        EXPECT_EQ(bands, int(sheets.size()));
        EXPECT_GT(bands, 0);
    }
}

TEST(Page, TheSortedLogAndTheStationsByBandsHoldTheTextsLinesAndCallsigns) {
    RunIn veb = run_in(SampleLog, "veb", {"log"});
    RunIn veb_page = run_in(SampleLog, "veb", {"-HTML", "log"});
    EXPECT_EQ(lf(block_text(read_file(veb_page.dir + "/LOG.HTM"), "log")),
              lf(read_file(veb.dir + "/LOG.ALD")));

    RunIn fenro = run_in(SampleLog, "fenro", {"log"});
    RunIn fenro_page = run_in(SampleLog, "fenro", {"-HTML", "log"});
    std::string html = read_file(fenro_page.dir + "/LOG.HTM");
    std::string lists;  // the text's lists, rebuilt from the page's
    for (const auto& [count, list] :
         pieces(html, "<section class=\"part count\" id=\"bands-([0-9]+)\">", "</section>")) {
        lists += count + " bands:";
        std::string lines = lf(block_text(list, "sheet"));
        int i = 0;
        for (std::size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1) {
            std::string line = lines.substr(at, lines.find('\n', at) - at);
            std::string call = line.substr(0, line.find(' ')),
                        bands = line.substr(line.find_last_of(' ', 15) + 1);
            lists += (i++ % 8 == 0 ? "\n    " : " ") + call;
            // Each station's bands, counted.
            EXPECT_EQ(std::count(bands.begin(), bands.end(), ',') + 1, std::stoi(count)) << call;
        }
        lists += "\n\n";
    }
    std::string xbl = lf(read_file(fenro.dir + "/LOG.XBL"));
    EXPECT_EQ(std::regex_replace(lists, std::regex(" +"), " "),
              std::regex_replace(xbl, std::regex(" +"), " "));
}

/* ==== the repeats ==== */

struct Repeat {
    std::string band, call, time;
    int order, line;
    bool scores = true;  // worth points
    auto operator<=>(const Repeat&) const = default;
};
void PrintTo(const Repeat& r, std::ostream* os) {
    *os << r.band << " " << r.call << " #" << r.order << " " << r.time << " line " << r.line;
}

// The repeats tables of a page: band, station, contact, time and line of each row.
std::set<Repeat> repeats_on(const std::string& html) {
    std::set<Repeat> rows;
    std::regex station("<a id=\"s[0-9]+-[0-9.]+\"( href=\"#s[0-9]+\")?>([^<]*)</a> +([0-9]+)  ([^\r]*)\r\n");
    std::regex when("([0-9]{2}-[0-9]{2} [0-9]{4}) \\(([0-9]+)\\)");
    std::regex row(
        "<tr( id=\"[^\"]+\")?><td>(<a "
        "href=\"#[^\"]+\">)?([^<]*)(</a>)?<td>([0-9]+)<td>([^<]*)<td>([0-9]*)\r\n");
    for (auto [band, body] :
         pieces(html, "<h3 id=\"band-[0-9.A-Z]+-repeats\">Repeats on ([^<]*) MHz</h3>", "<h3 ")) {
        body = body.substr(0, body.find("</section>"));  // a band's table, in its blocks
        for (auto it = std::sregex_iterator(body.begin(), body.end(), row); it != std::sregex_iterator();
             ++it)
            rows.insert({band, (*it)[3], (*it)[6], std::stoi((*it)[5]), std::stoi((*it)[7])});
        // FENRO's: a row a station, its count, and the time (line) of each contact.
        for (auto it = std::sregex_iterator(body.begin(), body.end(), station); it != std::sregex_iterator();
             ++it) {
            std::string times = (*it)[4];
            int order = 0;
            for (auto t = std::sregex_iterator(times.begin(), times.end(), when); t != std::sregex_iterator();
                 ++t)
                rows.insert({band, (*it)[2], (*t)[1], ++order, std::stoi((*t)[2])});
            EXPECT_EQ(order, std::stoi((*it)[3])) << (*it)[2];
        }
    }
    return rows;
}

// The contacts of the log again, read here: band, base call (before any "/"), time, line.
std::vector<Repeat> contacts_of(const std::string& log) {
    std::vector<Repeat> contacts;
    int line = 0;
    for (std::size_t at = 0; at < log.size(); at = log.find('\n', at) + 1) {
        std::string l = log.substr(at, log.find('\n', at) - at);
        ++line;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.empty() || l[0] == ';' || l[0] == 'm') continue;
        std::string call = l.substr(13, l.find(' ', 13) - 13);
        call = call.substr(0, call.find('/'));
        std::string band = l.substr(58, l.find(' ', 58) - 58);
        char time[16];
        std::snprintf(time, sizeof time, "%02d-%02d %04d", std::stoi(l.substr(0, 4)),
                      std::stoi(l.substr(4, 4)), std::stoi(l.substr(8, 5)));
        contacts.push_back({band, call, time, 0, line, std::stoi("0" + l.substr(68)) != 0});
    }
    return contacts;
}

TEST(Page, EveryRepeatedContactOfTheSampleIsLocatedByBandTimeAndLine) {
    // What the log holds: each contact with a station already worked on its band, numbered;
    // and, among the contacts worth points (which alone the multi-band list reads), every
    // contact with a station worked more than once on a band.
    std::set<Repeat> expected, every;
    std::map<std::pair<std::string, std::string>, std::vector<Repeat>> by_station, scoring;
    for (Repeat c : contacts_of(SampleLog)) {
        auto& seen = by_station[{c.band, c.call}];
        c.order = int(seen.size()) + 1;
        seen.push_back(c);
        if (!c.scores) {
            c.scores = true;  // as the page's rows read back
            if (c.order > 1) expected.insert(c);
            continue;
        }
        if (c.order > 1) expected.insert(c);
        auto& scored = scoring[{c.band, c.call}];
        c.order = int(scored.size()) + 1;
        scored.push_back(c);
    }
    for (const auto& [station, contacts] : scoring)
        if (contacts.size() > 1) every.insert(contacts.begin(), contacts.end());
    ASSERT_EQ(expected.size(), 46u);

    // The dupe sheets warn as the log is read: each repeat is located there.
    RunIn meskar = run_in(SampleLog, "meskar", {"-HTML", "log"});
    EXPECT_EQ(repeats_on(read_file(meskar.dir + "/LOG.HTM")), expected);
    int warnings = 0;
    for (std::size_t at = 0; (at = meskar.result.err.find(sjis("重複"), at)) != std::string::npos; ++at)
        ++warnings;
    EXPECT_EQ(warnings, 51);  // a third contact warns of each earlier one
    // The multi-band walk meets every contact with a station in log order: it locates the
    // first one on the band too.
    RunIn fenro = run_in(SampleLog, "fenro", {"-HTML", "log"});
    EXPECT_EQ(repeats_on(read_file(fenro.dir + "/LOG.HTM")), every);
    EXPECT_GT(every.size(), 10u);
    // The contents count them by band: a band's contacts, its distinct stations beside them
    // (its contacts less its repeats), its repeats linked to their table; FENRO's too.
    std::string html = read_file(meskar.dir + "/LOG.HTM");
    EXPECT_NE(html.find("<th>Band</th><th>Contacts</th><th>Stations</th><th>Repeats</th>"),
              std::string::npos);
    EXPECT_NE(html.find("<td><a href=\"#band-7\">7 MHz</a></td><td class=\"n\">88</td><td class=\"n\">74</td>"
                        "<td class=\"n\"><a href=\"#band-7-repeats\">14</a></td>"),
              std::string::npos);
    std::string multi = read_file(fenro.dir + "/LOG.HTM");
    std::size_t by_band = 0;
    for (std::size_t at = multi.find("-repeats\">"); at != std::string::npos;
         at = multi.find("-repeats\">", at + 1))
        ++by_band;
    EXPECT_GE(by_band, 2u) << "FENRO's contents link each band's repeats";
    EXPECT_NE(multi.find("<tr><td>All bands</td><td class=\"n\">" + std::to_string(every.size() - 0)),
              std::string::npos);
    // every band's part leads back to the contents
    for (const std::string* page : {&html, &multi}) {
        std::size_t parts = 0, backs = 0;
        for (std::size_t at = page->find("<section class=\"part"); at != std::string::npos;
             at = page->find("<section class=\"part", at + 1))
            ++parts;
        for (std::size_t at = page->find("<a href=\"#contents\">"); at != std::string::npos;
             at = page->find("<a href=\"#contents\">", at + 1))
            ++backs;
        EXPECT_EQ(backs, parts);
    }
}

// Every link of a page leads to an element of it; each repeat's mark in a sheet leads to
// its row of the repeats, which links back to it. Returns the marks' targets.
std::set<std::string> expect_links_hold(const std::string& html) {
    std::set<std::string> ids, marks;
    std::regex id("id=\"([^\"]+)\""), href("href=\"#([^\"]+)\""),
        mark("<a class=\"rep\" id=\"([^\"]+)\" href=\"#([^\"]+)\">");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), id); it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(ids.insert((*it)[1]).second) << "one element a name: " << (*it)[1];
    for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(ids.count((*it)[1])) << "a link leads somewhere: " << (*it)[1];
    for (auto it = std::sregex_iterator(html.begin(), html.end(), mark); it != std::sregex_iterator(); ++it) {
        std::string target = (*it)[2];
        marks.insert(target);
        std::string row = "<tr id=\"" + target + "\"><td><a href=\"#" + (*it)[1].str() + "\">";
        EXPECT_NE(html.find(row), std::string::npos) << target;
    }
    return marks;
}

// The rows of each block of a page's texts and tables: at most a block's, none empty.
void expect_blocks(const std::string& html, std::size_t* texts, std::size_t* tables) {
    *texts = *tables = 0;
    for (const auto& [kind, block] : pieces(html, "<(pre)>\r\n", "</pre>")) {
        ++*texts;
        EXPECT_LE(std::count(block.begin(), block.end(), '\n'), 256 + 3);  // (and the sheet's heading)
    }
    for (const auto& [kind, block] : pieces(html, "<div class=\"(rows)\">", "</div>")) {
        ++*tables;
        std::size_t rows = 0;  // (the first block's header row among them)
        for (std::size_t at = block.find("<tr"); at != std::string::npos; at = block.find("<tr", at + 1))
            ++rows;
        EXPECT_GT(rows, 0u);
        EXPECT_LE(rows, 257u);
    }
}

// A merged log's page: sheets, sorted log and tables of thousands of rows, each in blocks
// the browser lays out as they come into view, each repeat marked where it stands and linked
// to its row of the repeats and back.
TEST(Page, LongSheetsAndTablesGoInBlocksAndEveryRepeatIsMarkedAndLinked) {
    std::string log;
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 1500; ++i) {
            std::string call = std::string("JA") + char('0' + i % 10) + letters[i / 10 % 26] +
                               letters[i / 260 % 26] + letters[(i * 7) % 26];
            if (round < 2 || i % 3 == 0) log += narrow_line(call, "7", 1, 12, 20, 830 + round);
            if (round == 0 && i % 2 == 0) log += narrow_line(call, "14", 1, 12, 20, 900);
        }
    for (const char* mode : {"meskar", "veb", "fenro", "torvak"}) {
        SCOPED_TRACE(mode);
        RunIn text = run_in(log, mode, {"log"});
        RunIn page = run_in(log, mode, {"-HTML", "log"});
        ASSERT_EQ(page.result.status, 0);
        std::string html = read_file(page.dir + "/LOG.HTM");
        std::size_t texts = 0, tables = 0;
        expect_blocks(html, &texts, &tables);
        std::set<std::string> marks = expect_links_hold(html);
        std::regex station_mark("<a id=\"s[0-9]+\" href=\"#s[0-9]+-[0-9.]+\">");  // FENRO's lists
        auto listed = std::distance(std::sregex_iterator(html.begin(), html.end(), station_mark),
                                    std::sregex_iterator());
        std::size_t rows = repeats_on(html).size();
        if (std::string(mode) == "meskar") {
            EXPECT_EQ(lf(block_text(html, "sheet")), lf(utf8_of_sjis(read_file(text.dir + "/LOG.40D"))));
            EXPECT_GT(texts, 2u);
            EXPECT_GT(tables, 4u);
            EXPECT_EQ(rows, 1500u + 500u);  // the second round, and every third call's third
            EXPECT_EQ(marks.size(), rows);  // each marked in the sheet
        } else if (std::string(mode) == "veb") {
            EXPECT_EQ(lf(block_text(html, "log")), lf(read_file(text.dir + "/LOG.ALD")));
            EXPECT_GT(texts, 10u);
        } else if (std::string(mode) == "fenro") {
            EXPECT_EQ(rows, 3500u);  // every contact on 7 MHz of a call worked twice there
            EXPECT_EQ(listed, 750);  // the stations of the list (7 and 14 MHz) with repeats on 7
            EXPECT_GT(texts, 8u);
        }
    }
}

// Under MODES a station's CW and phone contacts on a band are no repeat of each other: the
// mark is on the contact that repeats one of its own mode, wherever it stands among them.
TEST(Page, UnderModesTheRepeatOfItsOwnModeIsMarked) {
    std::string log = converted_line(12, 20, 830, "JA1AAA", "7", "CW 599 13") +
                      converted_line(12, 20, 831, "JA1AAA", "7", "SSB 59 13") +
                      converted_line(12, 20, 832, "JA1AAA", "7", "CW 599 13") +
                      converted_line(12, 20, 833, "JA1AAA", "7", "SSB 59 13");
    RunIn page = run_in(log, "meskar", {"-HTML", "-MODES", "log"});
    std::string html = read_file(page.dir + "/LOG.HTM");
    EXPECT_NE(
        html.find("JA1AAA    JA1AAA    <a class=\"rep\" id=\"band-7-rep-1\" href=\"#band-7-row-1\">JA1AAA</a>"
                  "    <a class=\"rep\" id=\"band-7-rep-2\" href=\"#band-7-row-2\">JA1AAA</a>"),
        std::string::npos);
    EXPECT_EQ(repeats_on(html).size(), 2u);
    expect_links_hold(html);
}

/* ==== safe ==== */

TEST(Page, EverythingFromTheLogIsEscapedAndReadAsUtf8OrShiftJis) {
    std::string log = "; remark <script>alert(1)</script> & \"quoted\" 'single'\r\n" +
                      sjis("; 日本語のリマーク") + "\r\n" +
                      "; utf-8 \xE6\x97\xA5\xE6\x9C\xAC\r\n; a lone byte \x80\x01 and \x81 end\r\n" +
                      narrow_line("<b>&\"'JA1Q", "7") + narrow_line("JA1ABC", "7");
    RunIn page = run_in(log, "veb", {"-HTML", "log"});
    ASSERT_EQ(page.result.status, 0) << page.result.err;
    std::string html = read_file(page.dir + "/LOG.HTM");
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;quoted&quot; &#39;single&#39;"),
              std::string::npos);
    EXPECT_NE(html.find("; 日本語のリマーク</span>"), std::string::npos);  // Shift-JIS, read as such
    EXPECT_NE(html.find("; utf-8 日本</span>"), std::string::npos);        // UTF-8 as it stands
    // No UTF-8, so Shift-JIS, where 0x80, 0x01 and a lead byte before a blank are no characters.
    EXPECT_NE(html.find("; a lone byte \xEF\xBF\xBD\xEF\xBF\xBD and \xEF\xBF\xBD end</span>"),
              std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;&amp;&quot;&#39;JA1Q"), std::string::npos);
    // A log named with markup in it is text in the title too.
    std::string dir = make_work_dir();
    write_file(dir + "/a&b.txt", SampleLog);
    ASSERT_EQ(run_on_log(dir, "meskar", {"-HTML", "a&b"}).status, 0);
    html = read_file(dir + "/A&B.HTM");
    EXPECT_NE(html.find("<title>A&amp;B.TXT - MESKAR</title>"), std::string::npos);
}

// A log with no contact: the page run writes what the text run writes, report for report
// and line for line (a mode that writes a report of nothing writes its page).
TEST(Page, ALogWithNoContactWritesAPageOnlyWhereTheTextRunWritesAReport) {
    for (const char* log : {"", "; a remark alone\r\n"})
        for (const char* mode : {"torvak", "meskar", "veb", "fenro"}) {
            SCOPED_TRACE(std::string(mode) + (log[0] == '\0' ? " empty" : " remarks"));
            RunIn text = run_in(log, mode, {"log"}), page = run_in(log, mode, {"-HTML", "log"});
            bool wrote = false;
            for (const std::string& ext : report_extensions())
                wrote = wrote || file_exists(text.dir + "/LOG" + ext);
            EXPECT_EQ(file_exists(page.dir + "/LOG.HTM"), wrote);
            std::string said = text.result.err;
            for (const std::string& ext : report_extensions())
                for (std::size_t at; (at = said.find("LOG" + ext)) != std::string::npos;)
                    said.replace(at, 3 + ext.size(), "LOG.HTM");
            EXPECT_EQ(page.result.err, said);
            EXPECT_EQ(page.result.status, text.result.status);
        }
}

// A callsign or remark holding a control of the text's direction (U+202E shows ABC1AJ as
// JA1ABC and reorders its row), a noncharacter or a C1 control: each becomes U+FFFD.
TEST(Page, DirectionControlsNoncharactersAndC1ControlsBecomeReplacementCharacters) {
    const std::string Fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string bytes;
    };
    for (const Case& c :
         {Case{"U+202E right-to-left override", "\xE2\x80\xAE"},
          Case{"U+200F right-to-left mark", "\xE2\x80\x8F"},
          Case{"U+2066 left-to-right isolate", "\xE2\x81\xA6"}, Case{"U+FFFE", "\xEF\xBF\xBE"},
          Case{"U+FFFF", "\xEF\xBF\xBF"}, Case{"U+FDD0", "\xEF\xB7\x90"}, Case{"U+0085 (C1)", "\xC2\x85"}}) {
        SCOPED_TRACE(c.what);
        std::string log = "; utf-8 \xE6\x97\xA5 " + c.bytes + "x\r\n" + narrow_line("ABC1AJ" + c.bytes, "7");
        RunIn page = run_in(log, "veb", {"-HTML", "log"});
        ASSERT_EQ(page.result.status, 0) << page.result.err;
        std::string html = read_file(page.dir + "/LOG.HTM");
        EXPECT_EQ(html.find(c.bytes), std::string::npos);
        EXPECT_NE(html.find("; utf-8 \xE6\x97\xA5 " + Fffd + "x</span>"), std::string::npos);
        EXPECT_NE(html.find("ABC1AJ" + Fffd), std::string::npos);
    }
    // as it was: other characters beyond ASCII stand as they are
    RunIn page =
        run_in("; \xE2\x80\x94 \xE6\x97\xA5\r\n" + narrow_line("JA1ABC", "7"), "veb", {"-HTML", "log"});
    EXPECT_NE(read_file(page.dir + "/LOG.HTM").find("; \xE2\x80\x94 \xE6\x97\xA5</span>"), std::string::npos);
}

/* ==== whole or absent ==== */

TEST(Page, AFailedWriteOrAFullDiskLeavesTheEarlierPage) {
    std::string big;
    for (int i = 0; i < 40000; ++i)
        big += narrow_line("QA" + std::to_string(i % 10) + char('A' + i / 10 % 26) + char('A' + i / 260 % 26),
                           BandTable[1 + i % 12].name);
    for (const char* program : {"meskar", "fenro"}) {
        SCOPED_TRACE(program);
        std::string dir = make_work_dir();
        write_file(dir + "/log.txt", big);
        write_file(dir + "/LOG.HTM", "an earlier page\r\n");
        RunSpec job = spec_for(dir, program, {"-HTML", "-NOWARN", "log"});
        job.file_size_kb = 64;
        RunResult r = run_program(job);
        EXPECT_EQ(r.status, 255);
        EXPECT_TRUE(r.err.ends_with("LOG.HTM: " + std::string(std::strerror(EFBIG)) + "\n")) << r.err;
        EXPECT_EQ(read_file(dir + "/LOG.HTM"), "an earlier page\r\n");
        RunSpec fault = spec_for(dir, program, {"-HTML", "log"});
        fault.wrapper = {FAULT_RUN_BIN, "write", "2"};
        r = run_program(fault);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(read_file(dir + "/LOG.HTM"), "an earlier page\r\n");
        EXPECT_EQ(names_in(dir), (std::set<std::string>{"bin", "log.txt", "LOG.HTM"}));  // no new file left
    }
}

}  // namespace
