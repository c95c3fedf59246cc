// Expanded memory: the text store's second backing, over a LIM EMS 4.0
// manager. The host has no manager, so the shipped program always finds none
// and keeps its texts in the pool.
#pragma once

#include <cstdint>

#include "run/run_state.h"

/// Decides once, before the log is read, whether texts go to expanded memory; allocates
/// the area when they do. Writes the EMSDEBUG figures.
void ems_setup();
/// Gives the area back at the normal end of a run; a failure is ignored.
void ems_teardown();
/// Stores a text as a record of the area; ends the run when the area cannot take it.
TextRef ems_store_text(const char* text);
/// Reads a record back into fetch_buffer; ends the run when the area cannot give it.
const char* ems_fetch_text(TextRef ref);
