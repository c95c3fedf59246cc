#include "run/run_state.h"

#include "index/index_state.h"
#include "log/log_reader.h"
#include "report/report_state.h"

RunState run;

// The names are the run's own buffers, which live as long as the run: the layers read them
// through their records, and only the command line writes them.
void hand_out_settings() {
    index_state.options = run.options;
    log_state.settings = {run.options, run.call_field, run.base_name, run.input_name, run.typed_input};
    report_state = {run.options,    run.per_line,   run.cell_width,      run.base_name,
                    run.typed_base, run.input_name, mode_word(run.mode), {}};
    option_words(run.options, report_state.option_words, sizeof report_state.option_words);
}
