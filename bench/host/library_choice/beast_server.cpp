// Boost.Beast's smallest asynchronous server: one answer of 1000 bytes, four I/O threads,
// one 30 s deadline per request.
// <utility> first: Boost 1.74's Asio uses std::exchange without including it.
#include <utility>
//
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <memory>
#include <thread>
#include <vector>
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
// Accepts connections on the loopback port and gives each its own Session, which loops from read
// to answer and back while the client keeps the connection alive. The pending handler holds the
// only lasting reference to a Session, so returning without starting another operation destroys it
// and closes its socket. All four threads run the same io_context.
static std::string body(1000, 'x');
struct Session : std::enable_shared_from_this<Session> {
  beast::tcp_stream s;
  // Kept across requests because a read may already have taken in bytes of the next one.
  beast::flat_buffer buf;
  http::request<http::string_body> req;
  http::response<http::string_body> res;
  explicit Session(tcp::socket so) : s(std::move(so)) {}
  void read() {
    req = {};
    s.expires_after(std::chrono::seconds(30));
    http::async_read(s, buf, req, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return;
      self->answer();
    });
  }
  void answer() {
    res = {http::status::ok, req.version()};
    res.set(http::field::content_type, "text/html");
    res.body() = body;
    res.keep_alive(req.keep_alive());
    // Sets Content-Length from the body, here 1000, so it must follow the body assignment.
    res.prepare_payload();
    http::async_write(s, res, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return;
      if (self->res.keep_alive())
        self->read();
      else
        self->s.socket().shutdown(tcp::socket::shutdown_send, ec);
    });
  }
};
int main() {
  asio::io_context io;
  tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 18082});
  std::function<void()> accept = [&] {
    a.async_accept([&](beast::error_code ec, tcp::socket so) {
      if (!ec) std::make_shared<Session>(std::move(so))->read();
      accept();
    });
  };
  accept();
  std::vector<std::thread> t;
  // Three threads here, and main is the fourth.
  for (int i = 0; i < 3; ++i) t.emplace_back([&] { io.run(); });
  io.run();
}
