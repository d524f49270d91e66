/*
 * Builds the HTML that surrounds a card. CardPage cuts the site's index page into three parts
 * once, and render() joins them with one card's tags in between, so serving a card needs no
 * parsing. The pages for absent cards and for deletion are written out whole, the first in the
 * reader's language. A card's words go through htmlEscaped() on their way into the markup, and
 * through queryEscaped() before that when they are option values.
 */
#include "host/card_pages.h"

#include <array>
#include <sstream>
#include <vector>

#include "host/card_tokens.h"
#include "host/link_preview.h"

namespace xmas::host {

namespace {

// For browsers without JavaScript: the preview and the words over the start screen.
constexpr std::string_view ADDED_STYLE =
    "#start{display:none}.hosted-card{position:absolute;inset:0;z-index:3;overflow:auto;"
    "padding:1em;background:#000;color:#fff;text-align:center;font-family:sans-serif}"
    ".hosted-card img{max-width:100%;height:auto}.hosted-card p{font-size:1.4em}";

bool startsWith(std::string_view s, std::string_view head) {
  return s.substr(0, head.size()) == head;
}

// The site's own tags that each card replaces.
bool replacedTag(std::string_view line) {
  // The test looks only at how a line starts, so in the site's index page each of these tags must
  // begin its own line and end on it; the remainder of a tag spread over two lines would stay in
  // the page. The og: and twitter: entries are prefixes and catch the whole family.
  for (std::string_view tag : {"<title>", "<meta name=\"description\"", "<meta property=\"og:",
                               "<meta name=\"twitter:", "<meta name=\"robots\""})
    if (startsWith(line, tag)) return true;
  return false;
}

// src="x" and href="x" that name a file of the site relative to its folder: from the site's
// root instead, as the card's address is a folder deeper.
std::string rootedAddresses(std::string_view html, const std::string& publicPath) {
  std::string out;
  std::size_t at = 0;
  for (;;) {
    std::size_t best = std::string_view::npos, length = 0;
    // The leading space keeps attributes such as data-src from matching. npos is the largest
    // value, so an attribute that is not found never becomes best, and the nearer of the two wins.
    for (std::string_view attribute : {" src=\"", " href=\""}) {
      const std::size_t found = html.find(attribute, at);
      if (found < best) best = found, length = attribute.size();
    }
    if (best == std::string_view::npos) break;
    const std::size_t value = best + length;
    // Copies up to and including the opening quote, so that publicPath can be put directly in
    // front of the address. With "/card/", src="app.js" becomes src="/card/app.js".
    out.append(html.substr(at, value - at));
    const std::string_view address = html.substr(value, html.find('"', value) - value);
    // A leading slash is already rooted, a leading # stays within the page, and a colon marks a
    // scheme such as https: or data:. None of these may get the prefix.
    const bool relative = !address.empty() && address[0] != '/' && address[0] != '#' &&
                          address.find(':') == std::string_view::npos;
    if (relative) out += publicPath;
    // Only the prefix has been written so far; the address itself is copied with the next piece or
    // by the final append. value lies beyond at, so the loop advances each time.
    at = value;
  }
  out.append(html.substr(at));
  return out;
}

// One language's words: gone is shown for a 410, missing otherwise, and make is the text of the
// link to the card maker.
struct MissingWords {
  std::string_view language, gone, missing, make;
};
// English must stay first, as wordsFor() falls back on entry 0. Languages are keyed by the
// lower-case part before any hyphen, because that is what a request's tag is cut down to. A new
// row needs the array's size raised with it.
constexpr std::array<MissingWords, 16> MISSING_WORDS = {{
    {"en", "This card was deleted by the one who sent it.", "There is no card at this address.",
     "Make a card of your own"},
    {"fr", "Cette carte a été supprimée par la personne qui l’a envoyée.",
     "Il n’y a pas de carte à cette adresse.", "Créer votre propre carte"},
    {"de", "Diese Karte wurde von der Person gelöscht, die sie geschickt hat.",
     "Unter dieser Adresse gibt es keine Karte.", "Eine eigene Karte gestalten"},
    {"es", "Quien envió esta tarjeta la ha borrado.", "No hay ninguna tarjeta en esta dirección.",
     "Haz tu propia tarjeta"},
    {"it", "Questo biglietto è stato cancellato da chi lo ha inviato.",
     "A questo indirizzo non c’è nessun biglietto.", "Crea il tuo biglietto"},
    {"pt", "Este cartão foi apagado por quem o enviou.", "Não há nenhum cartão neste endereço.",
     "Faça o seu próprio cartão"},
    {"nl", "Deze kaart is verwijderd door wie hem heeft gestuurd.",
     "Op dit adres staat geen kaart.", "Maak je eigen kaart"},
    {"pl", "Ta kartka została usunięta przez osobę, która ją wysłała.",
     "Pod tym adresem nie ma kartki.", "Zrób własną kartkę"},
    {"cs", "Toto přání smazal ten, kdo ho poslal.", "Na této adrese žádné přání není.",
     "Vytvořte si vlastní přání"},
    {"sv", "Kortet har tagits bort av den som skickade det.",
     "Det finns inget kort på den här adressen.", "Gör ett eget kort"},
    {"da", "Kortet er slettet af den, der sendte det.", "Der er intet kort på denne adresse.",
     "Lav dit eget kort"},
    {"no", "Kortet er slettet av den som sendte det.",
     "Det finnes ikke noe kort på denne adressen.", "Lag ditt eget kort"},
    {"fi", "Kortin lähettäjä on poistanut sen.", "Tässä osoitteessa ei ole korttia.",
     "Tee oma korttisi"},
    {"el", "Αυτή την κάρτα τη διέγραψε όποιος την έστειλε.",
     "Δεν υπάρχει κάρτα σε αυτή τη διεύθυνση.", "Φτιάξτε τη δική σας κάρτα"},
    {"ru", "Эту открытку удалил тот, кто её отправил.", "По этому адресу нет открытки.",
     "Сделать свою открытку"},
    {"uk", "Цю листівку видалив той, хто її надіслав.", "За цією адресою немає листівки.",
     "Зробити власну листівку"},
}};

const MissingWords& wordsFor(std::string_view acceptLanguage) {
  // Languages in the order asked, each with its weight; the first with a table wins among
  // the heaviest.
  const MissingWords* best = &MISSING_WORDS[0];
  // Below any weight that can be accepted, so the first usable language replaces the fallback. An
  // empty header, or one naming no language of the table, leaves English.
  double bestWeight = -1;
  while (!acceptLanguage.empty()) {
    const std::size_t end = acceptLanguage.find(',');
    std::string_view item = acceptLanguage.substr(0, end);
    acceptLanguage =
        end == std::string_view::npos ? std::string_view() : acceptLanguage.substr(end + 1);
    double weight = 1;
    if (const std::size_t q = item.find(";q="); q != std::string_view::npos) {
      // atof gives 0 for text that is not a number, and the weight > 0 test below then drops the
      // language, just as it drops an explicit q=0.
      weight = std::atof(std::string(item.substr(q + 3)).c_str());
      item = item.substr(0, q);
    }
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    std::string tag(item.substr(0, item.find('-')));
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& c : tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Bokmål and Nynorsk have codes of their own, but the table has a single Norwegian entry,
    // under "no".
    if (tag == "nb" || tag == "nn") tag = "no";
    for (const MissingWords& w : MISSING_WORDS) {
      // The strict comparison lets the earlier of two equal weights win. In "pt-BR;q=0.8,
      // nb;q=0.9, ja" Portuguese leads with 0.8, Norwegian takes over with 0.9, and ja has weight
      // 1 but no entry, so the page is Norwegian.
      if (w.language == tag && weight > bestWeight && weight > 0) {
        best = &w;
        bestWeight = weight;
      }
    }
  }
  return *best;
}

}  // namespace

// Works in a single pass, so the ampersands it writes are not escaped again. Both kinds of quote
// are replaced, which makes the result fit for attribute values as well as for text; bytes of
// UTF-8 letters pass unchanged.
std::string htmlEscaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Leaves the same characters alone as JavaScript's encodeURIComponent and escapes the rest byte by
// byte. A space becomes %20, not a plus sign, and é, two bytes in UTF-8, becomes %C3%A9.
std::string queryEscaped(std::string_view text) {
  static const char* HEX = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Unsigned, because a negative char shifted right would give a negative index into HEX. For
    // the byte C3 the two indexes are 12 and 3.
    const auto u = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += HEX[u >> 4];
      out += HEX[u & 15];
    }
  }
  return out;
}

// head_ runs through the charset line, rest_ from there through the line that opens the body, and
// tail_ holds what follows. Both markers must start their lines, the charset first: without it
// everything stays in head_, and render() would put the card's tags after the whole page.
CardPage::CardPage(const std::string& indexHtml, const std::string& publicPath) {
  const std::string html = rootedAddresses(indexHtml, publicPath);
  std::istringstream lines(html);
  std::string line, *part = &head_;
  bool inHead = true;
  while (std::getline(lines, line)) {
    std::string_view trimmed(line);
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
    // Only the head is filtered, so a line in the body that starts with a title tag, as in an
    // inline SVG, is kept.
    if (inHead && replacedTag(trimmed)) continue;
    *part += line + "\n";
    // The card's tags go in after this line, so that a browser knows the encoding before it meets
    // the greeting.
    if (part == &head_ && startsWith(trimmed, "<meta charset")) part = &rest_;
    if (part == &rest_ && startsWith(trimmed, "<body")) {
      part = &tail_;
      inHead = false;
    }
  }
}

// A browser hashes the exact text between the style tags, so render() must write ADDED_STYLE with
// nothing added around it. As both use the one constant, a change to the style changes the hash
// with it.
std::string CardPage::addedStyleHash() {
  return "'sha256-" + base64(sha256(ADDED_STYLE)) + "'";
}

std::string CardPage::render(const CardPageFacts& card) const {
  const std::string greeting = card.words.shownGreeting();
  const std::string from = card.words.shownFrom();
  // Built on publicUrl, with scheme and host, because programs that make link previews need full
  // addresses in the og: tags. The option values below use publicPath, as only the page itself
  // reads them.
  const std::string page = card.publicUrl + "c/" + card.id;
  const std::string preview = page + "/preview.jpg";
  // The picture from the site's root either way: the page's own default is beside the page.
  std::string options =
      "picture=" + queryEscaped(card.ownPicture ? card.publicPath + "c/" + card.id + "/picture.ddr"
                                                : card.publicPath + "xmas.ddr");
  auto add = [&options](std::string_view key, const std::string& value) {
    if (!options.empty()) options += '&';
    options += std::string(key) + "=" + queryEscaped(value);
  };
  // The options carry the words as given and leave out empty ones, while the title and the other
  // tags use the shown forms.
  if (!card.words.greeting.empty()) add("greeting", card.words.greeting);
  if (!card.words.from.empty()) add("from", card.words.from);
  const std::string description = from.empty() ? greeting : from;

  std::string out = head_;
  out += "<title>" + htmlEscaped(greeting) + "</title>\n";
  out += "<meta name=\"robots\" content=\"noindex\">\n";
  // Escaped twice on purpose. With publicPath "/", the greeting "A & B" gives
  // picture=%2Fxmas.ddr&greeting=A%20%26%20B, and the ampersand between the pairs is then escaped
  // for the attribute. The browser undoes the second step, and splitting at the ampersands undoes
  // the first.
  out += "<meta name=\"xmascard-card\" content=\"" + htmlEscaped(options) + "\" data-root=\"" +
         htmlEscaped(card.publicPath) + "\">\n";
  out += "<meta name=\"description\" content=\"" + htmlEscaped(description) + "\">\n";
  out += "<meta property=\"og:type\" content=\"website\">\n";
  out += "<meta property=\"og:site_name\" content=\"xmascard\">\n";
  out += "<meta property=\"og:url\" content=\"" + htmlEscaped(page) + "\">\n";
  out += "<meta property=\"og:title\" content=\"" + htmlEscaped(greeting) + "\">\n";
  out += "<meta property=\"og:description\" content=\"" + htmlEscaped(description) + "\">\n";
  out += "<meta property=\"og:image\" content=\"" + htmlEscaped(preview) + "\">\n";
  out += "<meta property=\"og:image:type\" content=\"image/jpeg\">\n";
  out += "<meta property=\"og:image:width\" content=\"" + std::to_string(PREVIEW_WIDTH) + "\">\n";
  out += "<meta property=\"og:image:height\" content=\"" + std::to_string(PREVIEW_HEIGHT) + "\">\n";
  out += "<meta property=\"og:image:alt\" content=\"" + htmlEscaped(greeting) + "\">\n";
  out += "<meta name=\"twitter:card\" content=\"summary_large_image\">\n";
  out += "<meta name=\"twitter:image\" content=\"" + htmlEscaped(preview) + "\">\n";
  out += "<noscript><style>" + std::string(ADDED_STYLE) + "</style></noscript>\n";
  out += rest_;
  // Follows the line that opens the body, so it is the first content for a browser without
  // JavaScript. The alt text is empty because the same words stand beside the picture. The size is
  // written in figures here and does not follow PREVIEW_WIDTH and PREVIEW_HEIGHT.
  out += "<noscript><div class=\"hosted-card\"><img src=\"" + htmlEscaped(preview) +
         "\" width=\"1200\" height=\"630\" alt=\"\"><p>" + htmlEscaped(greeting) + "</p><p>" +
         htmlEscaped(from) + "</p></div></noscript>\n";
  out += tail_;
  return out;
}

std::string missingCardPage(int status, std::string_view acceptLanguage, std::string& language) {
  const MissingWords& w = wordsFor(acceptLanguage);
  language = std::string(w.language);
  const std::string_view text = status == 410 ? w.gone : w.missing;
  return "<!doctype html>\n<html lang=\"" + language +
         "\">\n<head>\n<meta charset=\"utf-8\">\n<meta name=\"viewport\" "
         "content=\"width=device-width, initial-scale=1\">\n<meta name=\"robots\" "
         "content=\"noindex\">\n<title>" +
         htmlEscaped(text) + "</title>\n</head>\n<body>\n<p>" + htmlEscaped(text) +
         "</p>\n<p><a href=\"/make.html\">" + htmlEscaped(w.make) + "</a></p>\n</body>\n</html>\n";
}

// The ids delete, key and result are what deleteCardScript() looks up, and the field name key is
// what the host reads from the body, so they must change together. The script is loaded from an
// address of the host, which the policy's 'self' admits without a hash. substr(1) drops the script
// path's slash, as publicPath already ends in one.
std::string deleteCardPage(std::string_view id, std::string_view publicPath) {
  const std::string action = std::string(publicPath) + "c/" + std::string(id) + "/delete";
  return "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"robots\" content=\"noindex\">\n<title>Delete this card</title>\n"
         "<script src=\"" +
         std::string(publicPath) + std::string(DELETE_SCRIPT_PATH.substr(1)) +
         "\" defer></script>\n</head>\n<body>\n<h1>Delete this card</h1>\n"
         "<p>Deleting it removes its picture and words from this host at once. Copies that "
         "messengers and caches already made may stay for a while.</p>\n"
         "<form id=\"delete\" method=\"post\" action=\"" +
         htmlEscaped(action) +
         "\">\n<label>The card's delete key <input id=\"key\" name=\"key\" "
         "autocomplete=\"off\" required pattern=\"[A-Za-z0-9_\\-]{22}\"></label>\n"
         "<button type=\"submit\">Delete the card</button>\n</form>\n"
         "<p id=\"result\" role=\"status\"></p>\n</body>\n</html>\n";
}

std::string deleteCardScript() {
  // The key is taken from the fragment into the input, and replaceState then removes it from the
  // address bar and the history entry. Any status but 200 shows the message member of the JSON
  // answer and leaves the form in place for another try. An answer that is not JSON ends in the
  // catch, like a failed connection.
  return R"('use strict';
// The key is in the address's fragment, which the browser never sends: it goes to the host
// only in this request's body.
document.addEventListener('DOMContentLoaded', function() {
  var form = document.getElementById('delete');
  var key = document.getElementById('key');
  var result = document.getElementById('result');
  var fromAddress = decodeURIComponent(window.location.hash.slice(1));
  if (fromAddress) {
    key.value = fromAddress;
    history.replaceState(null, '', window.location.pathname);
  }
  form.addEventListener('submit', function(event) {
    event.preventDefault();
    result.textContent = 'Deleting ...';
    fetch(form.action, {method: 'POST', headers: {'Accept': 'application/json',
        'Content-Type': 'application/x-www-form-urlencoded'},
        body: 'key=' + encodeURIComponent(key.value)})
      .then(function(response) {
        return response.json().then(function(answer) { return [response.status, answer]; });
      })
      .then(function(got) {
        result.textContent = got[0] === 200 ? 'The card is deleted.' : got[1].message;
        if (got[0] === 200) form.hidden = true;
      })
      .catch(function() { result.textContent = 'The host did not answer; try again.'; });
  });
});
)";
}

}  // namespace xmas::host
