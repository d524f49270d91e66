// <utility> first: Boost 1.74's Asio uses std::exchange without including it, which g++ 12
// no longer brings in by the way.
#include <utility>
//
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "host/http_server.h"

namespace xmas::host {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

class Session;

}  // namespace

struct HttpServer::State {
  // Before io: the sessions its destructor destroys still count themselves out here.
  std::atomic<bool> draining{false};
  std::atomic<int> sessionCount{0};
  std::atomic<bool> ended{false};  // run() has returned: the sessions left are only destroyed
  ServerLimits limits;
  RequestHandler handler;
  RefusalHandler refusal;
  asio::io_context io;
  std::optional<asio::thread_pool> workers;
  tcp::acceptor acceptor{io};
  asio::steady_timer graceTimer{io};
  asio::steady_timer acceptPause{io};
  std::mutex sessionsLock;
  std::list<std::weak_ptr<Session>> sessions;

  void accept();
  void sessionEnded();
};

namespace {

HttpResponse answerOrFault(const RequestHandler& handler, const RefusalHandler& refusal,
                           const HttpRequest& request) {
  try {
    return handler(request);
  } catch (...) {
    HttpResponse fault = refusal(500);
    return fault;
  }
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  // The server's state outlives every session: the sessions left when it stops are destroyed
  // with its io_context.
  Session(HttpServer::State* server, tcp::socket socket)
      : server_(server), stream_(std::move(socket)) {
    beast::error_code ec;
    // An answer goes out whole at once: Nagle's wait for an acknowledgement would hold back the
    // short last segment of every answer on a kept connection.
    stream_.socket().set_option(tcp::no_delay(true), ec);
    const auto remote = stream_.socket().remote_endpoint(ec);
    if (!ec) {
      auto address = remote.address();
      if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
      peer_ = address.to_string();
    }
    ++server_->sessionCount;
  }
  ~Session() { server_->sessionEnded(); }

  void start() { readRequest(); }

  // On the session's strand: a connection waiting for a request that has not begun ends now.
  void closeIfIdle() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      const bool begun = self->buffer_.size() > 0 || (self->parser_ && self->parser_->got_some());
      if (!self->busy_ && !begun) self->stream_.socket().close();
    });
  }

 private:
  void readRequest() {
    if (server_->draining) return close();
    parser_.emplace();
    parser_->body_limit(server_->limits.maxBodyBytes);
    parser_->header_limit(static_cast<std::uint32_t>(server_->limits.maxHeaderBytes));
    stream_.expires_after(server_->limits.requestDeadline);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
  }

  void onRead(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted ||
        ec == asio::error::connection_reset || ec == asio::error::eof ||
        ec == asio::error::bad_descriptor)
      return close();
    // The stream closes itself when its deadline passes: nothing more can be said then.
    if (ec == beast::error::timeout) return close();
    if (ec == http::error::body_limit) return refuse(413);
    if (ec == http::error::header_limit) return refuse(431);
    if (ec) return refuse(400);

    busy_ = true;
    auto message = parser_->release();
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message)
      request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request.body = std::move(message.body());
    request.peer = peer_;
    head_ = message.method() == http::verb::head;
    keepAlive_ = message.keep_alive();
    version_ = message.version();
    asio::post(*server_->workers, [self = shared_from_this(), request = std::move(request)] {
      HttpResponse response =
          answerOrFault(self->server_->handler, self->server_->refusal, request);
      asio::post(self->stream_.get_executor(), [self, response = std::move(response)]() mutable {
        self->write(std::move(response), self->keepAlive_);
      });
    });
  }

  // The server's own refusal; the connection ends after it, as what is left of the request
  // cannot be trusted to frame the next one. 0: nothing had come, nothing to say.
  void refuse(int status) {
    if (status == 0) return close();
    busy_ = true;
    head_ = false;
    version_ = 11;
    write(server_->refusal(status), false);
  }

  void write(HttpResponse answer, bool keepAlive) {
    response_.emplace();
    auto& r = *response_;
    r.version(version_);
    r.result(static_cast<unsigned>(answer.status));
    for (auto& [name, value] : answer.headers) r.set(name, value);
    keepAlive = keepAlive && !server_->draining;
    r.keep_alive(keepAlive);
    body_ = answer.sharedBody ? std::move(answer.sharedBody)
                              : std::make_shared<const std::string>(std::move(answer.body));
    r.content_length(body_->size());
    // HEAD: the answer's length, and no body.
    if (!head_) r.body() = http::span_body<const char>::value_type(body_->data(), body_->size());
    keepAlive_ = keepAlive;
    stream_.expires_after(server_->limits.writeDeadline);
    http::async_write(stream_, r, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->onWritten(ec);
    });
  }

  void onWritten(beast::error_code ec) {
    busy_ = false;
    response_.reset();
    body_.reset();
    if (ec || !keepAlive_) return close();
    readRequest();
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.socket().close(ignored);
  }

  HttpServer::State* server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::span_body<const char>>> response_;
  std::shared_ptr<const std::string> body_;  // what response_'s body points into
  std::string peer_;
  bool busy_ = false;
  bool head_ = false;
  bool keepAlive_ = false;
  unsigned version_ = 11;
};

}  // namespace

void HttpServer::State::accept() {
  acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
    if (ec) {
      // Out of descriptors, most likely: the connections in hand end within their deadline,
      // so try again a little later rather than at once and forever.
      acceptPause.expires_after(std::chrono::milliseconds(50));
      acceptPause.async_wait([this](beast::error_code e) {
        if (!e) accept();
      });
      return;
    }
    if (!draining && sessionCount < limits.maxConnections) {
      auto session = std::make_shared<Session>(this, std::move(socket));
      {
        std::lock_guard lock(sessionsLock);
        sessions.remove_if([](const std::weak_ptr<Session>& s) { return s.expired(); });
        sessions.push_back(session);
      }
      session->start();
    }
    accept();
  });
}

void HttpServer::State::sessionEnded() {
  if (--sessionCount == 0 && draining && !ended) asio::post(io, [this] { graceTimer.cancel(); });
}

HttpServer::HttpServer(const ListenAddress& where, ServerLimits limits, RequestHandler handler,
                       RefusalHandler refusal)
    : state_(std::make_shared<State>()) {
  State& s = *state_;
  // One thread per processor, within bounds a service's task limit (TasksMax) takes.
  const int processors = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  if (limits.workers <= 0) limits.workers = std::min(processors, 16);
  if (limits.ioThreads <= 0) limits.ioThreads = std::min(processors, 8);
  s.limits = limits;
  s.handler = std::move(handler);
  s.refusal = std::move(refusal);
  s.workers.emplace(static_cast<std::size_t>(limits.workers));
  const tcp::endpoint endpoint(asio::ip::make_address(where.address), where.port);
  s.acceptor.open(endpoint.protocol());
  s.acceptor.set_option(asio::socket_base::reuse_address(true));
  if (endpoint.address().is_v6()) s.acceptor.set_option(asio::ip::v6_only(true));
  s.acceptor.bind(endpoint);
  s.acceptor.listen(asio::socket_base::max_listen_connections);
}

HttpServer::~HttpServer() {
  state_->workers->join();
}

unsigned short HttpServer::port() const {
  return state_->acceptor.local_endpoint().port();
}

void HttpServer::run() {
  State& s = *state_;
  s.accept();
  std::vector<std::thread> threads;
  for (int i = 1; i < s.limits.ioThreads; ++i) threads.emplace_back([&s] { s.io.run(); });
  s.io.run();
  for (auto& t : threads) t.join();
  s.workers->join();
  s.ended = true;
}

void HttpServer::stop(std::chrono::milliseconds grace) {
  State& s = *state_;
  asio::post(s.io, [&s, grace] {
    if (s.draining.exchange(true)) return;
    beast::error_code ignored;
    s.acceptor.close(ignored);
    s.acceptPause.cancel();
    std::vector<std::shared_ptr<Session>> live;
    {
      std::lock_guard lock(s.sessionsLock);
      for (auto& weak : s.sessions)
        if (auto session = weak.lock()) live.push_back(std::move(session));
    }
    for (auto& session : live) session->closeIfIdle();
    if (s.sessionCount == 0) return s.io.stop();
    s.graceTimer.expires_after(grace);
    s.graceTimer.async_wait([&s](beast::error_code) { s.io.stop(); });
  });
}

}  // namespace xmas::host
