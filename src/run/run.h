// The run sequence, from the command line to the exit status.
#pragma once

/// Runs the program as `argv` asks and returns the exit status of a complete run (0);
/// a fatal condition ends the process from wherever it is met.
int torvak_main(int argc, char** argv);
/// Puts every part of the program back as it was before its first run, giving back the
/// heap blocks of the last one: for drivers that run it many times in one process.
void torvak_reset();
/// Hands each layer what it needs of the command line, in its own record: called once the
/// command line is read, before the log is (and by a test that sets `run` itself).
void hand_out_settings();
