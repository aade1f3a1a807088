/*
 * Checks how INI text becomes answers: bytes are decoded to UTF-16, parsed into a ProfileDocument,
 * and asked for a text or an integer by section and key. A recorded corpus is replayed through
 * ParserTarget and compared line by line with golden answers, while smaller tables pin down rules
 * by hand. Most of those tables go through TextOf, which parses, reads into a pre-filled buffer
 * and escapes the result, so that odd characters show up in a failure. Later tests turn to moves,
 * threads sharing one document, and large or random input, where memory use and plain survival
 * matter as much as the answers.
 */
#include "platform/common/profile_parser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/common/profile_decoding.h"
#include "platform/text.h"
#include "support/profile_manifest.h"

namespace dezodi::platform {
namespace {

using testing::ProfileQuery;

const std::string kIniDir = std::string(DEZODI_CONFORMANCE_DIR) + "/ini";

// The corpus files read straight into the parser; the file-level decision
// (no file, or one that cannot be opened) made as the POSIX adapter does.
class ParserTarget : public testing::ProfileQueryTarget {
 public:
  // Two kinds of absence are kept apart here. An unopenable file takes its own reader, which
  // leaves the quotes of the default alone, whereas a missing file passes a null document and gets
  // the default trimmed and unquoted.
  uint32_t ReadText(const ProfileQuery& query, const ZELString& default_text, ZELCHAR* buffer,
                    uint32_t buffer_chars) override {
    const File& file = Load(query);
    if (file.unopenable) return ReadUnopenableProfileText(default_text, buffer, buffer_chars);
    return ReadProfileText(file.document.get(), query.section, query.key, default_text, buffer,
                           buffer_chars);
  }

  uint32_t ReadInt(const ProfileQuery& query) override {
    const File& file = Load(query);
    if (file.unopenable) return ReadUnopenableProfileInt(query.int_default);
    return ReadProfileInt(file.document.get(), query.section, query.key, query.int_default);
  }

 private:
  // Stands for three states: a parsed document, a missing file (null document, flag unset), and a
  // path that cannot be opened (null document, flag set). The flag has to be tested before the
  // document is used, since both failures leave the pointer null.
  struct File {
    bool unopenable = false;
    std::unique_ptr<ProfileDocument> document;  // null: no file
  };

  // Reads and parses a corpus file at its first query and answers later queries for the same name
  // from the map. The returned reference stays valid when more files are added, because std::map
  // does not move its elements.
  const File& Load(const ProfileQuery& query) {
    std::string name = ToUtf8(query.file);
    auto it = files_.find(name);
    if (it != files_.end()) return it->second;
    File& file = files_[name];
    std::filesystem::path path = std::filesystem::u8path(kIniDir + "/corpus/" + name);
    std::string bytes;
    // A directory is recognised before any attempt to read it, so its result does not depend on
    // what reading a directory does.
    if (std::filesystem::is_directory(path)) {
      file.unopenable = true;
    } else if (testing::ReadWholeFile(path.u8string(), &bytes)) {
      file.document = std::make_unique<ProfileDocument>(ProfileDocument::Parse(bytes));
    } else {
      // With the parent directory present, a failed read counts as a missing file; without it, as
      // an unopenable path. So "x.ini" absent from the corpus directory yields a null document,
      // but "nodir/x.ini" sets the flag.
      file.unopenable = !std::filesystem::is_directory(path.parent_path());
    }
    return file;
  }

  std::map<std::string, File> files_;
};

// Every recorded query whose answer depends only on the parser and the
// reading rules (the "raw:" path queries are the file layer's, and run in
// the profile-conformance tool), against the golden answer or, where the
// 8-bit text is UTF-8, against the documented POSIX answer.
TEST(ProfileParserGoldenTest, MatchesTheRecordedAnswers) {
  std::string manifest, golden, differences_text, error;
  ASSERT_TRUE(testing::ReadWholeFile(kIniDir + "/manifest.tsv", &manifest));
  ASSERT_TRUE(testing::ReadWholeFile(kIniDir + "/golden-wine.tsv", &golden));
  ASSERT_TRUE(testing::ReadWholeFile(
      std::string(DEZODI_CONFORMANCE_DIR) + "/../profile_conformance_differences.tsv",
      &differences_text));
  std::vector<ProfileQuery> queries;
  ASSERT_TRUE(testing::ParseProfileManifest(manifest, &queries, &error)) << error;
  std::map<std::string, testing::ProfileDifference> differences;
  ASSERT_TRUE(testing::ParseProfileDifferences(differences_text, "posix", &differences, &error))
      << error;
  std::map<std::string, std::string> golden_lines;
  // The results are put in a map by query id, so the golden file need not list them in the
  // manifest's order.
  for (const auto& [id, line] : testing::ParseProfileResults(golden)) golden_lines[id] = line;
  ASSERT_FALSE(queries.empty());

  ParserTarget target;
  for (const ProfileQuery& query : queries) {
    if (query.file_kind != ProfileQuery::FileKind::kCorpus) continue;
    auto golden_line = golden_lines.find(query.id);
    // Has to stop the test here, as the iterator is dereferenced on the next line.
    ASSERT_NE(golden_line, golden_lines.end()) << query.id;
    std::string expected = testing::ExpectedProfileLine(query.id, golden_line->second, differences);
    std::string skip_reason;
    std::string actual = testing::RunProfileQuery(query, target, &skip_reason);
    // The query has already run by now, so a case with no expected line still exercises the parser
    // and just its comparison is left out.
    if (expected.empty()) continue;
    EXPECT_EQ(actual, expected) << "case " << query.id;
  }
}

// ---------------------------------------------------------------------------
// Rules the corpus covers thinly. The expected answers were taken from the
// Windows API as Wine 8.0 implements it.

std::string Escaped(const ZELString& text) {
  // The length goes along with the pointer, so a zero unit inside the text does not end it early.
  return testing::EscapeProfileText(text.data(), text.size());
}

// Reads one text through a buffer of the given size and checks the terminator. The size counts the
// terminator, so 256 leaves room for 255 characters.
ZELString Text(const ProfileDocument* doc, const std::string& section, const std::string& key,
               const std::string& default_text = "---", uint32_t chars = 256) {
  // One unit more than the reader is told of, so data() points at real storage even for a size of
  // 0. The 0x7777 fill makes the terminator check below mean something: a zero at buffer[n] must
  // have been written by the reader.
  std::vector<ZELCHAR> buffer(chars + 1, 0x7777);
  uint32_t n = ReadProfileText(doc, FromUtf8(section), FromUtf8(key), FromUtf8(default_text),
                               buffer.data(), chars);
  if (chars > 0) {
    EXPECT_EQ(buffer[n], 0) << "not terminated";
  }
  return ZELString(buffer.data(), n);
}

// Parses the bytes afresh at each call, so no key index built by an earlier lookup can influence
// the answer.
std::string TextOf(const std::string& bytes, const std::string& section, const std::string& key,
                   const std::string& default_text = "---", uint32_t chars = 256) {
  ProfileDocument doc = ProfileDocument::Parse(bytes);
  return Escaped(Text(&doc, section, key, default_text, chars));
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  const char* expected;  // escaped as in the golden file
};

// With a mark the text is UTF-8 throughout, and the cut sequence E2 82 becomes one U+FFFD. Without
// a mark the same two bytes are read singly, as the "cut sequence" case below shows. The literals
// are split because a hex escape takes in all hex digits after it: "\x82A" would be one escape.
TEST(ProfileDecodingTest, ReadsUtf8AfterAByteOrderMarkAsTheApiDoes) {
  // The grouping of U+FFFD itself is the codec's (text_test.cc).
  EXPECT_EQ(Escaped(DecodeProfileText("\xEF\xBB\xBF"
                                      "a\xE2\x82"
                                      "A\xC3\xBC")),
            "a\\uFFFDA\\u00FC");
}

TEST(ProfileDecodingTest, ReadsEightBitTextAsUtf8WhereValidAndCp1252Elsewhere) {
  // A byte that starts no valid sequence is taken alone as cp1252 and decoding resumes at the next
  // one: E2 82 41 gives U+00E2, U+201A and "A". The five bytes that cp1252 leaves unassigned come
  // out as the code points of the same value. Overlong forms, encoded surrogates and values above
  // U+10FFFF count as invalid, so they split into bytes too.
  const DecodeCase cases[] = {
      {"valid two-byte",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       "Gr\\u00FC\\u00DFe"},
      {"valid four-byte", "\xF0\x9F\x98\x80", "\\uD83D\\uDE00"},
      {"cp1252 letters", "\xC4\xE4\xDF\xFF", "\\u00C4\\u00E4\\u00DF\\u00FF"},
      {"unassigned bytes", "\x81\x8D\x8F\x90\x9D", "\\u0081\\u008D\\u008F\\u0090\\u009D"},
      {"euro and quotes", "\x80\x93\x94", "\\u20AC\\u201C\\u201D"},
      {"cut sequence, byte by byte",
       "\xE2\x82"
       "A",
       "\\u00E2\\u201AA"},
      {"overlong", "\xC0\x80", "\\u00C0\\u20AC"},
      {"surrogate", "\xED\xA0\x80", "\\u00ED\\u00A0\\u20AC"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\\u00F4\\u0090\\u20AC\\u20AC"},
      {"at the end", "x\xC3", "x\\u00C3"},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(Escaped(DecodeProfileText(c.bytes)), c.expected) << c.name;
    // Read in two chunks cut anywhere, with what the first left over
    // carried to the second, the text is the same.
    for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      ZELString text;
      std::string first = c.bytes.substr(0, cut);
      // The false says that more bytes may follow, so an unfinished sequence at the end is left
      // unread instead of being taken as cp1252. With F0 9F 98 80 cut at 3, used must be 0 and the
      // three bytes wait for the 80. A UTF-8 sequence has at most four bytes, hence the limit of 3
      // below.
      size_t used = DecodeEightBitProfileText(first, false, &text);
      ASSERT_LE(first.size() - used, 3u) << c.name << " cut at " << cut;
      std::string rest = first.substr(used) + c.bytes.substr(cut);
      // The true marks the end of the text: nothing may be left over, and a lone C3 now becomes
      // U+00C3. The units are appended to what the first chunk put in text.
      EXPECT_EQ(DecodeEightBitProfileText(rest, true, &text), rest.size());
      EXPECT_EQ(Escaped(text), c.expected) << c.name << " cut at " << cut;
    }
  }
}

TEST(ProfileDecodingTest, Utf16IgnoresAnOddLastByteAndKeepsUnpairedSurrogates) {
  // The length is given because the literal holds NULs, which would otherwise end it. The 7 bytes
  // are the mark, "a", the unpaired D800 and an odd "A" that is dropped.
  EXPECT_EQ(Escaped(DecodeProfileText(std::string("\xFF\xFE"
                                                  "a\0\x00\xD8"
                                                  "A",
                                                  7))),
            "a\\uD800");
  // Big-endian, 9 bytes: the mark, "a", the pair D83D DE00, and an odd zero byte that must not
  // turn into a character.
  EXPECT_EQ(Escaped(DecodeProfileText(std::string("\xFE\xFF\0a\xD8\x3D\xDE\x00\0", 9))),
            "a\\uD83D\\uDE00");
  EXPECT_EQ(Escaped(DecodeProfileText("\xFE\xFF")), "");
}

// The file is a std::string so that it can hold NULs; section and key are plain C strings and
// cannot, which is why queries containing a NUL have a test of their own.
struct LookupCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  const char* expected;
};

// An ASCII text as a UTF-16LE file with its byte order mark.
std::string Utf16LeOf(const std::string& ascii) {
  std::string utf16 = "\xFF\xFE";
  // Widening a byte by a zero is right for ASCII alone, so callers must pass nothing of 0x80 or
  // above.
  for (char b : ascii) utf16 += std::string{b, '\0'};
  return utf16;
}

// Each case read from its file; an all-ASCII file is kept as its bytes, and
// the same text as UTF-16 is kept as such and must read alike.
template <size_t N>
void ExpectLookups(const LookupCase (&cases)[N]) {
  for (const LookupCase& c : cases) {
    EXPECT_EQ(TextOf(c.file, c.section, c.key), c.expected) << c.name;
    // Bytes of 0x80 and more would be widened one by one into different characters, C3 80 into two
    // units instead of one, so those files are checked in their first form only.
    if (!ProfileDocument::IsAsciiText(c.file)) continue;
    EXPECT_EQ(TextOf(Utf16LeOf(c.file), c.section, c.key), c.expected) << c.name << " (UTF-16)";
  }
}

TEST(ProfileParserTest, LineAndNameRules) {
  const std::string nul(1, '\0');
  // Two orders matter in these cases. Names and values are trimmed first and cut at a NUL
  // afterwards, so "[P NUL Q]" is named "P " with its blank and is not found as "P", while "[P
  // NUL" followed by " Q]" is. And the first line or header with a matching name decides: a key
  // without a value yields the default even if "k=1" follows, and a repeated section is not merged
  // with the first.
  const LookupCase cases[] = {
      {"a key without value shadows a later one", "[S]\nk\nk=1\n", "S", "k", "---"},
      {"first key with a value wins", "[S]\nm=1\nm\n", "S", "m", "1"},
      {"blank header is nameless", "x=pre\n[ \t ]\nz=in-blank\n", "", "z", "---"},
      {"blank header ends a section", "[S]\n[ ]\nk=1\n", "S", "k", "---"},
      {"lone [ is a key without value", "[S]\n[\n", "S", "[", "---"},
      {"lone ] is a key without value", "[S]\n]\n", "S", "]", "---"},
      {"text after [ without ] stays in the section", "[S]\n[C\nk=3\n", "S", "k", "3"},
      {"split at the first =", "[S]\n==\n", "S", "", "="},
      {"spaces around the second =", "[S]\nsp = = b\n", "S", "sp", "= b"},
      {"^Z inside a value is kept",
       "[S]\nmid=a\x1A"
       "b\n",
       "S", "mid", "a\\x1Ab"},
      {"^Z alone is blank", "[S]\nsub=\x1A\n", "S", "sub", ""},
      {"query trimmed of ^Z", "[S]\nk=v\n", "S\x1A", "k\x1A", "v"},
      {"NEL is not space", "\xEF\xBB\xBF[W]\nk=\xC2\x85x\xC2\x85\n", "W", "k", "\\u0085x\\u0085"},
      {"ideographic space is not space", "\xEF\xBB\xBF[W]\nk=\xE3\x80\x80x\n", "W", "k",
       "\\u3000x"},
      {"NBSP query is not trimmed", "\xEF\xBB\xBF[W]\nk=v\n", "\xC2\xA0W", "k", "---"},
      {"name trimmed, then cut at NUL", "[P " + nul + "Q]\nk=1\n", "P", "k", "---"},
      {"section cut at NUL", "[P" + nul + " Q]\nk=1\n", "P", "k", "1"},
      {"value trimmed, then cut at NUL", "[R]\nv=v " + nul + "x\n", "R", "v", "v "},
      {"key trimmed, then cut at NUL", "[R]\nk " + nul + "x=1\n", "R", "k", "---"},
      {"text after the last ] is ignored", "[ Pad ] tail\np=pad\n", "Pad", "p", "pad"},
      {"a later header of the same name ends the first", "[A]\nx=1\n[a]\ny=2\n", "A", "y", "---"},
      {"quotes after NUL cut", "[R]\nq=\"ab" + nul + "\"\n", "R", "q", "\"ab"},
      {"a longer name is another key", "[S]\nkx=1\nk x=2\nk=3\n", "S", "k", "3"},
      {"blanks before = and case ignored", "[S]\n \t K \v= v \n", "S", "k", "v"},
      {"a name with = is never a key", "[S]\na=b=c\n", "S", "a=b", "---"},
      {"a key at the end of the text", "[S]\nk = last", "S", "K", "last"},
      {"a key without value at the end", "[S]\nk=1\n[T]\nk  ", "T", "k", "---"},
      {"a section named by the last ]", "[a]b]\nk=1\n[a]\nk=2\n", "a", "k", "2"},
      {"a section name with blanks in it", "[ \tx  y \v]\nk=1\n", "X  Y", "k", "1"},
  };
  ExpectLookups(cases);
}

// Header lines are found by their '[' alone: it must start its line after
// nothing but blanks, whatever break ended the line before.
TEST(ProfileParserTest, HeaderLinesWhereverTheyStart) {
  const std::string nul(1, '\0');
  // Several files are read from both sides, since a line wrongly taken for a header would both
  // open one section and close another. With a NUL before "[B]" and then "k=1", asking B must give
  // the default and asking A must give 1.
  const LookupCase cases[] = {
      {"a header at the start of the text", "[A]\nk=1\n", "A", "k", "1"},
      {"a header after a lone CR", "[A]\rk=1\r[B]\rk=2\r", "B", "k", "2"},
      {"the section before a lone CR header", "[A]\rk=1\r[B]\rk=2\r", "A", "k", "1"},
      {"a header after CRLF runs and blanks", "k=0\r\n\r\n  [B]\r\nk=2", "B", "k", "2"},
      {"blanks of every kind before [", "\v\f\x1A\t [B]\nk=2\n", "B", "k", "2"},
      {"[ inside a value is no header", "[A]\nv=[B]\nk=1\n", "B", "k", "---"},
      {"the section goes on after it", "[A]\nv=x [B]\nk=1\n", "A", "k", "1"},
      {"a NUL before [ is no blank", "[A]\n" + nul + "[B]\nk=1\n", "B", "k", "---"},
      {"the NUL line is a key of the section", "[A]\n" + nul + "[B]\nk=1\n", "A", "k", "1"},
      {"a [ line without ] is a key", "[A]\n[x=1\n[B]\nk=2\n", "A", "[x", "1"},
      {"and the header after it ends the section", "[A]\n[x=1\n[B]\nk=2\n", "A", "k", "---"},
      {"brackets inside a header", "[a[b]]\nk=1\n", "a[b]", "k", "1"},
      {"a header that ends the text", "[A]\nk=1\n[B]", "B", "k", "---"},
      {"the section before it", "[A]\nk=1\n[B]", "A", "k", "1"},
      {"nameless keys end at the first header", "k=0\n[]\nk=1\n", "", "k", "0"},
      {"a header line with a second [ in it", "[A] [x\nk=1\n", "A", "k", "1"},
  };
  ExpectLookups(cases);
}

// A section's keys are indexed when it is first found: a moved document
// takes its indexes along, and threads finding the same sections at once
// of one shared document all read the same answers.
TEST(ProfileParserTest, KeyIndexesBuiltAtFirstUseSurviveMovesAndThreads) {
  std::string file = "pre=0\n";
  const int kSections = 400;
  for (int i = 0; i < kSections; ++i) {
    const std::string n = std::to_string(i);
    // Each section has "k" twice, so an index that kept the last duplicate would answer "late".
    // The "j" key has a value that is no number.
    file += "[S" + n + "]\nk=" + n + "\nk=late\nj" + n + "=x\n";
  }
  ProfileDocument first = ProfileDocument::Parse(file);
  // These lookups come before the move on purpose: they build the indexes of S7 and of the
  // nameless section, which then have to go along with the document.
  EXPECT_EQ(Escaped(Text(&first, "S7", "k")), "7");
  EXPECT_EQ(Escaped(Text(&first, "", "pre")), "0");
  ProfileDocument moved(std::move(first));
  EXPECT_EQ(Escaped(Text(&moved, "S7", "k")), "7");
  EXPECT_EQ(Escaped(Text(&moved, "", "pre")), "0");
  ProfileDocument assigned = ProfileDocument::Parse("[S7]\nk=other\n");
  // Gives the target an index of its own for S7, so the assignment after it must replace that
  // index and not just the text.
  EXPECT_EQ(Escaped(Text(&assigned, "S7", "k")), "other");
  assigned = std::move(moved);
  EXPECT_EQ(Escaped(Text(&assigned, "S7", "k")), "7");

  const ProfileDocument shared = ProfileDocument::Parse(file);
  std::vector<std::thread> threads;
  // Each thread counts in its own element and the counts are read after the joins, so the tally
  // needs no lock.
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop goes on changing it; the rest is
    // captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kSections; ++i) {
          // As 7 and 400 share no factor, each round visits each section once. The offset makes
          // the threads start apart, thread 0 at section 0 and thread 1 at 53, yet they still meet
          // in the same sections.
          const int s = (i * 7 + t * 53) % kSections;
          const std::string n = std::to_string(s);
          // The lower-case "s" and upper-case "K" also test that case is ignored. For "j" the
          // expected 0 means found but not numeric; a lost key would return the default,
          // 4294967295.
          if (ReadProfileInt(&shared, FromUtf8("s" + n), FromUtf8("K"), -1) !=
                  static_cast<uint32_t>(s) ||
              ReadProfileInt(&shared, FromUtf8("S" + n), FromUtf8("j" + n), -1) != 0)
            ++wrong[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// Plain names (the usual query) are hashed a block of units at a time and
// matched against the line in one pass; every other query goes by the full
// rules. Both must agree at every length and tell apart what only shares a
// hash: characters that differ in their 0x20 bit but are no ASCII letters.
TEST(ProfileParserTest, NamesMatchIgnoringAsciiCaseOnlyAtEveryLength) {
  const std::string letters = "aBcDeFgHiJkLmN";
  for (size_t n = 1; n <= letters.size(); ++n) {
    std::string name = letters.substr(0, n), other_case;
    // Flipping bit 0x20 swaps the case of an ASCII letter: "a" (0x61) becomes "A" (0x41).
    for (char c : name) other_case += static_cast<char>(c ^ 0x20);
    std::string file = "[x]\n[" + name + "]\n" + name + "=" + std::to_string(n) + "\n";
    EXPECT_EQ(TextOf(file, other_case, other_case), std::to_string(n)) << name;
    // The extra blanks take the query off the plain path, and after trimming it must still get the
    // same answer.
    EXPECT_EQ(TextOf(file, other_case + " ", " " + other_case), std::to_string(n)) << name;
    EXPECT_EQ(TextOf(file, other_case + "x", other_case), "---") << name;
    EXPECT_EQ(TextOf(file, other_case, other_case + "x"), "---") << name;
    EXPECT_EQ(TextOf(file, name, name), std::to_string(n)) << name;
    // One unit off, wherever it stands, is another name.
    for (size_t at = 0; at < n; ++at) {
      std::string off = name;
      // The names use the letters a to n, so "z" differs from what it replaces in either case.
      off[at] = 'z';
      EXPECT_EQ(TextOf(file, off, name), "---") << off;
      EXPECT_EQ(TextOf(file, name, off), "---") << off;
    }
  }
  const std::string nul(1, '\0');
  const std::string bom = "\xEF\xBB\xBF", u8000 = "\xE8\x80\x80", u8001 = "\xE8\x80\x81",
                    u8020 = "\xE8\x80\xA0", u8021 = "\xE8\x80\xA1", u803d = "\xE8\x80\xBD";
  // Named variables, because the table keeps c_str() pointers into them, which must remain valid
  // until the lookups are done.
  const std::string high_section = u8000 + u8020 + "AB", high_key = u803d + "KEY" + u8021,
                    other_high_section = u8001 + u8020 + "AB";
  // The first pairs differ in bit 0x20 alone: "@" is 0x40 and "`" 0x60, "0" is 0x30 and its
  // partner 0x10. U+00C0 and U+00E0 do too, so folding by that bit without checking for a letter
  // would match them all.
  const LookupCase cases[] = {
      {"@ is not `", "[ab@]\nk=1\n", "AB`", "k", "---"},
      {"[ is not {", "[S]\nkey[=1\n", "S", "KEY{", "---"},
      {"digits are not control characters", "[S]\nkey0=1\n", "S", "key\x10", "---"},
      {"non-ASCII letters keep their case", "\xEF\xBB\xBF[\xC3\x80]\nabcd\xC3\x80=1\n", "\xC3\xA0",
       "abcd\xC3\x80", "---"},
      {"non-ASCII letters of the same case", "\xEF\xBB\xBF[\xC3\x80]\nabcd\xC3\xA0=1\n", "\xC3\x80",
       "ABCD\xC3\xA0", "1"},
      {"a NUL in the line cuts the key's name", "[S]\nabcde" + nul + "f=1\n", "S", "ABCDE", "1"},
      {"blanks inside a long name", "[Sec tion]\nkey  one=1\n", "SEC TION", "KEY  ONE", "1"},
      {"a long name with = is never a key", "[S]\nabcde=f=1\n", "S", "abcde=f", "---"},
      {"a long key without a value", "[S]\nabcdefgh \nabcdefgh=1\n", "S", "ABCDEFGH", "---"},
      // U+8000-U+8020 and U+803D send a name the long way; U+8021 does not.
      {"units just above U+8000 in names",
       bom + "[" + u8000 + u8020 + "ab]\n" + u803d + "key" + u8021 + "=1\n", high_section.c_str(),
       high_key.c_str(), "1"},
      {"a unit just above U+8000 is no other one", bom + "[" + u8000 + u8020 + "ab]\nk=1\n",
       other_high_section.c_str(), "k", "---"},
  };
  ExpectLookups(cases);
}

TEST(ProfileParserTest, QueriesAreCutAtNul) {
  ProfileDocument doc = ProfileDocument::Parse("[Z]\na=b\n");
  ZELString section = FromUtf8("Z"), key = FromUtf8("a");
  // The query becomes "Z", NUL, "x" and must be read as "Z"; the key likewise as "a". The returned
  // 1 counts the text without its terminator.
  section.push_back(0);
  section += FromUtf8("x");
  key.push_back(0);
  key += FromUtf8("y");
  ZELCHAR buffer[8];
  ASSERT_EQ(ReadProfileText(&doc, section, key, FromUtf8("---"), buffer, 8), 1u);
  EXPECT_EQ(buffer[0], 'b');
}

struct CopyCase {
  const char* value;
  uint32_t chars;
  const char* expected;
};

TEST(ProfileParserTest, QuotesAndTruncation) {
  // Sizes include the terminator. One matching outer pair of quotes goes, so four double quotes
  // leave two, while a lone or mismatched quote stays. Where the closing quote just misses the
  // buffer, one more character is lost: 'ab' with its quotes gives "a" in 3 and "ab" in 4.
  const CopyCase cases[] = {
      {"\"\"", 1, ""},     {"\"\"", 2, ""},     {"\"x\"", 2, ""},
      {"\"x\"", 3, "x"},   {"\"x\"", 4, "x"},   {"\"\"\"\"", 256, "\"\""},
      {"'\"", 256, "'\""}, {"'ab'", 3, "a"},    {"'ab'", 4, "ab"},
      {"abc", 1, ""},      {"x\"", 256, "x\""},
  };
  for (const CopyCase& c : cases) {
    std::string file = std::string("[S]\nk=") + c.value + "\n";
    EXPECT_EQ(TextOf(file, "S", "k", "---", c.chars), c.expected) << c.value << " into " << c.chars;
  }
}

TEST(ProfileParserTest, ZeroSizedOrNullBufferIsLeftAlone) {
  ProfileDocument doc = ProfileDocument::Parse("[S]\nk=v\n");
  // Filled with a value the reader would not write, so an unwanted terminator for size 0 would
  // show.
  ZELCHAR buffer[2] = {0x7777, 0x7777};
  EXPECT_EQ(ReadProfileText(&doc, FromUtf8("S"), FromUtf8("k"), ZELString(), buffer, 0), 0u);
  EXPECT_EQ(ReadUnopenableProfileText(FromUtf8("d"), buffer, 0), 0u);
  EXPECT_EQ(buffer[0], 0x7777);
  EXPECT_EQ(ReadProfileText(&doc, FromUtf8("S"), FromUtf8("k"), ZELString(), nullptr, 5), 0u);
}

TEST(ProfileParserTest, UnopenableFileGivesTheDefaultWithItsQuotes) {
  struct Case {
    const char* default_text;
    uint32_t chars;
    const char* expected;
  };
  // Trailing blanks are dropped but leading ones stay, and a default of nothing but blanks keeps
  // one. Quotes are ordinary characters here, unlike with a missing file.
  const Case cases[] = {
      {"\"q\"", 256, "\"q\""}, {"abc  ", 10, "abc"},      {"   ", 10, " "}, {"", 5, ""},
      {"abc", 2, "a"},         {" \"q\" ", 10, " \"q\""},
  };
  for (const Case& c : cases) {
    std::vector<ZELCHAR> buffer(c.chars, 0x7777);
    uint32_t n = ReadUnopenableProfileText(FromUtf8(c.default_text), buffer.data(), c.chars);
    EXPECT_EQ(buffer[n], 0) << c.default_text;
    EXPECT_EQ(Escaped(ZELString(buffer.data(), n)), c.expected) << c.default_text;
  }
  // Negative defaults come back modulo 2^32: 4294967296 - 5 is 4294967291.
  EXPECT_EQ(ReadUnopenableProfileInt(-5), 4294967291u);
}

TEST(ProfileParserTest, MissingFileGivesTheProcessedDefault) {
  EXPECT_EQ(Escaped(Text(nullptr, "S", "k", "\"q\"  ")), "q");
  // Trailing spaces are trimmed before the quotes are looked at, but a tab is not. It therefore
  // remains the last character, and the quotes no longer enclose the text.
  EXPECT_EQ(Escaped(Text(nullptr, "S", "k", "\"q\"\t")), "\"q\"\\t");
  EXPECT_EQ(Escaped(Text(nullptr, "S", "k", "\"abcd\"", 4)), "abc");
  EXPECT_EQ(ReadProfileInt(nullptr, FromUtf8("S"), FromUtf8("k"), -1), 4294967295u);
}

TEST(ProfileIntegerTest, ParsesLikeTheSystemConversion) {
  struct Case {
    const char* text;
    uint32_t expected;
  };
  // Prefixes are lower case, so "0X1" stops after the 0, and a leading zero alone does not mean
  // octal, as "09" shows. Digits are read up to the first that does not fit the base: "0b12" gives
  // 1. Overflow keeps the low 32 bits: 18446744073709551617 is 2^64 + 1 and gives 1. U+00A0 is not
  // skipped as a blank.
  const Case cases[] = {
      {"\x01 5", 5},
      {"0xABC", 2748},
      {"0xabc", 2748},
      {"-0b101", 4294967291u},
      {"+0o17", 15},
      {"0b12", 1},
      {"0", 0},
      {"-", 0},
      {"0x", 0},
      {"0o8", 0},
      {"09", 9},
      {"0X1", 0},
      {"4294967295", 4294967295u},
      {"18446744073709551617", 1},
      {"-2147483648", 2147483648u},
      {"0x1FFFFFFFF", 4294967295u},
      {"12\xC2\xA0"
       "3",
       12},
      {"\xC2\xA0"
       "7",
       0},
      {"z", 0},
      {"3f", 3},  // decimal digits stop at a letter, and at the characters around '0'-'9'
      {"8/", 8},
      {"9:", 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseProfileInteger(FromUtf8(c.text)), c.expected) << c.text;
}

TEST(ProfileIntegerTest, ReadsThroughQuotesAndTheThirtyCharacterBuffer) {
  // Counting both quotes, "long" is 31 characters and "fits" is 30, one on each side of the limit.
  const std::string file =
      "[M]\nqsp=\" +0x1f\"\nz1=\x1A"
      "5\nlong=\"" +
      std::string(27, '0') + "42\"\nfits=\"" + std::string(26, '0') + "42\"\nempty=\"\"\nnone=\n";
  const std::string utf16 = Utf16LeOf(file);
  for (const std::string& bytes : {file, utf16}) {
    ProfileDocument doc = ProfileDocument::Parse(bytes);
    EXPECT_EQ(ReadProfileInt(&doc, FromUtf8("M"), FromUtf8("qsp"), 999), 31u);
    EXPECT_EQ(ReadProfileInt(&doc, FromUtf8("M"), FromUtf8("z1"), 999), 5u);
    // The opening quote goes, 29 characters remain: the closing quote and the
    // last digit are cut.
    EXPECT_EQ(ReadProfileInt(&doc, FromUtf8("M"), FromUtf8("long"), 999), 4u);
    // All but one character of the quoted text fit: the closing quote goes.
    EXPECT_EQ(ReadProfileInt(&doc, FromUtf8("M"), FromUtf8("fits"), 999), 42u);
    // An empty value gives the default whether quoted or not, unlike a value such as "z", which
    // converts to 0.
    EXPECT_EQ(ReadProfileInt(&doc, FromUtf8("M"), FromUtf8("empty"), -2), 0xFFFFFFFEu);
    EXPECT_EQ(ReadProfileInt(&doc, FromUtf8("M"), FromUtf8("none"), 7), 7u);
  }
}

// ---------------------------------------------------------------------------
// Hostile input: results stay right and memory stays a small multiple of
// the file.

TEST(ProfileParserLargeInputTest, MegabyteLinesAndManySections) {
  // The second long line is all "[" without a "]", so it is a key line and not a header; "x=in-L"
  // must still belong to L.
  std::string file = "[L]\nv=" + std::string(4 << 20, 'a') + "\nw=ok\n[" +
                     std::string(1 << 20, '[') + "\nx=in-L\n";
  for (int i = 0; i < 100000; ++i)
    file += "[S" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
  file += "[S77]\nk=late\nextra=late\n";
  ProfileDocument doc = ProfileDocument::Parse(file);

  // Larger than the value and its terminator together, so the returned length is that of the whole
  // value, 4194304.
  std::vector<ZELCHAR> buffer((4 << 20) + 10);
  EXPECT_EQ(ReadProfileText(&doc, FromUtf8("L"), FromUtf8("v"), ZELString(), buffer.data(),
                            static_cast<uint32_t>(buffer.size())),
            4u << 20);
  EXPECT_EQ(Escaped(Text(&doc, "L", "w")), "ok");
  EXPECT_EQ(Escaped(Text(&doc, "L", "x")), "in-L");
  EXPECT_EQ(Escaped(Text(&doc, "s0", "k")), "0");
  EXPECT_EQ(Escaped(Text(&doc, "S77", "k")), "77");
  EXPECT_EQ(Escaped(Text(&doc, "S77", "extra")), "---");
  EXPECT_EQ(Escaped(Text(&doc, "S99999", "k")), "99999");
  EXPECT_EQ(Escaped(Text(&doc, "S100000", "k")), "---");
  // The lookups above have had their sections indexed by now, so the limit applies to a document
  // in use and not to a freshly parsed one.
  EXPECT_LT(doc.memory_bytes(), 4 * file.size());
}

TEST(ProfileParserLargeInputTest, ManyKeysInOneSection) {
  std::string file = "pre=1\n[Big]\n";
  for (int i = 0; i < 200000; ++i)
    file += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  // The tail adds a duplicate of key7 in another case, a key without a value, and a second "big"
  // section whose key must stay hidden. "Other" repeats key7 to show that indexes do not mix
  // sections.
  file += "KEY7=second\nlast\n[big]\nlate=1\n[Other]\nkey7=other\n";
  ProfileDocument doc = ProfileDocument::Parse(file);
  EXPECT_EQ(Escaped(Text(&doc, "BIG", "key0")), "0");
  EXPECT_EQ(Escaped(Text(&doc, "Big", "key7")), "7");
  EXPECT_EQ(Escaped(Text(&doc, "Big", "Key199999")), "199999");
  EXPECT_EQ(Escaped(Text(&doc, "Big", "last")), "---");
  EXPECT_EQ(Escaped(Text(&doc, "Big", "late")), "---");
  EXPECT_EQ(Escaped(Text(&doc, "Big", "pre")), "---");
  EXPECT_EQ(Escaped(Text(&doc, "", "pre")), "1");
  EXPECT_EQ(Escaped(Text(&doc, "Other", "key7")), "other");
  EXPECT_LT(doc.memory_bytes(), 4 * file.size());
}

// The section table grows by placing each kept name again from the text:
// names that were trimmed or cut at a NUL, headers after blanks (more than
// the index was sized for), and sections that can never be found between
// the kept ones must all be found as before.
TEST(ProfileParserLargeInputTest, SectionsOfEveryShapeAreFoundAfterTheTableGrows) {
  const std::string nul(1, '\0');
  // All four shapes must be found under the same plain name: for i = 3 the header is "[S3", a NUL
  // and "tail]", which is cut to "S3".
  const std::string shapes[][2] = {
      {"[S", "]"}, {"[ \tS", "  ]"}, {"  [S", "]"}, {"[S", nul + "tail]"}};
  std::string file = "head=1\n";
  const int kSections = 300;
  for (int i = 0; i < kSections; ++i) {
    const std::string n = std::to_string(i);
    file += shapes[i % 4][0] + n + shapes[i % 4][1] + "\nk=" + n + "\n";
    // A repeat in lower case right after the section; if it replaced or joined the first, "late"
    // would be found or "k" would change.
    if (i % 3 == 0) file += "[s" + n + "]\nlate=1\nk=late\n";
    // A nameless header is no way back to the nameless section, which ends at the first header, so
    // asking "" for "head" must still work.
    if (i % 5 == 0) file += "[]\nlate=1\n";
  }
  const std::string utf16 = Utf16LeOf(file);
  for (const std::string& bytes : {file, utf16}) {
    ProfileDocument doc = ProfileDocument::Parse(bytes);
    for (int i = 0; i < kSections; ++i) {
      const std::string section = "S" + std::to_string(i);
      EXPECT_EQ(Escaped(Text(&doc, section, "k")), std::to_string(i)) << section;
      EXPECT_EQ(Escaped(Text(&doc, section, "late")), "---") << section;
    }
    EXPECT_EQ(Escaped(Text(&doc, "S" + std::to_string(kSections), "k")), "---");
    EXPECT_EQ(Escaped(Text(&doc, "", "head")), "1");
  }
}

TEST(ProfileParserLargeInputTest, HeaderOnlyFileStaysSmall) {
  std::string file;
  for (int i = 0; i < 200000; ++i) file += "[" + std::to_string(i % 1000) + "]\n";
  ProfileDocument doc = ProfileDocument::Parse(file);
  // Headers average 5.89 bytes here, so the limit allows about 29 bytes for each of the 200000
  // lines, though they share just 1000 names.
  EXPECT_LT(doc.memory_bytes(), 5 * file.size());
  EXPECT_EQ(Escaped(Text(&doc, "999", "k")), "---");
}

TEST(ProfileParserLargeInputTest, BinaryGarbageAndOddUtf16AreReadSafely) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(20240611);
  for (const std::string prefix : {"", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"}) {
    std::string bytes = prefix;
    // The odd count leaves half a unit at the end of the two UTF-16 variants.
    for (int i = 0; i < (1 << 20) + 1; ++i) bytes.push_back(static_cast<char>(random() & 0xFF));
    ProfileDocument doc = ProfileDocument::Parse(bytes);
    for (const char* section : {"", "a", "[", "\xC3\xA4"}) {
      // The answers are not compared, as none are known for random bytes; Text still checks that
      // the result is terminated within its buffer, also at a size of 3.
      Text(&doc, section, "");
      Text(&doc, section, "k", "\"d\"", 3);
      ReadProfileInt(&doc, FromUtf8(section), FromUtf8("="), 1);
    }
  }
}

// A byte of 0x80 or more anywhere, in a block of words or in the tail,
// makes the text not ASCII.
TEST(ProfileDocumentAscii, AnyHighByteAnywhere) {
  // The sizes fall below, on and just past 32, then reach 64 and a remainder beyond it, so a high
  // byte is tried on both sides of such boundaries. Size 0 checks that empty text counts as ASCII.
  for (size_t size : {0, 1, 31, 32, 33, 64, 70}) {
    // 0x7f is the highest ASCII byte and 0x80 the lowest that is not, so the check is tried right
    // at its limit.
    const std::string ascii(size, '\x7f');
    EXPECT_TRUE(ProfileDocument::IsAsciiText(ascii)) << size;
    for (size_t at = 0; at < size; ++at) {
      for (char high : {'\x80', '\xff'}) {
        std::string text = ascii;
        text[at] = high;
        EXPECT_FALSE(ProfileDocument::IsAsciiText(text)) << size << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace dezodi::platform
