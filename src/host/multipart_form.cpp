/*
 * Reads two kinds of HTML form body. For a multipart one, formBoundary takes the boundary from the
 * Content-Type, and parseForm splits the body at it, reading each part's name through parameter().
 * urlEncodedField instead scans pairs separated by & for one field. parseForm gives nothing at
 * all, not the parts so far, when the body breaks off or is malformed. The parts' data are views,
 * so the body must outlive them.
 */
#include "host/multipart_form.h"

#include "host/http_message.h"

namespace xmas::host {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The parameters of a header value after its first `;`: name=value or name="value".
std::optional<std::string> parameter(std::string_view value, std::string_view wanted) {
  std::size_t at = value.find(';');
  // On each pass `at` is the `;` before the next parameter, and value is cut down to what follows
  // it.
  while (at != std::string_view::npos) {
    value.remove_prefix(at + 1);
    const std::size_t equals = value.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view name = trim(value.substr(0, equals));
    value.remove_prefix(equals + 1);
    value = trim(value);
    std::string text;
    if (!value.empty() && value.front() == '"') {
      std::size_t i = 1;
      for (; i < value.size() && value[i] != '"'; ++i) {
        // A backslash is dropped and the character after it taken as it is, so `\"` adds a quote
        // and does not end the value.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        text += value[i];
      }
      if (i >= value.size()) return std::nullopt;
      value.remove_prefix(i + 1);
      // Searching only after the closing quote keeps a `;` inside it in the value: name="a;b"
      // gives a;b.
      at = value.find(';');
    } else {
      at = value.find(';');
      // When no `;` follows, `at` is npos and substr takes all the rest.
      text = std::string(trim(value.substr(0, at)));
    }
    if (sameLetters(name, wanted)) return text;
  }
  return std::nullopt;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> urlDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%') {
      // Both digits must be there: in "%41" i + 2 is 2 and the size 3, which passes; "%4" is
      // refused.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> formBoundary(std::string_view contentType) {
  const std::string_view type = trim(contentType.substr(0, contentType.find(';')));
  if (!sameLetters(type, "multipart/form-data")) return std::nullopt;
  auto boundary = parameter(contentType, "boundary");
  // 70 characters is the longest boundary the MIME standard allows.
  if (!boundary || boundary->empty() || boundary->size() > 70) return std::nullopt;
  return boundary;
}

std::optional<std::vector<FormPart>> parseForm(std::string_view body, std::string_view boundary) {
  constexpr std::size_t MAX_PART_HEADERS = 4096;
  const std::string delimiter = "--" + std::string(boundary);
  // The line break before a delimiter belongs to the delimiter, so it is left out of the part's
  // data.
  const std::string nextDelimiter = "\r\n" + delimiter;
  std::vector<FormPart> parts;
  std::size_t at;
  // The first delimiter may open the body with no line break before it; otherwise anything ahead
  // of it is skipped as a preamble.
  if (body.substr(0, delimiter.size()) == delimiter) {
    at = delimiter.size();
  } else {
    at = body.find(nextDelimiter);
    if (at == std::string_view::npos) return std::nullopt;
    at += nextDelimiter.size();
  }
  for (;;) {
    // `at` is just past a delimiter here, so it is at most body.size() and substr cannot throw.
    // Two dashes mark the closing delimiter; whatever follows is ignored.
    if (body.substr(at, 2) == "--") return parts;
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) ++at;
    if (body.substr(at, 2) != "\r\n") return std::nullopt;
    at += 2;
    const std::size_t headersEnd = body.find("\r\n\r\n", at);
    if (headersEnd == std::string_view::npos || headersEnd - at > MAX_PART_HEADERS)
      return std::nullopt;
    FormPart part;
    bool named = false;
    std::string_view headers = body.substr(at, headersEnd - at);
    while (!headers.empty()) {
      const std::size_t end = headers.find("\r\n");
      const std::string_view line = headers.substr(0, end);
      // The last header line has no line break within this view, so npos means that the loop is
      // done.
      headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + 2);
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) return std::nullopt;
      if (!sameLetters(trim(line.substr(0, colon)), "content-disposition")) continue;
      const std::string_view value = trim(line.substr(colon + 1));
      if (!sameLetters(trim(value.substr(0, value.find(';'))), "form-data")) return std::nullopt;
      auto name = parameter(value, "name");
      if (!name) return std::nullopt;
      part.name = *name;
      part.fileName = parameter(value, "filename");
      named = true;
    }
    if (!named) return std::nullopt;
    const std::size_t dataStart = headersEnd + 4;
    // An empty part has its delimiter directly after the blank line: dataEnd equals dataStart and
    // the data is empty.
    const std::size_t dataEnd = body.find(nextDelimiter, dataStart);
    if (dataEnd == std::string_view::npos) return std::nullopt;
    part.data = body.substr(dataStart, dataEnd - dataStart);
    parts.push_back(std::move(part));
    at = dataEnd + nextDelimiter.size();
  }
}

std::optional<std::string> urlEncodedField(std::string_view body, std::string_view name) {
  std::optional<std::string> found;
  while (!body.empty()) {
    const std::size_t end = body.find('&');
    const std::string_view pair = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    const std::size_t equals = pair.find('=');
    auto key = urlDecode(pair.substr(0, equals));
    // Names are compared after decoding, so `a%62=1` matches "ab"; a pair whose name does not
    // decode is passed over.
    if (!key || *key != name) continue;
    if (found) return std::nullopt;
    // A name without `=` counts as given with an empty value.
    found =
        urlDecode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
    if (!found) return std::nullopt;
  }
  return found;
}

}  // namespace xmas::host
