#pragma once
// The host's pages: a card at its own address (the site's card page with that card named in
// it, and link-preview tags of its own), the page that deletes a card, and the short pages for
// a card that is not there.

#include <string>
#include <string_view>

#include "host/card_words.h"

namespace xmas::host {

std::string htmlEscaped(std::string_view text);
// encodeURIComponent's escaping, for a query string's values.
std::string queryEscaped(std::string_view text);

struct CardPageFacts {
  std::string id;
  CardWords words;
  bool ownPicture = false;  // false: the card's own picture
  std::string publicUrl;    // ends in "/"
  std::string publicPath;   // the path of publicUrl, ends in "/"
};

class CardPage {
 public:
  CardPage() = default;
  // From the site's index.html: its link-preview tags and title come from each card, and its
  // own addresses resolve from the site's root.
  CardPage(const std::string& indexHtml, const std::string& publicPath);
  std::string render(const CardPageFacts& card) const;
  // The hash of the style the page adds for browsers without JavaScript ('sha256-...').
  static std::string addedStyleHash();

 private:
  std::string head_;  // up to and including <meta charset>
  std::string rest_;  // up to and including <body>
  std::string tail_;
};

// A short page for 404 (no such card) or 410 (deleted) in the first language of
// Accept-Language the host has words for, else English; `language` says which.
std::string missingCardPage(int status, std::string_view acceptLanguage, std::string& language);

// The page at /c/ID/delete: its script (at DELETE_SCRIPT_PATH) reads the key from the
// address's fragment, which no request carries, and posts it.
constexpr std::string_view DELETE_SCRIPT_PATH = "/host/delete-card.js";
std::string deleteCardPage(std::string_view id, std::string_view publicPath);
std::string deleteCardScript();

}  // namespace xmas::host
