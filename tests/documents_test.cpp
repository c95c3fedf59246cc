// The program's own lists against every document that lists them again (the
// usage text and --help are made from the option table itself): the option
// words in the completion, the README's table and the manual page; the long
// options of each program in its --help, manual page and completion; the report
// kinds' files. A row added to a table and missing from one of them
// fails here, naming both, rather than surprising a user.
#include <gtest/gtest.h>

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

// What stands between `lead` and the next double quote: one list of the completion.
std::string quoted_after(const std::string& text, const std::string& lead) {
    std::size_t at = text.find(lead);
    if (at == std::string::npos) return "";
    at += lead.size();
    return text.substr(at, text.find('"', at) - at);
}

// A word as a manual page writes it: each "-" escaped.
std::string in_manual(const std::string& word) {
    std::string out;
    for (char c : word) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

TEST(Documents, ListEveryOptionWordOfTheTable) {
    const std::string completion = source_file("completion/torvak.bash");
    const std::string readme = source_file("README.md"), manual = source_file("doc/torvak.1");
    std::set<std::string> table;
    for (const OptionWord& o : option_table()) {
        std::string w = o.word;
        SCOPED_TRACE("-" + w);
        table.insert(w);
        EXPECT_NE(readme.find("`-" + w + "`"), std::string::npos) << "the README's table of options lacks it";
        EXPECT_NE(manual.find(in_manual("-" + w)), std::string::npos) << "doc/torvak.1 lacks it";
    }
    EXPECT_EQ(words_in(quoted_after(completion, "local words=\"")), table) << "completion/torvak.bash";
}

TEST(Documents, ListEveryLongOptionOfEachProgram) {
    const std::string completion = source_file("completion/torvak.bash");
    struct Program {
        const char* name;
        std::span<const LongOption> options;
        Text help;
        const char* manual;
        std::string completion_list;
    };
    const Program programs[] = {
        {"torvak", FamilyOptions, Text::Help, "doc/torvak.1",
         quoted_after(completion, "--*)\n            COMPREPLY=($(compgen -W \"")},
        {"torvak-import", ImportOptions, Text::ImportHelp, "doc/torvak-import.1",
         quoted_after(completion, "if [[ $cur == -* ]]; then\n            COMPREPLY=($(compgen -W \"")},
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

}  // namespace
