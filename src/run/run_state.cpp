/*
 * Defines the one `run` that has_option reads, zeroed as static storage.
 */
#include "run/run_state.h"

RunState run;
