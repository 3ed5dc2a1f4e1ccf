// The Users page: the standard accounts' list, the selected-user fields and the admin account.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "SettingsHarness.h"
#include "ui/settings/GenSettingsValues.h"

using namespace qv;
using namespace qvtest;
using Page = TGenSettingsForm::Page;

namespace {

// The item texts in list order, for comparison with expected names.
QStringList listed(const TGenSettingsForm& f) {
  QStringList names;
  for (int i = 0; i < f.usersList()->count(); ++i) names << f.usersList()->item(i)->text();
  return names;
}

// Each password is "pw-" plus the name, e.g. "ann" gets "pw-ann", so the tests can check the
// password field of any selection from its name.
QVector<TUser> users(std::initializer_list<const char*> names) {
  QVector<TUser> out;
  for (const char* n : names) out.append(TUser{n, QStringLiteral("pw-") + n});
  return out;
}

}  // namespace

TEST(UsersPage, OpeningListsTheAccountsAndSelectsTheFirst) {
  SettingsHarness h;
  h.settings.LimitedUsers = users({"ann", "bob"});
  auto form = h.open(Page::Users);
  EXPECT_EQ(listed(*form), (QStringList{"ann", "bob"}));
  EXPECT_EQ(form->usersList()->currentRow(), 0);
  EXPECT_EQ(form->selectedNameEdit()->text(), "ann");
  EXPECT_EQ(form->selectedPasswordEdit()->text(), "pw-ann");
  EXPECT_EQ(form->adminNameEdit()->text(), "admin");

  // Changing the row refills both fields from that entry.
  form->usersList()->setCurrentRow(1);
  EXPECT_EQ(form->selectedNameEdit()->text(), "bob");
  EXPECT_EQ(form->selectedPasswordEdit()->text(), "pw-bob");
}

TEST(UsersPage, EditingTheSelectedFieldsRenamesOnlyThatEntry) {
  SettingsHarness h;
  h.settings.LimitedUsers = users({"ann", "bob", "cy"});
  auto form = h.open(Page::Users);
  form->usersList()->setCurrentRow(1);
  form->selectedNameEdit()->setText("robert");
  form->selectedPasswordEdit()->setText("new pw");
  EXPECT_EQ(listed(*form), (QStringList{"ann", "robert", "cy"}));
  // Edits go straight into the working copy and the list text; the settings record changes only on
  // OK.
  EXPECT_EQ(form->tmpLimitedUsers()[1], (TUser{"robert", "new pw"}));
  EXPECT_EQ(form->tmpLimitedUsers()[0], (TUser{"ann", "pw-ann"}))
      << "selecting filled the fields without writing back";
  EXPECT_EQ(h.settings.LimitedUsers, users({"ann", "bob", "cy"})) << "nothing stored before OK";
  form->okButton()->click();
  EXPECT_EQ(h.settings.LimitedUsers[1], (TUser{"robert", "new pw"}));
}

TEST(UsersPage, AddTakesTheFirstFreeNumberedName) {
  struct Case {
    const char* name;
    QVector<TUser> existing;
    QString expected;
  };
  // The lowest number not taken wins, and the comparison is case-sensitive: an existing "User1"
  // does not block "user1". Names without the pattern are ignored.
  const std::vector<Case> cases = {
      {"empty", {}, "user1"},
      {"gap", users({"user1", "user3"}), "user2"},
      {"case counts", users({"User1"}), "user1"},
      {"other names", users({"ann", "user1"}), "user2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsHarness h;
    h.settings.LimitedUsers = c.existing;
    auto form = h.open(Page::Users);
    form->addUserButton()->click();
    ASSERT_EQ(form->usersList()->count(), c.existing.size() + 1);
    EXPECT_EQ(form->usersList()->item(form->usersList()->count() - 1)->text(), c.expected);
    // The new entry is appended and selected, with an empty password and Remove enabled.
    EXPECT_EQ(form->usersList()->currentRow(), form->usersList()->count() - 1);
    EXPECT_EQ(form->selectedNameEdit()->text(), c.expected);
    EXPECT_EQ(form->selectedPasswordEdit()->text(), "");
    EXPECT_TRUE(form->removeUserButton()->isEnabled());
  }
}

TEST(UsersPage, AllNumberedNamesTakenAddsNothing) {
  QVector<TUser> all;
  for (int i = 1; i <= 10000; ++i) all.append(TUser{QStringLiteral("user%1").arg(i), {}});
  // With user1 to user10000 all taken the search gives a null QString; removing index 9999, which
  // is "user10000", frees exactly the top number.
  EXPECT_EQ(freeStandardUserName(all), QString());
  all.removeAt(9999);
  EXPECT_EQ(freeStandardUserName(all), "user10000");
}

TEST(UsersPage, TheAccountLimitWarnsAndAddsNothing) {
  SettingsHarness h;
  h.maxAccounts = 2;
  h.settings.LimitedUsers = users({"ann", "bob"});
  auto form = h.open(Page::Users);
  form->addUserButton()->click();
  // The warning names the limit from the context, here 2.
  EXPECT_EQ(h.prompt.warnings, QStringList{"You can add maximum 2 user(s)."});
  EXPECT_EQ(form->usersList()->count(), 2);
}

TEST(UsersPage, RemoveAsksAndSelectsTheEntryThatTookItsPlace) {
  struct Case {
    const char* name;
    int selected;
    bool answer;
    QStringList after;
    int selectedAfter;
    QString fieldAfter;
  };
  // After a removal the row that took the removed entry's place is selected; after removing the
  // last entry, the new last one is selected. Answering No keeps all three accounts and the
  // selection.
  const std::vector<Case> cases = {
      {"middle", 1, true, {"ann", "cy"}, 1, "cy"},
      {"last", 2, true, {"ann", "bob"}, 1, "bob"},
      {"first", 0, true, {"bob", "cy"}, 0, "bob"},
      {"answered No", 1, false, {"ann", "bob", "cy"}, 1, "bob"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsHarness h;
    h.settings.LimitedUsers = users({"ann", "bob", "cy"});
    // The prompt answers the removal question from this queue, so it is filled before the click.
    h.prompt.answers.push_back(c.answer);
    auto form = h.open(Page::Users);
    form->usersList()->setCurrentRow(c.selected);
    const QString name = form->usersList()->item(c.selected)->text();
    form->removeUserButton()->click();
    EXPECT_EQ(h.prompt.questions, QStringList{QStringLiteral("Remove user %1?").arg(name)});
    EXPECT_EQ(listed(*form), c.after);
    ASSERT_EQ(form->tmpLimitedUsers().size(), c.after.size());
    for (int i = 0; i < c.after.size(); ++i)
      EXPECT_EQ(form->tmpLimitedUsers()[i].Username, c.after[i]);
    EXPECT_EQ(form->usersList()->currentRow(), c.selectedAfter);
    EXPECT_EQ(form->selectedNameEdit()->text(), c.fieldAfter);
    EXPECT_EQ(form->selectedPasswordEdit()->text(), "pw-" + c.fieldAfter);
  }
}

TEST(UsersPage, RemovingTheOnlyAccountEmptiesAndDisablesTheFields) {
  SettingsHarness h;
  h.settings.LimitedUsers = users({"ann"});
  h.prompt.answers.push_back(true);
  auto form = h.open(Page::Users);
  EXPECT_TRUE(form->selectedNameEdit()->isEnabled());
  form->removeUserButton()->click();
  EXPECT_EQ(form->usersList()->count(), 0);
  EXPECT_EQ(form->selectedNameEdit()->text(), "");
  EXPECT_EQ(form->selectedPasswordEdit()->text(), "");
  EXPECT_FALSE(form->selectedNameEdit()->isEnabled());
  EXPECT_FALSE(form->selectedPasswordEdit()->isEnabled());
  EXPECT_FALSE(form->removeUserButton()->isEnabled());
  // Typing into the disabled-by-rule fields cannot bring a ghost entry back.
  form->selectedNameEdit()->setText("ghost");
  EXPECT_TRUE(form->tmpLimitedUsers().isEmpty());
  form->okButton()->click();
  EXPECT_TRUE(h.settings.LimitedUsers.isEmpty());
}

TEST(UsersPage, DuplicateNamesAreKeptInOrder) {
  // Nothing refuses two accounts of one name; the login takes the first whose password fits.
  SettingsHarness h;
  // Both entries keep their order through OK.
  h.settings.LimitedUsers = {TUser{"sam", "one"}, TUser{"sam", "two"}};
  auto form = h.open(Page::Users);
  EXPECT_EQ(listed(*form), (QStringList{"sam", "sam"}));
  form->usersList()->setCurrentRow(1);
  EXPECT_EQ(form->selectedPasswordEdit()->text(), "two");
  form->okButton()->click();
  EXPECT_EQ(h.settings.LimitedUsers, (QVector<TUser>{TUser{"sam", "one"}, TUser{"sam", "two"}}));
}
