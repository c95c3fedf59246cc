#include "emm_emulation.h"

#include <sys/mman.h>

#include <cstring>

#include "dos/ems_driver.h"
#include "store/ems.h"

int emm_spoil_write;
int emm_fail_read_from;

namespace {

// The allocations, by handle (0 is never given). A board's memory is there
// already; the emulator's costs as little as it can: mapped fresh (zero, and
// untouched until written) in huge pages where the kernel grants them, so that
// neither filling 4 MB with zeros nor a fault for every 4 KB written is counted
// against the program.
struct Allocation {
    unsigned char* bytes;  // null: no such handle
    std::size_t size;
};
constexpr int MaxHandles = 256;
Allocation handles[MaxHandles];
std::uint16_t free_pages, total_pages;
int writes, reads;

std::uint16_t get16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

void set_status(EmsRegs* regs, std::uint8_t status) {
    regs->ax = std::uint16_t((regs->ax & 0x00FF) | status << 8);
}

// One side of a move: where its bytes are, or null with the status that refuses it.
unsigned char* region(const unsigned char* side, std::uint32_t length, std::uint8_t* status) {
    std::uint8_t type = side[0];
    std::uint16_t handle = get16(side + 1), offset = get16(side + 3), segment = get16(side + 5);
    if (type == 0) {
        unsigned char* p = dos_near_pointer(segment, offset);
        if (p == nullptr) *status = 0xA2;  // the region wraps the conventional address space
        return p;
    }
    if (type != 1) {
        *status = 0x98;  // undefined memory type
        return nullptr;
    }
    if (handle >= MaxHandles || handles[handle].bytes == nullptr) {
        *status = 0x83;  // no such handle
        return nullptr;
    }
    const Allocation& h = handles[handle];
    if (offset >= EmsPageSize) {
        *status = 0x95;  // offset outside the page
        return nullptr;
    }
    std::uint64_t start = std::uint64_t(segment) * EmsPageSize + offset;
    if (start + length > h.size) {
        *status = 0x93;  // the region reaches outside the handle's pages
        return nullptr;
    }
    return h.bytes + start;
}

void move_region(EmsRegs* regs, EmsSregs* sregs) {
    const unsigned char* desc = dos_near_pointer(sregs->ds, regs->si);
    if (desc == nullptr) return set_status(regs, 0x80);
    std::uint32_t length = std::uint32_t(get16(desc)) | std::uint32_t(get16(desc + 2)) << 16;
    if (length > 0x100000) return set_status(regs, 0x96);  // more than 1 MB
    std::uint8_t status = 0;
    unsigned char* src = region(desc + 4, length, &status);
    unsigned char* dst = src != nullptr ? region(desc + 11, length, &status) : nullptr;
    if (dst == nullptr) return set_status(regs, status);
    bool into_area = desc[11] == 1, out_of_area = desc[4] == 1;
    if (out_of_area && emm_fail_read_from != 0 && ++reads >= emm_fail_read_from)
        return set_status(regs, 0x80);
    std::memmove(dst, src, length);
    if (into_area && emm_spoil_write != 0 && ++writes == emm_spoil_write && length > 0) dst[0] ^= 0xFF;
    set_status(regs, 0);
}

void emulated_call(EmsRegs* regs, EmsSregs* sregs) {
    switch (regs->ax >> 8) {
        case 0x40:  // Get Status
            return set_status(regs, 0);
        case 0x42:  // Get Unallocated Page Count
            regs->bx = free_pages;
            regs->dx = total_pages;
            return set_status(regs, 0);
        case 0x43: {  // Allocate Pages
            if (regs->bx > free_pages) return set_status(regs, 0x88);
            if (regs->bx == 0) return set_status(regs, 0x89);
            std::uint16_t handle = 1;
            while (handle < MaxHandles && handles[handle].bytes != nullptr) ++handle;
            if (handle == MaxHandles) return set_status(regs, 0x85);  // no handle left
            std::size_t size = std::size_t(regs->bx) * EmsPageSize;
            void* bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (bytes == MAP_FAILED) return set_status(regs, 0x80);
            (void)madvise(bytes, size, MADV_HUGEPAGE);
            handles[handle] = {static_cast<unsigned char*>(bytes), size};
            free_pages = std::uint16_t(free_pages - regs->bx);
            regs->dx = handle;
            return set_status(regs, 0);
        }
        case 0x45: {  // Deallocate Pages
            if (regs->dx >= MaxHandles || handles[regs->dx].bytes == nullptr) return set_status(regs, 0x83);
            Allocation& h = handles[regs->dx];
            free_pages = std::uint16_t(free_pages + h.size / EmsPageSize);
            munmap(h.bytes, h.size);
            h = {nullptr, 0};
            return set_status(regs, 0);
        }
        case 0x57:  // Move/Exchange Memory Region
            if ((regs->ax & 0xFF) != 0) return set_status(regs, 0x8F);
            return move_region(regs, sregs);
        default:
            return set_status(regs, 0x84);  // function not defined
    }
}

bool emulated_presence() { return true; }

EmsPresence host_presence = ems_present;
EmsCall host_call = ems_call;

}  // namespace

void emm_install(int pages) {
    emm_uninstall();
    if (pages < 0) return;
    free_pages = total_pages = std::uint16_t(pages);
    ems_present = emulated_presence;
    ems_call = emulated_call;
}

void emm_uninstall() {
    ems_present = host_presence;
    ems_call = host_call;
    for (Allocation& h : handles) {
        if (h.bytes != nullptr) munmap(h.bytes, h.size);
        h = {nullptr, 0};
    }
    writes = reads = 0;
}
