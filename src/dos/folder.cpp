// A folder's regular files in name order. The standard library's walk of a
// folder is the same on every host, so this file serves POSIX and Windows
// alike; every call takes an error code, so that nothing throws.
#include "dos/folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "dos/file_name.h"
#include "dos/heap.h"
#include "dos/host.h"

namespace fs = std::filesystem;

// Answers questions about folders through std::filesystem and hands results back in the program's
// own terms: plain paths on the DOS heap, and false with errno for a failed listing or creation.
// Clearing stray files is the exception, as it reports nothing and passes over what it cannot
// handle.
bool dos_is_folder(const char* path) {
    std::error_code ec;
    return fs::is_directory(fs::path(path), ec);
}

bool dos_list_folder(const char* folder, FolderList* list) {
    *list = FolderList{nullptr, 0};
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), ec), end;
    if (ec) {
        errno = ec.value() != 0 ? ec.value() : EIO;
        return false;
    }
    std::size_t room = 0;
    std::size_t folder_n = std::strlen(folder);
    bool slash = folder_n > 0 && (folder[folder_n - 1] == '/' || folder[folder_n - 1] == '\\');
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;  // a folder, a device, a dangling link
        std::string name = it->path().filename().string();
        std::size_t n = folder_n + (slash ? 0 : 1) + name.size();
        char* path = static_cast<char*>(dos_heap_alloc(n + 1));
        if (path == nullptr) return errno = ENOMEM, false;
        std::memcpy(path, folder, folder_n);
        if (!slash) path[folder_n] = '/';
        // The name fills the last bytes before the zero, whether or not a separator was added.
        std::memcpy(path + n - name.size(), name.data(), name.size());
        path[n] = '\0';
        // One slot is kept for the closing null: with room for 64, the 64th name makes the array
        // double to 128.
        if (list->n + 1 >= room) {
            room = room == 0 ? 64 : room * 2;
            char** bigger = static_cast<char**>(dos_heap_alloc(room * sizeof(char*)));
            if (bigger == nullptr) return errno = ENOMEM, false;
            if (list->n > 0) std::memcpy(bigger, list->names, list->n * sizeof(char*));
            dos_heap_free(list->names);
            list->names = bigger;
        }
        list->names[list->n++] = path;
        list->names[list->n] = nullptr;
    }
    // A failed increment also ends the loop, so the error is looked at here; a folder read only in
    // part counts as a failure.
    if (ec) {
        errno = ec.value() != 0 ? ec.value() : EIO;
        return false;
    }
    // The walk's order is unspecified. All paths share the folder's prefix, so comparing them
    // whole orders the file names.
    std::sort(list->names, list->names + list->n,
              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    return true;
}

bool dos_make_folder(const char* path) {
    std::error_code ec;
    // Tested first because create_directories returns false for a folder that already exists.
    if (fs::is_directory(fs::path(path), ec)) return true;
    if (fs::create_directories(fs::path(path), ec)) return true;
    errno = ec.value() != 0 ? ec.value() : EIO;
    return false;
}

void dos_remove_stray_new_files(const char* report) {
    std::size_t n = std::size_t(dos_last_component(report) - report);
    // A report named without a folder lies in the current one, which needs "." to be opened.
    fs::path folder = n == 0 ? fs::path(".") : fs::path(std::string(report, n));
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        unsigned long pid;
        // The order matters: pid is set only once the name has matched. Files of this process and
        // of running ones are kept.
        if (!dos_is_new_file_name(name.c_str(), &pid) || pid == host_process_id() || host_process_runs(pid))
            continue;
        // A separate code keeps one file's failure from ending the walk, which stops on ec.
        std::error_code kind;
        if (it->is_regular_file(kind)) fs::remove(it->path(), kind);
    }
}
