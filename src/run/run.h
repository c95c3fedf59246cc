// The run sequence, from the command line to the exit status.
#pragma once

/// Runs the program as `argv` asks and returns the exit status of a complete run (0);
/// a fatal condition ends the process from wherever it is met.
int torvak_main(int argc, char** argv);
