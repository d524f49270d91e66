#pragma once
// The built site, read into memory when the host starts: each file with its type, its entity
// tag, gzip made once for text and wasm, and a .gz or .br that lies beside it. A request names
// a file of this table or nothing: no path reaches the disk.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace xmas::host {

struct SiteFile {
  using Bytes = std::shared_ptr<const std::string>;
  std::string type;
  Bytes bytes;
  Bytes gzip;    // none: not worth compressing
  Bytes brotli;  // only a precompressed .br beside it
  std::string etag;
  bool immutable = false;  // the name changes with the content: a long lifetime is safe
};

class Site {
 public:
  // Reads every regular file under `folder` (not following links, leaving out names that begin
  // with a dot); std::runtime_error when the folder has no index.html.
  explicit Site(const std::string& folder);
  Site() = default;

  // The file for a request's path ("/" is /index.html), after percent-decoding; nothing for a
  // path that names no file, or climbs, or holds a backslash, a NUL or an empty segment.
  const SiteFile* find(std::string_view path) const;
  const std::string& folder() const { return folder_; }
  // The hashes of a page's inline scripts ("script") or styles ("style"), from the build's
  // csp-hashes.txt, each quoted for a policy ('sha256-...').
  std::string inlineHashes(std::string_view page, std::string_view kind) const;

 private:
  std::string folder_;
  std::map<std::string, SiteFile, std::less<>> files_;
  std::multimap<std::string, std::pair<std::string, std::string>, std::less<>> hashes_;
};

std::string contentTypeOf(std::string_view fileName);
// Level 9 for what is made once; a page made for each request takes a quicker level.
std::string gzipped(std::string_view bytes, int level = 9);
// What gzipped() made, back; std::runtime_error for anything else.
std::string gunzipped(std::string_view gzip);
// Percent-decoding of a path; nothing for a bad escape.
std::optional<std::string> percentDecoded(std::string_view text);

}  // namespace xmas::host
