// The per-user folders: the writability probe of the working directory and get-system-env,
// which finds the user folder and creates the data folder with its log folders. What differs by
// platform (the environment variable, native path spelling) is kept here.
#pragma once

#include <optional>
#include <string>

#include "base/console.h"
#include "core/session.h"

namespace lorvane {

// The name of the environment variable that holds the user folder ("HOME" or "USERPROFILE").
const char* user_folder_variable();
// Its value, or nothing when it is unset or empty.
std::optional<std::string> user_folder_from_environment();

// Writes and deletes ".portable" in the working directory; prints one of two lines.
bool check_if_app_could_write_to_own_folder(Console& console);

// get-system-env with the user folder given: the data folder "Lorvane" in it, its "logs" and
// "logs/queries" (and "projects" on Windows) created when missing. Prints the folder in use.
// Nothing (after a message) when there is no user folder or the folders cannot be created.
std::optional<AppFolders> get_system_env(Console& console,
                                         const std::optional<std::string>& user_folder);

// A path as the platform spells it (backslashes on Windows).
std::string native_path(const std::filesystem::path& path);

}  // namespace lorvane
