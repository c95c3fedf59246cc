// DOS-style file names. DOS matches names without regard to case; how a host
// is made to do the same is the host's (host_resolve).
#include "dos/file_name.h"

#include <cstring>

#include "dos/host.h"

bool same_word_ascii(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (ascii_upper(*a) != ascii_upper(*b)) return false;
    return *a == *b;
}

const char* dos_last_component(const char* name) { return host_last_component(name); }

bool dos_program_name(const char* path, char* out, std::size_t cap) {
    const char* start = dos_last_component(path);
    const char* dot = std::strrchr(start, '.');
    std::size_t n = dot != nullptr ? std::size_t(dot - start) : std::strlen(start);
    if (n >= cap) return false;
    std::memcpy(out, start, n);
    out[n] = '\0';
    return true;
}

bool dos_resolve(const char* spelled, const char* typed, bool last_as_spelled, char* out, std::size_t cap) {
    return host_resolve(spelled, typed, last_as_spelled, out, cap);
}

bool dos_slash_is_option() { return host_slash_is_option(); }
