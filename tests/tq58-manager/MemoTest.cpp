// The log memo's model: what it tells a view, so that the view can follow a log that only
// grows by adding the new lines, and what it hands the log file.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/Controls.h"

namespace tq58 {
namespace {

// Follows the memo the way the window does: appends by adding the lines past those it has,
// anything else by copying all lines, and only when the memo says they were rewritten.
struct FollowingView {
  explicit FollowingView(Memo& m) : memo(m) {
    memo.onLinesAppended = [this] {
      for (std::size_t i = shown.size(); i < memo.lines().size(); ++i)
        shown.push_back(memo.lines()[i]);
    };
    memo.onChanged = [this](Control&) {
      if (rewrites == memo.rewrites()) return;
      rewrites = memo.rewrites();
      shown = memo.lines();
    };
  }
  Memo& memo;
  std::vector<std::string> shown;
  std::uint64_t rewrites = memo.rewrites();
};

struct Step {
  const char* what;
  std::function<void(Memo&)> run;
  std::vector<std::string> lines;
};

TEST(MemoTest, AViewFollowingAppendsAndRewritesKeepsTheLines) {
  Memo memo("Memo1", nullptr, {});
  FollowingView view(memo);
  const Step steps[] = {
      {"one line", [](Memo& m) { m.Append("a"); }, {"a"}},
      {"line breaks", [](Memo& m) { m.Append("b\r\nc\n"); }, {"a", "b", "c"}},
      {"an empty line", [](Memo& m) { m.Append(""); }, {"a", "b", "c", ""}},
      {"cleared", [](Memo& m) { m.Clear(); }, {}},
      {"after the clear", [](Memo& m) { m.Append("d\ne"); }, {"d", "e"}},
      {"typed over", [](Memo& m) { m.SetText("x\ny\n"); }, {"x", "y"}},
      {"typed over with as many lines", [](Memo& m) { m.SetText("p\nq"); }, {"p", "q"}},
      {"after the typing", [](Memo& m) { m.Append("r"); }, {"p", "q", "r"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run(memo);
    EXPECT_EQ(memo.lines(), step.lines);
    EXPECT_EQ(view.shown, step.lines);
  }
}

TEST(MemoTest, WithoutAnAppendObserverAppendingReportsAsAChange) {
  Memo memo("Memo1", nullptr, {});
  bool changed = false;
  memo.onChanged = [&changed](Control&) { changed = true; };
  memo.Append("a");
  EXPECT_TRUE(changed);
}

TEST(MemoTest, TheLogFileGetsEveryAppendedLineAndNothingElse) {
  Memo memo("Memo1", nullptr, {});
  memo.onLinesAppended = [] {};
  std::vector<std::string> file;
  memo.onLineAdded = [&file](const std::string& line) { file.push_back(line); };
  memo.Append("a\r\nb\n");
  memo.SetText("typed");
  memo.Clear();
  memo.Append("");
  EXPECT_EQ(file, (std::vector<std::string>{"a", "b", ""}));
}

}  // namespace
}  // namespace tq58
