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

bool dos_resolve(const char* spelled, const char* typed, bool last_as_spelled, char* out, std::size_t cap) {
    std::size_t len = std::strlen(spelled);
    if (len >= cap) return false;
    if (typed != nullptr && std::strlen(typed) != len) typed = nullptr;  // not the same name
    std::memcpy(out, spelled, len + 1);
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
            // The spelling the user typed first, so that no look-alike made by someone else
            // takes its place; then the program's; then any case, the first in byte order.
            bool exists = false;
            if (typed != nullptr && !(last_as_spelled && end == len)) {
                std::memcpy(out + start, typed + start, n);
                exists = lstat(out, &st) == 0;
            }
            if (!exists) {
                std::memcpy(out + start, spelled + start, n);
                exists = lstat(out, &st) == 0;
            }
            if (!exists) {
                char part[256];
                bool fits = n < sizeof part;
                if (fits) std::memcpy(part, spelled + start, n);
                out[start] = '\0';  // the folder holding this component: everything before it
                const char* folder = start == 0 ? "." : out;
                bool found = fits && match_in_folder(folder, part, n);
                std::memcpy(out + start, found ? part : spelled + start, n);
                exists = found;
            }
            out[end] = keep;
            if (!exists) return true;  // nothing below a missing name can exist
        }
        start = end + 1;
    }
    return true;
}
