/*
 * Finds and replaces headers by walking a plain list in order, with one ASCII comparison shared by
 * requests and responses.
 */
#include "host/http_message.h"

namespace xmas::host {

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only A to Z are folded, so the result does not depend on the locale.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (sameLetters(key, name)) return std::string_view(value);
  return std::nullopt;
}

std::string_view HttpRequest::path() const {
  const std::string_view t(target);
  // Without a "?" find gives npos, and substr then keeps the whole target.
  return t.substr(0, t.find('?'));
}

void HttpResponse::set(std::string name, std::string value) {
  for (auto& [key, old] : headers) {
    if (sameLetters(key, name)) {
      // The header keeps its place and its first spelling; only the value changes.
      old = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (sameLetters(key, name)) return std::string_view(value);
  return std::nullopt;
}

}  // namespace xmas::host
