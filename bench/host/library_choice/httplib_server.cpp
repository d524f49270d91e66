// cpp-httplib's smallest server: one answer of 1000 bytes, its default thread pool.
#include <httplib.h>
int main() {
  httplib::Server s;
  s.set_read_timeout(30, 0);
  std::string body(1000, 'x');
  s.Get("/",
        [&](const httplib::Request&, httplib::Response& r) { r.set_content(body, "text/html"); });
  s.listen("127.0.0.1", 18081);
}
