// Host addresses are wider than a segment and an offset, so a buffer handed to
// the manager is entered in a small table and named by its slot: the segment
// is the slot number, the offset 0. A move names two buffers at most (its
// descriptor and the program's buffer), so a few slots, reused in turn, do.
#include "dos/ems_driver.h"

#include "dos/dos_state.h"

static bool no_manager() { return false; }

static void no_driver(EmsRegs* regs, EmsSregs*) {
    regs->ax = std::uint16_t((regs->ax & 0x00FF) | 0x8000);  // 80h: internal error in the manager
}

EmsPresence ems_present = no_manager;
EmsCall ems_call = no_driver;

std::uint32_t dos_far_address(void* buffer) {
    std::uint16_t slot = dos.next_slot;
    dos.next_slot = std::uint16_t((dos.next_slot + 1) % FarSlots);
    dos.far_slot[slot] = static_cast<unsigned char*>(buffer);
    return std::uint32_t(slot + 1) << 16;
}

unsigned char* dos_near_pointer(std::uint16_t segment, std::uint16_t offset) {
    if (segment == 0 || segment > FarSlots || dos.far_slot[segment - 1] == nullptr) return nullptr;
    return dos.far_slot[segment - 1] + offset;
}
