// The one-shot conversion of one XML file given on the command line into BASE.json or
// BASE.sql. The result is made in memory first and the file is written only when parsing and
// conversion succeeded, so a failed run never leaves a file that looks like a result.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/session.h"
#include "output/text_sink.h"

namespace lorvane {

// The conversion asked for by "-file=", "-outfolder=" and "-format=" (each possibly absent).
struct ConversionRequest {
  std::optional<std::string> input_file;     // F
  std::optional<std::string> output_folder;  // O
  std::optional<std::string> format;         // T
};

enum class OutputFormat { Json, Sql, Unknown };
OutputFormat output_format(std::string_view text);  // "json" / "sql" in any case

// F split into the part after its last "\" or "/" up to the first ".xml" (the base name) and
// the part up to and including that separator (the source folder). Nothing when F holds no
// separator or the base name is empty.
struct InputFileParts {
  std::string base_name;
  std::string source_folder;
};
std::optional<InputFileParts> split_input_file(std::string_view input_file);

// A relative path is taken inside the data folder, the working directory of the program.
std::filesystem::path resolve_against_data_folder(const Session& session, std::string_view path);

// The file a conversion writes: BASE.json or BASE.sql in the output folder, or in the input's
// own folder when none is given, taken inside the data folder when relative.
std::filesystem::path conversion_output_path(const Session& session, const InputFileParts& input,
                                             const std::optional<std::string>& output_folder,
                                             OutputFormat format);

// Runs the conversion; true when the output file was written. Needs input_file and format.
// `process_ends_after` when nothing follows the conversion in this process.
bool convert_single_file(Session& session, const ConversionRequest& request,
                         bool process_ends_after);

// One conversion of many into the same folders: the file is written, synced and renamed as
// above, but its folder is not synced and the query logs are neither cleared nor written. The
// caller syncs each output folder once after the last file, clears the logs once and makes the
// log from the last file converted (`log_left` says whether this file's SQL text is a log).
//
// With `place_later` set by the caller, a conversion whose text went whole into its temporary
// file returns true with the output in `unplaced`, neither synced nor renamed and nothing
// printed for it yet; place_batch_output then finishes it (on any thread, with a session of its
// own for the console and the log folder) and prints what the conversion would have printed.
struct BatchConversion {
  bool place_later = false;
  std::filesystem::path output;
  bool log_left = false;
  std::unique_ptr<TextSink> unplaced;
};
bool convert_file_of_batch(Session& session, const ConversionRequest& request,
                           BatchConversion& batch);
// Syncs and renames an output left unplaced: "Generated: F" and true, or the failure printed
// (the query log then made from the text when the text is a log) and false.
bool place_batch_output(Session& session, BatchConversion& batch);

}  // namespace lorvane
