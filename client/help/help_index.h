#ifndef VELTA_CLIENT_HELP_HELP_INDEX_H_
#define VELTA_CLIENT_HELP_HELP_INDEX_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velta {

// The help pages in contents order, as file names of the help folder; the
// first is the contents page.
inline constexpr const char* kHelpPageFiles[] = {
    "index.html",    "overview.html",    "main_window.html",
    "entry.html",    "modify.html",      "month_overview.html",
    "notes.html",    "history.html",     "search.html",
    "print.html",    "csv.html",         "users.html",
    "telegram.html", "maintenance.html", "settings.html",
    "messages.html", "using_help.html",
};
inline constexpr char kHelpContentsPage[] = "index.html";
inline constexpr char kHelpOnHelpPage[] = "using_help.html";

// One help page as the index knows it. Texts are UTF-8.
struct HelpPage {
  std::string file;                   // "entry.html"
  std::string title;                  // the <title>
  std::vector<std::string> keywords;  // <meta name="keywords" content="a,b">
  std::string text;                   // the body without markup
};

// Reads title, keywords and text from a page's HTML. The page markup is the
// plain HTML written for this help; entities other than &amp; &lt; &gt;
// &quot; &nbsp; are kept as they are.
HelpPage ParseHelpPage(std::string file, std::string_view html);

// A search key for text: Unicode NFKC with case folding, so full-width and
// half-width forms ("ＪＵＭＰ", "ﾌｧｲﾙ") and letter case compare equal.
std::string HelpSearchKey(std::string_view text);

// The keyword index and full-text search over the help pages.
class HelpIndex {
 public:
  void AddPage(HelpPage page);

  const std::vector<HelpPage>& pages() const { return pages_; }
  const HelpPage* Find(std::string_view file) const;

  // Keywords containing "query" (all of them for an empty query), in the
  // order of their search keys, each once.
  std::vector<std::string> MatchingKeywords(std::string_view query) const;
  // Files of the pages that list "keyword", in contents order.
  std::vector<std::string> PagesForKeyword(std::string_view keyword) const;
  // Files of the pages whose title or text contains "query" (none for an
  // empty query), in contents order.
  std::vector<std::string> PagesContaining(std::string_view query) const;

 private:
  struct Entry {
    std::string keyword;
    std::vector<size_t> pages;
  };
  std::vector<HelpPage> pages_;
  std::vector<std::string> page_keys_;     // search key of title and text
  std::map<std::string, Entry> keywords_;  // by search key
};

}  // namespace velta

#endif  // VELTA_CLIENT_HELP_HELP_INDEX_H_
