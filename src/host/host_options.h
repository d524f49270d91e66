#pragma once
// xmascard-host's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/http_server.h"

namespace xmas::host {

struct HostOptions {
  ListenAddress listen;
  std::string site;                     // empty: the built or installed site
  std::optional<std::string> data;      // SQLite folder
  std::optional<std::string> database;  // PostgreSQL connection string (no password)
  std::optional<std::string> publicUrl;
  std::optional<std::string> trustedProxy;
  std::size_t maxCardBytes = 1'000'000;
  int uploadsPerHour = 30;
  int64_t maxStoreMegabytes = 1024;
  int keepDays = 400;
  std::optional<std::string> removeId;  // `remove ID`
  bool exitNow = false;                 // --help or --version was answered
};

// Throws UsageError (status 2) for a bad command line; prints --help and --version itself.
HostOptions parseHostOptions(int argc, char** argv, const std::string& version);

// "127.0.0.1:8080", "[::1]:8080"; UsageError otherwise.
ListenAddress parseListenAddress(const std::string& text);
bool isLoopback(const std::string& address);
// Whether a libpq connection string carries a password (key=value or URI form).
bool carriesPassword(const std::string& conninfo);

}  // namespace xmas::host
