/*
 * Builds the help window. Each listed page is loaded from the Qt resources into a HelpIndex, and
 * the contents list is filled in that order. Pages are shown in a QTextBrowser, whose history
 * drives the back and forward buttons. Each edit of the search field reruns Search, which lists
 * the matching keywords and the pages whose text contains the query; selecting a keyword replaces
 * that page list with the keyword's pages. Every way of opening a page goes through ShowPage,
 * which also moves the contents selection. List items carry their file under kFileRole.
 */
#include "client/help/help_window.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "desktop/window_hiding.h"

namespace velta {
namespace {

// The role under which list items store their page's file name, apart from the displayed title.
constexpr int kFileRole = Qt::UserRole;

QPushButton* MakeButton(const QString& caption, const char* object_name) {
  auto* button = new QPushButton(caption);
  button->setObjectName(object_name);
  button->setAutoDefault(false);
  return button;
}

QListWidget* MakeList(const char* object_name) {
  auto* list = new QListWidget;
  list->setObjectName(object_name);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}

}  // namespace

QString HelpResourcePath(const QString& file) {
  return QStringLiteral(":/help/") + file;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("HelpWindow");
  setWindowTitle(QStringLiteral("velta ヘルプ"));

  for (const char* file : kHelpPageFiles) {
    QFile page(HelpResourcePath(QString::fromUtf8(file)));
    // A page missing from the resources is skipped, so the index, the contents list and the search
    // results all leave it out.
    if (!page.open(QIODevice::ReadOnly)) continue;
    index_.AddPage(ParseHelpPage(file, page.readAll().toStdString()));
  }

  contents_ = MakeList("ContentsList");
  // The contents list follows the order of the index's pages, which is kHelpPageFiles order minus
  // any missing pages.
  for (const HelpPage& page : index_.pages()) {
    auto* item = new QListWidgetItem(QString::fromStdString(page.title));
    item->setData(kFileRole, QString::fromStdString(page.file));
    contents_->addItem(item);
  }

  search_ = new QLineEdit;
  search_->setObjectName("SearchEdit");
  search_->setPlaceholderText(QStringLiteral("調べたい語を入力"));
  search_->setClearButtonEnabled(true);
  keywords_ = MakeList("KeywordList");
  pages_ = MakeList("PageList");
  auto* search_label = new QLabel(QStringLiteral("キーワード(&K):"));
  search_label->setBuddy(search_);
  auto* pages_label = new QLabel(QStringLiteral("該当するページ(&P):"));
  pages_label->setBuddy(pages_);
  auto* search_tab = new QWidget;
  auto* search_layout = new QVBoxLayout(search_tab);
  search_layout->addWidget(search_label);
  search_layout->addWidget(search_);
  search_layout->addWidget(keywords_, 3);
  search_layout->addWidget(pages_label);
  search_layout->addWidget(pages_, 2);

  tabs_ = new QTabWidget;
  tabs_->setObjectName("HelpTabs");
  tabs_->addTab(contents_, QStringLiteral("目次"));
  tabs_->addTab(search_tab, QStringLiteral("キーワード"));

  browser_ = new QTextBrowser;
  browser_->setObjectName("HelpBrowser");
  browser_->setOpenLinks(true);
  // Links are followed inside the browser, so in-help links join its history; external links are
  // not passed to the desktop's URL handler.
  browser_->setOpenExternalLinks(false);
  QPushButton* back = MakeButton(QStringLiteral("戻る"), "BackButton");
  QPushButton* forward = MakeButton(QStringLiteral("進む"), "ForwardButton");
  QPushButton* home = MakeButton(QStringLiteral("目次"), "HomeButton");
  // Both buttons start disabled and are enabled through backwardAvailable and forwardAvailable
  // once the browser has history.
  back->setEnabled(false);
  forward->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back);
  buttons->addWidget(forward);
  buttons->addWidget(home);
  buttons->addStretch();
  auto* page_side = new QWidget;
  auto* page_layout = new QVBoxLayout(page_side);
  page_layout->setContentsMargins(0, 0, 0, 0);
  page_layout->addLayout(buttons);
  page_layout->addWidget(browser_);

  auto* splitter = new QSplitter;
  splitter->addWidget(tabs_);
  splitter->addWidget(page_side);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({240, 560});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(splitter);
  resize(820, 580);

  connect(browser_, &QTextBrowser::backwardAvailable, back,
          &QWidget::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward,
          &QWidget::setEnabled);
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  connect(home, &QPushButton::clicked, this,
          [this] { ShowPage(QString::fromUtf8(kHelpContentsPage)); });
  connect(contents_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) {
            ShowPage(item->data(kFileRole).toString());
          });
  // Handling both the click and the activation lets a single click, a double-click or Enter open
  // the page.
  connect(contents_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) {
            ShowPage(item->data(kFileRole).toString());
          });
  connect(search_, &QLineEdit::textChanged, this, &HelpWindow::Search);
  // Enter in the search field opens the first listed page, whether the list came from the text
  // search or from a selected keyword.
  connect(search_, &QLineEdit::returnPressed, this, [this] {
    if (pages_->count() > 0) {
      pages_->setCurrentRow(0);
      OpenSelectedPage();
    }
  });
  // Selecting a keyword replaces the page list with that keyword's pages; clearing the selection
  // leaves the list as it is.
  connect(keywords_, &QListWidget::itemSelectionChanged, this,
          &HelpWindow::ListPagesOfKeyword);
  connect(keywords_, &QListWidget::itemActivated, this, [this] {
    if (pages_->count() > 0) {
      pages_->setCurrentRow(0);
      OpenSelectedPage();
    }
  });
  connect(pages_, &QListWidget::itemClicked, this,
          &HelpWindow::OpenSelectedPage);
  connect(pages_, &QListWidget::itemActivated, this,
          &HelpWindow::OpenSelectedPage);

  // An empty query fills the keyword list with every keyword and leaves the page list empty.
  Search({});
  ShowPage(QString::fromUtf8(kHelpContentsPage));
}

void HelpWindow::ShowContents() {
  tabs_->setCurrentIndex(0);
  ShowPage(QString::fromUtf8(kHelpContentsPage));
  ShowAndRaise(this);
  contents_->setFocus();
}

void HelpWindow::ShowSearch(const QString& keyword) {
  tabs_->setCurrentIndex(1);
  search_->setText(keyword);
  Search(keyword);  // also when the text did not change
  ShowAndRaise(this);
  search_->setFocus();
  search_->selectAll();
}

void HelpWindow::ShowHelpOnHelp() {
  ShowPage(QString::fromUtf8(kHelpOnHelpPage));
  ShowAndRaise(this);
}

void HelpWindow::ShowPage(const QString& file) {
  // The file may carry an anchor: "maintenance.html#backup" becomes
  // qrc:/help/maintenance.html#backup, which setSource loads and adds to the browser's history.
  browser_->setSource(QUrl(QStringLiteral("qrc") + HelpResourcePath(file)));
  // The page is read back from the browser instead of using `file`, so any anchor is dropped
  // before comparing against the file names in the contents list.
  const QString current = CurrentPage();
  for (int row = 0; row < contents_->count(); ++row) {
    // When no row matches, the previous contents selection stays as it was.
    if (contents_->item(row)->data(kFileRole).toString() == current) {
      contents_->setCurrentRow(row);
    }
  }
}

QString HelpWindow::CurrentPage() const {
  // For example, qrc:/help/maintenance.html#backup becomes maintenance.html.
  return browser_->source().adjusted(QUrl::RemoveFragment).fileName();
}

void HelpWindow::Search(const QString& query) {
  // Surrounding spaces are trimmed, so a query of spaces alone lists every keyword and no pages.
  const std::string text = query.trimmed().toStdString();
  keywords_->clear();
  for (const std::string& keyword : index_.MatchingKeywords(text)) {
    keywords_->addItem(QString::fromStdString(keyword));
  }
  ListPages(index_.PagesContaining(text));
}

void HelpWindow::ListPagesOfKeyword() {
  const QList<QListWidgetItem*> selected = keywords_->selectedItems();
  if (selected.isEmpty()) return;
  // The displayed text is the entry's stored spelling, and its search key leads back to the same
  // index entry.
  ListPages(index_.PagesForKeyword(selected.first()->text().toStdString()));
}

void HelpWindow::ListPages(const std::vector<std::string>& files) {
  pages_->clear();
  for (const std::string& file : files) {
    const HelpPage* page = index_.Find(file);
    // Files not in the index are skipped, so each listed item has a title to show.
    if (page == nullptr) continue;
    auto* item = new QListWidgetItem(QString::fromStdString(page->title));
    item->setData(kFileRole, QString::fromStdString(file));
    pages_->addItem(item);
  }
}

void HelpWindow::OpenSelectedPage() {
  const QList<QListWidgetItem*> selected = pages_->selectedItems();
  if (selected.isEmpty()) return;
  ShowPage(selected.first()->data(kFileRole).toString());
}

}  // namespace velta
