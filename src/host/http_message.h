#pragma once
// What the card host's server hands its routes and takes back: plain records, so that the
// routes are tested without a socket and know nothing of the server library.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xmas::host {

struct HttpRequest {
  std::string method;  // as sent: "GET", "HEAD", "POST", ...
  std::string target;  // the request target as sent, query string included
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string peer;  // the connection's remote address, without the port

  // The first header of that name (compared without case), or nothing.
  std::optional<std::string_view> header(std::string_view name) const;
  // The target without its query string.
  std::string_view path() const;
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // A body kept elsewhere (a site file's bytes), sent without a copy; when set, `body` is not.
  std::shared_ptr<const std::string> sharedBody;

  const std::string& bodyBytes() const { return sharedBody ? *sharedBody : body; }

  void set(std::string name, std::string value);
  std::optional<std::string_view> header(std::string_view name) const;
};

bool sameLetters(std::string_view a, std::string_view b);  // ASCII, without case

}  // namespace xmas::host
