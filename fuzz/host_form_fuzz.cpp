// Arbitrary bytes as a publish request's body and its Content-Type, as the card host reads them:
// the form parser ends on every input, and every part it finds lies inside the body, between
// delimiters it really found; a url-encoded key decodes or is refused.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/multipart_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first line is the Content-Type, the rest the body.
  const size_t end = input.find('\n');
  const std::string_view type = input.substr(0, end);
  const std::string_view body = end == std::string_view::npos ? "" : input.substr(end + 1);
  if (const auto boundary = xmas::host::formBoundary(type)) {
    if (boundary->empty() || boundary->size() > 70) std::abort();
    if (const auto parts = xmas::host::parseForm(body, *boundary)) {
      for (const auto& part : *parts) {
        if (part.data.data() < body.data() ||
            part.data.data() + part.data.size() > body.data() + body.size())
          std::abort();
        // Each part's bytes are followed by a delimiter line.
        const std::string_view after =
            body.substr(static_cast<size_t>(part.data.data() - body.data()) + part.data.size());
        if (after.substr(0, 4 + boundary->size()) != "\r\n--" + *boundary) std::abort();
      }
    }
  }
  (void)xmas::host::urlEncodedField(body, "key");
  return 0;
}
