// The expanded-memory manager as the program reaches it: a presence test
// (opening the device EMMXXXX0) and one entry that takes the register images,
// as the software interrupt 67h does. The host has no manager: the presence
// test fails and the entry answers every call with an error. Tests install an
// emulation in their place.
#pragma once

#include <cstdint>

/// Register images handed to the expanded-memory driver: AX BX CX DX SI DI BP FLAGS.
struct EmsRegs {
    std::uint16_t ax, bx, cx, dx, si, di, bp, flags;
};
/// Segment images: ES CS SS DS.
struct EmsSregs {
    std::uint16_t es, cs, ss, ds;
};

/// True when the device EMMXXXX0 could be opened (and was closed again).
using EmsPresence = bool (*)();
/// One call of the manager: the function in AH, its answer in the same images.
using EmsCall = void (*)(EmsRegs* regs, EmsSregs* sregs);

extern EmsPresence ems_present;
extern EmsCall ems_call;

/// A 32-bit far address (segment in the high half, offset in the low) through which the
/// manager reaches a buffer of the program's conventional memory.
std::uint32_t dos_far_address(void* buffer);
/// The buffer behind a far address that dos_far_address gave out; null for any other.
unsigned char* dos_near_pointer(std::uint16_t segment, std::uint16_t offset);
