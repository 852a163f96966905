// The list box's model: an item taken out keeps the selection on the item it was on.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Controls.h"

namespace tq58 {
namespace {

TEST(ComboBoxTest, RemovingAnItemKeepsTheSelectionOnItsItem) {
  struct Case {
    const char* name;
    int selected;
    int removed;
    std::vector<std::string> itemsAfter;
    std::string selectedAfter;
    bool changed;
  };
  // In the first row the selection moves from index 2 to 1 but stays on "c". Taking out the
  // selected item leaves no selection rather than moving to a neighbour. An index outside the list
  // changes nothing and reports nothing.
  const Case cases[] = {
      {"before the selection", 2, 0, {"b", "c"}, "c", true},
      {"the selected one", 1, 1, {"a", "c"}, "", true},
      {"after the selection", 0, 2, {"a", "b"}, "a", true},
      {"with nothing selected", -1, 1, {"a", "c"}, "", true},
      {"outside the list", 1, 3, {"a", "b", "c"}, "b", false},
      {"a negative index", 1, -1, {"a", "b", "c"}, "b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComboBox box("cb", nullptr, Rect{}, {"a", "b", "c"}, true);
    box.setItemIndex(c.selected);
    int changes = 0;
    // Attached after setItemIndex, so that only calls caused by Remove are counted.
    box.onChanged = [&changes](Control&) { ++changes; };
    box.Remove(c.removed);
    EXPECT_EQ(box.items(), c.itemsAfter);
    EXPECT_EQ(box.selectedText(), c.selectedAfter);
    // Only whether a change was reported is checked, not how often.
    EXPECT_EQ(changes > 0, c.changed);
  }
}

}  // namespace
}  // namespace tq58
