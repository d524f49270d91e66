#pragma once
// The card host's HTTP/1.1 server. Connections are read and written without a thread of their
// own (Boost.Beast on Asio): a request is handed to a worker only once it has come whole, within
// one deadline for all of it, so a client that sends a byte a second is cut off and never holds
// a worker while it dawdles.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/http_message.h"

namespace xmas::host {

// An address to listen on: an IPv4 or IPv6 address (without brackets) and a port (0: any free
// port, for tests).
struct ListenAddress {
  std::string address = "127.0.0.1";
  unsigned short port = 8080;
};

struct ServerLimits {
  std::size_t maxBodyBytes = 1'000'000;
  std::size_t maxHeaderBytes = 16 * 1024;
  // From when the server waits for a request (on a new connection, or after the last answer
  // on a kept one) to when it has the whole request: headers and body together.
  std::chrono::milliseconds requestDeadline{20'000};
  std::chrono::milliseconds writeDeadline{30'000};
  // Connections open at once; more are closed as they come. Each may hold a body of up to
  // maxBodyBytes while it arrives, so this bounds that memory too.
  int maxConnections = 512;
  int workers = 0;  // threads that run the routes; 0: one per processor, at most 16
  int ioThreads =
      0;  // threads that read and write the connections; 0: one per processor, at most 8
};

// What the routes answer for a whole request; HEAD is asked as it came (the server sends the
// headers of the answer without its body).
using RequestHandler = std::function<HttpResponse(const HttpRequest&)>;
// What the server answers when it refuses a request itself: 400 (malformed), 413 (a body past
// the limit), 431 (headers past the limit), 408 (the deadline passed while it came).
using RefusalHandler = std::function<HttpResponse(int status)>;

class HttpServer {
 public:
  HttpServer(const ListenAddress& where, ServerLimits limits, RequestHandler handler,
             RefusalHandler refusal);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // The port listened on (the one chosen when 0 was asked for).
  unsigned short port() const;
  // Serves until stop() has let the requests in flight end; returns then.
  void run();
  // From any thread, a signal handler's helper thread included: no new connections or
  // requests; the requests in flight are answered, for at most `grace`, then run() returns.
  void stop(std::chrono::milliseconds grace);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace xmas::host
