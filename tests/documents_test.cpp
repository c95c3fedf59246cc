// The program's own lists against every document that lists them again (the
// usage text and --help are made from the option table itself, and the
// completion reads --help): the option words in the README's table and the
// manual page, and as the completion offers them; the long options of each
// program in its --help, manual page and completion; the report kinds' files. A row added to a table and
// missing from one of them fails here, naming both, rather than surprising a user.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <regex>
#include <set>
#include <span>
#include <string>

#include "harness.h"
#include "messages/messages.h"
#include "report/reports.h"
#include "run/command_line.h"
#include "run/long_options.h"

namespace {

std::string source_file(const std::string& path) {
    return read_file(std::string(TORVAK_SOURCE_DIR) + "/" + path);
}

std::set<std::string> words_in(const std::string& text) {
    std::set<std::string> words;
    std::regex word("[^ \n\t\"]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        words.insert(it->str());
    return words;
}

// What the completion offers for `word` after `program`, run by bash with the built
// programs first on PATH (in the folder `in`, where given), a word a line.
std::string completed(const std::string& program, const std::string& word, const std::string& in = "") {
    std::string dir = make_work_dir();
    write_file(dir + "/complete.sh", (in.empty() ? "" : "cd \"" + in + "\"\n") + "PATH=\"" + dir +
                                         "/bin:$PATH\"\nsource \"" + std::string(TORVAK_SOURCE_DIR) +
                                         "/completion/torvak.bash\"\nCOMP_WORDS=(" + program + " '" + word +
                                         "')\nCOMP_CWORD=1\n_torvak\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n");
    std::FILE* p = popen(("bash " + dir + "/complete.sh").c_str(), "r");
    std::string out;
    char buf[4096];
    for (std::size_t n; p != nullptr && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p != nullptr) pclose(p);
    return out;
}

// A word as a manual page writes it: each "-" escaped.
std::string in_manual(const std::string& word) {
    std::string out;
    for (char c : word) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

TEST(Documents, ListEveryOptionWordOfTheTable) {
    const std::string readme = source_file("README.md"), manual = source_file("doc/torvak.1");
    std::set<std::string> table;
    for (const OptionWord& o : option_table()) {
        std::string w = o.word;
        SCOPED_TRACE("-" + w);
        table.insert(w);
        EXPECT_NE(readme.find("`-" + w + "`"), std::string::npos) << "the README's table of options lacks it";
        EXPECT_NE(manual.find(in_manual("-" + w)), std::string::npos) << "doc/torvak.1 lacks it";
    }
    std::set<std::string> offered;
    for (const std::string& w : words_in(completed("meskar", "-"))) offered.insert(w.substr(1));
    EXPECT_EQ(offered, table) << "completion/torvak.bash";
    EXPECT_EQ(completed("fenro", "/mu"), "/multiqso\n");
}

TEST(Documents, ListEveryLongOptionOfEachProgram) {
    struct Program {
        const char* name;
        std::span<const LongOption> options;
        Text help;
        const char* manual;
        std::string completion_list;
    };
    const Program programs[] = {
        {"torvak", FamilyOptions, Text::Help, "doc/torvak.1", completed("torvak", "--")},
        {"torvak-import", ImportOptions, Text::ImportHelp, "doc/torvak-import.1",
         completed("torvak-import", "-")},
        {"torvak-cross", CrossOptions, Text::CrossHelp, "doc/torvak-cross.1", completed("torvak-cross", "-")},
    };
    for (const Program& p : programs) {
        std::set<std::string> listed;
        const std::string help = own_text(p.help, true), manual = source_file(p.manual);
        for (const LongOption& o : p.options) {
            std::string word = std::string("--") + o.name;
            SCOPED_TRACE(std::string(p.name) + " " + word);
            listed.insert(word);
            EXPECT_NE(help.find("  " + word), std::string::npos) << "--help lacks it";
            EXPECT_NE(manual.find(in_manual(word)), std::string::npos) << p.manual << " lacks it";
        }
        EXPECT_EQ(words_in(p.completion_list), listed) << "completion/torvak.bash, " << p.name;
    }
}

TEST(Documents, NameEveryReportKindsFile) {
    const std::string readme = source_file("README.md"), manual = source_file("doc/torvak.1");
    for (const ReportKind& k : report_kinds()) {
        if (k.extension == nullptr) continue;  // one file a band: the band table's test lists them
        SCOPED_TRACE(k.name);
        EXPECT_NE(readme.find(std::string("LOG") + k.extension), std::string::npos) << "the README lacks it";
        EXPECT_NE(manual.find(k.extension), std::string::npos) << "doc/torvak.1 lacks it";
    }
}

// A log's name with blanks in it is completed whole, and a folder is completed too, for
// every program of the family.
TEST(Documents, CompletionKeepsNamesWithBlanksWholeAndCompletesFolders) {
    std::string dir = make_work_dir();
    write_file(dir + "/my log 2026.txt", "");
    mkdir((dir + "/my logs").c_str(), 0777);
    for (const char* program : {"meskar", "torvak-import", "torvak-cross"})
        EXPECT_EQ(completed(program, "my", dir), "my log 2026.txt\nmy logs\n") << program;
}

}  // namespace
