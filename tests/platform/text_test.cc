// The text and byte codec: each rule once, the three UTF-8 rules side by
// side on the same inputs; the number at the start of a text.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/coding.h"
#include "support/profile_manifest.h"

namespace dezodi {
namespace {

std::string Escaped(const ZELString& text) {
  return testing::EscapeProfileText(text.data(), text.size());
}

struct Utf8Case {
  const char* name;
  std::string bytes;
  const char* replaced;  // FromUtf8, escaped as in the profile golden file
  const char* windows;   // FromUtf8AsWindows; the strict rule refuses all but "well-formed"
};

TEST(TextTest, Utf8RulesOnMalformedInput) {
  // The Windows column was taken from the Windows API as Wine 8.0 implements it.
  const Utf8Case cases[] = {
      {"cut three-byte form",
       "a\xE2\x82"
       "Ab",
       "a\\uFFFD\\uFFFDAb", "a\\uFFFDAb"},
      {"overlong C0",
       "a\xC0\x80"
       "b",
       "a\\uFFFD\\uFFFDb", "a\\uFFFD\\uFFFDb"},
      {"overlong E0",
       "a\xE0\x80\xAF"
       "b",
       "a\\uFFFD\\uFFFD\\uFFFDb", "a\\uFFFD\\uFFFDb"},
      {"surrogate",
       "a\xED\xA0\x80"
       "b",
       "a\\uFFFD\\uFFFD\\uFFFDb", "a\\uFFFD\\uFFFDb"},
      {"above U+10FFFF",
       "a\xF4\x90\x80\x80"
       "b",
       "a\\uFFFD\\uFFFD\\uFFFD\\uFFFDb", "a\\uFFFD\\uFFFD\\uFFFDb"},
      {"F5 lead",
       "a\xF5\x80\x80\x80"
       "b",
       "a\\uFFFD\\uFFFD\\uFFFD\\uFFFDb", "a\\uFFFD\\uFFFD\\uFFFD\\uFFFDb"},
      {"F8 lead",
       "a\xF8\x88\x80\x80\x80"
       "b",
       "a\\uFFFD\\uFFFD\\uFFFD\\uFFFD\\uFFFDb", "a\\uFFFD\\uFFFD\\uFFFD\\uFFFD\\uFFFDb"},
      {"lone continuation",
       "a\x80"
       "b",
       "a\\uFFFDb", "a\\uFFFDb"},
      {"cut four-byte form",
       "a\xF0\x9F\x98"
       "b",
       "a\\uFFFD\\uFFFD\\uFFFDb", "a\\uFFFDb"},
      {"cut by the end of the data",
       "a\xE2"
       "A",
       "a\\uFFFDA", "a\\uFFFD"},
      {"cut before a line break", "a\xC2\r\n", "a\\uFFFD\\r\\n", "a\\uFFFD\\r\\n"},
      {"well-formed", "\xF0\x9F\x98\x80\xED\x9F\xBF\xEE\x80\x80", "\\uD83D\\uDE00\\uD7FF\\uE000",
       "\\uD83D\\uDE00\\uD7FF\\uE000"},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Escaped(FromUtf8(c.bytes)), c.replaced);
    EXPECT_EQ(Escaped(FromUtf8AsWindows(c.bytes)), c.windows);
    ZELString strict;
    bool well_formed = std::string(c.name) == "well-formed";
    EXPECT_EQ(FromUtf8Strictly(c.bytes, &strict), well_formed);
    if (well_formed) {
      EXPECT_EQ(Escaped(strict), c.replaced);
    }
  }
}

TEST(TextTest, Utf8RoundTripAndUnpairedSurrogates) {
  const std::string text = "x\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_EQ(ToUtf8(FromUtf8(text)), text);
  const ZELString unpaired = {ZELCHAR('a'), ZELCHAR(0xD800), ZELCHAR('b'), ZELCHAR(0xDC00)};
  EXPECT_EQ(ToUtf8(unpaired),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

TEST(TextTest, Cp1252BothWays) {
  // Euro and quotes from the special row, the unassigned bytes as their C1
  // controls, Latin-1 as itself.
  const std::string bytes = "\x80\x93\x94\x81\x8D\x8F\x90\x9D\xC4\xFF";
  EXPECT_EQ(Escaped(FromCp1252(bytes)),
            "\\u20AC\\u201C\\u201D\\u0081\\u008D\\u008F\\u0090\\u009D\\u00C4\\u00FF");
  EXPECT_EQ(ToCp1252(FromCp1252(bytes)), bytes);
  const ZELString missing = {ZELCHAR(0x0100), ZELCHAR(0xD83D), ZELCHAR('z')};
  EXPECT_EQ(ToCp1252(missing), "??z");
}

TEST(CodingTest, Fixed32InBothByteOrders) {
  uint8_t bytes[4];
  PutFixed32(0x11223344u, bytes);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(GetFixed32(bytes), 0x11223344u);
  EXPECT_EQ(GetBigEndian32(bytes), 0x44332211u);
  const uint8_t high[4] = {0xFF, 0xFE, 0xFD, 0xFC};
  EXPECT_EQ(GetFixed32(high), 0xFCFDFEFFu);
}

TEST(CodingTest, Utf16BytesByteOrderOddByteAndTerminator) {
  const ZELString text = {ZELCHAR('A'), ZELCHAR(0x20AC), ZELCHAR(0xD800)};
  std::vector<uint8_t> le;
  AppendUtf16Le(text, &le);
  EXPECT_EQ(le, (std::vector<uint8_t>{0x41, 0, 0xAC, 0x20, 0x00, 0xD8}));
  uint8_t be[6];
  PutUtf16(text, ByteOrder::kBigEndian, be);
  EXPECT_EQ(std::vector<uint8_t>(be, be + 6), (std::vector<uint8_t>{0, 0x41, 0x20, 0xAC, 0xD8, 0}));
  EXPECT_EQ(GetUtf16(be, 6, ByteOrder::kBigEndian), text);

  // An odd last byte is no character; a null character is kept, or ends a
  // stored string's text.
  le.insert(le.begin() + 2, {0, 0});
  le.push_back(0x42);
  const ZELString with_null = {ZELCHAR('A'), ZELCHAR(0), ZELCHAR(0x20AC), ZELCHAR(0xD800)};
  EXPECT_EQ(GetUtf16(le.data(), le.size(), ByteOrder::kLittleEndian), with_null);
  EXPECT_EQ(GetTerminatedUtf16Le(le.data(), le.size()), ZELString(1, 'A'));
  EXPECT_EQ(GetTerminatedUtf16Le(le.data() + 4, 4), text.substr(1));
  EXPECT_EQ(GetTerminatedUtf16Le(le.data(), 0), ZELString());
}

struct NumberCase {
  const char* text;
  int32_t expected;
};

TEST(LeadingNumber, ReadsTheNumberAtTheStartAndSaturates) {
  const NumberCase cases[] = {
      {"", 0},
      {"0", 0},
      {"42", 42},
      {"007", 7},
      {"  7x", 7},
      {"\t\r\n\v\f-12", -12},
      {"+5", 5},
      {"-", 0},
      {"+-3", 0},
      {"- 3", 0},
      {"func3", 0},
      {"1 2", 1},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"4294967297", INT32_MAX},
      {"-4294967297", INT32_MIN},
      {"00000000000000000000012", 12},
      {"99999999999999999999999999999999", INT32_MAX},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(LeadingNumber(std::string(c.text)), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(LeadingNumber(Widen(c.text)), c.expected) << "wide \"" << c.text << '"';
  }
  // A digit beyond the 8-bit range is no digit: U+0661 (Arabic-Indic one).
  EXPECT_EQ(LeadingNumber(ZELString{'7', static_cast<ZELCHAR>(0x0661)}), 7);
}

}  // namespace
}  // namespace dezodi
