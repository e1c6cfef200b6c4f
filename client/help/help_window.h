#ifndef VELTA_CLIENT_HELP_HELP_WINDOW_H_
#define VELTA_CLIENT_HELP_HELP_WINDOW_H_

#include <QString>
#include <QWidget>

#include "client/help/help_index.h"

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;

namespace velta {

// The program's help: the Japanese help pages compiled into the program,
// shown in a window of its own (not modal) with a contents tab, a keyword
// tab (keyword index plus full-text search) and back, forward and contents
// buttons. Object names: HelpBrowser, ContentsList, SearchEdit, KeywordList,
// PageList, BackButton, ForwardButton, HomeButton.
//
// The main window creates one and calls the three entry points from its
// help menu: "目次(&C)" ShowContents(), "ﾄﾋﾟｯｸの検索(&S)..." ShowSearch({}),
// "ﾍﾙﾌﾟの使い方(&H)" ShowHelpOnHelp(). Each shows and raises the window.
class HelpWindow : public QWidget {
 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  void ShowContents();
  // Opens the keyword tab with `keyword` in the search field.
  void ShowSearch(const QString& keyword);
  void ShowHelpOnHelp();

  // Shows a page of the help ("entry.html", "maintenance.html#backup").
  void ShowPage(const QString& file);
  // The file name of the page on show, without an anchor.
  QString CurrentPage() const;

  const HelpIndex& Index() const { return index_; }

 private:
  void Search(const QString& query);
  void ListPagesOfKeyword();
  void ListPages(const std::vector<std::string>& files);
  void OpenSelectedPage();

  HelpIndex index_;
  QTabWidget* tabs_;
  QListWidget* contents_;
  QLineEdit* search_;
  QListWidget* keywords_;
  QListWidget* pages_;
  QTextBrowser* browser_;
};

// The help pages as compiled into the program (Qt resource path).
QString HelpResourcePath(const QString& file);

}  // namespace velta

#endif  // VELTA_CLIENT_HELP_HELP_WINDOW_H_
