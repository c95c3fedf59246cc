// The expanded-memory text store. A record is a length byte (at most 255)
// and that many bytes of the text; records lie back to back from offset 0,
// and a text's reference is the offset of its length byte. Records cross page
// boundaries freely: the manager's move handles regions that span pages.
#include "store/ems.h"

#include <cstdio>
#include <cstring>

#include "dos/ems_driver.h"
#include "messages/messages.h"
#include "store/store_state.h"

/* ==== the manager ==== */

// Calls manager function `ah` (subfunction `al`) with the images in `run`; returns the status.
static std::uint8_t ems_function(std::uint8_t ah, std::uint8_t al = 0) {
    store.ems_regs.ax = std::uint16_t(ah << 8 | al);
    ems_call(&store.ems_regs, &store.ems_sregs);
    return std::uint8_t(store.ems_regs.ax >> 8);
}

std::int16_t ems_detect() {
    if (!ems_present()) return -1;
    if (ems_function(0x40) != 0) return -1;
    std::uint8_t status = ems_function(0x42);
    store.ems_free_pages = store.ems_regs.bx;
    return status == 0 ? 0 : -1;
}

std::int16_t ems_allocate(std::uint16_t pages, EmsArea* area) {
    if (pages > store.ems_free_pages) return -1;
    store.ems_regs.bx = pages;
    if (ems_function(0x43) != 0) return -1;
    area->handle = store.ems_regs.dx;
    area->pages = pages;
    return 0;
}

std::int16_t ems_release(std::uint16_t handle) {
    store.ems_regs.dx = handle;
    return ems_function(0x45) == 0 ? 0 : -1;
}

static void put16(unsigned char* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

std::uint32_t ems_move(std::int16_t direction, EmsArea* area, void* buffer, std::uint32_t length) {
    if (direction != 1 && direction != 2) return 0;
    // The standard's move descriptor: length; then source and destination, each a memory
    // type (0 conventional, 1 expanded), a handle, an offset and a segment or page.
    unsigned char desc[18];
    std::uint32_t far = dos_far_address(buffer);
    std::uint32_t page = area->offset >> 14, in_page = area->offset & 0x3FFF;
    unsigned char* conventional = desc + (direction == 1 ? 4 : 11);
    unsigned char* expanded = desc + (direction == 1 ? 11 : 4);
    put16(desc, length);
    put16(desc + 2, length >> 16);
    conventional[0] = 0;
    put16(conventional + 1, 0);
    put16(conventional + 3, far & 0xFFFF);
    put16(conventional + 5, far >> 16);
    expanded[0] = 1;
    put16(expanded + 1, area->handle);
    put16(expanded + 3, in_page);
    put16(expanded + 5, page);
    std::uint32_t at = dos_far_address(desc);
    store.ems_sregs.ds = std::uint16_t(at >> 16);
    store.ems_regs.si = std::uint16_t(at);
    std::uint8_t status = ems_function(0x57, 0x00);
    area->offset += length;
    return status == 0 ? length : 0;
}

/* ==== set-up and release ==== */

void ems_setup(std::uint32_t options) {
    store.options = options;
    store.ems_pages = store_option(opt::NOEMS) ? 0 : 256;
    if (store.ems_pages != 0) {
        if (ems_detect() != 0) {
            store.ems_pages = 0;
        } else {
            if (store_option(opt::EMSDEBUG)) std::fprintf(stderr, "free_pages: %d\n", store.ems_free_pages);
            if (store.ems_free_pages < store.ems_pages) store.ems_pages = store.ems_free_pages;
            if (store.ems_pages < 16) store.ems_pages = 0;
        }
    }
    if (store.ems_pages != 0) {
        if (ems_allocate(store.ems_pages, &store.ems_area) != 0) {
            store.ems_pages = 0;
        } else {
            store.ems_write_pos = store.ems_area.offset = 0;
            store.ems_capacity = std::uint32_t(store.ems_area.pages) * EmsPageSize;
            if (store_option(opt::EMSDEBUG))
                std::fprintf(stderr, "log_pages: %d (%lu bytes)\n", store.ems_area.pages,
                             static_cast<unsigned long>(store.ems_capacity));
        }
    }
    if (store_option(opt::EMSDEBUG) && store.ems_pages == 0) {
        std::fputs("EMS isn't used\n", stderr);
        store.options &= ~opt::EMSDEBUG;  // nothing to show or check: the run goes on without it
    }
}

void ems_teardown() {
    if (store.ems_pages != 0) (void)ems_release(store.ems_area.handle);  // the run is complete either way
}

/* ==== the records ==== */

// Reads a stored record back and compares it with the text: the first test that fails
// reports the record, and the run goes on.
static void verify_record(TextRef ref, const char* text, std::uint8_t len) {
    unsigned char b = 0;
    unsigned char back[256];
    store.ems_area.offset = std::uint32_t(ref);
    bool ok = ems_move(2, &store.ems_area, &b, 1) == 1 && b == len &&
              ems_move(2, &store.ems_area, back, b) == b && std::memcmp(text, back, len) == 0;
    if (!ok) std::fprintf(stderr, "EMS Error at %lu\n", static_cast<unsigned long>(ref));
}

TextRef ems_store_text(const char* text, std::size_t n) {
    std::uint8_t len = n > 255 ? 255 : std::uint8_t(n);
    TextRef ref = store.ems_write_pos;
    store.ems_area.offset = store.ems_write_pos;
    if (ems_move(1, &store.ems_area, &len, 1) < 1) fail_ems_memory();
    if (ems_move(1, &store.ems_area, const_cast<char*>(text), len) < len) fail_ems_memory();
    store.ems_write_pos = store.ems_area.offset;
    if (store.ems_write_pos > store.ems_capacity) fail_ems_memory();  // ending exactly at the end is fine
    if (store_option(opt::EMSDEBUG)) verify_record(ref, text, len);
    return ref;
}

const char* ems_fetch_text(TextRef ref) {
    unsigned char len = 0;
    store.ems_area.offset = std::uint32_t(ref);
    if (ems_move(2, &store.ems_area, &len, 1) < 1) fail_memory();
    if (ems_move(2, &store.ems_area, store.fetch_buffer, len) < len) fail_memory();
    store.fetch_buffer[len] = '\0';
    return store.fetch_buffer;
}
