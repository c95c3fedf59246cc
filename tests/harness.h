// Test helpers: temporary folders, files, and runs of the built program under
// its mode names, with every byte of its output kept for comparison.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

/// A fresh temporary folder with bin/ holding the program under the names torvak,
/// meskar, veb, fenro and MESKAR.EXE, the converter torvak-import and the checker
/// torvak-cross. Returns its path.
std::string make_work_dir();

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
/// Every "\n" as CR LF, as the program writes its reports.
std::string crlf(const std::string& text);

struct RunResult {
    int status;  // exit status, or 128 + signal
    std::string out, err;
};

struct RunSpec {
    std::string dir;                 // work folder (cwd of the run); from make_work_dir
    std::string program = "torvak";  // name under dir/bin
    std::vector<std::string> args;
    std::string stdin_path;            // empty: /dev/null
    std::string stdout_path;           // empty: captured
    long stack_kb = 0;                 // 0: the inherited limit
    std::vector<std::string> wrapper;  // a driver to run the program through, with its arguments
    bool close_stdout = false;         // run with standard output closed
    bool close_stdin = false;          // ... standard input closed
    bool close_stderr = false;         // ... standard error closed
    bool merge_stderr = false;         // standard error into standard output's file (2>&1)
    long file_size_kb = 0;             // 0: no file-size limit
    long memory_mb = 0;                // 0: no address-space limit
    int timeout_s = 240;               // the run is killed (SIGALRM) after this
    std::string locale = "C";          // LC_ALL of the run: bytes compared do not follow the machine
};

/// A run of `program args...` in `dir`, to adjust before run_program.
RunSpec spec_for(const std::string& dir, const std::string& program,
                 const std::vector<std::string>& args = {});

/// Runs the program as `job` says and waits for it.
RunResult run_program(const RunSpec& job);

/// Everything a run left in `dir`: its status, standard output and error, and every report
/// named LOG plus a band's extension or .XBL.
std::string run_record(const std::string& dir, const RunResult& r);

/// Every name in a folder but the harness's own (.stdout, .stderr): what a run left there,
/// so that a test sees that no report's new file was left behind.
std::set<std::string> names_in(const std::string& dir);

/// The extensions of every report file, as the program's table of report kinds has them:
/// a kind's own, or each band's.
std::vector<std::string> report_extensions();

/// Runs `body` in a child process with standard error captured; for fatal exits.
RunResult run_in_child(const std::function<void()>& body);

/// Shorthand: runs `program args...` in `dir`, standard input from /dev/null.
RunResult run_on_log(const std::string& dir, const std::string& program,
                     const std::vector<std::string>& args);

/// A contact line of the narrow layout: the time numbers a, b, c at columns 0, 4 and 8,
/// the callsign at 13, the band at 58 and the points at 68.
std::string narrow_line(const std::string& call, const std::string& band, int points = 1, int a = 12,
                        int b = 20, int c = 830);

/// A contact as a converted log's line lays it out: month, day and time at 0, 4 and 8, the
/// callsign at 13 and after it what else the line shows (`rest`), the band word at 58 and
/// the points at 68.
std::string converted_line(int month, int day, int hhmm, const std::string& call, const std::string& band,
                           const std::string& rest = "", int points = 1);
/// Runs `program` on `log` as log.txt in a fresh folder, named or as standard input (with
/// -STDOUT), `more` after; everything the run left (run_record).
std::string run_log(const std::string& log, const char* program, bool from_stdin,
                    const std::vector<std::string>& more = {});

/// The Shift-JIS bytes of a UTF-8 text, converted by the C library (not by the program).
std::string sjis(const std::string& utf8);
/// The UTF-8 text of Shift-JIS bytes, converted by the C library.
std::string utf8_of_sjis(const std::string& sjis_bytes);
/// The banner and usage text that `program` prints, built here from its readable form.
std::string usage_text(const std::string& program);
/// The usage text alone, in UTF-8.
std::string usage_utf8(const std::string& program);
