// The logs of a folder: its regular files, in name order, as a checker of a
// contest's logs takes a folder of entries.
#pragma once

#include <cstddef>

struct FolderList {
    char** names;  // each the folder's path, "/", and the file's name; null-terminated
    std::size_t n;
};

/// The regular files of `folder` (links followed), sorted by their names' bytes, into
/// *list; false with errno set when the folder cannot be read (ENOMEM: the heap refused).
bool dos_list_folder(const char* folder, FolderList* list);
/// True when `path` names a folder.
bool dos_is_folder(const char* path);
/// Makes the folder `path` (and those above it) unless it is one; false with errno set.
bool dos_make_folder(const char* path);
/// Removes every stray new file in the folder of the report `report`: a report's new file
/// (dos_is_new_file_name) whose process no longer runs, left by a run killed outright.
/// Nothing else is touched; what cannot be read or removed is left as it is.
void dos_remove_stray_new_files(const char* report);
