// The message catalogue: the MO reader against well-formed and damaged files, the lookup, and
// the English catalogue built into the program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "tq58/Format.h"
#include "tq58/Gettext.h"
#include "locale/MoCatalogue.h"
#include "support/MoWriter.h"

namespace tq58::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

const Pairs Sample = {{"&Verbinden", "&Connect"},
                      {"Mit Gerät verbunden. ID: %d", "Connected with device. ID: %d"},
                      {"Zeile\nzwei", "Line\ntwo"},
                      {"Plural", std::string("One\0Many", 8)}};

// A catalogue whose only source is the given bytes, for every language.
Catalogue FromBytes(const std::string& bytes) {
  Catalogue c([bytes](std::string_view) { return std::optional<std::string>(bytes); });
  c.UseLanguage("en");
  return c;
}

TEST(MoCatalogueTest, BothByteOrdersReadTheSame) {
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    const std::optional<MoCatalogue> mo = MoCatalogue::Read(WriteMo(Sample, big).bytes);
    ASSERT_TRUE(mo);
    EXPECT_EQ(mo->entries().size(), 4u);  // the header entry is not a translation
    EXPECT_EQ(*mo->Find("&Verbinden"), "&Connect");
    EXPECT_EQ(*mo->Find("Zeile\nzwei"), "Line\ntwo");
    EXPECT_EQ(*mo->Find("Plural"), "One");  // the first form
    EXPECT_EQ(mo->Find(""), nullptr);
  }
}

TEST(MoCatalogueTest, ADamagedFileIsRefusedAsAWhole) {
  const std::size_t count = Sample.size() + 1;
  struct Case {
    const char* name;
    std::function<void(MoFile&)> damage;
  };
  const Case cases[] = {
      {"empty", [](MoFile& m) { m.bytes.clear(); }},
      {"header cut short", [](MoFile& m) { m.bytes.resize(MoFile::HeaderSize - 1); }},
      {"no magic", [](MoFile& m) { m.Put(MoFile::MagicAt, 0x12345678); }},
      {"unknown revision", [](MoFile& m) { m.Put(MoFile::RevisionAt, 2u << 16); }},
      {"count beyond the file", [](MoFile& m) { m.Put(MoFile::CountAt, 0xFFFFFFFF); }},
      {"originals beyond the file",
       [](MoFile& m) { m.Put(MoFile::OriginalsAt, static_cast<std::uint32_t>(m.bytes.size())); }},
      {"translations wrap around", [](MoFile& m) { m.Put(MoFile::TranslationsAt, 0xFFFFFFF8); }},
      {"hash table beyond the file", [](MoFile& m) { m.Put(MoFile::HashSizeAt, 0x40000000); }},
      {"string beyond the file",
       [](MoFile& m) { m.Put(m.OriginalAt(1) + 4, static_cast<std::uint32_t>(m.bytes.size())); }},
      {"length up to the end, no closing zero",
       [&](MoFile& m) { m.Put(m.TranslationAt(count - 1, count), 0xFFFFFFFF); }},
      {"closing zero overwritten", [](MoFile& m) { m.bytes.back() = 'x'; }},
      {"file cut inside the strings", [](MoFile& m) { m.bytes.resize(m.bytes.size() - 3); }},
  };
  for (const bool big : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (big ? ", big-endian" : ""));
      MoFile mo = WriteMo(Sample, big);
      c.damage(mo);
      EXPECT_FALSE(MoCatalogue::Read(mo.bytes));
      // Used as the catalogue, it leaves every text as written.
      const Catalogue catalogue = FromBytes(mo.bytes);
      EXPECT_FALSE(catalogue.loaded());
      EXPECT_EQ(catalogue.Lookup("&Verbinden"), "&Verbinden");
    }
  }
}

TEST(MoCatalogueTest, OnlyUtf8CataloguesAreTaken) {
  EXPECT_TRUE(
      MoCatalogue::Read(WriteMo(Sample, false, "Content-Type: text/plain; charset=utf-8\n").bytes));
  EXPECT_TRUE(MoCatalogue::Read(WriteMo(Sample, false, "Project-Id-Version: TQ58\n").bytes));
  EXPECT_FALSE(MoCatalogue::Read(
      WriteMo(Sample, false, "Content-Type: text/plain; charset=ISO-8859-1\n").bytes));
}

TEST(MoCatalogueTest, AnEmptyTranslationLeavesTheText) {
  const Catalogue catalogue = FromBytes(WriteMo({{"Laden", ""}, {"Trennen", "Disconnect"}}).bytes);
  EXPECT_EQ(catalogue.Lookup("Laden"), "Laden");
  EXPECT_EQ(catalogue.Lookup("Trennen"), "Disconnect");
}

TEST(CatalogueTest, LookupsInTheBuiltInEnglishCatalogue) {
  Catalogue catalogue;
  catalogue.UseLanguage("en");
  ASSERT_TRUE(catalogue.loaded());
  struct Case {
    const char* id;
    const char* shown;
  };
  const Case cases[] = {
      {"&Verbinden", "&Connect"},
      {"Keine oder falsche Antwort vom Gerät !!!", "No or wrong answer of the device !!! "},
      {"Warte auf Blockprogrammierung:", "Wait of  block programming:"},
      {"Gerät dauernd auslesen...", "Decive continuously read out\u2026"},
      {"Programmierung erfolgreich!\nBitte neu verbinden!",
       "Programming successfully!\nConnect please again!"},
      // No entry: shown as written.
      {"&Update", "&Update"},
      {"Block ok", "Block ok"},
      {"%d. port-ID: %lu", "%d. port-ID: %lu"},
      {"Q", "Q"},
      // The match is byte for byte.
      {"&verbinden", "&verbinden"},
      {"Keine oder falsche Antwort vom Gerät !!! ", "Keine oder falsche Antwort vom Gerät !!! "},
  };
  for (const Case& c : cases) EXPECT_EQ(catalogue.Lookup(c.id), c.shown) << c.id;
  // A format is translated first and filled in afterwards.
  EXPECT_EQ(Format(catalogue.Lookup("Mit Gerät verbunden. ID: %d"), {4660LL}),
            "Connected with device. ID: 4660");
}

TEST(CatalogueTest, TextsStayGermanUntilEnglishIsChosenAndUnderAnotherLanguage) {
  Catalogue catalogue;
  EXPECT_EQ(catalogue.Lookup("&Verbinden"), "&Verbinden");
  catalogue.UseLanguage("de");
  EXPECT_FALSE(catalogue.loaded());
  EXPECT_EQ(catalogue.Lookup("&Verbinden"), "&Verbinden");
  catalogue.UseLanguage("en");
  EXPECT_EQ(catalogue.Lookup("&Verbinden"), "&Connect");
  // Each catalogue is its own: another one has chosen nothing.
  EXPECT_EQ(Catalogue().Lookup("&Verbinden"), "&Verbinden");
}

// The conversions of a format, in order: a translation must fill them from the same arguments.
std::vector<std::string> Conversions(const std::string& text) {
  static const std::regex conversion("%[-+ #0]*[0-9]*(\\.[0-9]+)?l{0,2}[a-zA-Z%]");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion);
       it != std::sregex_iterator(); ++it)
    found.push_back(it->str());
  return found;
}

TEST(CatalogueTest, EveryEnglishTextKeepsItsPlaceholdersBreaksAndExclamations) {
  const std::optional<MoCatalogue> mo = MoCatalogue::Read(*BuiltInCatalogue("en"));
  ASSERT_TRUE(mo);
  // The window's 149 texts, two of the update's own failure lines, the missing adapter's hint,
  // the failed disconnect, seven of the backups before a write and the transfer's difference,
  // the chart window's 21, the station's 6, the ID's conversion error, the missing display's line,
  // the adjustment's three progress captions, the 10 of files that are no settings file or cannot
  // the chart window's 21, the station's 6, the ID's conversion error, the missing display's line,
  // the adjustment's three progress captions, the 10 of files that are no settings file or cannot
  // be saved into, the ID catalogue's two faults, the firmware file's four, the lost adapter, the
  // two answers to Ctrl-C during an update, the transfer's mismatched cell, tq58ctl's own (its
  // report, doctor's, its questions', the USB and D2XX diagnoses', the D2XX loader's and the device
  // library's failures, the station's, the several adapters' and the commands' faults), and the
  // plant records' 20.
  EXPECT_EQ(mo->entries().size(), 380u);
  for (const auto& [id, english] : mo->entries()) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Conversions(english), Conversions(id));
    EXPECT_EQ(std::count(english.begin(), english.end(), '\n'),
              std::count(id.begin(), id.end(), '\n'));
    if (id.find("!!!") != std::string::npos) {
      EXPECT_THAT(english, ::testing::HasSubstr("!!!"));
    }
    EXPECT_NE(english, id);
  }
  EXPECT_FALSE(BuiltInCatalogue("de"));
}

}  // namespace
}  // namespace tq58::test
