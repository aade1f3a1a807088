// The number at the start of a text, for both kinds of text the library reads.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace dezodi {
namespace {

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
