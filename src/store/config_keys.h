// The keys of "config.txt" and the fields of Config they fill, in the order of the configuration
// template. The loader evaluates the file through this table; the settings writer and the
// settings pages use it to learn each key's kind and to read a key's value from the record.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "store/config.h"
#include "store/value.h"

namespace lorvane {

// A field of Config and the kinds of value it takes.
using ConfigFieldTarget =
    std::variant<std::string Config::*, bool Config::*, std::optional<bool> Config::*,
                 std::optional<std::string> Config::*, int Config::*, DatabaseName Config::*>;

struct ConfigField {
  std::string_view key;
  ConfigFieldTarget target;
};

// Every key the record knows, in the template's order (the optional keys last).
std::span<const ConfigField> config_fields();
// The field of a key (compared without regard to letter case), or nullptr.
const ConfigField* find_config_field(std::string_view key);

// What a field holds (a database name is a text).
enum class ConfigFieldKind { Text, OptionalText, Logic, OptionalLogic, Integer };
ConfigFieldKind config_field_kind(const ConfigField& field);

// The key's value in the record as the notation holds it: a string, a logic, an integer, or
// none for an optional field that is not set.
Value config_value(const Config& config, const ConfigField& field);

}  // namespace lorvane
