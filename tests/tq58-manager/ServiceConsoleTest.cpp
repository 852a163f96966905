// The service console: what typed words in the log switch at the next key-down.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "state/Preferences.h"
#include "support/AppFixture.h"
#include "state/MainWindow.h"

namespace tq58::test {
namespace {

using ::testing::ElementsAre;

class ServiceConsoleTest : public AppFixture {
 protected:
  ServiceConsoleTest() { WireMainForm(app); }
  // The log reads `text` (typed, or written by the program); then a key goes down in it.
  void KeyAfter(const std::string& text) {
    app.form.Memo1.SetText(text);
    app.form.Memo1.onKeyDown();
  }
};

TEST_F(ServiceConsoleTest, TypedWordsAndWhatTheySwitch) {
  struct Case {
    const char* typed;
    std::vector<std::string> log;  // afterwards
    // Afterwards; nothing: as at the start (confirmations on, the rest off).
    std::optional<bool> warnings = std::nullopt, admin = std::nullopt, trace = std::nullopt,
                        editorShown = std::nullopt;
    std::map<std::string, std::int32_t> stored = {};
  };
  const Case cases[] = {
      {.typed = "velko yes",
       .log = {"...wurde aktiviert !"},
       .admin = true,
       .stored = {{"Admin", 1}}},
      // "no" inside a word the program wrote.
      {.typed = "NOT connected (1) !\nhalvern",
       .log = {"Warnhinweise wurden deaktiviert !"},
       .warnings = false,
       .stored = {{"Warning", 0}}},
      {.typed = "HALVERN YES",
       .log = {"Warnhinweise wurden aktiviert !"},
       .warnings = true,
       .stored = {{"Warning", 1}}},
      {.typed = "hal\nvern no", .log = {"hal", "vern no"}},
      {.typed = "pexo1 lunaf", .log = {"Datenausgabe1 wurde temporär aktiviert !"}, .trace = true},
      {.typed = "velko", .log = {"velko"}},
      {.typed = "morvik", .log = {"morvik"}, .editorShown = true},
      {.typed = "tubil", .log = {"Grafik Datenausgabe wurde temporär aktiviert !"}},
      // Both answers: the later rule wins.
      {.typed = "velko yes no",
       .log = {"...wurde deaktiviert !"},
       .admin = false,
       .stored = {{"Admin", 0}}},
      {.typed = "no halvern yes",
       .log = {"Warnhinweise wurden aktiviert !"},
       .warnings = true,
       .stored = {{"Warning", 1}}},
      // One snapshot for all rules: a rule that clears the log hides nothing from the next.
      {.typed = "morvik pexo1 tubil",
       .log = {"Grafik Datenausgabe wurde temporär aktiviert !"},
       .trace = true,
       .editorShown = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    App fresh{ftd, host, clock};
    WireMainForm(fresh);
    fresh.form.Memo1.SetText(c.typed);
    fresh.form.Memo1.onKeyDown();
    EXPECT_EQ(fresh.form.Memo1.lines(), c.log);
    EXPECT_EQ(fresh.WarningsEnabled, c.warnings.value_or(true));
    EXPECT_EQ(fresh.AdminMode, c.admin.value_or(false));
    EXPECT_EQ(fresh.device.TraceEnabled(), c.trace.value_or(false));
    EXPECT_EQ(fresh.form2.visible(), c.editorShown.value_or(false));
    EXPECT_EQ(static_cast<MemoryPreferences&>(*fresh.preferences).integers, c.stored);
    // The administrator's controls, the ID group with them, follow the mode when it is switched.
    if (c.admin) {
      MainForm& f = fresh.form;
      for (Control* control : std::initializer_list<Control*>{&f.gbSetupWindows, &f.bInfo,
                                                              &f.bbSendID, &f.gbID, &f.lblTypID})
        EXPECT_EQ(control->visible(), *c.admin) << control->name();
    }
  }
}

TEST_F(ServiceConsoleTest, TheLinesAreLookedUpInTheChosenLanguage) {
  FormCreate(app);
  KeyAfter("velko yes");
  EXPECT_THAT(Log(), ElementsAre("...was activated!"));
  KeyAfter("halvern no");
  EXPECT_THAT(Log(), ElementsAre("Warnings were deactivated!"));
}

TEST_F(ServiceConsoleTest, TheMemoryEditorComesToTheFrontAtEveryKeyWhileItsWordStays) {
  int shown = 0;
  app.form2.onChanged = [&](Control&) { ++shown; };
  KeyAfter("morvik");
  ASSERT_TRUE(app.form2.visible());
  app.form.Memo1.onKeyDown();
  app.form.Memo1.onKeyDown();
  EXPECT_EQ(shown, 3);
  EXPECT_THAT(Log(), ElementsAre("morvik"));
}

TEST_F(ServiceConsoleTest, StoredSwitchesSurviveARestartTheTraceDoesNot) {
  KeyAfter("velko yes");
  KeyAfter("halvern no");
  KeyAfter("lunaf");
  ASSERT_TRUE(app.device.TraceEnabled());

  App next{ftd, host, clock};
  next.preferences = std::move(app.preferences);
  WireMainForm(next);
  MainFormConstructed(next);
  EXPECT_TRUE(next.AdminMode);
  EXPECT_FALSE(next.WarningsEnabled);
  EXPECT_FALSE(next.device.TraceEnabled());
  for (Control* c : std::initializer_list<Control*>{&next.form.gbSetupWindows, &next.form.bInfo,
                                                    &next.form.gbID, &next.form.lblTypID})
    EXPECT_TRUE(c->visible()) << c->name();
}

TEST_F(ServiceConsoleTest, AKeyDuringAnOperationIsLeftForTheNextOne) {
  app.Busy = true;  // an operation handles pending events
  KeyAfter("velko yes");
  EXPECT_FALSE(app.AdminMode);
  EXPECT_THAT(Log(), ElementsAre("velko yes"));
  app.Busy = false;
  app.form.Memo1.onKeyDown();
  EXPECT_TRUE(app.AdminMode);
}

}  // namespace
}  // namespace tq58::test
