// The session's catalogue: a file of the user's own in the locale folders comes before the one
// built in, even when it is broken.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../support/MoWriter.h"
#include "session/Session.h"

namespace tq58 {
namespace {

namespace fs = std::filesystem;

class SessionCatalogueTest : public ::testing::Test {
 protected:
  SessionCatalogueTest() {
    fs::remove_all(root);
    fs::create_directories(root / "first");
    fs::create_directories(root / "second");
  }
  ~SessionCatalogueTest() override { fs::remove_all(root); }

  void Put(const fs::path& dir, const std::string& language, const std::string& bytes) {
    const fs::path folder = root / dir / language / "LC_MESSAGES";
    fs::create_directories(folder);
    std::ofstream(folder / "tq58.mo", std::ios::binary) << bytes;
  }
  // A session over the two folders with the language chosen; how it shows two texts.
  std::pair<std::string, std::string> Shown(const std::string& language) {
    SessionOptions options;
    options.simulate = true;
    options.fast = true;
    options.preferences = SessionOptions::Preferences::Memory;
    options.localeDirs = {root / "first", root / "second"};
    Session session(options);
    session.catalogue().UseLanguage(language);
    return {session.catalogue().Lookup("&Verbinden"), session.catalogue().Lookup("Trennen")};
  }

  // One folder per test: the tests run side by side.
  const fs::path root =
      fs::temp_directory_path() / (std::string("tq58-catalogue-") +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(SessionCatalogueTest, TheFirstFileFoundIsTheCatalogueTheBuiltInOneOtherwise) {
  using Texts = std::pair<std::string, std::string>;
  EXPECT_EQ(Shown("en"), Texts("&Connect", "Disconnect"));

  Put("second", "en", test::WriteMo({{"&Verbinden", "&Link"}}).bytes);
  EXPECT_EQ(Shown("en"), Texts("&Link", "Trennen"));  // in place of the built-in one, not merged
  Put("first", "en", test::WriteMo({{"&Verbinden", "&Join"}}, true).bytes);
  EXPECT_EQ(Shown("en"), Texts("&Join", "Trennen"));

  // A language of its own, from a file only.
  Put("second", "fr", test::WriteMo({{"Trennen", "Déconnecter"}}).bytes);
  EXPECT_EQ(Shown("fr"), Texts("&Verbinden", "Déconnecter"));
  EXPECT_EQ(Shown("de"), Texts("&Verbinden", "Trennen"));
}

TEST_F(SessionCatalogueTest, ABrokenFileLeavesEveryTextGerman) {
  std::string cut = test::WriteMo({{"&Verbinden", "&Link"}}).bytes;
  cut.resize(cut.size() - 2);
  Put("first", "en", cut);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Shown("en"), std::make_pair(std::string("&Verbinden"), std::string("Trennen")));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // silently
}

TEST_F(SessionCatalogueTest, ALanguageCodeNamesNoOtherFolder) {
  Put("first", "en", test::WriteMo({{"&Verbinden", "&Link"}}).bytes);
  fs::create_directories(root / "first" / "en" / "x");
  const CatalogueSource find = FindCatalogue({root / "first" / "en" / "x"});
  EXPECT_FALSE(find(".."));
  EXPECT_FALSE(find("../.."));
  EXPECT_FALSE(find(""));
}

}  // namespace
}  // namespace tq58
