// tq58ctl keeps its backups in the user's state folder. No test of this program may write
// there: the whole run gets a state folder of its own, removed at the end.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

class PrivateStateHome : public ::testing::Environment {
 public:
  void SetUp() override {
#ifdef _WIN32
    // The state folder is %LOCALAPPDATA%\tq58 there.
    folder_ = std::filesystem::temp_directory_path() /
              ("tq58-state-" + std::to_string(std::random_device()()));
    ASSERT_TRUE(std::filesystem::create_directory(folder_));
    ASSERT_EQ(_wputenv_s(L"LOCALAPPDATA", folder_.c_str()), 0);
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "tq58-state-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ASSERT_EQ(setenv("XDG_STATE_HOME", folder_.c_str(), 1), 0);
#endif
  }
  void TearDown() override {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

 private:
  std::filesystem::path folder_;
};

[[maybe_unused]] ::testing::Environment* const stateHome =
    ::testing::AddGlobalTestEnvironment(new PrivateStateHome);

}  // namespace
