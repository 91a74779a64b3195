/*
 * Turns a block of alternating keys and values into a fresh Config and puts it into the session
 * only when the whole block was accepted. Each value passes through two steps: the words with a
 * meaning become values, then the field's own type decides whether the kind fits. The first misfit
 * ends the evaluation with one message, and the partly filled record is dropped. The database
 * kinds are tested last, on the finished record, so defaults are tested as well.
 */
#include "project/config_loader.h"

#include <variant>

#include "project/project_loaders.h"
#include "project/project_paths.h"
#include "store/config_keys.h"
#include "store/notation.h"

namespace lorvane {

namespace {

// The evaluated value: the words true, false and none stand for values; any other bare word has
// no value here.
std::optional<Value> evaluate(const Value& v) {
  // Other kinds pass through unchanged; whether they fit is left to store, which knows the field.
  if (v.is_word()) {
    const auto& word = v.spelling();
    if (equal_ignoring_case(word, "true")) return Value::logic(true);
    if (equal_ignoring_case(word, "false")) return Value::logic(false);
    if (equal_ignoring_case(word, "none")) return Value::none();
    return std::nullopt;
  }
  return v;
}

// Stores `v` into the field; returns what the field expects when the kind does not fit.
std::optional<std::string> store(Config& config, const ConfigFieldTarget& target, const Value& v) {
  // The overload is picked by the type of the member pointer held in `target`, so std::visit
  // compiles only while each type in that variant has one here. A returned text completes "must be
  // ..." in the message; nullopt means the value was stored.
  struct Visitor {
    Config& config;
    const Value& v;
    std::optional<std::string> operator()(std::string Config::*m) const {
      if (!v.is_string()) return "a string";
      config.*m = v.as_string();
      return std::nullopt;
    }
    std::optional<std::string> operator()(bool Config::*m) const {
      if (!v.is_logic()) return "true or false";
      config.*m = v.as_logic();
      return std::nullopt;
    }
    std::optional<std::string> operator()(std::optional<bool> Config::*m) const {
      // For an optional field none is a value of its own: it empties the field, even where the
      // default held something.
      if (v.is_none()) {
        config.*m = std::nullopt;
      } else if (v.is_logic()) {
        config.*m = v.as_logic();
      } else {
        return "true, false or none";
      }
      return std::nullopt;
    }
    std::optional<std::string> operator()(std::optional<std::string> Config::*m) const {
      if (v.is_none()) {
        config.*m = std::nullopt;
      } else if (v.is_string()) {
        config.*m = v.as_string();
      } else {
        return "a string or none";
      }
      return std::nullopt;
    }
    std::optional<std::string> operator()(DatabaseName Config::*m) const {
      if (!v.is_string()) return "a string";
      config.*m = DatabaseName(v.as_string());
      return std::nullopt;
    }
    std::optional<std::string> operator()(int Config::*m) const {
      if (!v.is_integer() || v.as_integer() <= 0) return "a positive integer";
      config.*m = v.as_integer();
      return std::nullopt;
    }
  };
  return std::visit(Visitor{config, v}, target);
}

// Callers pass the value as written in the file, not the evaluated one, so a string field given
// true is reported as "the word true".
std::string describe(const Value& v) {
  if (v.is_word()) return "the word " + v.spelling();
  return std::string(kind_name(v.kind())) + " " + write(v);
}

}  // namespace

EvaluatedConfig evaluate_config(const Value& block, const std::filesystem::path& file) {
  const std::string where = "[ERROR] project config file " + file.string() + ": ";
  if (!block.is_block()) return {std::nullopt, where + "expected key/value pairs"};
  Config config;
  const auto& values = block.as_block().values();
  // Keys stand at even positions. A forgotten value shifts the pairs: in "a: b: 1" the second key
  // is taken as the value of the first, and the 1 is then refused as a key.
  for (std::size_t i = 0; i < values.size(); i += 2) {
    const Value& key = values[i];
    if (!key.is_set_word())
      return {std::nullopt, where + "expected a key such as db-name: but found " + describe(key) +
                                "; the configuration was not changed"};
    if (i + 1 >= values.size())
      return {std::nullopt, where + "the key " + key.spelling() +
                                " has no value; the configuration was not changed"};
    const ConfigField* field = find_config_field(key.spelling());
    // Skipped before its value is evaluated, so an unknown key may carry a value of any kind, but
    // it must still have one.
    if (!field) continue;  // not a setting of this program
    auto evaluated = evaluate(values[i + 1]);
    std::optional<std::string> expected;
    if (!evaluated) {
      expected = "true, false, none, a string or a number";
    } else {
      expected = store(config, field->target, *evaluated);
    }
    if (expected)
      return {std::nullopt, where + std::string(field->key) + " must be " + *expected + ", not " +
                                describe(values[i + 1]) + "; the configuration was not changed"};
  }
  // A database the connection step cannot reach is refused at once, in that step's words,
  // rather than found when a run starts.
  const DatabaseKind source = config.source_database.kind();
  // Tested after the loop because a later key of the same name may replace an earlier one. The
  // source must be one of two kinds, while the target is refused only when its kind is Unknown.
  if (source != DatabaseKind::SQLite && source != DatabaseKind::PostgreSQL)
    return {std::nullopt, "Unkonow DB: " + config.source_database.spelling()};
  if (config.target_database.is(DatabaseKind::Unknown))
    return {std::nullopt, "Unkonow DB: " + config.target_database.spelling()};
  return {config, {}};
}

MaybeError load_job_config(Session& session) {
  if (!session.project_state.project_name) return make_error(ErrorId::ProjectNotOpen);
  auto file = project_paths(session.folders, *session.project_state.project_name).config();
  auto read = read_project_block(session, file, "[ERROR] project config file do not exists:");
  if (!read.ok()) return read.error();
  EvaluatedConfig evaluated = evaluate_config(read.value(), file);
  if (!evaluated.config) {
    session.console.line(evaluated.error);
    return make_error(evaluated.error);
  }
  // The whole record is replaced, so a setting absent from the file returns to its default instead
  // of keeping what an earlier load put into the session.
  session.config = std::move(*evaluated.config);
  return std::nullopt;
}

}  // namespace lorvane
