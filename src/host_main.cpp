// xmascard-host: the card's site, and the cards its maker publishes, each at its own address.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "common/errors.h"
#include "host/card_host.h"
#include "host/card_tokens.h"
#include "host/host_options.h"
#include "host/http_server.h"
#include "host/postgres_store.h"
#include "host/sqlite_store.h"

namespace {

using namespace xmas;
using namespace xmas::host;

constexpr auto SHUTDOWN_GRACE = std::chrono::seconds(5);
constexpr auto SWEEP_INTERVAL = std::chrono::hours(1);

// The built site beside a build (build/../build-web/site), or the installed one.
std::string defaultSite() {
  // The link names the running program, so the relative candidates do not depend on the working
  // directory. The first folder that holds an index.html wins.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  for (const auto& candidate : {exe / "../share/xmascard-host/site", exe / "../build-web/site",
                                std::filesystem::path(XMAS_HOST_SITE_DIR)}) {
    if (std::filesystem::is_regular_file(candidate / "index.html"))
      return std::filesystem::weakly_canonical(candidate).string();
  }
  // Returned though it has no index.html either; the Site constructor then throws with this folder
  // in its message.
  return XMAS_HOST_SITE_DIR;
}

std::string defaultData() {
  // systemd sets this for a service with a state directory. Unset or empty, the data goes to a
  // folder under the working directory.
  if (const char* state = std::getenv("STATE_DIRECTORY"); state && *state) return state;
  return "host-data";
}

std::unique_ptr<CardStore> openStore(const HostOptions& o) {
  if (o.database) return openPostgresStore(*o.database);
  // A removal opens the folder without the host's lock, so it can run while a host is serving.
  return openSqliteStore(o.data.value_or(defaultData()), !o.removeId);
}

std::string loopbackUrl(const ListenAddress& at, unsigned short port) {
  const bool v6 = at.address.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + at.address + "]" : at.address) + ":" + std::to_string(port) + "/";
}

int64_t unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int serve(const HostOptions& o) {
  // Every thread made from here on leaves SIGTERM and SIGINT to the one that waits for them.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  std::unique_ptr<CardStore> store = openStore(o);
  Site site(o.site.empty() ? defaultSite() : o.site);

  ServerLimits limits;
  limits.maxBodyBytes = o.maxCardBytes;
  // Empty for now: the host's configuration needs the port, which is asked of the server. The
  // handlers hold a reference to this pointer, so it must be filled before server.run().
  std::unique_ptr<CardHost> host;
  HttpServer server(
      o.listen, limits, [&host](const HttpRequest& r) { return host->handle(r); },
      [&host](int status) { return host->refusal(status); });

  HostConfig config;
  config.publicUrl = o.publicUrl.value_or(loopbackUrl(o.listen, server.port()));
  config.ownOrigins.push_back(originOf(config.publicUrl));
  if (isLoopback(o.listen.address)) {
    const std::string port = ":" + std::to_string(server.port());
    // A browser on the same machine may use any of these names, and each is a different origin.
    for (const char* name : {"http://127.0.0.1", "http://localhost", "http://[::1]"})
      config.ownOrigins.push_back(name + port);
  }
  config.trustedProxy = o.trustedProxy;
  config.maxCardBytes = o.maxCardBytes;
  config.uploadsPerHour = o.uploadsPerHour;
  // Megabytes are decimal here: 500 become 500,000,000 bytes.
  config.maxStoreBytes = o.maxStoreMegabytes * 1000 * 1000;
  config.version = XMAS_VERSION;
  // The host is given the store by dereference; `store` is declared earlier and so is destroyed
  // after it.
  host = std::make_unique<CardHost>(config, std::move(site), *store);

  // Old cards go before the first request is answered, and every hour after.
  auto sweep = [&store, &o] {
    // Nothing may escape: on the sweeper's thread an uncaught exception would end the process. A
    // failed sweep is logged and tried again an hour later.
    try {
      // Widened before the multiplication, so the product is computed in 64 bits; 30 days make
      // 2,592,000 seconds.
      store->removeOlderThan(unixSeconds() - int64_t{o.keepDays} * 86400);
    } catch (const std::exception& e) {
      std::cerr << "xmascard-host: removing old cards failed: " << e.what() << "\n";
    }
  };
  sweep();
  std::mutex sweepLock;
  std::condition_variable sweepWake;
  bool stopping = false;
  // wait_for returns the predicate: false after an hour without a stop, which leads to a sweep,
  // and true once `stopping` is set, which ends the thread. The lock is held during a sweep, so
  // shutdown waits for one in progress.
  std::thread sweeper([&] {
    std::unique_lock lock(sweepLock);
    while (!sweepWake.wait_for(lock, SWEEP_INTERVAL, [&] { return stopping; })) sweep();
  });

  std::thread stopper([&server, stops] {
    int signal = 0;
    // sigwait needs the signals blocked, as they were above. It returns on an ordinary thread, so
    // stop() is not bound by the limits of a signal handler.
    sigwait(&stops, &signal);
    server.stop(SHUTDOWN_GRACE);
  });
  std::cerr << "xmascard-host: serving " << config.publicUrl << " on port " << server.port()
            << (o.database ? " (PostgreSQL)"
                           : " (SQLite in " + o.data.value_or(defaultData()) + ")")
            << std::endl;
  server.run();
  {
    std::lock_guard lock(sweepLock);
    // Set under the lock, so the change cannot fall between the sweeper's test and its wait and go
    // unnoticed for an hour.
    stopping = true;
  }
  sweepWake.notify_all();
  sweeper.join();
  // The stopper waits for a signal that may not come now (run() can end by itself only after
  // one did): it is gone with the process.
  stopper.detach();
  std::cerr << "xmascard-host: stopped" << std::endl;
  return 0;
}

int removeCard(const HostOptions& o) {
  std::unique_ptr<CardStore> store = openStore(o);
  // An id of the wrong shape is not passed to the store and gets the same answer as one without a
  // card.
  if (!looksLikeCardId(*o.removeId) || !store->remove(*o.removeId)) {
    std::cerr << "xmascard-host: no card " << *o.removeId << "\n";
    return 1;
  }
  std::cout << "removed " << *o.removeId << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const HostOptions o = parseHostOptions(argc, argv, XMAS_VERSION);
    if (o.exitNow) return 0;
    return o.removeId ? removeCard(o) : serve(o);
  } catch (const UsageError& e) {
    std::cerr << "xmascard-host: " << e.what() << "\nRun with --help for the options.\n";
    return USAGE_STATUS;
  } catch (const std::exception& e) {
    std::cerr << "xmascard-host: " << e.what() << "\n";
    return 1;
  }
}
