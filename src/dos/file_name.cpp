// DOS-style file names. DOS matches names without regard to case; a POSIX
// host does not, so every component of a name the program opens is looked
// up in its folder. The program spells its own names in upper case (LOG.TXT,
// LOG.40D), and a log saved as log.txt must still be found.
#include "dos/file_name.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

bool same_word_ascii(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (ascii_upper(*a) != ascii_upper(*b)) return false;
    return *a == *b;
}

const char* dos_last_component(const char* name) {
    const char* slash = std::strrchr(name, '/');
    return slash != nullptr ? slash + 1 : name;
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

// Looks in `folder` for an entry equal to `part` (length n) ignoring ASCII case;
// the smallest in byte order wins. Writes it over `part`; false when none matches.
static bool match_in_folder(const char* folder, char* part, std::size_t n) {
    DIR* d = opendir(folder);
    if (d == nullptr) return false;
    char best[256];
    bool found = false;
    while (const dirent* e = readdir(d)) {
        if (std::strlen(e->d_name) != n || n >= sizeof best) continue;
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i) same = ascii_upper(e->d_name[i]) == ascii_upper(part[i]);
        if (same && (!found || std::strcmp(e->d_name, best) < 0)) {
            std::memcpy(best, e->d_name, n + 1);
            found = true;
        }
    }
    closedir(d);
    if (found) std::memcpy(part, best, n);
    return found;
}

bool dos_resolve(const char* name, char* out, std::size_t cap) {
    std::size_t len = std::strlen(name);
    if (len >= cap) return false;
    std::memcpy(out, name, len + 1);
    struct stat st;
    std::size_t start = 0;
    while (start < len) {
        std::size_t end = start;
        while (end < len && out[end] != '/') ++end;
        std::size_t n = end - start;
        bool dots = (n == 1 && out[start] == '.') || (n == 2 && out[start] == '.' && out[start + 1] == '.');
        if (n > 0 && !dots) {
            char keep = out[end];
            out[end] = '\0';
            bool exists = lstat(out, &st) == 0;
            if (!exists) {
                // The folder holding this component: everything before it.
                char part[256];
                bool fits = n < sizeof part;
                if (fits) std::memcpy(part, name + start, n);
                char saved = out[start];
                out[start] = '\0';
                const char* folder = start == 0 ? "." : out;
                bool found = fits && match_in_folder(folder, part, n);
                out[start] = saved;
                if (found) {
                    std::memcpy(out + start, part, n);
                    exists = true;
                }
            }
            out[end] = keep;
            if (!exists) return true;  // nothing below a missing name can exist
        }
        start = end + 1;
    }
    return true;
}
