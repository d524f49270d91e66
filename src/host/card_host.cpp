/*
 * Turns one whole HTTP request into one whole answer. Control enters at handle(), which strips the
 * public path, lets route() choose by path and method, turns the store's two exceptions into JSON
 * errors and adds the security headers last. Publishing runs its checks before it writes a card to
 * the store; reading or deleting a card starts with a lookup that separates an unknown card (404)
 * from a deleted one (410). The site's index page and default picture are prepared once, in the
 * constructor, and reused by later requests.
 */
#include "host/card_host.h"

#include <chrono>
#include <stdexcept>

#include "host/card_tokens.h"
#include "host/json_text.h"
#include "host/link_preview.h"
#include "host/multipart_form.h"
#include "host/uploaded_picture.h"

namespace xmas::host {

namespace {

// Applies to the greeting and from fields separately, before checkCardWords() sees them. The
// picture has no limit of its own, because maxCardBytes already bounds the whole body.
constexpr std::size_t MAX_WORDS_FIELD_BYTES = 1024;
// The delete script sends key= and a key of 22 characters, 26 bytes in all, so this leaves ample
// room and still turns away a large body before it is searched.
constexpr std::size_t MAX_DELETE_BODY_BYTES = 256;
constexpr std::string_view JSON_TYPE = "application/json";

// substr clamps to the length of s, so a text shorter than head simply compares unequal.
bool startsWith(std::string_view s, std::string_view head) {
  return s.substr(0, head.size()) == head;
}

// HEAD is routed as GET, so both run the same code and get the same headers.
bool isRead(std::string_view method) {
  return method == "GET" || method == "HEAD";
}

// HTTP requires a 405 to name the methods the address does take, so each caller passes the list
// for its own path.
HttpResponse methodNotAllowed(std::string_view allow) {
  HttpResponse r =
      errorAnswer(405, "method_not_allowed", "", "This address does not take that method.");
  r.set("Allow", std::string(allow));
  return r;
}

// These bodies hold for one moment or one caller: a publish answer carries the delete key and a
// health answer goes stale at once, so no cache may keep them.
HttpResponse jsonAnswer(int status, std::string body) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  r.set("Content-Type", std::string(JSON_TYPE));
  r.set("Cache-Control", "no-store");
  return r;
}

// Whether a comma-separated header lists a token (q=0 counts as not listed).
bool listsToken(std::optional<std::string_view> header, std::string_view token) {
  if (!header) return false;
  std::string_view rest = *header;
  // Each round cuts one item off the front, and the first item with the token's name decides. For
  // br in "br;q=0, gzip" the first item already answers no; for gzip that item is skipped and the
  // second answers yes.
  while (!rest.empty()) {
    const std::size_t end = rest.find(',');
    std::string_view item = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    const std::size_t semicolon = item.find(';');
    std::string_view name = item.substr(0, semicolon);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!sameLetters(name, token)) continue;
    if (semicolon != std::string_view::npos) {
      std::string_view q = item.substr(semicolon + 1);
      while (!q.empty() && q.front() == ' ') q.remove_prefix(1);
      // Both tests are needed: q=0.5 also starts with q=0, but the second test finds its 5 and the
      // token counts as listed. q=0 and q=0.000 hold no other character and so refuse it.
      if (startsWith(q, "q=0") && q.find_first_not_of("q=0.") == std::string_view::npos)
        return false;
    }
    return true;
  }
  return false;
}

// The pieces are joined directly to a source already in the policy, so each piece that is not
// empty must bring its own leading space, as cardPage() does for the added style.
// 'wasm-unsafe-eval' lets the pages compile WebAssembly without also allowing eval of JavaScript
// text.
std::string policyFor(const Site& site, std::string_view page, std::string_view extraStyles) {
  // The maker previews the card in a blob: frame, which keeps the maker's policy: the card's
  // page is in it (its hashes) with the scripts the maker makes for each card, from blob:
  // addresses that only the maker's own script can make.
  std::string scripts = site.inlineHashes(page, "script");
  std::string styles = site.inlineHashes(page, "style");
  if (page == "make.html") {
    scripts += site.inlineHashes("index.html", "script") + " blob:";
    styles += site.inlineHashes("index.html", "style");
  }
  return "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'" + scripts +
         "; style-src 'self'" + styles + std::string(extraStyles) +
         "; img-src 'self' data: blob:; media-src 'self' blob:; worker-src 'self' blob:; "
         "frame-src blob:; connect-src 'self'; object-src 'none'; base-uri 'none'; "
         "form-action 'self'; frame-ancestors 'none'";
}

}  // namespace

std::string originOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  // Starting at scheme + 3 steps over the two slashes of "://", which would otherwise be taken for
  // the start of the path. With no later slash, path is npos and substr returns the whole URL.
  const std::size_t path = url.find('/', scheme + 3);
  return url.substr(0, path);
}

std::string pathOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t path =
      scheme == std::string::npos ? std::string::npos : url.find('/', scheme + 3);
  // A URL without a path gives "/", and "/card" becomes "/card/". The slash at both ends is a
  // rule: callers append names directly to the result, and handle() counts on it when it strips
  // the prefix.
  std::string p = path == std::string::npos ? "/" : url.substr(path);
  if (p.back() != '/') p += '/';
  return p;
}

HttpResponse errorAnswer(int status, std::string_view code, std::string_view field,
                         std::string_view message, std::string_view moreMembers) {
  JsonObject json;
  json.text("error", code);
  // The field member is present in either case, so a client can read it without testing for it: an
  // empty name becomes JSON null.
  if (!field.empty())
    json.text("field", field);
  else
    json.raw("field", "null");
  json.text("message", message);
  std::string body = json.str();
  // Inserts before the last character, the closing brace, so moreMembers must be finished JSON
  // such as "limit": 1024, with its strings already quoted and escaped.
  if (!moreMembers.empty()) body.insert(body.size() - 1, ", " + std::string(moreMembers));
  return jsonAnswer(status, std::move(body));
}

// Members are initialized in the order the class declares them, so config_ must stay ahead of
// publicPath_ and uploads_, which read it. They read config_ and not the parameter, which has been
// moved from by then.
CardHost::CardHost(HostConfig config, Site site, CardStore& store,
                   std::function<int64_t()> nowSeconds)
    : config_(std::move(config)),
      publicPath_(pathOf(config_.publicUrl)),
      site_(std::move(site)),
      store_(store),
      now_(nowSeconds ? std::move(nowSeconds)
                      : [] {
                          return static_cast<int64_t>(
                              std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count());
                        }),
      uploads_(config_.uploadsPerHour) {
  // Without an index page cardPage_ stays default-constructed and the host still starts. A missing
  // or unreadable xmas.ddr below stops it, because publish() and cardFile() fall back on that
  // picture.
  if (const SiteFile* index = site_.find("/index.html"))
    cardPage_ = CardPage(*index->bytes, publicPath_);
  if (const SiteFile* picture = site_.find("/xmas.ddr")) {
    const PictureVerdict verdict = readUploadedPicture(*picture->bytes);
    if (!verdict.loaded)
      throw std::runtime_error(site_.folder() + "/xmas.ddr does not load: " + verdict.report);
    // Kept in two forms: publish() draws previews from the plain one, and cardFile() sends the
    // gzipped one without compressing it again for each request.
    defaultPicture_ = verdict.stored;
    defaultPictureGzip_ = gzipped(defaultPicture_);
  } else {
    throw std::runtime_error(site_.folder() + ": the site has no xmas.ddr");
  }
}

// Answers made here do not pass through handle(), so the security headers must be added here too.
// A status without a case of its own is answered as 400, whatever was asked for.
HttpResponse CardHost::refusal(int status) const {
  HttpResponse r;
  switch (status) {
    case 413:
      r = errorAnswer(413, "too_large", "", "The request is larger than this host takes.");
      break;
    case 431:
      r = errorAnswer(431, "bad_request", "", "The request's headers are too large.");
      break;
    case 408:
      r = errorAnswer(408, "bad_request", "", "The request did not arrive in time.");
      break;
    case 500:
      r = errorAnswer(500, "internal_error", "", "The host failed to answer.");
      break;
    default:
      r = errorAnswer(400, "bad_request", "", "The request is not well formed.");
  }
  secure(r, "");
  return r;
}

HttpResponse CardHost::handle(const HttpRequest& request) {
  HttpResponse response;
  const std::string_view target = request.target;
  // Turns away "*" and full URLs, which HTTP also allows as request targets.
  if (target.empty() || target.front() != '/') {
    response = errorAnswer(400, "bad_request", "", "Only paths from the root are served.");
  } else {
    // With publicPath_ "/card/" six characters match and five are removed, so "/card/api/health"
    // becomes "/api/health" and "/card/" becomes "/". A path without the prefix goes on unchanged,
    // which suits a proxy that strips it itself.
    std::string_view path = request.path();
    // Behind a proxy that keeps the public URL's path, the same addresses under it.
    if (publicPath_ != "/" && startsWith(path, publicPath_))
      path.remove_prefix(publicPath_.size() - 1);
    // Only the store's two exceptions are answered here; any other leaves handle(), and the caller
    // has to deal with it.
    try {
      response = route(request, path);
    } catch (const StoreFull&) {
      response = errorAnswer(507, "store_full", "", "The host has no room for more cards.");
    } catch (const StoreFault&) {
      response = errorAnswer(503, "unavailable", "", "The host's store does not answer.");
    }
  }
  secure(response, "");
  return response;
}

void CardHost::secure(HttpResponse& r, std::string_view page) const {
  r.set("X-Content-Type-Options", "nosniff");
  r.set("Referrer-Policy", "no-referrer");
  // handle() calls this after the inner method has returned. The test keeps a policy that
  // cardPage() or siteFile() has already set with the hashes of its page; overwriting it would
  // make the browser block that page's inline scripts and styles.
  if (!r.header("Content-Security-Policy"))
    r.set("Content-Security-Policy", policyFor(site_, page, ""));
}

HttpResponse CardHost::route(const HttpRequest& request, std::string_view path) {
  const std::string_view method = request.method;
  if (path == "/api/health") return isRead(method) ? health() : methodNotAllowed("GET, HEAD");
  if (path == "/api/cards") return method == "POST" ? publish(request) : methodNotAllowed("POST");
  if (path == DELETE_SCRIPT_PATH) {
    if (!isRead(method)) return methodNotAllowed("GET, HEAD");
    HttpResponse r;
    r.body = deleteCardScript();
    r.set("Content-Type", "text/javascript; charset=utf-8");
    r.set("Cache-Control", "no-cache");
    return r;
  }
  // Must come before the general method check, because a POST to a card's /delete address is
  // valid. siteFile() comes last, as it takes whatever path is left.
  if (startsWith(path, "/c/")) return cardRoute(request, path.substr(3));
  if (!isRead(method)) return methodNotAllowed("GET, HEAD");
  return siteFile(request, path);
}

HttpResponse CardHost::health() {
  if (!store_.answers())
    return errorAnswer(503, "unavailable", "", "The host's store does not answer.");
  return jsonAnswer(
      200, JsonObject().text("service", "xmascard-host").text("version", config_.version).str());
}

// An empty result means the request may go on. A given Origin must equal an entry of ownOrigins
// exactly, scheme and port included. A request with neither header passes, since clients other
// than browsers usually send neither.
std::optional<HttpResponse> CardHost::crossOriginRefusal(const HttpRequest& request) const {
  const auto site = request.header("Sec-Fetch-Site");
  if (site && sameLetters(*site, "cross-site"))
    return errorAnswer(403, "cross_origin", "", "Cards are published from this host's own pages.");
  if (const auto origin = request.header("Origin")) {
    for (const std::string& own : config_.ownOrigins)
      if (*origin == own) return std::nullopt;
    return errorAnswer(403, "cross_origin", "", "Cards are published from this host's own pages.");
  }
  return std::nullopt;
}

std::string CardHost::clientOf(const HttpRequest& request) const {
  // The header counts only when the connection comes from the configured proxy. From any other
  // peer it is text of the client's choosing, which would let it pick the name its uploads are
  // counted under.
  if (config_.trustedProxy && request.peer == *config_.trustedProxy) {
    // Without a comma rfind gives npos, and npos + 1 wraps to 0, so a single entry is taken whole.
    // An entry that is empty after trimming falls through to the peer's own address.
    if (const auto forwarded = request.header("X-Forwarded-For")) {
      // The proxy appends the address it saw: the last entry is the one it vouches for.
      std::string_view last = forwarded->substr(forwarded->rfind(',') + 1);
      while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
      while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
      if (!last.empty()) return clientBlock(last);
    }
  }
  return clientBlock(request.peer);
}

// The origin, type and size checks return before uploads_ is asked, so requests they refuse do not
// touch the client's hourly count. A malformed form or a refused picture is found only after that.
HttpResponse CardHost::publish(const HttpRequest& request) {
  if (auto refused = crossOriginRefusal(request)) return *refused;
  const auto type = request.header("Content-Type");
  const auto boundary = type ? formBoundary(*type) : std::nullopt;
  if (!boundary) return errorAnswer(415, "bad_type", "", "Cards are sent as multipart/form-data.");
  if (request.body.size() > config_.maxCardBytes)
    return errorAnswer(413, "too_large", "", "The card is larger than this host takes.",
                       "\"limit\": " + std::to_string(config_.maxCardBytes));
  // take() gives the wait in seconds, passed on as Retry-After; zero or less lets the request go
  // on.
  if (const int64_t wait = uploads_.take(clientOf(request), now_()); wait > 0) {
    HttpResponse r = errorAnswer(429, "rate_limited", "",
                                 "Too many cards from this address in the last hour; try later.");
    r.set("Retry-After", std::to_string(wait));
    return r;
  }
  const auto parts = parseForm(request.body, *boundary);
  if (!parts) return errorAnswer(400, "bad_request", "", "The form is not well formed.");

  // An unset optional means the field was not sent, which is kept apart from sent but empty. The
  // views refer to data held by parts or by the request, so both must live until the card is
  // built.
  std::optional<std::string_view> picture, greeting, from;
  for (const FormPart& part : *parts) {
    // slot points to the optional for this part's name, so the same checks serve all three fields.
    // *slot below asks whether that optional is set, not whether its text is empty: a second
    // greeting is refused even when the first was blank.
    std::optional<std::string_view>* slot = part.name == "picture"    ? &picture
                                            : part.name == "greeting" ? &greeting
                                            : part.name == "from"     ? &from
                                                                      : nullptr;
    if (!slot)
      return errorAnswer(400, "bad_request", part.name,
                         "The form has a field this host does not take.");
    if (*slot)
      return errorAnswer(400, "bad_request", part.name, "The field is given more than once.");
    if (slot != &picture && part.data.size() > MAX_WORDS_FIELD_BYTES)
      return errorAnswer(413, "too_large", part.name, "The words are longer than this host takes.",
                         "\"limit\": " + std::to_string(MAX_WORDS_FIELD_BYTES));
    *slot = part.data;
  }

  const WordsVerdict words = checkCardWords(greeting, from);
  if (const auto& r = words.refusal) {
    std::string more;
    if (r->code == "words_missing_letter") more = "\"letter\": " + jsonString(r->letter);
    if (r->code == "words_too_long") more = "\"fit\": " + std::to_string(r->fit);
    return errorAnswer(400, r->code, r->field, r->message, more);
  }

  StoredCard card;
  card.words = words.words;
  // A form whose file input was left empty still sends a picture part with no bytes, so that
  // counts as no picture: card.picture stays unset and the preview is drawn with the default.
  if (picture && !picture->empty()) {
    PictureVerdict verdict = readUploadedPicture(*picture);
    if (!verdict.loaded)
      return errorAnswer(400, "picture_refused", "picture",
                         "The picture file does not load: " + verdict.report,
                         "\"report\": " + jsonString(verdict.report));
    card.picture = gzipped(verdict.stored);
    card.preview = renderLinkPreview(card.words, verdict.stored);
  } else {
    card.preview = renderLinkPreview(card.words, defaultPicture_);
  }
  const std::string key = newDeleteKey();
  // The card keeps only the key's SHA-256, so deleteCard() can check a key later but the store
  // cannot give it back. The answer below is the one place where the key itself leaves the host.
  card.keyDigest = sha256(key);
  card.id = newCardId();
  card.createdSeconds = now_();
  // Comes after the checks and the preview, so a refused card leaves nothing in the store.
  store_.add(card, config_.maxStoreBytes);

  const std::string url = config_.publicUrl + "c/" + card.id;
  HttpResponse r = jsonAnswer(201, JsonObject()
                                       .text("id", card.id)
                                       .text("url", url)
                                       .text("delete_url", url + "/delete#" + key)
                                       .str());
  r.set("Location", url);
  return r;
}

HttpResponse CardHost::cardRoute(const HttpRequest& request, std::string_view rest) {
  // For "ID/delete" id is "ID" and tail is "/delete"; for a bare "ID" slash is npos and tail is
  // empty. "ID/" gives the tail "/", which is not a known one and ends in a 404.
  const std::size_t slash = rest.find('/');
  const std::string_view id = rest.substr(0, slash);
  const std::string_view tail = slash == std::string_view::npos ? "" : rest.substr(slash);
  const std::string_view method = request.method;
  if (tail == "/delete") {
    if (method == "POST")
      return looksLikeCardId(id) ? deleteCard(request, id) : missing(request, 404);
    if (!isRead(method)) return methodNotAllowed("GET, HEAD, POST");
    return looksLikeCardId(id) ? deletePage(request, id) : missing(request, 404);
  }
  const bool known = tail.empty() || tail == "/preview.jpg" || tail == "/picture.ddr";
  if (!known || !looksLikeCardId(id))
    return isRead(method) ? missing(request, 404) : methodNotAllowed("GET, HEAD");
  if (!isRead(method)) return methodNotAllowed("GET, HEAD");
  if (tail.empty()) return cardPage(request, id);
  return cardFile(request, id, tail == "/preview.jpg" ? CardPart::Preview : CardPart::Picture);
}

HttpResponse CardHost::missing(const HttpRequest& request, int status) {
  HttpResponse r;
  r.status = status;
  std::string language;
  // This call fills in language, so it must come before Content-Language is set.
  r.body = missingCardPage(status, request.header("Accept-Language").value_or(""), language);
  r.set("Content-Type", "text/html; charset=utf-8");
  r.set("Content-Language", language);
  r.set("Vary", "Accept-Language");
  r.set("Cache-Control", "public, max-age=300");
  r.set("X-Robots-Tag", "noindex");
  return r;
}

HttpResponse CardHost::cardPage(const HttpRequest& request, std::string_view id) {
  StoredCard card;
  const Lookup found = store_.find(id, CardPart::Words, card);
  if (found != Lookup::Found) return missing(request, found == Lookup::Deleted ? 410 : 404);
  CardPageFacts facts;
  facts.id = std::string(id);
  facts.words = card.words;
  facts.ownPicture = card.hasPicture;
  facts.publicUrl = config_.publicUrl;
  facts.publicPath = publicPath_;
  HttpResponse r;
  r.body = cardPage_.render(facts);
  r.set("Content-Type", "text/html; charset=utf-8");
  r.set("Cache-Control", "public, max-age=300");
  r.set("X-Robots-Tag", "noindex");
  if (listsToken(request.header("Accept-Encoding"), "gzip")) {
    r.body = gzipped(r.body, 4);
    r.set("Content-Encoding", "gzip");
  }
  // Set for the plain body too: a cache has to know that either form depends on the request's
  // Accept-Encoding.
  r.set("Vary", "Accept-Encoding");
  // The site's page with the card's tags: its scripts and styles, and the style it adds.
  r.set("Content-Security-Policy",
        policyFor(site_, "index.html", " " + CardPage::addedStyleHash()));
  return r;
}

HttpResponse CardHost::cardFile(const HttpRequest& request, std::string_view id, CardPart part) {
  StoredCard card;
  const Lookup found = store_.find(id, part, card);
  if (found != Lookup::Found) return missing(request, found == Lookup::Deleted ? 410 : 404);
  HttpResponse r;
  if (part == CardPart::Preview) {
    r.body = std::move(card.preview);
    r.set("Content-Type", "image/jpeg");
  } else {
    // Kept gzipped: sent so to a browser that takes it, made whole for any other client.
    r.set("Content-Type", "application/octet-stream");
    // An unset picture means the card was published without one. Binding a reference avoids
    // copying the picture before it is known which form is sent.
    const std::string& stored = card.picture ? *card.picture : defaultPictureGzip_;
    if (listsToken(request.header("Accept-Encoding"), "gzip")) {
      r.body = stored;
      r.set("Content-Encoding", "gzip");
    } else {
      r.body = gunzipped(stored);
    }
    r.set("Vary", "Accept-Encoding");
  }
  r.set("Cache-Control", "public, max-age=300");
  r.set("X-Robots-Tag", "noindex");
  return r;
}

// Opening this page deletes nothing, so a program that merely follows the link leaves the card in
// place; only the POST handled by deleteCard() removes it.
HttpResponse CardHost::deletePage(const HttpRequest& request, std::string_view id) {
  StoredCard card;
  const Lookup found = store_.find(id, CardPart::Words, card);
  if (found != Lookup::Found) return missing(request, found == Lookup::Deleted ? 410 : 404);
  HttpResponse r;
  r.body = deleteCardPage(id, publicPath_);
  r.set("Content-Type", "text/html; charset=utf-8");
  r.set("Cache-Control", "no-store");
  r.set("X-Robots-Tag", "noindex");
  return r;
}

// Its own refusals are JSON, unlike the HTML of missing(), because the delete script shows the
// answer's message member to the reader.
HttpResponse CardHost::deleteCard(const HttpRequest& request, std::string_view id) {
  if (auto refused = crossOriginRefusal(request)) return *refused;
  if (request.body.size() > MAX_DELETE_BODY_BYTES)
    return errorAnswer(413, "too_large", "key", "The request is larger than a key.");
  const auto key = urlEncodedField(request.body, "key");
  if (!key || !looksLikeDeleteKey(*key))
    return errorAnswer(400, "bad_request", "key", "The request carries no well-formed key.");
  StoredCard card;
  const Lookup found = store_.find(id, CardPart::KeyDigest, card);
  if (found == Lookup::Unknown) return errorAnswer(404, "not_found", "", "There is no such card.");
  if (found == Lookup::Deleted)
    return errorAnswer(410, "deleted", "", "The card is deleted already.");
  if (!sameDigest(sha256(*key), card.keyDigest))
    return errorAnswer(403, "wrong_key", "key", "That is not this card's delete key.");
  store_.remove(id);
  return jsonAnswer(200, JsonObject().text("id", id).raw("deleted", "true").str());
}

HttpResponse CardHost::siteFile(const HttpRequest& request, std::string_view path) {
  const SiteFile* file = site_.find(path);
  if (!file) {
    HttpResponse r;
    r.status = 404;
    r.body = "Not found\n";
    r.set("Content-Type", "text/plain; charset=utf-8");
    return r;
  }
  HttpResponse r;
  r.set("Content-Type", file->type);
  r.set("ETag", file->etag);
  // 31536000 seconds are 365 days. no-cache still lets a browser keep the file, but it must ask
  // again with the ETag, which leads to the 304 below.
  r.set("Cache-Control", file->immutable ? "public, max-age=31536000, immutable" : "no-cache");
  if (file->gzip || file->brotli) r.set("Vary", "Accept-Encoding");
  // policyFor() knows pages by bare file name: "/" gives "index.html" and "/make.html" gives
  // "make.html".
  const std::string name(path == "/" || path.back() == '/' ? "index.html"
                                                           : path.substr(path.rfind('/') + 1));
  if (file->type.starts_with("text/html")) secure(r, name);
  // The headers are set before this point because a 304 has to repeat the ETag, Cache-Control and
  // Vary of the full answer.
  if (const auto match = request.header("If-None-Match"); match && *match == file->etag) {
    r.status = 304;
    return r;
  }
  const auto accepted = request.header("Accept-Encoding");
  // Brotli is preferred when the client takes both. sharedBody gets a pointer to the bytes the
  // site already holds, so a large file is not copied for each request.
  if (file->brotli && listsToken(accepted, "br")) {
    r.sharedBody = file->brotli;
    r.set("Content-Encoding", "br");
  } else if (file->gzip && listsToken(accepted, "gzip")) {
    r.sharedBody = file->gzip;
    r.set("Content-Encoding", "gzip");
  } else {
    r.sharedBody = file->bytes;
  }
  return r;
}

}  // namespace xmas::host
