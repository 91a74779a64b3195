/*
 * Finds and prepares the folders the program keeps its data in, and spells paths for messages. The
 * write probe only reports on the working directory, and get_system_env does not depend on its
 * result. Folder creation goes from the data folder down to the query logs and gives up at the
 * first failure, which has printed its own message by then.
 */
#include "app/system_env.h"

#include <cstdlib>
#include <fstream>

namespace lorvane {

namespace {

bool ensure_folder(Console& console, const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    console.line("[FATALITY ERROR] Can't create folder " + native_path(folder) + ": " +
                 ec.message());
    return false;
  }
  return true;
}

}  // namespace

// Used for both the lookup and the error message, so the message names the variable that was
// really read.
const char* user_folder_variable() {
#ifdef _WIN32
  return "USERPROFILE";
#else
  return "HOME";
#endif
}

std::optional<std::string> user_folder_from_environment() {
  const char* value = std::getenv(user_folder_variable());
  // An empty value would make the data folder the relative path "Lorvane", inside whatever
  // directory the program was started from.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::string native_path(const std::filesystem::path& path) {
  std::filesystem::path native = path;
  return native.make_preferred().string();
}

bool check_if_app_could_write_to_own_folder(Console& console) {
  // A relative name, so the result holds for the working directory at the time of the call.
  const std::filesystem::path probe = ".portable";
  bool ok = false;
  {
    // The inner block closes the stream before the removal, since Windows does not normally delete
    // a file that is still open.
    std::ofstream out(probe, std::ios::binary);
    ok = static_cast<bool>(out);
  }
  std::error_code ec;
  ok = ok && std::filesystem::remove(probe, ec) && !ec;
  console.line(ok ? "Lorvane has permission to write to its own folder"
                  : "App DOES NOT have permission to write to its own folder");
  return ok;
}

std::optional<AppFolders> get_system_env(Console& console,
                                         const std::optional<std::string>& user_folder) {
  console.line("This is not a portable version. Project files are stored in the user home folder");
  if (!user_folder) {
    console.line(std::string("[FATALITY ERROR] The environment variable ") +
                 user_folder_variable() +
                 " is not set, so there is no user folder to keep the projects in");
    return std::nullopt;
  }
  AppFolders folders;
  folders.app_data_folder = std::filesystem::path(*user_folder) / "Lorvane";
  folders.log_folder = folders.app_data_folder / "logs";
  std::error_code ec;
  // Has to be read before the next line creates the folder, or it would always be false.
  bool is_new = !std::filesystem::exists(folders.app_data_folder, ec);
  if (!ensure_folder(console, folders.app_data_folder)) return std::nullopt;
#ifdef _WIN32
  // Tied to the first run: a data folder that already exists without its projects folder is left
  // as it is.
  if (is_new && !ensure_folder(console, folders.projects_folder())) return std::nullopt;
#else
  (void)is_new;  // on Linux the first project creates "projects"
#endif
  if (!ensure_folder(console, folders.log_folder) ||
      !ensure_folder(console, folders.queries_folder()))
    return std::nullopt;
  console.line("Lorvane use next folder", native_path(folders.app_data_folder));
  return folders;
}

}  // namespace lorvane
