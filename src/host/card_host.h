#pragma once
// What the card host answers: the site, the cards and their previews, publishing and deleting,
// its health; with the security headers every answer carries. No socket here: the server
// hands each whole request to handle().

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/card_pages.h"
#include "host/card_store.h"
#include "host/http_message.h"
#include "host/rate_limit.h"
#include "host/site_files.h"

namespace xmas::host {

struct HostConfig {
  std::string publicUrl = "http://127.0.0.1:8080/";  // ends in "/"
  // Origins whose pages may publish and delete: the public URL's, and on loopback the
  // listening address's other spellings.
  std::vector<std::string> ownOrigins;
  std::optional<std::string> trustedProxy;
  std::size_t maxCardBytes = 1'000'000;
  int uploadsPerHour = 30;
  int64_t maxStoreBytes = 1024LL * 1024 * 1024;
  std::string version = "0";
};

// The public URL's scheme, host and port ("https://example.org"), and its path ("/card/").
std::string originOf(const std::string& url);
std::string pathOf(const std::string& url);

class CardHost {
 public:
  CardHost(HostConfig config, Site site, CardStore& store,
           std::function<int64_t()> nowSeconds = nullptr);

  HttpResponse handle(const HttpRequest& request);
  // What the server sends when it refuses a request itself (400, 408, 413, 431, 500).
  HttpResponse refusal(int status) const;

 private:
  HttpResponse route(const HttpRequest& request, std::string_view path);
  HttpResponse health();
  HttpResponse publish(const HttpRequest& request);
  HttpResponse cardRoute(const HttpRequest& request, std::string_view rest);
  HttpResponse cardPage(const HttpRequest& request, std::string_view id);
  HttpResponse cardFile(const HttpRequest& request, std::string_view id, CardPart part);
  HttpResponse deletePage(const HttpRequest& request, std::string_view id);
  HttpResponse deleteCard(const HttpRequest& request, std::string_view id);
  HttpResponse siteFile(const HttpRequest& request, std::string_view path);
  HttpResponse missing(const HttpRequest& request, int status);
  std::optional<HttpResponse> crossOriginRefusal(const HttpRequest& request) const;
  std::string clientOf(const HttpRequest& request) const;
  void secure(HttpResponse& response, std::string_view page) const;

  HostConfig config_;
  std::string publicPath_;
  Site site_;
  CardStore& store_;
  std::function<int64_t()> now_;
  UploadLimit uploads_;
  CardPage cardPage_;
  std::string defaultPicture_;  // the site's xmas.ddr as the writer writes it
  std::string defaultPictureGzip_;
};

// The JSON error answer: {"error": CODE, "field": ..., "message": ...} and any more members.
HttpResponse errorAnswer(int status, std::string_view code, std::string_view field,
                         std::string_view message, std::string_view moreMembers = "");

}  // namespace xmas::host
