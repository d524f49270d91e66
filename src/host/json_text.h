#pragma once
// The little JSON the host writes: objects of strings and numbers, escaped.

#include <string>
#include <string_view>

namespace xmas::host {

std::string jsonString(std::string_view text);

// {"k": v, ...} built a member at a time; values are written as given (use jsonString).
class JsonObject {
 public:
  JsonObject& raw(std::string_view key, std::string_view json);
  JsonObject& text(std::string_view key, std::string_view value) {
    return raw(key, jsonString(value));
  }
  std::string str() const { return "{" + members_ + "}"; }

 private:
  std::string members_;
};

}  // namespace xmas::host
