/*
 * Reads the command line into HostOptions and refuses combinations the host does not accept. CLI11
 * checks syntax, ranges and exclusions first; only then are the listening address split, the
 * connection string searched for a password and the public address completed, since these need the
 * final values. Refusals leave as UsageError, while help and version return early with exitNow
 * set.
 */
#include "host/host_options.h"

#include <arpa/inet.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "common/errors.h"

namespace xmas::host {

namespace {

constexpr const char* HELP_FOOTER = R"(
Commands:
  remove ID   delete the card ID (with the same --data or --database as the host)

Without --data or --database the cards are kept in SQLite in $STATE_DIRECTORY (systemd's) or
./host-data. The database password comes from libpq's password file (PGPASSFILE, or a
credential systemd hands over), never from the command line.
Exit status: 0 after SIGTERM or SIGINT, once the requests in flight are answered; 2 for a usage
error; 1 when the site, the store or the address cannot be used.)";

std::string lower(std::string s) {
  // tolower takes no negative value but EOF, and a byte above 127 can be negative as a plain char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

ListenAddress parseListenAddress(const std::string& text) {
  ListenAddress out;
  std::string host, port;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    // "[::1]:8080" has its closing bracket at 4, so the address is the 3 characters from 1 and the
    // port starts at 6; "[::1]" alone is refused here.
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
      throw UsageError("--listen: \"" + text + "\" is not [IPV6]:PORT");
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    unsigned char bytes[16];
    if (inet_pton(AF_INET6, host.c_str(), bytes) != 1)
      throw UsageError("--listen: \"" + host + "\" is not an IPv6 address");
  } else {
    // Splitting at the last colon leaves an unbracketed "::1:8080" with the host "::1", which the
    // IPv4 check then refuses.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) throw UsageError("--listen: \"" + text + "\" is not ADDR:PORT");
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // inet_pton serves only as a test: the bytes are dropped and the text is kept.
    unsigned char bytes[4];
    if (inet_pton(AF_INET, host.c_str(), bytes) != 1)
      throw UsageError("--listen: \"" + host + "\" is not an IPv4 address (IPv6 as [::1]:8080)");
  }
  // Length and digits are tested before stoi, so it neither throws nor overflows: the largest text
  // to reach it is 99999. Port 0 passes.
  if (port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) > 65535)
    throw UsageError("--listen: \"" + port + "\" is not a port");
  out.address = host;
  out.port = static_cast<unsigned short>(std::stoi(port));
  return out;
}

bool isLoopback(const std::string& address) {
  unsigned char bytes[16];
  if (inet_pton(AF_INET, address.c_str(), bytes) == 1) return bytes[0] == 127;
  return address == "::1";
}

bool carriesPassword(const std::string& conninfo) {
  const std::string text = lower(conninfo);
  if (text.starts_with("postgresql://") || text.starts_with("postgres://")) {
    // In a URI the user part ends at the last @ of the authority. "ann:pw@db" has a colon before
    // it and so carries a password; in "ann@db:5432" the colon only marks the port.
    const std::size_t start = text.find("://") + 3;
    const std::size_t end = text.find_first_of("/?", start);
    const std::string authority = text.substr(start, end - start);
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos && authority.substr(0, at).find(':') != std::string::npos)
      return true;
    return text.find("password=") != std::string::npos;
  }
  // key = value pairs: a "password" key, however spaced.
  std::size_t at = 0;
  while ((at = text.find("password", at)) != std::string::npos) {
    std::size_t next = at + 8;
    while (next < text.size() && text[next] == ' ') ++next;
    // Only a key counts: "password = x" matches, while the value in "user=password dbname=x" does
    // not.
    const bool startsWord = at == 0 || text[at - 1] == ' ';
    if (startsWord && next < text.size() && text[next] == '=') return true;
    at = next;
  }
  return false;
}

HostOptions parseHostOptions(int argc, char** argv, const std::string& version) {
  HostOptions o;
  CLI::App app{
      "Serves the Christmas card's site and keeps the cards its maker publishes, each "
      "at a short address with a link preview of its own.",
      "xmascard-host"};
  app.footer(HELP_FOOTER);
  app.set_version_flag("--version", "xmascard-host " + version);
  std::string listen = "127.0.0.1:8080";
  app.add_option("--listen", listen,
                 "ADDR:PORT to listen on (default 127.0.0.1:8080; IPv6 as [::1]:8080)");
  app.add_option("--site", o.site,
                 "the built site's folder (default: the built or installed site)");
  auto* data = app.add_option("--data", o.data, "SQLite's folder, created if missing and locked");
  auto* database = app.add_option("--database", o.database,
                                  "a PostgreSQL connection string, without a password");
  // Giving both stores is a parse error, so at most one of the two is set afterwards.
  data->excludes(database);
  app.add_option("--public-url", o.publicUrl,
                 "the address people reach the host by (required unless it listens on loopback)");
  app.add_option("--trusted-proxy", o.trustedProxy,
                 "the one peer whose X-Forwarded-For is believed");
  app.add_option("--max-card-bytes", o.maxCardBytes,
                 "a publish request's whole body (default 1000000)")
      ->check(CLI::Range(1000, 100'000'000));
  app.add_option("--uploads-per-hour", o.uploadsPerHour,
                 "per client address, an IPv6 one per /64 (default 30)")
      ->check(CLI::Range(0, 1'000'000'000));
  app.add_option("--max-store-mb", o.maxStoreMegabytes,
                 "the bytes of stored cards, in MB (default 1024)")
      ->check(CLI::Range(int64_t{1}, int64_t{100'000'000}));
  app.add_option("--keep-days", o.keepDays, "cards older than this are removed (default 400)")
      ->check(CLI::Range(1, 100'000));
  CLI::App* remove = app.add_subcommand("remove", "delete a card");
  std::string removeId;
  remove->add_option("ID", removeId, "the card's id")->required();
  try {
    // The help and version exceptions derive from ParseError, so their handlers must stand before
    // its own, or --help would end as a usage error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    // The listening address is still unparsed here, so a caller must test exitNow before using the
    // other fields.
    o.exitNow = true;
    return o;
  } catch (const CLI::CallForVersion&) {
    std::cout << "xmascard-host " << version << "\n";
    o.exitNow = true;
    return o;
  } catch (const CLI::ParseError& e) {
    throw UsageError(e.what());
  }
  o.listen = parseListenAddress(listen);
  if (*remove) o.removeId = removeId;
  if (o.database && carriesPassword(*o.database))
    throw UsageError(
        "--database: give the password in libpq's password file (PGPASSFILE), "
        "not in the connection string");
  if (o.publicUrl) {
    std::string& url = *o.publicUrl;
    if (!(url.starts_with("http://") || url.starts_with("https://")) ||
        url.find_first_of("\"'<> \\") != std::string::npos || url.find('?') != std::string::npos ||
        url.find('#') != std::string::npos)
      throw UsageError("--public-url: \"" + url + "\" is not an http(s) address");
    // The scheme check above rules out an empty text, so back() is valid; the slash lets a
    // relative path be appended directly.
    if (url.back() != '/') url += '/';
  } else if (!o.removeId && !isLoopback(o.listen.address)) {
    // Removing a card serves no requests, so it needs no public address.
    throw UsageError("--public-url is needed when the host listens beyond loopback");
  }
  return o;
}

}  // namespace xmas::host
