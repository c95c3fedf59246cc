#include "fuzz_targets.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos/heap.h"
#include "dos/text_stream.h"
#include "index/index_internal.h"
#include "index/index_order.h"
#include "index/index_state.h"
#include "index/station_index.h"
#include "log/formats/band_word.h"
#include "log/formats/formats.h"
#include "log/log_reader.h"
#include "reference_index.h"
#include "run/run.h"
#include "run/run_state.h"
#include "store/pool.h"
#include "store/text_store.h"

namespace {

std::jmp_buf escape;
[[noreturn]] void back_to_the_target(int status) { std::longjmp(escape, status + 1); }

// A folder of its own for the logs and reports, made once. Its name is in upper case, as
// the program spells the names it opens, so that no component but /tmp is looked up in
// its folder (/tmp may hold thousands of entries).
// The folder goes when the process that made it ends, so that no run leaves it behind.
std::string fuzz_dir;
pid_t fuzz_dir_maker;

// Inputs passed over because their log could not be written (a full /tmp): no finding of
// the program's, said once when the process ends.
std::uint64_t unwritten_inputs;

void remove_work_dir() {
    if (getpid() != fuzz_dir_maker) return;  // a child that ends leaves it to its parent
    if (unwritten_inputs > 0)
        std::fprintf(stderr,
                     "fuzz: %llu inputs passed over: their log could not be written (is /tmp full?)\n",
                     static_cast<unsigned long long>(unwritten_inputs));
    if (DIR* d = opendir(fuzz_dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') unlink((fuzz_dir + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(fuzz_dir.c_str());
}

const std::string& work_dir() {
    if (fuzz_dir.empty()) {
        fuzz_dir = "/tmp/TORVAK-FUZZ-" + std::to_string(getpid());
        mkdir(fuzz_dir.c_str(),
              0700);  // when it cannot be made, no log can be written: inputs are passed over
        fuzz_dir_maker = getpid();
        std::atexit(remove_work_dir);
    }
    return fuzz_dir;
}

// Writes the input as the log; false, with the input counted as passed over, when the
// scratch file cannot be made or written: a full disk is no fault of the program's.
bool write_log(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen((work_dir() + "/LOG.TXT").c_str(), "wb");
    bool written = f != nullptr && (size == 0 || std::fwrite(data, 1, size, f) == size);
    if (f != nullptr && std::fclose(f) != 0) written = false;
    if (!written) ++unwritten_inputs;
    return written;
}

void start() {
    dos_heap_tracking = true;
    dos_exit_hook = back_to_the_target;
}

void finish() {
    index_limits = DefaultIndexLimits;
    std::fflush(stderr);
    torvak_reset();
    dos_heap_tracking = false;
    dos_exit_hook = nullptr;
}

const char* const Programs[] = {"torvak", "meskar", "veb", "fenro"};
const std::vector<std::vector<std::string>> OptionSets = {
    {},
    {"-NOBAND"},
    {"-NOLAST", "-CALLORDER"},
    {"-PORTABLE", "3", "5"},
    {"-BODYLINE", "-REMARK", "-NOBAND"},
    {"-NOASCII", "-CALLORDER", "-ZEROPOINT"},
    {"-MULTIQSO", "-BODYLINE", "-REMARK"},
    {"-CALLRIGHT", "-CALLORDER", "-OLDHEADER", "-OLDINDEX", "1", "1"},
};

void count_entry(const IndexNode* node, void* context) {
    *static_cast<std::uintptr_t*>(context) += node->value;
}

}  // namespace

void fuzz_whole_run(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > FuzzInputMax) return;
    if (!write_log(data + 1, size - 1)) return;
    start();
    std::string program = work_dir() + "/" + Programs[data[0] & 3];
    std::string log = work_dir() + "/log";
    std::vector<std::string> args = {program, log};
    for (const std::string& o : OptionSets[(data[0] >> 2) & 7]) args.push_back(o);
    if (data[0] & 0x20) args.push_back("-HTML");  // the page instead of the text reports
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (setjmp(escape) == 0) torvak_main(int(args.size()), argv.data());
    finish();
}

void fuzz_reader(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > FuzzInputMax) return;
    static const std::uint32_t flags[] = {opt::NOLAST,   opt::NOBAND,   opt::CALLORDER, opt::CALLRIGHT,
                                          opt::PORTABLE, opt::BODYLINE, opt::REMARK,    opt::ZEROPOINT,
                                          opt::NOASCII,  opt::NOWARN,   opt::MULTIQSO};
    start();
    std::uint32_t pick = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8;
    for (int i = 0; i < 11; ++i)
        if (pick >> i & 1) run.options |= flags[i];
    if (has_option(opt::MULTIQSO)) run.options |= opt::NOLAST | opt::CALLORDER;
    if (!write_log(data + 2, size - 2)) {
        finish();
        return;
    }
    std::snprintf(message_state.program_name, sizeof message_state.program_name, "TORVAK");
    std::snprintf(run.base_name, sizeof run.base_name, "%s/LOG", work_dir().c_str());
    std::snprintf(run.input_name, sizeof run.input_name, "%s/LOG.TXT", work_dir().c_str());
    run.per_line = 8;
    run.cell_width = 8;
    hand_out_settings();
    if (setjmp(escape) == 0) {
        read_log();
        std::uintptr_t sum = 0;
        for (int band = 0; band < BandCount; ++band)
            for (int slot = has_option(opt::NOLAST) ? 0 : 1; slot < SlotCount; ++slot) {
                if (index_state.roots[band][slot] != nullptr && index_state.roots[band][slot] != &BandMarker)
                    walk_tree(band, slot, count_entry, &sum);
                if (has_option(opt::NOLAST)) break;
            }
    }
    finish();
}

void fuzz_orders(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > FuzzInputMax) return;
    static const std::uint32_t orders[] = {0, opt::CALLORDER, opt::CALLORDER | opt::CALLRIGHT,
                                           opt::CALLORDER | opt::NOASCII};
    start();
    run.options = orders[data[0] & 3] | (data[0] & 4 ? opt::NOLAST : 0) | opt::NOWARN;
    hand_out_settings();
    if (data[0] & 8) index_limits = {16, 4, 2, 3, 16, 2};  // every path of the ordering, on a short input
    std::vector<std::string> calls;
    std::string call;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == '\n') {
            calls.push_back(call);
            call.clear();
        } else if (data[i] != 0) {
            call += char(data[i]);
        }
    }
    calls.push_back(call);
    std::vector<std::vector<std::uintptr_t>> walks[2];
    for (int pass = 0; pass < 2; ++pass) {
        clear_index();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const std::string& c = calls[i];
            std::uintptr_t key = 0;
            if (!has_option(opt::CALLORDER)) {
                for (char ch : c) key = key * 31 + static_cast<unsigned char>(ch);
                key = std::uint32_t(key);
            } else if (!c.empty() && c[0] != '#') {  // "#": a remark line, no key
                key = store_key_text(c.c_str(), std::strlen(c.c_str()));
            }
            int band = 1 + int(i % 2), slot = 1 + int(c.size() % 3);
            if (pass == 0)
                reference_insert_entry(band, slot, key, i);
            else
                insert_entry(band, slot, key, i);
        }
        if (pass == 1) order_index();
        for (int band = 0; band < BandCount; ++band)
            for (int slot = 0; slot < SlotCount; ++slot) {
                IndexNode* root = index_state.roots[band][slot];
                if (root == nullptr || root == &BandMarker) continue;
                std::vector<std::uintptr_t> values;
                auto keep = [](const IndexNode* n, void* v) {
                    static_cast<std::vector<std::uintptr_t>*>(v)->push_back(n->value);
                };
                if (pass == 0)
                    reference_walk(root, keep, &values);
                else
                    walk_tree(band, slot, keep, &values);
                walks[pass].push_back(values);
            }
    }
    if (walks[0] != walks[1]) std::abort();  // the index left the reference's order
    finish();
}

void fuzz_import(const std::uint8_t* data, std::size_t size) {
    if (size > FuzzInputMax) return;
    if (!write_log(data, size)) return;
    start();
    std::snprintf(message_state.program_name, sizeof message_state.program_name, "torvak-import");
    if (setjmp(escape) == 0) {
        TextIn* in = text_open_read((work_dir() + "/LOG.TXT").c_str(), nullptr);
        if (in == nullptr) std::abort();
        bool after_text;
        LogFormat format = detect_log_format(in, &after_text);
        std::uint8_t pick = size > 0 ? data[0] : 0;
        if (format == LogFormat::Fixed)  // any bytes
            format = pick & 4 ? LogFormat::Adif : pick & 8 ? LogFormat::Jarl : LogFormat::Cabrillo;
        FormatState st;
        format_start(&st, format, after_text || (pick & 16) != 0, pick & 3, false);
        st.with_station = (pick & 32) != 0;
        Contact contact;
        char text[FixedLineMax + 1];
        for (int got; (got = read_contact(&st, in, &contact)) > 0;) {
            Piece piece = {text, fixed_line(text, contact, st.with_station), true};
            // The layout the reader expects: the time numbers, a callsign that ends before
            // the band column, what follows it ending before the band too, a band of the
            // table, points of up to four digits, and no line end inside.
            const char* line = piece.text;
            if (piece.len < ImportPointsColumn + 1 || piece.len > ImportPointsColumn + 4 ||
                std::strlen(line) != piece.len || std::memchr(line, '\n', piece.len) != nullptr ||
                std::memchr(line, '\r', piece.len) != nullptr)
                std::abort();
            if (line[ImportCallColumn] == ' ' || line[ImportBandColumn - 1] != ' ') std::abort();
            const char* word;
            std::size_t n = read_word_field(line, piece.len, ImportBandColumn, &word);
            if (band_from_word(word, n) == 0 || read_number_field(line, piece.len, ImportPointsColumn) < 0)
                std::abort();
        }
        text_close_read(in);
    }
    finish();
}
