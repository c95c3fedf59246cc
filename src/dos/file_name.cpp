// DOS-style file names. DOS matches names without regard to case; how a host
// is made to do the same is the host's (dos_resolve, in host_posix.cpp and
// host_windows.cpp), as are the separators of a path.
#include "dos/file_name.h"

#include <cstring>

bool same_word_ascii(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (ascii_upper(*a) != ascii_upper(*b)) return false;
    return *a == *b;
}

bool dos_program_name(const char* path, char* out, std::size_t cap) {
    const char* start = dos_last_component(path);
    const char* dot = std::strrchr(start, '.');
    std::size_t n = dot != nullptr ? std::size_t(dot - start) : std::strlen(start);
    if (n >= cap) return false;
    std::memcpy(out, start, n);
    out[n] = '\0';
    return true;
}
