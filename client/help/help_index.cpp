/*
 * Turns the HTML of help pages into a title, a keyword list and plain body text, and indexes them
 * for keyword lookup and substring search. Every comparison goes through HelpSearchKey, an ICU
 * NFKC case-folded form, so keys stored by AddPage and keys built from queries meet in one form.
 * AddPage gives each page its position in pages_. The entries of keywords_ refer to pages by that
 * position, and page_keys_ mirrors pages_ one for one, so lookups return files in the order the
 * pages were added.
 */
#include "client/help/help_index.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <utility>

namespace velta {
namespace {

// The text between the first "open" and the following "close", or empty.
std::string_view Between(std::string_view text, std::string_view open,
                         std::string_view close, size_t from = 0) {
  // For example, text "a<t>x</t>" with open "<t>" and close "</t>" gives "x". A missing open or
  // close gives an empty view, and `from` makes the search start at a known point.
  const size_t start = text.find(open, from);
  if (start == std::string_view::npos) return {};
  const size_t begin = start + open.size();
  const size_t end = text.find(close, begin);
  if (end == std::string_view::npos) return {};
  return text.substr(begin, end - begin);
}

std::string DecodeEntities(std::string_view text) {
  static const std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&amp;", "&"},   {"&lt;", "<"},   {"&gt;", ">"},
      {"&quot;", "\""}, {"&nbsp;", " "},
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, character] : kEntities) {
        if (text.substr(i, entity.size()) == entity) {
          out += character;
          i += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// The body's text: tags become spaces, runs of white space one space.
std::string PlainText(std::string_view html) {
  // Starting at "<body" keeps the text of the head's title and meta out of the page text; without
  // a body tag the whole document is scanned.
  const size_t body = html.find("<body");
  if (body != std::string_view::npos) html.remove_prefix(body);
  std::string text;
  bool in_tag = false;
  bool space = false;
  for (char c : html) {
    if (c == '<') {
      in_tag = true;
      // A tag counts as white space, so "<b>velta.tmp</b>に" becomes "velta.tmp に" instead of
      // joining the words.
      space = true;
    } else if (c == '>') {
      in_tag = false;
    } else if (!in_tag) {
      if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        space = true;
      } else {
        if (space && !text.empty()) text += ' ';
        space = false;
        text += c;
      }
    }
  }
  // Entities are decoded only after tags are stripped, so "&lt;a&gt;" ends up in the text as "<a>"
  // and is never taken for a tag.
  return DecodeEntities(text);
}

std::vector<std::string> SplitKeywords(std::string_view list) {
  std::vector<std::string> keywords;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view word = list.substr(0, comma);
    while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    if (!word.empty()) keywords.push_back(DecodeEntities(word));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return keywords;
}

}  // namespace

HelpPage ParseHelpPage(std::string file, std::string_view html) {
  HelpPage page;
  page.file = std::move(file);
  page.title = DecodeEntities(Between(html, "<title>", "</title>"));
  const size_t meta = html.find("<meta name=\"keywords\"");
  if (meta != std::string_view::npos) {
    // Searching from the keywords meta onward makes sure the content attribute of an earlier tag
    // is not picked up.
    page.keywords = SplitKeywords(Between(html, "content=\"", "\"", meta));
  }
  page.text = PlainText(html);
  return page;
}

std::string HelpSearchKey(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer =
      icu::Normalizer2::getNFKCCasefoldInstance(status);
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // If ICU cannot supply the normalizer, the text itself serves as its key.
  if (U_FAILURE(status)) return std::string(text);
  const icu::UnicodeString folded = normalizer->normalize(source, status);
  std::string key;
  (U_FAILURE(status) ? source : folded).toUTF8String(key);
  return key;
}

void HelpIndex::AddPage(HelpPage page) {
  const size_t at = pages_.size();
  for (const std::string& keyword : page.keywords) {
    // operator[] creates the entry the first time its key is seen. "ﾌｧｲﾙ" and "ファイル" share one
    // key, so the first spelling added becomes the entry's displayed keyword.
    Entry& entry = keywords_[HelpSearchKey(keyword)];
    if (entry.keyword.empty()) entry.keyword = keyword;
    // While this page is being added, its index is the largest in any entry, so checking the back
    // is enough to record the page once even if it lists a keyword twice.
    if (entry.pages.empty() || entry.pages.back() != at) {
      entry.pages.push_back(at);
    }
  }
  // page_keys_ and pages_ grow together, so index i of one belongs to index i of the other;
  // PagesContaining depends on that pairing.
  page_keys_.push_back(HelpSearchKey(page.title + " " + page.text));
  pages_.push_back(std::move(page));
}

const HelpPage* HelpIndex::Find(std::string_view file) const {
  for (const HelpPage& page : pages_) {
    if (page.file == file) return &page;
  }
  return nullptr;
}

std::vector<std::string> HelpIndex::MatchingKeywords(
    std::string_view query) const {
  const std::string key = HelpSearchKey(query);
  std::vector<std::string> found;
  for (const auto& [entry_key, entry] : keywords_) {
    // An empty query gives an empty key, which every entry key contains, so all keywords come back
    // in the map's key order.
    if (entry_key.find(key) != std::string::npos) {
      found.push_back(entry.keyword);
    }
  }
  return found;
}

std::vector<std::string> HelpIndex::PagesForKeyword(
    std::string_view keyword) const {
  std::vector<std::string> files;
  const auto it = keywords_.find(HelpSearchKey(keyword));
  if (it == keywords_.end()) return files;
  for (size_t at : it->second.pages) files.push_back(pages_[at].file);
  return files;
}

std::vector<std::string> HelpIndex::PagesContaining(
    std::string_view query) const {
  std::vector<std::string> files;
  const std::string key = HelpSearchKey(query);
  // Unlike MatchingKeywords, an empty key returns no pages at all rather than every page.
  if (key.empty()) return files;
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (page_keys_[i].find(key) != std::string::npos) {
      files.push_back(pages_[i].file);
    }
  }
  return files;
}

}  // namespace velta
