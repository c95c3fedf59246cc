#include "store/text_store.h"

#include <cstring>

#include "run/messages.h"
#include "run/run_state.h"
#include "store/ems.h"
#include "store/pool.h"

TextRef store_text(const char* text) { return store_text(text, std::strlen(text)); }

TextRef store_text(const char* text, std::size_t n) {
    if (run.ems_pages != 0) return ems_store_text(text);
    char* copy = pool_copy(text, n);  // a log's texts are at most 255 bytes
    if (copy == nullptr) fail_memory();
    return reinterpret_cast<TextRef>(copy);
}

const char* fetch_text(TextRef ref) {
    if (run.ems_pages != 0) return ems_fetch_text(ref);
    return reinterpret_cast<const char*>(ref);
}

bool texts_in_place() { return run.ems_pages == 0; }
