// The Intel HEX reader: records, line buffer, faults and placement into regions.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "tq58/HexReader.h"
#include "support/HexFiles.h"

namespace tq58::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The table feeds whole file texts through hex2bin into one region and compares the result, the
// error text, chosen bytes and the lowest and highest address stored. The tests after it cover
// what one region cannot show: the choice between regions, calls with and without an error list,
// and the life of a region from CreateRegion to DestroyRegion. RegionEnd is the last address of
// the table's region and also its lowest bound while nothing has been stored, which is why the
// failing rows expect it.
constexpr std::uint32_t RegionEnd = 0x01FF;

// The address is used directly as an index into the region's buffer, which works because the
// table's region starts at 0.
struct ByteAt {
  std::uint32_t address;
  std::uint8_t value;
};

struct ReaderCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  std::string text;
  int result;
  std::string error;  // empty: none
  std::vector<ByteAt> bytes;
  // The bounds after the call, checked on failure too. RegionEnd and 0, the wrong way round, mean
  // that no byte was stored.
  std::uint32_t lowest, highest;
};

std::string Lower(std::string text) {
  // The character goes through unsigned char because std::tolower is undefined for negative values
  // other than EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Must stay above ReaderCases: the table copies this string when it is initialised, and objects of
// one source file are initialised in the order of their definitions.
const std::string D = DataRecord(0x0010, {0x11, 0x22, 0x33});
// The fourth entry lies just past the record's three bytes and must still hold the fill value
// 0xFF.
const std::vector<ByteAt> DBytes = {{0x10, 0x11}, {0x11, 0x22}, {0x12, 0x33}, {0x13, 0xFF}};
const std::string BadFormat = "hex2bin error: bad record format";
const std::string TooShort = "hex2bin error: record length too short";
const std::string Crc = "hex2bin error: crc checksum error";
// The record of one data byte 0x01 at 0x0010, its data pair written in place of "01".
std::string OneByteRecordWithPair(const std::string& pair) {
  // Colon, two digits of length, four of address and two of type take the places 0 to 8, so the
  // data pair starts at 9. The checksum stays the one for 0x01: "1G" passes because it reads as
  // 0x01 too, while "G1" reads as 0 and fails.
  std::string r = DataRecord(0x0010, {0x01});
  return r.replace(9, 2, pair);
}
// The last digit is the low half of the checksum, so the data stays intact. For the byte 9 at 0x20
// the sum is 0x01 + 0x20 + 0x09 = 0x2A and the checksum 0xD6; with '0' it becomes 0xD0.
std::string WithLastDigit(std::string record, char digit) {
  record.back() = digit;
  return record;
}

// clang-format off
const ReaderCase ReaderCases[] = {
    {"EndRecordWithLineEnd", D + "\n" + EndRecord + "\n", 0, "", DBytes, 0x10, 0x12},
    {"EndRecordWithoutLineEnd", D + "\n" + EndRecord, 0, "", DBytes, 0x10, 0x12},
    {"NothingAfterTheEndRecordIsRead", D + "\n" + EndRecord + "\nno record\n\n:zz\n", 0, "",
     DBytes, 0x10, 0x12},
    {"MissingEndRecordLastLineEnded", D + "\n", -1, BadFormat, DBytes, 0x10, 0x12},
    {"MissingEndRecordNoFinalLineEnd", D, 0, "", DBytes, 0x10, 0x12},
    {"EmptyFile", "", -1, BadFormat, {{0x10, 0xFF}}, RegionEnd, 0},
    {"BlankLineBetweenRecords", D + "\n\n" + EndRecord + "\n", -1, BadFormat, DBytes, 0x10, 0x12},
    {"NoColon", "X" + D.substr(1) + "\n", -1, BadFormat, {{0x10, 0xFF}}, RegionEnd, 0},
    {"CrLfCountsAsOneLineEnd", D + "\r\n" + EndRecord + "\r\n", 0, "", DBytes, 0x10, 0x12},
    {"NinetyThreeBytesReadCleanly", DataRecord(0, Counting(93)) + "\n" + EndRecord + "\n", 0, "",
     {{0, 0}, {92, 92}, {93, 0xFF}}, 0, 92},
    {"NinetyThreeBytesWithCrLf", DataRecord(0, Counting(93)) + "\r\n" + EndRecord + "\r\n", 0,
     "", {{92, 92}}, 0, 92},
    {"NinetyFourBytesStoredThenTheirLineEndFails",
     DataRecord(0, Counting(94)) + "\n" + EndRecord + "\n", -1, BadFormat, {{93, 93}}, 0, 93},
    {"NinetyFourBytesLastWithoutLineEnd", DataRecord(0, Counting(94)), -1, BadFormat, {{93, 93}},
     0, 93},
    // 198 characters and CR LF fill the 199 places exactly: one whole line.
    {"CrLfAsTheLastPlace", DataRecord(0, Counting(93)) + "X\r\n" + EndRecord, 0, "", {{92, 92}},
     0, 92},
    {"NinetyFiveBytesTooShort", DataRecord(0, Counting(95)) + "\n" + EndRecord + "\n", -1,
     TooShort, {{0, 0xFF}}, RegionEnd, 0},
    {"LowerCaseHex", Lower(D) + "\n" + Lower(EndRecord) + "\n", 0, "", DBytes, 0x10, 0x12},
    {"FewerThanElevenCharacters", ":00000001F", -1, TooShort, {}, RegionEnd, 0},
    // Eleven with the line end: the length passes, the checksum pair "F\n" reads as 0x0F.
    {"ElevenWithTheLineEnd", ":00000001F\n", -1, Crc, {}, RegionEnd, 0},
    {"ShorterThanItsByteCount", ":0500100011\n", -1, TooShort, {}, RegionEnd, 0},
    {"RecordOnePastTheRegionsEndDroppedWhole",
     DataRecord(0x01FE, {1, 2, 3}) + "\n" + D + "\n" + EndRecord + "\n", 0, "",
     {{0x1FE, 0xFF}, {0x1FF, 0xFF}, {0x10, 0x11}}, 0x10, 0x12},
    {"RecordEndingAtTheRegionsEnd", DataRecord(0x01FE, {1, 2}) + "\n" + EndRecord + "\n", 0, "",
     {{0x1FE, 1}, {0x1FF, 2}}, 0x1FE, 0x1FF},
    {"DataOutsideEveryRegion", DataRecord(0x0400, {1}) + "\n" + EndRecord + "\n", 0, "", {},
     RegionEnd, 0},
    {"ExtendedLinearAddressAppliesUntilTheNext",
     UpperAddressRecord(1) + "\n" + DataRecord(0x10, {5}) + "\n" + DataRecord(0x20, {6}) + "\n" +
         UpperAddressRecord(0) + "\n" + DataRecord(0x30, {7}) + "\n" + EndRecord + "\n",
     0, "", {{0x10, 0xFF}, {0x20, 0xFF}, {0x30, 7}}, 0x30, 0x30},
    {"ExtendedSegmentAddressRefusedEvenWithZero",
     D + "\n" + HexRecord(0x02, 0, {0, 0}) + "\n" + EndRecord + "\n", -1,
     "hex2bin error: extended segment address record not supported", DBytes, 0x10, 0x12},
    {"StartAddressesPassedOver",
     HexRecord(0x03, 0, {0x12, 0x34, 0x56, 0x78}) + "\n" + D + "\n" +
         HexRecord(0x05, 0x0010, {0, 0, 0, 0}) + "\n" + EndRecord + "\n",
     0, "", DBytes, 0x10, 0x12},
    {"TypeSixUnknown", D + "\n" + HexRecord(0x06, 0, {}) + "\n", -1,
     "hex2bin error: unknown record type 6", DBytes, 0x10, 0x12},
    {"TypeFFUnknownInDecimal", HexRecord(0xFF, 0, {}) + "\n", -1,
     "hex2bin error: unknown record type 255", {}, RegionEnd, 0},
    {"BadChecksumKeepsTheDataBefore",
     D + "\n" + WithLastDigit(DataRecord(0x20, {9}), '0') + "\n" + EndRecord + "\n", -1, Crc,
     {{0x10, 0x11}, {0x20, 0xFF}}, 0x10, 0x12},
    // A pair is read by its leading hex digits: "1G" is 0x01 and passes the checksum; "G1" is 0.
    {"PairOfOneHexDigit", OneByteRecordWithPair("1G") + "\n" + EndRecord + "\n", 0, "",
     {{0x10, 0x01}}, 0x10, 0x10},
    {"PairWithoutLeadingHexDigit", OneByteRecordWithPair("G1") + "\n", -1, Crc, {{0x10, 0xFF}},
     RegionEnd, 0},
    {"LaterRecordOverwrites",
     DataRecord(0x40, {1, 2}) + "\n" + DataRecord(0x20, {3}) + "\n" + DataRecord(0x41, {9}) +
         "\n" + EndRecord + "\n",
     0, "", {{0x40, 1}, {0x41, 9}, {0x20, 3}}, 0x20, 0x41},
};
// clang-format on

class ReaderTable : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTable, ResultErrorBytesAndBounds) {
  const ReaderCase& c = GetParam();
  MemoryRegion region;
  ASSERT_EQ(CreateRegion(0, RegionEnd, 0xFFFFFFFF, 0xFF, region), 0);
  // A string stream translates no line ends, so the rows with CR LF reach the reader with both
  // characters on every platform.
  std::istringstream stream(c.text);
  std::vector<std::string> errors;
  EXPECT_EQ(hex2bin(stream, 1, &region, &errors), c.result);
  if (c.error.empty())
    EXPECT_THAT(errors, IsEmpty());
  else
    EXPECT_THAT(errors, ElementsAre(c.error));
  for (const ByteAt& b : c.bytes)
    EXPECT_EQ(region.buffer[b.address], b.value) << "at 0x" << std::hex << b.address;
  // Bounds grow only with stored data: a row that fails after D still expects 0x10 to 0x12.
  EXPECT_EQ(region.lowest, c.lowest);
  EXPECT_EQ(region.highest, c.highest);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderTable, ::testing::ValuesIn(ReaderCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(HexReaderTest, FirstMatchingRegionAfterTheMask) {
  MemoryRegion regions[2];
  // The two regions lie next to each other but have different masks, so an address is masked anew
  // for each region it is compared with.
  CreateRegion(0x0000, 0x00FF, 0x0000FFFF, 0xEE, regions[0]);
  CreateRegion(0x0100, 0x01FF, 0xFFFFFFFF, 0xEE, regions[1]);
  std::istringstream stream(
      // The mask takes the upper address bits away: 0x00080010 lands at 0x10 of the first.
      UpperAddressRecord(0x0008) + "\n" + DataRecord(0x0010, {1}) + "\n" + UpperAddressRecord(0) +
      "\n" +
      // Matched by the first region by its start, but running past its end: dropped whole,
      // not put into the next region either.
      DataRecord(0x00FE, {2, 3, 4}) + "\n" + DataRecord(0x0100, {5}) + "\n" + EndRecord);
  // The null error list is allowed.
  EXPECT_EQ(hex2bin(stream, 2, regions, nullptr), 0);
  EXPECT_EQ(regions[0].buffer[0x10], 1);
  EXPECT_EQ(regions[0].buffer[0xFE], 0xEE);
  // The buffer is indexed from the region's start: address 0x100 is place 0 here.
  EXPECT_EQ(regions[1].buffer[0x00], 5);
  // Equal bounds show that one address was stored; the dropped record at 0xFE would have raised
  // the highest.
  EXPECT_EQ(regions[0].lowest, 0x10u);
  EXPECT_EQ(regions[0].highest, 0x10u);
  EXPECT_EQ(regions[1].lowest, 0x100u);
  EXPECT_EQ(regions[1].highest, 0x100u);
}

TEST(HexReaderTest, OneErrorTextPerCallAndNoneKeptWithoutAList) {
  std::vector<std::string> errors;
  for (int call = 0; call < 2; ++call) {
    MemoryRegion region;
    CreateRegion(0, RegionEnd, 0xFFFFFFFF, 0xFF, region);
    // Three blank lines are three bad records, but the call gives up with a single text.
    std::istringstream stream("\n\n\n");
    EXPECT_EQ(hex2bin(stream, 1, &region, call == 0 ? &errors : nullptr), -1);
  }
  EXPECT_THAT(errors, ElementsAre(BadFormat));
}

TEST(HexReaderTest, CreateFillsAndDestroyClears) {
  MemoryRegion region;
  ASSERT_EQ(CreateRegion(0x100, 0x13F, 0xFFFF, 0x5A, region), 0);
  EXPECT_EQ(region.start, 0x100u);
  EXPECT_EQ(region.end, 0x13Fu);
  EXPECT_EQ(region.mask, 0xFFFFu);
  // The bounds start crossed, lowest at the end and highest at the start, so the first byte stored
  // replaces both.
  EXPECT_EQ(region.lowest, 0x13Fu);
  EXPECT_EQ(region.highest, 0x100u);
  // The end address belongs to the region: 0x13F - 0x100 + 1 = 0x40 bytes.
  EXPECT_EQ(region.buffer, std::vector<std::uint8_t>(0x40, 0x5A));

  EXPECT_EQ(DestroyRegion(region), 0);
  EXPECT_TRUE(region.buffer.empty());
  // The OR is 0 only if every one of the five fields is 0.
  EXPECT_EQ(region.start | region.end | region.lowest | region.highest | region.mask, 0u);
  EXPECT_EQ(DestroyRegion(region), 0);  // again: harmless

  // A range that ends before it starts cannot be allocated: no buffer, and a reading into it
  // stores nothing.
  EXPECT_EQ(CreateRegion(0x10, 0x0F, 0xFFFFFFFF, 0, region), -1);
  EXPECT_TRUE(region.buffer.empty());
  std::istringstream stream(DataRecord(0x10, {1}) + "\n" + EndRecord);
  // Data that finds no place is not an error, so the result is still 0.
  EXPECT_EQ(hex2bin(stream, 1, &region, nullptr), 0);
}

}  // namespace
}  // namespace tq58::test
