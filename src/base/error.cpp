#include "base/error.h"

namespace lorvane {

std::string ErrorValue::message() const {
  if (category == "user" && id == "message" && args.size() == 1) return args[0];
  std::string text = category + " " + id;
  for (const auto& a : args) text += " " + a;
  return text;
}

ErrorValue make_error(std::string message) {
  return ErrorValue{"user", "message", {std::move(message)}};
}

ErrorValue make_error(std::string category, std::string id, std::vector<std::string> args) {
  return ErrorValue{std::move(category), std::move(id), std::move(args)};
}

Error::Error(ErrorValue value) : std::runtime_error(value.message()), value_(std::move(value)) {}

void raise(std::string message) {
  throw Error(make_error(std::move(message)));
}
void raise(ErrorValue value) {
  throw Error(std::move(value));
}

}  // namespace lorvane
