// The two keys under which a detected template is remembered: the file-name pattern (the most
// telling word of the file name) and the name of the file's parent folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lorvane {

struct DigitsAndLetters {
  int digits = 0;
  int letters = 0;
  friend bool operator==(const DigitsAndLetters&, const DigitsAndLetters&) = default;
};

// Counts the digits 0-9 and the letters (a-z, A-Z and the Cyrillic U+0410-U+044F) of a UTF-8
// text. Other characters, including U+0401 and U+0451, count as neither.
DigitsAndLetters count_digits_and_letters(std::string_view text);

// The file-name pattern of a path, or none when no part of the name has 4 or more letters.
// Backslashes in `path` become slashes; the caller's text keeps that change.
std::optional<std::string> extract_file_name_pattern(std::string& path);

// The name of the folder that holds the file, or none for a path of at most two pieces.
// Backslashes in `path` become slashes; the caller's text keeps that change.
std::optional<std::string> get_file_parent_folder_name(std::string& path);

}  // namespace lorvane
