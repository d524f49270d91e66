#pragma once
// multipart/form-data bodies (RFC 7578): the parts' names, file names and bytes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xmas::host {

struct FormPart {
  std::string name;
  std::optional<std::string> fileName;
  std::string_view data;  // into the body
};

// The boundary a Content-Type of multipart/form-data names, or nothing for any other type.
std::optional<std::string> formBoundary(std::string_view contentType);

// The parts in order, or nothing for a body that is not well formed (a part without a name, no
// closing delimiter, a part's headers past 4 KiB).
std::optional<std::vector<FormPart>> parseForm(std::string_view body, std::string_view boundary);

// One value of an application/x-www-form-urlencoded body, decoded; nothing when missing, given
// twice or badly encoded.
std::optional<std::string> urlEncodedField(std::string_view body, std::string_view name);

}  // namespace xmas::host
