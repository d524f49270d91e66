/*
 * Loads a built web site into a table once and answers requests from that table. The constructor
 * walks the folder, gives each file a type, an entity tag and, where it pays, a gzip form, then
 * attaches the compressed files found beside their originals and reads the policy hashes. Lookups
 * decode and check a path before searching the table; they change nothing, so the table stays as
 * the constructor left it.
 */
#include "host/site_files.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/card_tokens.h"

namespace xmas::host {

namespace {

namespace fs = std::filesystem;

// An empty file gives an empty string: streaming nothing sets the fail bit on `text`, not on `in`.
// A file that cannot be opened leaves `in` failed without end-of-file, and that throws.
std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) throw std::runtime_error(path.string() + ": cannot be read");
  return text.str();
}

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Prefixes are compared because a type may carry "; charset=utf-8". PNG, JPEG and the like are
// left out, being compressed already.
bool compressible(std::string_view type) {
  return type.starts_with("text/") || type.starts_with("application/javascript") ||
         type.starts_with("application/json") || type.starts_with("application/manifest+json") ||
         type == "application/wasm" || type.starts_with("image/svg+xml");
}

// A segment of eight or more hex digits between dots or after a dash: a name made from the
// content (app.3f9c2a1b.js, chunk-8e1f00aa.wasm).
bool namedByContent(std::string_view name) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (hex) {
      ++run;
      continue;
    }
    // In app.3f9c2a1b.js the second dot is at i = 12 with run = 8, and name[3] is the first dot,
    // so it matches. `i > run` rules out a run at the very start of the name, where the index
    // would wrap below zero.
    if (c == '.' && run >= 8 && i > run && (name[i - run - 1] == '.' || name[i - run - 1] == '-'))
      return true;
    run = 0;
  }
  return false;
}

}  // namespace

std::string contentTypeOf(std::string_view name) {
  static const std::pair<std::string_view, std::string_view> TYPES[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".wasm", "application/wasm"},
      {".ddr", "application/octet-stream"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".ico", "image/vnd.microsoft.icon"},
      {".txt", "text/plain; charset=utf-8"},
  };
  for (const auto& [ending, type] : TYPES)
    if (endsWith(name, ending)) return std::string(type);
  return "application/octet-stream";
}

std::string gzipped(std::string_view bytes, int level) {
  z_stream z{};
  // 15 is the largest window; the added 16 asks zlib for a gzip header and trailer instead of its
  // own.
  if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("zlib: deflateInit2");
  // The bound depends on the settings, so it is asked after deflateInit2. With that much room a
  // single Z_FINISH call can complete the stream.
  std::string out(deflateBound(&z, bytes.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int code = deflate(&z, Z_FINISH);
  // The length is read and the stream freed before the result is checked, so that a throw does not
  // leak zlib's state.
  out.resize(z.total_out);
  deflateEnd(&z);
  if (code != Z_STREAM_END) throw std::runtime_error("zlib: deflate");
  return out;
}

std::string gunzipped(std::string_view gzip) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) throw std::runtime_error("zlib: inflateInit2");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  z.avail_in = static_cast<uInt>(gzip.size());
  std::string out;
  char chunk[65536];
  int code = Z_OK;
  // Each pass yields at most 64 KiB. Input that is cut short ends in Z_BUF_ERROR once inflate can
  // make no progress, so the loop stops and the check below throws instead of returning part of
  // the text.
  while (code == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    code = inflate(&z, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - z.avail_out);
  }
  inflateEnd(&z);
  if (code != Z_STREAM_END) throw std::runtime_error("zlib: not a whole gzip stream");
  return out;
}

std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%4" is refused since i + 2 equals its size of 2,
    // while "%41" gives 4 * 16 + 1 = 65, the letter A.
    if (i + 2 >= text.size()) return std::nullopt;
    auto hex = [](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

Site::Site(const std::string& folder) : folder_(folder) {
  const fs::path root(folder);
  if (!fs::is_regular_file(root / "index.html"))
    throw std::runtime_error(folder + ": not a built site (no index.html)");
  // Set aside until the walk is over, because directory order is unspecified and a .gz may turn up
  // before the file it belongs to.
  std::map<std::string, std::string> precompressed;  // "/x.js.gz" -> bytes
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(".")) {
      // Skipping the entry alone would still let the walk descend into it and load files that
      // find() refuses to name.
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink() || !it->is_regular_file()) continue;
    const std::string path = "/" + fs::relative(it->path(), root).generic_string();
    if (endsWith(path, ".gz") || endsWith(path, ".br")) {
      precompressed[path] = readWhole(it->path());
      continue;
    }
    SiteFile file;
    file.type = contentTypeOf(path);
    file.bytes = std::make_shared<const std::string>(readWhole(it->path()));
    // The 22 characters kept carry 132 bits of the digest; the quotes are part of an entity tag's
    // syntax.
    file.etag = "\"" + base64Url(sha256(*file.bytes)).substr(0, 22) + "\"";
    file.immutable = namedByContent(name);
    if (compressible(file.type) && file.bytes->size() > 512) {
      std::string gz = gzipped(*file.bytes);
      if (gz.size() < file.bytes->size())
        file.gzip = std::make_shared<const std::string>(std::move(gz));
    }
    files_.emplace(path, std::move(file));
  }
  for (auto& [path, bytes] : precompressed) {
    // Both endings have three characters, so "/app.js.gz" looks for "/app.js". When that exists,
    // the .gz replaces the gzip made above.
    const std::string base = path.substr(0, path.size() - 3);
    auto found = files_.find(base);
    if (found == files_.end()) {  // a compressed file alone is a file like any other
      SiteFile file;
      file.type = contentTypeOf(path);
      file.bytes = std::make_shared<const std::string>(std::move(bytes));
      file.etag = "\"" + base64Url(sha256(*file.bytes)).substr(0, 22) + "\"";
      files_.emplace(path, std::move(file));
      continue;
    }
    (endsWith(path, ".gz") ? found->second.gzip : found->second.brotli) =
        std::make_shared<const std::string>(std::move(bytes));
  }
  // Each entry is three words separated by white space. Without the file the first read fails and
  // hashes_ stays empty.
  std::ifstream hashes(root / "csp-hashes.txt");
  std::string page, kind, hash;
  while (hashes >> page >> kind >> hash) hashes_.emplace(page, std::make_pair(kind, hash));
}

const SiteFile* Site::find(std::string_view rawPath) const {
  auto decoded = percentDecoded(rawPath);
  if (!decoded || decoded->empty() || decoded->front() != '/') return nullptr;
  std::string path = std::move(*decoded);
  // The checks look at the decoded text, so "%2e%2e" is met as ".." in the loop below.
  if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) return nullptr;
  // Done before the segments are checked, as a trailing slash would otherwise count as an empty
  // segment: "/de/" becomes "/de/index.html".
  if (path.back() == '/') path += "index.html";
  // Every segment a name: no "", "." or "..".
  for (std::size_t at = 1; at <= path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view segment = std::string_view(path).substr(at, end - at);
    if (segment.empty() || segment == "." || segment == ".." || segment.front() == '.')
      return nullptr;
    at = end + 1;
  }
  const auto found = files_.find(path);
  // The pointer leads into the table, so it must not outlive it.
  return found == files_.end() ? nullptr : &found->second;
}

// Each hash is preceded by a space, so the result can be appended straight to a directive; it is
// empty when the page has none of that kind.
std::string Site::inlineHashes(std::string_view page, std::string_view kind) const {
  std::string out;
  const auto [first, last] = hashes_.equal_range(page);
  for (auto it = first; it != last; ++it)
    if (it->second.first == kind) out += " '" + it->second.second + "'";
  return out;
}

}  // namespace xmas::host
