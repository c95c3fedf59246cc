#include "run/run.h"

#include <cstdio>

#include "dos/dos_state.h"
#include "dos/text_stream.h"
#include "index/index_state.h"
#include "log/log_reader.h"
#include "messages/messages.h"
#include "report/report_state.h"
#include "report/reports.h"
#include "run/command_line.h"
#include "run/run_state.h"
#include "store/ems.h"
#include "store/store_state.h"

// The names are the run's own buffers, which live as long as the run: the layers read them
// through their records, and only the command line writes them.
void hand_out_settings() {
    index_state.options = run.options;
    log_state.settings = {run.options, run.call_field, run.base_name, run.input_name, run.typed_input};
    report_state = {run.options,    run.per_line,   run.cell_width,      run.base_name,
                    run.typed_base, run.input_name, mode_word(run.mode), {}};
    option_words(run.options, report_state.option_words, sizeof report_state.option_words);
}

int torvak_main(int argc, char** argv) {
    static char stderr_buffer[1 << 14];  // flushed at every exit, so nothing is lost or reordered
    static bool buffered = false;
    if (!buffered) std::setvbuf(stderr, stderr_buffer, _IOFBF, sizeof stderr_buffer);
    buffered = true;
    dos_start();
    message_state.terminal_utf8 = dos_terminal_utf8();
    message_state.stderr_terminal = dos_stderr_is_terminal();
    parse_command_line(argc, argv);
    ems_setup(run.options);
    run.options &= store.options | ~opt::EMSDEBUG;  // off where the store found no expanded memory
    hand_out_settings();
    read_log();
    write_reports();
    ems_teardown();
    std::fflush(stderr);
    return 0;
}

// Each layer's record afresh: the next run starts as the first did.
void torvak_reset() {
    dos_reset();
    store = StoreState{};
    index_state = IndexState{};
    log_state = LogState{};
    report_state = ReportState{};
    message_state = MessageState{};
    run = RunState{};
}
