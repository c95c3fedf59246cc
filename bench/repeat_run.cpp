// Times one mode on one log, run again and again in one process: standard input from the
// log, standard output and standard error to /dev/null, the run's state reset before each.
// The runs after the first carve their blocks from memory the process already holds, so
// the host's page faults, which make most of the spread between runs of a whole program on
// a busy machine, drop out: a change of a percent or two of the reading shows here where a
// side-by-side run of the programs cannot tell it from the noise.
//
//   repeat_run LOG RUNS MODE [OPTION...]
//
// MODE is the name the program is called by (torvak, meskar, veb, fenro), the options its
// own (-STDOUT for TORVAK and MESKAR, which otherwise write their reports to files named
// after the log). Prints the least and the median time of a run, in milliseconds. A run
// that fails ends the program with the run's own status, as the mode would.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "run/run.h"

static double now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: repeat_run LOG RUNS MODE [OPTION...]\n");
        return 2;
    }
    const char* name = argv[1];
    int runs = std::atoi(argv[2]);
    int null = open("/dev/null", O_WRONLY);
    int out = dup(1);
    if (runs < 1 || null < 0 || out < 0) return 2;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        int log = open(name, O_RDONLY);
        if (log < 0) {
            std::perror(name);
            return 1;
        }
        dup2(log, 0);
        close(log);
        dup2(null, 1);
        dup2(null, 2);
        torvak_reset();
        double start = now_ms();
        int status = torvak_main(argc - 3, argv + 3);
        times.push_back(now_ms() - start);
        if (status != 0) return status;
    }
    std::sort(times.begin(), times.end());
    dprintf(out, "%s least %.2f median %.2f ms, %d runs\n", argv[3], times[0], times[times.size() / 2], runs);
    return 0;
}
