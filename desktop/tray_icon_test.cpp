/*
 * Tests TIconTray against FakeShell, which logs each Add, Modify and Delete as one letter so that
 * a whole sequence is checked as a string such as "AM". It also tests QtTrayShell's mapping from
 * activation reasons to tray messages and its refusals, and AddTrayShowCommand's menu item and
 * click handling. Each test builds its own Tray, so shell logs start empty, but icon ids keep
 * growing across the whole program.
 */
#include "desktop/tray_icon.h"

#include <gtest/gtest.h>

#include <QPixmap>
#include <QWidget>
#include <string>
#include <vector>

#include "desktop/qt_tray_shell.h"
#include "desktop/tray_show_command.h"

namespace velta {
namespace {

// Records every call the icon makes to the shell; can refuse them.
class FakeShell : public TrayShell {
 public:
  struct Call {
    char op;  // 'A'dd, 'M'odify, 'D'elete
    TrayRecord record;
  };
  // Each operation succeeds unless refuse is set, which lets tests drive UpdateTray's error path.
  bool Add(const TrayRecord& r) override { return Log('A', r); }
  bool Modify(const TrayRecord& r) override { return Log('M', r); }
  // Delete receives only an id, so it is logged with an empty icon and tip.
  bool Delete(int id) override { return Log('D', {id, {}, {}}); }

  std::string Ops() const {
    std::string ops;
    for (const Call& c : calls) ops += c.op;
    return ops;
  }

  std::vector<Call> calls;
  bool refuse = false;
  // Also receives the operations, and outlives the shell.
  std::string* outside = nullptr;

 private:
  // The call is logged even when it is refused, so refused attempts appear in Ops too.
  bool Log(char op, const TrayRecord& r) {
    calls.push_back({op, r});
    if (outside != nullptr) *outside += op;
    return !refuse;
  }
};

QIcon SomeIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::red);
  return QIcon(pixmap);
}

struct Tray {
  // The TIconTray owns the FakeShell; `shell` is a plain alias kept so tests can read its log
  // after ownership is handed over, and it is set inside tray's initializer.
  Tray() : tray(std::unique_ptr<TrayShell>(shell = new FakeShell)) {}
  FakeShell* shell;
  TIconTray tray;
};

TEST(TIconTray, IconIdsGrowAcrossTheProgram) {
  Tray a;
  const int first = a.tray.IconId();
  Tray b;
  // The counter is program-wide and b is the next tray made after a, so its id is exactly one
  // more.
  EXPECT_EQ(b.tray.IconId(), first + 1);
}

TEST(TIconTray, FirstChangeWithPictureAddsThenModifies) {
  Tray t;
  t.tray.SetHint("Korimo");  // No picture yet: nothing in the tray.
  EXPECT_EQ(t.shell->Ops(), "");
  // SetIcon then adds the icon with the hint already held, so the first record's tip is "Korimo".
  t.tray.SetIcon(SomeIcon());
  t.tray.SetHint("Korimo 2");
  EXPECT_EQ(t.shell->Ops(), "AM");
  EXPECT_TRUE(t.tray.IconShown());
  EXPECT_EQ(t.shell->calls[0].record.icon_id, t.tray.IconId());
  EXPECT_EQ(t.shell->calls[0].record.tip, "Korimo");
  EXPECT_EQ(t.shell->calls[1].record.tip, "Korimo 2");
}

TEST(TIconTray, HintIsCutTo63CharactersAndSameHintIsIgnored) {
  Tray t;
  t.tray.SetIcon(SomeIcon());
  // Each repeat is 8 UTF-16 units with no surrogates, so 10 repeats give 80, and the cut simply
  // keeps the first 63.
  const QString seventy = QString("サーバー待機中 ").repeated(10);
  ASSERT_EQ(seventy.size(), 80);
  t.tray.SetHint(seventy);
  // The second call cuts to the same 63 characters as the held hint, so it makes no shell call and
  // the log stays "AM".
  t.tray.SetHint(seventy);
  EXPECT_EQ(t.tray.Hint(), seventy.left(63));
  EXPECT_EQ(t.shell->Ops(), "AM");
  EXPECT_EQ(t.shell->calls.back().record.tip.size(), 63);
}

TEST(TIconTray, HintNeverSplitsACharacter) {
  // 62 letters and then a character outside the basic plane.
  const QString text = QString(62, 'a') + QString::fromUtf8("𠮷𠮷");
  // Traced: the 62 letters bring the count to 62 at index 62; the first pair moves the index to 64
  // and the count to 63, where the loop stops, so 64 units remain and the second pair is dropped
  // whole.
  EXPECT_EQ(FirstCharacters(text, 63), QString(62, 'a') + "𠮷");
  EXPECT_EQ(FirstCharacters("abc", 63), "abc");
}

TEST(TIconTray, ShowHintOffSendsEmptyTipAndKeepsHint) {
  Tray t;
  t.tray.SetIcon(SomeIcon());
  t.tray.SetHint("Korimo");
  t.tray.SetShowHint(false);
  t.tray.SetShowHint(false);  // Unchanged: no call.
  // Add comes from SetIcon, the first Modify from SetHint and the second from the first
  // SetShowHint; the repeated false is ignored.
  EXPECT_EQ(t.shell->Ops(), "AMM");
  EXPECT_EQ(t.shell->calls.back().record.tip, "");
  EXPECT_EQ(t.tray.Hint(), "Korimo");
}

TEST(TIconTray, ClearingIconRemovesItAndNewPictureAddsAgain) {
  Tray t;
  t.tray.SetIcon(SomeIcon());
  t.tray.SetIcon(QIcon());
  EXPECT_FALSE(t.tray.IconShown());
  t.tray.UpdateTray(false);  // Not shown: succeeds without a call.
  t.tray.SetIcon(SomeIcon());
  // Add, then Delete when the null icon turns the update into a removal, then no call for the
  // explicit UpdateTray(false), then Add again for the new picture.
  EXPECT_EQ(t.shell->Ops(), "ADA");
}

TEST(TIconTray, RefusedCallRaisesAndKeepsState) {
  Tray t;
  t.shell->refuse = true;
  try {
    t.tray.SetIcon(SomeIcon());
    FAIL() << "no EIconTrayError";
  } catch (const EIconTrayError& e) {
    EXPECT_STREQ(e.what(), "Registration Error");
  }
  // The refused Add left IconShown false, so the retry below is another Add rather than a Modify.
  EXPECT_FALSE(t.tray.IconShown());
  t.shell->refuse = false;
  t.tray.UpdateTray(true);
  EXPECT_TRUE(t.tray.IconShown());
  EXPECT_EQ(t.shell->Ops(), "AA");
}

TEST(TIconTray, DestructionRemovesIconEvenWhenRefused) {
  std::string ops;
  auto destroy_refused = [&ops] {
    // outside collects the letters because the FakeShell is deleted together with the tray at the
    // end of the lambda.
    FakeShell* shell = new FakeShell;
    shell->outside = &ops;
    TIconTray tray{std::unique_ptr<TrayShell>(shell)};
    tray.SetIcon(SomeIcon());
    shell->refuse = true;  // Must not throw out of the destructor.
  };
  EXPECT_NO_THROW(destroy_refused());
  EXPECT_EQ(ops, "AD");  // the removal was asked for all the same
}

TEST(TIconTray, LoadedAddsIconAndPutsMainWindowAway) {
  Tray t;
  t.tray.SetHideMainForm(true);
  // Setting the picture before loading adds it once; the load re-sends it.
  t.tray.SetIcon(SomeIcon());
  QWidget window;
  t.tray.Loaded(&window);
  // SetIcon adds the icon; Loaded sends it again through UpdateTray(true), which is a Modify
  // because the icon is already shown.
  EXPECT_EQ(t.shell->Ops(), "AM");
  // No tray on the offscreen platform: the window appears minimised.
  EXPECT_TRUE(window.isMinimized());
}

// Records the events in the order they fire, as compact text.
struct EventLog {
  explicit EventLog(TIconTray& tray) {
    // Each entry shows the button and shift state as numbers, plus the position where the handler
    // receives it; the release handler ignores x and y.
    tray.OnClick = [this] { log += "click;"; };
    tray.OnDblClick = [this] { log += "dbl;"; };
    tray.OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) {
      log += "down" + std::to_string(b) + "/" + std::to_string(s) + "@" +
             std::to_string(x) + "," + std::to_string(y) + ";";
    };
    tray.OnMouseUp = [this](TMouseButton b, TShiftState s, int, int) {
      log += "up" + std::to_string(b) + "/" + std::to_string(s) + ";";
    };
    tray.OnMouseMove = [this](TShiftState s, int x, int y) {
      log += "move/" + std::to_string(s) + "@" + std::to_string(x) + "," +
             std::to_string(y) + ";";
    };
  }
  std::string log;
};

TEST(TIconTray, MouseMessagesFireEventsInOrder) {
  struct Case {
    const char* name;
    int message;
    TShiftState shift;
    const char* expected;
  };
  // In the log, the buttons are 0 for left, 1 for right and 2 for middle; a double click adds 64
  // to the shift state, so ssLeft (8) becomes 72; message 1024 falls to the default case and logs
  // nothing.
  const Case kCases[] = {
      {"move", kTrayMouseMove, ssShift, "move/1@7,9;"},
      {"left-down", kTrayLButtonDown, ssLeft, "down0/8@7,9;"},
      {"left-up-clicks-first", kTrayLButtonUp, 0, "click;up0/0;"},
      {"left-double-adds-flag", kTrayLButtonDblClk, ssLeft,
       "dbl;down0/72@7,9;"},
      {"right-down", kTrayRButtonDown, ssCtrl, "down1/4@7,9;"},
      {"right-up", kTrayRButtonUp, 0, "up1/0;"},
      {"right-double", kTrayRButtonDblClk, 0, "down1/64@7,9;"},
      {"middle-down", kTrayMButtonDown, ssAlt, "down2/2@7,9;"},
      {"middle-up", kTrayMButtonUp, 0, "up2/0;"},
      {"middle-double", kTrayMButtonDblClk, 0, "down2/64@7,9;"},
      {"other-message", 1024, 0, ""},
  };
  for (const Case& c : kCases) {
    // A fresh Tray and EventLog for each case keep one case's log out of the next.
    Tray t;
    EventLog events(t.tray);
    t.tray.HandleNotification({c.message, QPoint(7, 9), c.shift});
    EXPECT_EQ(events.log, c.expected) << c.name;
  }
}

TEST(TIconTray, UnassignedEventsAreSkipped) {
  Tray t;
  std::string log;
  // Only the click is assigned: every other event is passed over, and the
  // click still fires where it belongs.
  t.tray.OnClick = [&log] { log += "click;"; };
  // No picture is set, so no shell call happens; the loop checks only that handlers left empty are
  // skipped without a throw.
  for (int m = kTrayMouseMove; m <= kTrayMButtonDblClk; ++m) {
    EXPECT_NO_THROW(t.tray.HandleNotification({m, QPoint(1, 1), 0})) << m;
  }
  EXPECT_EQ(log, "click;");
}

TEST(TIconTray, ButtonReleasePopsItsMenuAtTheCursor) {
  Tray t;
  QMenu right;
  right.addAction("終了(&E)");
  QMenu left;
  left.addAction("表示");
  t.tray.SetRBtnPopupMenu(&right);
  t.tray.SetLBtnPopupMenu(&left);
  bool menu_open_at_click = true;
  t.tray.OnClick = [&] { menu_open_at_click = left.isVisible(); };

  // A right release pops only the right menu, placed at the reported cursor.
  t.tray.HandleNotification({kTrayRButtonUp, QPoint(120, 140), 0});
  EXPECT_TRUE(right.isVisible());
  EXPECT_FALSE(left.isVisible());
  EXPECT_EQ(right.pos(), QPoint(120, 140));
  right.hide();

  t.tray.HandleNotification({kTrayLButtonUp, QPoint(60, 80), 0});
  EXPECT_FALSE(menu_open_at_click);  // OnClick fires before the pop-up.
  EXPECT_TRUE(left.isVisible());
  EXPECT_FALSE(right.isVisible());
  left.hide();
}

TEST(TIconTray, DestroyedMenuLeavesNoReference) {
  Tray t;
  auto* menu = new QMenu;
  t.tray.SetRBtnPopupMenu(menu);
  t.tray.SetLBtnPopupMenu(menu);
  EXPECT_EQ(t.tray.RBtnPopupMenu(), menu);
  // Both QPointers clear when the menu is deleted, so the releases below find no menu and pop
  // nothing.
  delete menu;
  EXPECT_EQ(t.tray.RBtnPopupMenu(), nullptr);
  EXPECT_EQ(t.tray.LBtnPopupMenu(), nullptr);
  t.tray.HandleNotification({kTrayRButtonUp, QPoint(5, 5), 0});
  t.tray.HandleNotification({kTrayLButtonUp, QPoint(5, 5), 0});
}

TEST(QtTrayShell, ActivationsArriveAsWindowsMessages) {
  struct Case {
    QSystemTrayIcon::ActivationReason reason;
    std::vector<int> messages;
  };
  // Each reason yields a press and a release; a double click arrives as a double-click message
  // followed by a left release, and Unknown yields nothing.
  const Case kCases[] = {
      {QSystemTrayIcon::Trigger, {kTrayLButtonDown, kTrayLButtonUp}},
      {QSystemTrayIcon::DoubleClick, {kTrayLButtonDblClk, kTrayLButtonUp}},
      {QSystemTrayIcon::Context, {kTrayRButtonDown, kTrayRButtonUp}},
      {QSystemTrayIcon::MiddleClick, {kTrayMButtonDown, kTrayMButtonUp}},
      {QSystemTrayIcon::Unknown, {}},
  };
  for (const Case& c : kCases) {
    QtTrayShell shell;
    std::vector<int> got;
    shell.on_notification = [&](const TrayNotification& n) {
      got.push_back(n.message);
    };
    shell.Deliver(c.reason);
    EXPECT_EQ(got, c.messages) << c.reason;
  }
}

TEST(QtTrayShell, RefusesOnlyARecordWithoutPicture) {
  QtTrayShell shell;
  EXPECT_FALSE(shell.Add({1, QIcon(), "x"}));
  // Modify is refused for an id that was never added, even though the record has a picture.
  EXPECT_FALSE(shell.Modify({1, SomeIcon(), "x"}));  // Not added yet.
  EXPECT_TRUE(shell.Add({1, SomeIcon(), "Korimo"}));
  EXPECT_TRUE(shell.Modify({1, SomeIcon(), "Korimo 2"}));
  EXPECT_TRUE(shell.Delete(1));
}

}  // namespace
}  // namespace velta

namespace velta {
namespace {

TEST(TrayShowCommand, SingleClickDoubleClickAndMenuItemAllShow) {
  Tray t;
  QMenu menu;
  menu.addAction("終了(&E)");
  int shown = 0;
  // AddTrayShowCommand puts its item and a separator before the menu's existing items and calls
  // the given function to show.
  AddTrayShowCommand(t.tray, &menu, [&] { ++shown; });
  ASSERT_EQ(menu.actions().size(), 3);  // 表示, separator, 終了
  EXPECT_EQ(menu.actions()[0]->text(), QString::fromUtf8(kTrayShowCaption));
  EXPECT_EQ(menu.actions()[2]->text(), "終了(&E)");

  struct Case {
    const char* name;
    std::vector<int> messages;
  };
  const Case kCases[] = {
      // What a StatusNotifier tray reports for a click: no double click.
      {"single-click", {kTrayLButtonDown, kTrayLButtonUp}},
      {"double-click", {kTrayLButtonDblClk}},
  };
  // Each message sequence must call the show function exactly once; shown is reset before each
  // case.
  for (const Case& c : kCases) {
    shown = 0;
    for (int message : c.messages) {
      t.tray.HandleNotification({message, QPoint(1, 1), 0});
    }
    EXPECT_EQ(shown, 1) << c.name;
  }
  shown = 0;
  // Triggering the first item, the one that was added, also shows exactly once.
  menu.actions()[0]->trigger();
  EXPECT_EQ(shown, 1);
  // A right click shows nothing by itself.
  t.tray.HandleNotification({kTrayRButtonUp, QPoint(1, 1), 0});
  EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace velta
