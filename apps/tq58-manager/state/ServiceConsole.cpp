#include "state/ServiceConsole.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

namespace tq58 {

namespace {

// One rule: one of its keywords, and its answer when it has one, anywhere in the text, inside
// other words too and at any distance from each other.
struct ConsoleRule {
  std::array<std::string_view, 2> keywords;  // an empty one stands for none
  std::string_view answer;                   // empty: none asked for
  bool clearsLog;
  const char* line;  // German identifier; nullptr: no line
  void (*effect)(App&);
};

// Written at once, as the console does not wait for the window's close to store them.
void StorePreference(App& app, const char* name, bool on) {
  app.preferences->WriteInteger(name, on ? 1 : 0);
  app.preferences->Flush();
}

void SetWarnings(App& app, bool on) {
  StorePreference(app, "Warning", on);
  app.WarningsEnabled = on;
}

// The ID group goes with the administrator's controls, as it does at start-up: otherwise
// switching the mode on would show the ID transfer button inside a hidden group, and switching
// it off would leave the group visible without its button.
void SetAdminMode(App& app, bool on) {
  app.AdminMode = on;
  StorePreference(app, "Admin", on);
  MainForm& f = app.form;
  for (Control* c : std::initializer_list<Control*>{&f.gbSetupWindows, &f.bInfo, &f.bbSendID,
                                                    &f.gbID, &f.lblTypID})
    c->setVisible(on);
}

const ConsoleRule Rules[] = {
    {{"halvern"},
     "no",
     true,
     "Warnhinweise wurden deaktiviert !",
     [](App& app) { SetWarnings(app, false); }},
    {{"halvern"},
     "yes",
     true,
     "Warnhinweise wurden aktiviert !",
     [](App& app) { SetWarnings(app, true); }},
    {{"velko"}, "yes", true, "...wurde aktiviert !", [](App& app) { SetAdminMode(app, true); }},
    {{"velko"}, "no", true, "...wurde deaktiviert !", [](App& app) { SetAdminMode(app, false); }},
    // Shown again at every key-down while the word stays in the log: brought to the front.
    {{"morvik"}, {}, false, nullptr, [](App& app) { app.form2.Show(); }},
    {{"pexo1", "lunaf"},
     {},
     true,
     "Datenausgabe1 wurde temporär aktiviert !",
     [](App& app) { app.device.SetTraceEnabled(true); }},
    // The chart output is the chart window: the words open it.
    {{"pexo2", "tubil"},
     {},
     true,
     "Grafik Datenausgabe wurde temporär aktiviert !",
     [](App& app) {
       if (app.onShowChart) app.onShowChart();
     }},
};

bool Contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

bool Holds(const ConsoleRule& rule, std::string_view text) {
  const bool keyword =
      std::any_of(rule.keywords.begin(), rule.keywords.end(),
                  [text](std::string_view k) { return !k.empty() && Contains(text, k); });
  return keyword && (rule.answer.empty() || Contains(text, rule.answer));
}

// The keywords are plain ASCII, so lower-casing the ASCII letters finds them; the bytes of
// other characters are left as they are.
std::string LowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

}  // namespace

void ScanConsoleKeywords(App& app, const std::string& text) {
  const std::string snapshot = LowerAscii(text);
  for (const ConsoleRule& rule : Rules) {
    if (!Holds(rule, snapshot)) continue;
    if (rule.clearsLog) app.form.Memo1.Clear();
    if (rule.line) app.Log(app._(rule.line));
    if (rule.effect) rule.effect(app);
  }
}

void Memo1KeyDown(App& app) {
  ScanConsoleKeywords(app, app.form.Memo1.Text());
}

}  // namespace tq58
