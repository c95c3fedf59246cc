// DOS-style file names. DOS matches names without regard to case; how a host
// is made to do the same is the host's (dos_resolve, in host_posix.cpp and
// host_windows.cpp), as are the separators of a path.
#include "dos/file_name.h"

#include <cstdio>
#include <cstring>

bool same_word_ascii(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (ascii_upper(*a) != ascii_upper(*b)) return false;
    return *a == *b;
}

// Whether n bytes are valid UTF-8: each character a lead byte and as many continuation
// bytes (10xxxxxx) as it announces.
static bool valid_utf8(const unsigned char* s, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
        unsigned char c = s[i];
        std::size_t more = c < 0x80             ? 0
                           : (c & 0xE0) == 0xC0 ? 1
                           : (c & 0xF0) == 0xE0 ? 2
                           : (c & 0xF8) == 0xF0 ? 3
                                                : 4;
        if (more == 4 || n - i <= more) return false;  // no lead byte, or cut short
        for (std::size_t k = 1; k <= more; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

static bool is_sjis_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

void dos_upper_name(char* out, const char* name, std::size_t n) {
    const auto* s = reinterpret_cast<const unsigned char*>(name);
    bool sjis = !valid_utf8(s, n);
    for (std::size_t i = 0; i < n; ++i) {
        if (sjis && is_sjis_lead(s[i]) && i + 1 < n) {  // a double-byte character, whole
            out[i] = name[i];
            out[i + 1] = name[i + 1];
            ++i;
            continue;
        }
        out[i] = ascii_upper(name[i]);
    }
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

bool dos_new_file_name(const char* report, unsigned long pid, unsigned tries, char* out, std::size_t cap) {
    std::size_t folder = std::size_t(dos_last_component(report) - report);
    int n = std::snprintf(out, cap, "%.*s.torvak-%08lx-%02u.new", int(folder), report, pid & 0xFFFFFFFFul,
                          tries % 100);
    return n >= 0 && std::size_t(n) < cap;
}

bool dos_is_new_file_name(const char* name, unsigned long* pid) {
    static constexpr char Lead[] = ".torvak-";
    if (std::strlen(name) != 23 || std::strncmp(name, Lead, 8) != 0 || name[16] != '-' ||
        std::strcmp(name + 19, ".new") != 0)
        return false;
    unsigned long v = 0;
    for (int i = 8; i < 16; ++i) {
        char c = name[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | unsigned(d);
    }
    if (name[17] < '0' || name[17] > '9' || name[18] < '0' || name[18] > '9') return false;
    *pid = v;
    return true;
}
