// The fuzz targets' bodies, shared by the libFuzzer entry points and by the
// test suite, which replays the corpus through them. Each takes one input,
// runs it in this process, and puts the program back as it was. A finding
// is a sanitizer report or an abort.
#pragma once

#include <cstddef>
#include <cstdint>

/// Inputs longer than this are passed over: the targets look for faults of logic, not size.
inline constexpr std::size_t FuzzInputMax = 4096;

/// The whole program: the first byte picks a program name and an argument vector, the
/// rest is the log.
void fuzz_whole_run(const std::uint8_t* data, std::size_t size);
/// The reader and the index alone: the first two bytes pick the options, the rest is the log.
void fuzz_reader(const std::uint8_t* data, std::size_t size);
/// The callsign orders: the first byte picks the order, the grouping and the limits of the
/// index (its defaults, or small enough for every path), the rest are callsigns, one a
/// line; the index must walk them exactly as the reference search trees do.
void fuzz_orders(const std::uint8_t* data, std::size_t size);
/// The converter of Cabrillo and ADIF logs: the input is the log; every line it yields
/// must be a contact in the narrow fixed columns.
void fuzz_import(const std::uint8_t* data, std::size_t size);
