/*
 * A table of texts drives one parameterized test, which parses each text into a Guid that already
 * holds other bits and then checks both the answer and the Guid written back as text. A rejected
 * text has to leave the Guid all zero, so the second check covers failures too. The separate test
 * at the end swaps one digit of an otherwise good text for a character outside ASCII.
 */
#include "datafiles/guid_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/text.h"
#include "support/fake_platform.h"

namespace dezodi {
namespace {

struct GuidCase {
  const char* name;
  std::string text;
  bool ok;
  const char* guid;  // as GuidToText writes it, when ok
};

void PrintTo(const GuidCase& c, std::ostream* os) { *os << c.name; }

constexpr char kBalanced[] = "381b4222-f694-41f0-9685-ff5bb260df2e";

class ParseGuidTextTest : public ::testing::TestWithParam<GuidCase> {};

TEST_P(ParseGuidTextTest, Parses) {
  const GuidCase& c = GetParam();
  platform::Guid guid;
  // Puts bits into the first field and the last byte before parsing. If a rejected text left the
  // Guid as it was, the output would start with deadbeef and not with zeros.
  guid.data1 = 0xDEADBEEF;
  guid.data4[7] = 0x55;
  EXPECT_EQ(ParseGuidText(FromUtf8(c.text), &guid), c.ok);
  EXPECT_EQ(testing::GuidToText(guid), c.ok ? c.guid : "00000000-0000-0000-0000-000000000000");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseGuidTextTest,
    ::testing::Values(
        GuidCase{"LowerCase", kBalanced, true, kBalanced},
        GuidCase{"UpperCase", "381B4222-F694-41F0-9685-FF5BB260DF2E", true, kBalanced},
        GuidCase{"ByteOrder", "00112233-4455-6677-8899-aabbccddeeff", true,
                 "00112233-4455-6677-8899-aabbccddeeff"},
        GuidCase{"Braces", "{381b4222-f694-41f0-9685-ff5bb260df2e}", false, nullptr},
        // 35 characters that would parse if they were enough.
        GuidCase{"TooShort", "381b4222f694-41f0-9685-ff5bb260df2e", false, nullptr},
        GuidCase{"Empty", "", false, nullptr},
        GuidCase{"BadCharFirstGroup", "381b422g-f694-41f0-9685-ff5bb260df2e", false, nullptr},
        GuidCase{"BadCharSecondGroup", "381b4222-f69x-41f0-9685-ff5bb260df2e", false, nullptr},
        GuidCase{"BadCharLastGroup", "381b4222-f694-41f0-9685-ff5bb260dfZe", false, nullptr},
        GuidCase{"SignIsNoDigit", "+81b4222-f694-41f0-9685-ff5bb260df2e", false, nullptr},
        GuidCase{"SeparatorsNotExamined", "381b4222xf694y41f0z9685Qff5bb260df2e", true,
                 kBalanced},
        // Groups after the first are found from the end: what lies between
        // the first group and them is never read.
        GuidCase{"LongerTextCountedFromEnd", "381b4222<junk>-f694-41f0-9685-ff5bb260df2e", true,
                 kBalanced},
        GuidCase{"TrailingBlankShiftsGroups", "381b4222-f694-41f0-9685-ff5bb260df2e ", false,
                 nullptr}),
    [](const ::testing::TestParamInfo<GuidCase>& info) { return info.param.name; });
// clang-format on

TEST(ParseGuidText, NonAsciiNeverCountsAsDigit) {
  ZELString text = FromUtf8(kBalanced);
  // The text keeps its 36 characters and just the first digit changes, so the length cannot be
  // what gets it rejected.
  text[0] = static_cast<ZELCHAR>(0xFF21);  // FULLWIDTH LATIN CAPITAL LETTER A
  platform::Guid guid;
  EXPECT_FALSE(ParseGuidText(text, &guid));
}

}  // namespace
}  // namespace dezodi
