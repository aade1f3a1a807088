#include "platform/registry_contract.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/coding.h"
#include "platform/text.h"

namespace dezodi::testing {
namespace {

using platform::KeyAccess;
using platform::RegistryKey;
using platform::ValueType;
using platform::WinError;

constexpr KeyAccess kAll = KeyAccess::kAllAccess;

// Tests spell names and paths in UTF-8, while the registry interface takes ZELString, so literals
// are converted here on their way in.
ZELString W(const std::string& utf8) { return FromUtf8(utf8); }

// "N1234567890123..." of `length` characters, as the recorded probe names
// its long keys.
std::string LongName(size_t length) {
  // The character at position i is the digit i % 10, so LongName(12) is "N12345678901". A name cut
  // short or shifted therefore differs visibly from the full one.
  std::string name = "N";
  while (name.size() < length) name += static_cast<char>('0' + name.size() % 10);
  // The loop already stops at the exact length; the cut matters only for length 0, where the
  // initial "N" has to go.
  return name.substr(0, length);
}

// Taking int lets a list mix hex numbers and character literals without narrowing errors; only the
// low eight bits of each value are kept.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

// The terminator is added before encoding, so it becomes two zero bytes: "abc" gives 6 bytes
// without it and 8 with it.
std::vector<uint8_t> Utf16Bytes(const std::string& utf8, bool terminator) {
  std::vector<uint8_t> bytes;
  ZELString text = W(utf8);
  if (terminator) text.push_back(0);
  AppendUtf16Le(text, &bytes);
  return bytes;
}

}  // namespace

// GoogleTest appends this to the test name, so the name of a target must be unique and hold only
// letters, digits and underscores.
std::string RegistryContractTargetName(
    const ::testing::TestParamInfo<RegistryContractTarget>& info) {
  return info.param.name;
}

void RegistryContract::SetUp() {
  if (GetParam().set_up) GetParam().set_up();
  registry_ = GetParam().make();
  ASSERT_TRUE(registry_);
  // A run that died halfway may have left its tree behind.
  std::unique_ptr<RegistryKey> parent;
  const std::string& scratch_path = GetParam().scratch;
  size_t cut = scratch_path.rfind('\\');
  std::string parent_path = cut == std::string::npos ? "" : scratch_path.substr(0, cut);
  if (Succeeded(registry_->OpenKey(root(), W(parent_path), kAll, &parent)))
    DeleteTree(*parent, W(scratch_path.substr(cut == std::string::npos ? 0 : cut + 1)));
  ASSERT_EQ(WinError::kSuccess, registry_->CreateKey(root(), W(scratch_path), kAll, &scratch_));
  if (GetParam().in_one_scope) registry_->BeginAtomicScope();
}

void RegistryContract::TearDown() {
  if (registry_) {
    if (GetParam().in_one_scope) {
      EXPECT_EQ(platform::ScopeEnd::kCommitted, registry_->EndAtomicScope().end);
    }
    scratch_.reset();
    const std::string& scratch_path = GetParam().scratch;
    size_t cut = scratch_path.rfind('\\');
    std::string parent_path = cut == std::string::npos ? "" : scratch_path.substr(0, cut);
    std::unique_ptr<RegistryKey> parent;
    if (Succeeded(registry_->OpenKey(root(), W(parent_path), kAll, &parent))) {
      DeleteTree(*parent, W(scratch_path.substr(cut == std::string::npos ? 0 : cut + 1)));
    }
    parent.reset();
    registry_.reset();
  }
  if (GetParam().tear_down) GetParam().tear_down();
}

// Removes a key bottom-up with DeleteKey, which refuses a key that still has subkeys, so children
// go before their parent. It does not use the backend's own DeleteTree, which is itself under test
// here. A missing key is simply left alone.
void RegistryContract::DeleteTree(RegistryKey& parent, const ZELString& name) {
  std::unique_ptr<RegistryKey> key;
  if (!Succeeded(registry_->OpenSubKey(parent, name, kAll, &key))) return;
  for (;;) {
    // 300 characters leave room for the longest component the tests create, 255, plus its
    // terminator.
    ZELCHAR child[300];
    uint32_t chars = 300;
    // Index 0 is read on every round because deleting a child moves the later ones down; counting
    // upwards would skip every second child.
    if (!Succeeded(registry_->EnumKey(*key, 0, child, &chars))) break;
    DeleteTree(*key, ZELString(child, chars));
  }
  // The handle is closed before its key is deleted by name through the parent.
  key.reset();
  registry_->DeleteKey(parent, name);
}

// Builds a path from the root, not from scratch_: "" gives the scratch key itself, and "A\\B"
// gives the scratch path followed by "\\A\\B".
ZELString RegistryContract::Path(const std::string& sub) const {
  return W(sub.empty() ? GetParam().scratch : GetParam().scratch + "\\" + sub);
}

WinError RegistryContract::Create(const std::string& sub, KeyAccess access,
                                  std::unique_ptr<RegistryKey>* key) {
  // A caller that passes null wants only the result code; the handle then lands in this local and
  // is closed on return.
  std::unique_ptr<RegistryKey> unused;
  return registry_->CreateKey(root(), Path(sub), access, key ? key : &unused);
}

WinError RegistryContract::Open(const std::string& sub, KeyAccess access,
                                std::unique_ptr<RegistryKey>* key) {
  std::unique_ptr<RegistryKey> unused;
  return registry_->OpenKey(root(), Path(sub), access, key ? key : &unused);
}

// A failure is recorded but does not stop the test, and the returned pointer may then be null, so
// callers assert on it before dereferencing. Callers that ignore the result just want the key to
// exist; its handle closes at once.
std::unique_ptr<RegistryKey> RegistryContract::MustCreate(const std::string& sub,
                                                          KeyAccess access) {
  std::unique_ptr<RegistryKey> key;
  WinError e = Create(sub, access, &key);
  EXPECT_EQ(WinError::kSuccess, e) << "create " << sub;
  return key;
}

std::unique_ptr<RegistryKey> RegistryContract::MustOpen(const std::string& sub, KeyAccess access) {
  std::unique_ptr<RegistryKey> key;
  WinError e = Open(sub, access, &key);
  EXPECT_EQ(WinError::kSuccess, e) << "open " << sub;
  return key;
}

// Any failure to open counts as absent, not only kFileNotFound.
bool RegistryContract::Exists(const std::string& sub) {
  return Open(sub, KeyAccess::kRead, nullptr) == WinError::kSuccess;
}

// Keeps the backend's enumeration order, which the ordering test relies on. An index past the last
// key ends the list normally.
std::vector<std::string> RegistryContract::Children(RegistryKey& key) {
  std::vector<std::string> names;
  for (uint32_t index = 0;; ++index) {
    ZELCHAR name[300];
    // The count goes in as the buffer size and comes out as the name length, so it has to be set
    // afresh for each call.
    uint32_t chars = 300;
    WinError e = registry_->EnumKey(key, index, name, &chars);
    if (e == WinError::kNoMoreItems) break;
    // Any other error is reported and ends the loop, since an error that persisted would otherwise
    // keep it running; the names gathered so far are still returned.
    if (e != WinError::kSuccess) {
      ADD_FAILURE() << "EnumKey " << index << " gave " << static_cast<uint32_t>(e);
      break;
    }
    names.push_back(ToUtf8(ZELString(name, chars)));
  }
  return names;
}

std::vector<std::string> RegistryContract::Children(const std::string& sub) {
  auto key = MustOpen(sub, KeyAccess::kRead);
  // If the key cannot be opened, MustOpen has already recorded the failure, and an empty list lets
  // the caller's comparison go on without a null dereference.
  return key ? Children(*key) : std::vector<std::string>{};
}

// Lists all descendants as paths relative to sub, each parent included: a key T holding one subkey
// gives "T" and "T\\child". Recursion returns paths relative to the child, so the child's name is
// put in front of each. Children has closed its handle by the time the recursion starts.
std::vector<std::string> RegistryContract::Tree(const std::string& sub) {
  std::vector<std::string> tree;
  for (const std::string& child : Children(sub)) {
    tree.push_back(child);
    for (const std::string& below : Tree(sub.empty() ? child : sub + "\\" + child))
      tree.push_back(child + "\\" + below);
  }
  // Sorting by bytes makes the result independent of the backend's enumeration order, so one
  // expected list serves targets that order keys differently.
  std::sort(tree.begin(), tree.end());
  return tree;
}

// The size comes from the vector, so an empty one stores a value of zero length, and its data
// pointer may then be null.
WinError RegistryContract::Set(RegistryKey& key, const std::string& name, ValueType type,
                               const std::vector<uint8_t>& bytes) {
  return registry_->SetValue(key, W(name), type, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

WinError RegistryContract::SetDword(RegistryKey& key, const std::string& name, uint32_t value) {
  uint8_t bytes[4];
  // The bytes are stored in host order; the tests expect 7 to read back as 07 00 00 00, which is
  // little-endian.
  std::memcpy(bytes, &value, 4);
  return registry_->SetValue(key, W(name), ValueType::kDword, bytes, 4);
}

// Asks for the size first with a null buffer, then reads into a buffer of exactly that size. The
// result is true only if both calls succeed and agree on the size. False covers every error, so a
// test that needs a particular code calls QueryValue itself.
bool RegistryContract::Get(RegistryKey& key, const std::string& name, ValueType* type,
                           std::vector<uint8_t>* bytes) {
  uint32_t size = 0;
  if (registry_->QueryValue(key, W(name), type, nullptr, &size) != WinError::kSuccess) return false;
  bytes->assign(size, 0);
  // A second call has nothing to fetch, and data() of an empty vector may be null; the type was
  // already delivered by the first call.
  if (size == 0) return true;
  return registry_->QueryValue(key, W(name), type, bytes->data(), &size) == WinError::kSuccess &&
         size == bytes->size();
}

// Enumeration order. Names and insertion order are those of the recorded
// probe (api-golden.txt Q1).
TEST_P(RegistryContract, SubkeysEnumerateSortedByUpperCaseName) {
  // The names go in unsorted so that insertion order cannot pass for sorted order. Digits compare
  // as characters, so "func10" comes before "Func3". Case folding reaches beyond ASCII: "ÿend" and
  // "Ÿx" share their first letter, and the second decides.
  const std::vector<std::string> inserted = {
      "10",     "9",    "007",    "func5",  "Func3", "a",     "B",    "_under", "Zebra", "[bracket",
      "~tilde", "func", "func10", "Éclair", "été",   "Ωmega", "日本", "aa",     "A1",    " space",
      "-1",     "0",    "100",    "func7",  "Func9", "Ärger", "z",    "ÿend",   "Ÿx"};
  // Upper-case order: '[' (5B) and '_' (5F) follow 'Z' (5A).
  const std::vector<std::string> windows_order = {
      " space", "-1",   "0",     "007",      "10",     "100",    "9",     "a",
      "A1",     "aa",   "B",     "func",     "func10", "Func3",  "func5", "func7",
      "Func9",  "z",    "Zebra", "[bracket", "_under", "~tilde", "Ärger", "Éclair",
      "été",    "ÿend", "Ÿx",    "Ωmega",    "日本"};
  // As recorded on Wine (lower-case order).
  const std::vector<std::string> wine_order = {
      " space", "-1",     "0",     "007",    "10",     "100",   "9",     "[bracket", "_under", "a",
      "A1",     "aa",     "B",     "func",   "func10", "Func3", "func5", "func7",    "Func9",  "z",
      "Zebra",  "~tilde", "Ärger", "Éclair", "été",    "ÿend",  "Ÿx",    "Ωmega",    "日本"};
  for (const std::string& name : inserted) MustCreate("Order\\" + name);
  // The two lists differ only in where "[bracket" and "_under" stand: 5B and 5F lie after the
  // capitals, which end at 5A, but before the small letters, which start at 61. "~" (7E) follows
  // the letters either way.
  const auto& expected = GetParam().upper_case_order ? windows_order : wine_order;
  EXPECT_EQ(expected, Children("Order"));

  // A key deleted and created again takes its sorted place, not the end.
  auto order = MustOpen("Order");
  ASSERT_EQ(WinError::kSuccess, registry().DeleteKey(*order, W("10")));
  MustCreate("Order\\10");
  EXPECT_EQ(expected, Children("Order"));
}

// Recorded probe cases (api-golden.txt Q2) on which Windows and Wine agree.
TEST_P(RegistryContract, NamesCompareWithoutCaseAndKeepTheFirstSpelling) {
  struct Case {
    const char* label;
    std::string first;
    std::string second;
    bool same;
  };
  // The rows marked false show where folding stops: sharp s matches neither "SS" nor its capital
  // form, "i" does not match the dotted capital, and letters that take two UTF-16 units are not
  // folded.
  const Case cases[] = {
      {"ascii upper", "Func3", "FUNC3", true},
      {"ascii lower", "Func3", "func3", true},
      {"latin1 A-umlaut", "Ärger", "äRGER", true},
      {"latin1 e-acute", "été", "ÉTÉ", true},
      {"greek omega", "Ωmega", "ωMEGA", true},
      {"cyrillic shcha", "Щит", "щИТ", true},
      {"fullwidth f", "ｆx", "Ｆx", true},
      {"y-diaeresis", "ÿx", "Ÿx", true},
      {"sharp s vs SS", "straße", "STRASSE", false},
      {"sharp s vs capital sharp s", "straße", "STRAẞE", false},
      {"i vs dotted capital I", "ix", "İx", false},
      {"supplementary deseret", "\xF0\x90\x90\xA8x", "\xF0\x90\x90\x80x", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case has its own parent key, so the child lists contain only the two spellings being
    // compared.
    std::string dir = "Case" + std::to_string(n++);
    auto parent = MustCreate(dir);
    ASSERT_TRUE(parent);
    MustCreate(dir + "\\" + c.first);
    MustCreate(dir + "\\" + c.second);
    std::vector<std::string> children = Children(*parent);
    // When the names match, the second create opened the existing key, so only the first spelling
    // is listed. Otherwise both keys exist, and sets are compared because their order is not at
    // issue here.
    if (c.same) {
      EXPECT_EQ(std::vector<std::string>{c.first}, children);
    } else {
      EXPECT_EQ((std::set<std::string>{c.first, c.second}),
                std::set<std::string>(children.begin(), children.end()));
    }
    EXPECT_TRUE(Exists(dir + "\\" + c.second));

    // Value names follow the same matching. 1 is written under the first spelling and 2 under the
    // second; reading the first then gives 2 if both name one value and 1 if they are separate.
    ASSERT_EQ(WinError::kSuccess, SetDword(*parent, c.first, 1));
    uint32_t size = 0;
    // With neither type nor data requested, the query serves as a plain test for whether the value
    // exists.
    EXPECT_EQ(c.same ? WinError::kSuccess : WinError::kFileNotFound,
              registry().QueryValue(*parent, W(c.second), nullptr, nullptr, &size));
    ASSERT_EQ(WinError::kSuccess, SetDword(*parent, c.second, 2));
    ValueType type;
    std::vector<uint8_t> data;
    ASSERT_TRUE(Get(*parent, c.first, &type, &data));
    EXPECT_EQ(c.same ? Bytes({2, 0, 0, 0}) : Bytes({1, 0, 0, 0}), data);

    // Deleting by the second spelling removes the single shared key when the names match, and
    // leaves the first key behind when they do not.
    EXPECT_EQ(WinError::kSuccess, registry().DeleteKey(*parent, W(c.second)));
    EXPECT_EQ(c.same ? std::vector<std::string>{} : std::vector<std::string>{c.first},
              Children(*parent));
  }
}

// Recorded probe cases (api-golden.txt Q3).
TEST_P(RegistryContract, QueryValueIntoCallerBuffer) {
  auto key = MustCreate("Query");
  ASSERT_TRUE(key);
  ASSERT_EQ(WinError::kSuccess,
            Set(*key, "binary10", ValueType::kBinary, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})));
  ASSERT_EQ(WinError::kSuccess, SetDword(*key, "dword", 0x12345678));

  struct Case {
    const char* label;
    const char* value;
    uint32_t capacity;
    bool pass_data;
    bool pass_size;
    WinError result;
    uint32_t size_after;  // when a size is passed
    ValueType type_after;
    bool copied;
  };
  // None of the values stored here has this type, so finding it after the call proves that the
  // call did not write to the type.
  constexpr auto kUnchanged = static_cast<ValueType>(0xDEADBEEF);
  // A buffer that is too small still reports the type and the needed size. A non-null buffer of
  // capacity 0 gives kMoreData, whereas a null one is a size query and succeeds. Data without a
  // size is refused. For a missing value the size passed in comes back as it was: 8 stays 8.
  const Case cases[] = {
      {"binary10.buf4", "binary10", 4, true, true, WinError::kMoreData, 10, ValueType::kBinary,
       false},
      {"binary10.buf9", "binary10", 9, true, true, WinError::kMoreData, 10, ValueType::kBinary,
       false},
      {"binary10.buf0", "binary10", 0, true, true, WinError::kMoreData, 10, ValueType::kBinary,
       false},
      {"binary10.buf10", "binary10", 10, true, true, WinError::kSuccess, 10, ValueType::kBinary,
       true},
      {"binary10.buf16", "binary10", 16, true, true, WinError::kSuccess, 10, ValueType::kBinary,
       true},
      {"binary10.data-null", "binary10", 0, false, true, WinError::kSuccess, 10, ValueType::kBinary,
       false},
      {"binary10.data-null.size-null", "binary10", 0, false, false, WinError::kSuccess, 0,
       ValueType::kBinary, false},
      {"binary10.data.size-null", "binary10", 16, true, false, WinError::kInvalidParameter, 0,
       kUnchanged, false},
      {"dword.buf3", "dword", 3, true, true, WinError::kMoreData, 4, ValueType::kDword, false},
      {"dword.buf4", "dword", 4, true, true, WinError::kSuccess, 4, ValueType::kDword, true},
      {"missing.buf8", "missing", 8, true, true, WinError::kFileNotFound, 8, kUnchanged, false},
      {"missing.data-null", "missing", 0, false, true, WinError::kFileNotFound, 0, kUnchanged,
       false},
  };
  const std::vector<uint8_t> binary10 = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  const std::vector<uint8_t> dword = Bytes({0x78, 0x56, 0x34, 0x12});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Two filler bytes follow the stated capacity, and the whole buffer is compared afterwards.
    // That exposes a write past the end as well as a partial copy: with capacity 4, all six bytes
    // must still be 0xCC.
    std::vector<uint8_t> buffer(c.capacity + 2, 0xCC);
    uint32_t size = c.capacity;
    ValueType type = kUnchanged;
    WinError e =
        registry().QueryValue(*key, W(c.value), &type, c.pass_data ? buffer.data() : nullptr,
                              c.pass_size ? &size : nullptr);
    EXPECT_EQ(c.result, e);
    EXPECT_EQ(c.type_after, type);
    if (c.pass_size) {
      EXPECT_EQ(c.size_after, size);
    }
    std::vector<uint8_t> expected(c.capacity + 2, 0xCC);
    // On success only the stored bytes replace filler: ten bytes read into capacity 16 leave the
    // remaining eight untouched.
    if (c.copied) {
      const auto& stored = std::string(c.value) == "dword" ? dword : binary10;
      std::copy(stored.begin(), stored.end(), expected.begin());
    }
    EXPECT_EQ(expected, buffer);
  }

  // The type may be left out.
  uint8_t buffer[16];
  uint32_t size = sizeof buffer;
  EXPECT_EQ(WinError::kSuccess, registry().QueryValue(*key, W("binary10"), nullptr, buffer, &size));
  EXPECT_EQ(10u, size);
}

// Recorded probe cases (api-golden.txt Q4): the buffer size counts the
// terminator; a name that does not fit leaves buffer and count alone.
TEST_P(RegistryContract, EnumKeyIntoCallerSizedNameBuffer) {
  struct Case {
    size_t name_length;
    uint32_t chars;
    WinError result;
  };
  // A name needs its length plus one: 31 characters fit a buffer of 32, while 32 characters need
  // 33. The pairs at 1, 32 and 255 check both sides of that limit.
  const Case cases[] = {
      {40, 32, WinError::kMoreData},  {31, 32, WinError::kSuccess},
      {32, 32, WinError::kMoreData},  {32, 33, WinError::kSuccess},
      {40, 41, WinError::kSuccess},   {40, 0, WinError::kMoreData},
      {255, 256, WinError::kSuccess}, {255, 255, WinError::kMoreData},
      {1, 1, WinError::kMoreData},    {1, 2, WinError::kSuccess},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("name" + std::to_string(c.name_length) + ".chars" + std::to_string(c.chars));
    std::string dir = "Enum" + std::to_string(n++);
    std::string name = LongName(c.name_length);
    MustCreate(dir + "\\" + name);
    auto key = MustOpen(dir, KeyAccess::kRead);
    ASSERT_TRUE(key);
    // The two extra characters reveal a write past the stated size, and keep the pointer non-null
    // when the size is 0.
    std::vector<ZELCHAR> buffer(c.chars + 2, '~');
    uint32_t chars = c.chars;
    EXPECT_EQ(c.result, registry().EnumKey(*key, 0, buffer.data(), &chars));
    if (c.result == WinError::kSuccess) {
      // The count returned leaves out the terminator, although the count passed in includes it: a
      // 31-character name in a buffer of 32 returns 31, with the zero at position 31.
      EXPECT_EQ(c.name_length, chars);
      EXPECT_EQ(W(name), ZELString(buffer.data(), c.name_length));
      EXPECT_EQ(0, buffer[c.name_length]);
    } else {
      EXPECT_EQ(c.chars, chars);
      EXPECT_EQ(std::vector<ZELCHAR>(c.chars + 2, '~'), buffer);
    }
  }
}

TEST_P(RegistryContract, EnumKeyPastTheEndGivesNoMoreItems) {
  for (const char* name : {"k1", "k2", "k3"}) MustCreate(std::string("End\\") + name);
  MustCreate("Empty");
  auto key = MustOpen("End", KeyAccess::kRead);
  auto empty = MustOpen("Empty", KeyAccess::kRead);
  ASSERT_TRUE(key && empty);
  ZELCHAR name[16];
  uint32_t chars = 16;
  // Index 2 is the last of the three keys, so success here and failure at 3 fix the boundary
  // exactly.
  EXPECT_EQ(WinError::kSuccess, registry().EnumKey(*key, 2, name, &chars));
  // The largest index must also read as past the end, not wrap round or be taken as negative.
  for (uint32_t index : {3u, 100u, 0xFFFFFFFFu}) {
    chars = 16;
    EXPECT_EQ(WinError::kNoMoreItems, registry().EnumKey(*key, index, name, &chars)) << index;
  }
  chars = 16;
  EXPECT_EQ(WinError::kNoMoreItems, registry().EnumKey(*empty, 0, name, &chars));
}

// Deleting at index 0 until the end empties a key: later keys move down.
TEST_P(RegistryContract, DeletingDuringEnumerationMovesLaterKeysDown) {
  for (int i = 0; i < 5; ++i) MustCreate("Loop\\k" + std::to_string(i));
  auto key = MustOpen("Loop");
  ASSERT_TRUE(key);
  std::vector<std::string> deleted;
  for (;;) {
    ZELCHAR name[16];
    uint32_t chars = 16;
    // Any error ends the loop, not just the end of the list; stopping too early shows up below as
    // missing names.
    if (registry().EnumKey(*key, 0, name, &chars) != WinError::kSuccess) break;
    ZELString child(name, chars);
    ASSERT_EQ(WinError::kSuccess, registry().DeleteKey(*key, child));
    deleted.push_back(ToUtf8(child));
  }
  EXPECT_EQ((std::vector<std::string>{"k0", "k1", "k2", "k3", "k4"}), deleted);
}

// api-golden.txt Q5.
TEST_P(RegistryContract, CreateMakesMissingParentsAndOpensTheLastComponent) {
  auto key = MustCreate("A\\B\\C");
  ASSERT_TRUE(key);
  ASSERT_EQ(WinError::kSuccess, SetDword(*key, "here", 7));
  // These exact lists hold because the scratch key was created empty for this test, and they show
  // that one create made all three levels without extras.
  EXPECT_EQ(std::vector<std::string>{"A"}, Children(""));
  EXPECT_EQ(std::vector<std::string>{"B"}, Children("A"));
  EXPECT_EQ(std::vector<std::string>{"C"}, Children("A\\B"));
  auto reopened = MustOpen("a\\b\\c", KeyAccess::kRead);
  ASSERT_TRUE(reopened);
  ValueType type;
  std::vector<uint8_t> data;
  ASSERT_TRUE(Get(*reopened, "here", &type, &data));
  EXPECT_EQ(Bytes({7, 0, 0, 0}), data);

  // Creating what exists opens it, whatever the case.
  auto again = MustCreate("A\\b");
  ASSERT_TRUE(again);
  // The child is still there, so the second create opened the existing key and did not replace it.
  EXPECT_EQ(std::vector<std::string>{"C"}, Children(*again));
}

// api-golden.txt Q5: what a sub-key path may look like.
TEST_P(RegistryContract, PathForms) {
  MustCreate("Paths\\Exist\\Sub");
  struct CreateCase {
    const char* path;  // below "Paths"
    WinError result;
  };
  // A trailing backslash is dropped, a forward slash is an ordinary character, spaces are kept,
  // and "." and ".." are plain names with no navigation.
  const CreateCase creates[] = {
      {"Trail\\", WinError::kSuccess},         {"a/b", WinError::kSuccess},
      {" spaced ", WinError::kSuccess},        {".\\..", WinError::kSuccess},
      {"EXIST\\NewChild", WinError::kSuccess},
  };
  for (const CreateCase& c : creates)
    EXPECT_EQ(c.result, Create(std::string("Paths\\") + c.path, kAll, nullptr)) << c.path;
  // "NewChild" sits below "Exist" although it was created through "EXIST". Tree sorts by bytes,
  // hence space, ".", capitals, then small letters.
  EXPECT_EQ((std::vector<std::string>{" spaced ", ".", ".\\..", "Exist", "Exist\\NewChild",
                                      "Exist\\Sub", "Trail", "a/b"}),
            Tree("Paths"));

  struct OpenCase {
    const char* path;
    WinError result;
  };
  // A missing last component and a missing parent give the same result, so callers cannot tell
  // them apart by code.
  const OpenCase opens[] = {
      {"Exist\\Sub", WinError::kSuccess},        {"Exist\\Sub\\", WinError::kSuccess},
      {"eXiSt\\SUB", WinError::kSuccess},        {"Missing", WinError::kFileNotFound},
      {"Missing\\Sub", WinError::kFileNotFound},
  };
  for (const OpenCase& c : opens)
    EXPECT_EQ(c.result, Open(std::string("Paths\\") + c.path, KeyAccess::kRead, nullptr)) << c.path;

  // A leading backslash is refused, relative to a root or to a key.
  std::unique_ptr<RegistryKey> key;
  EXPECT_EQ(WinError::kBadPathname, registry().CreateKey(root(), W("\\Lead"), kAll, &key));
  EXPECT_EQ(WinError::kBadPathname, registry().CreateKey(root(), W("\\\\"), kAll, &key));
  // The rest of the path names the existing scratch key, so the leading backslash alone causes the
  // refusal.
  EXPECT_EQ(WinError::kBadPathname,
            registry().OpenKey(root(), W("\\") + Path(""), KeyAccess::kRead, &key));
  auto paths = MustOpen("Paths");
  ASSERT_TRUE(paths);
  EXPECT_EQ(WinError::kBadPathname,
            registry().OpenSubKey(*paths, W("\\Exist"), KeyAccess::kRead, &key));
  EXPECT_EQ(WinError::kFileNotFound,
            registry().OpenSubKey(*paths, W("Missing"), KeyAccess::kRead, &key));

  // An empty path is the key itself.
  ASSERT_EQ(WinError::kSuccess, registry().OpenSubKey(*paths, W(""), kAll, &key));
  // Writing through the newly opened handle and reading through the older one proves that both
  // refer to the same key.
  ASSERT_EQ(WinError::kSuccess, SetDword(*key, "self", 1));
  ValueType type;
  std::vector<uint8_t> data;
  EXPECT_TRUE(Get(*paths, "self", &type, &data));
  // An empty path also works relative to the root, for opening as well as creating; SetUp and
  // TearDown count on this when the scratch path has no parent.
  ASSERT_EQ(WinError::kSuccess, registry().OpenKey(root(), W(""), KeyAccess::kRead, &key));
  ASSERT_EQ(WinError::kSuccess, registry().CreateKey(root(), W(""), KeyAccess::kRead, &key));
}

// api-golden.txt Q8; the component limit is Windows' 255 (Wine allows 256,
// so 256 itself is left to the backends' own tests).
TEST_P(RegistryContract, NameLengthLimits) {
  for (size_t length : {254u, 255u}) {
    SCOPED_TRACE(length);
    std::string dir = "Len" + std::to_string(length);
    EXPECT_EQ(WinError::kSuccess, Create(dir + "\\" + LongName(length), kAll, nullptr));
    EXPECT_EQ(WinError::kSuccess, Open(dir + "\\" + LongName(length), KeyAccess::kRead, nullptr));
    EXPECT_EQ(std::vector<std::string>{LongName(length)}, Children(dir));
  }
  for (size_t length : {257u, 300u, 32767u}) {
    SCOPED_TRACE(length);
    // An overlong component is an invalid parameter for opening too, not merely a key that is not
    // found.
    EXPECT_EQ(WinError::kInvalidParameter, Create("Long\\" + LongName(length), kAll, nullptr));
    EXPECT_EQ(WinError::kInvalidParameter,
              Open("Long\\" + LongName(length), KeyAccess::kRead, nullptr));
  }
  // Whether the parent made on the way ("Long") stays after the failed
  // create is not asserted: Wine's RegCreateKeyExW leaves it, and the
  // recording says nothing about Windows.

  auto key = MustCreate("ValueNames");
  ASSERT_TRUE(key);
  // Value names may be far longer than key names: 16383 characters are accepted and 16384 are not.
  for (size_t length : {255u, 256u, 16383u}) {
    EXPECT_EQ(WinError::kSuccess, SetDword(*key, LongName(length), 1)) << length;
    uint32_t size = 0;
    EXPECT_EQ(WinError::kSuccess,
              registry().QueryValue(*key, W(LongName(length)), nullptr, nullptr, &size))
        << length;
  }
  // Beyond the limit the two operations differ: setting is refused as an invalid parameter, while
  // querying just reports that no such value exists.
  for (size_t length : {16384u, 40000u}) {
    EXPECT_EQ(WinError::kInvalidParameter, SetDword(*key, LongName(length), 1)) << length;
    uint32_t size = 0;
    EXPECT_EQ(WinError::kFileNotFound,
              registry().QueryValue(*key, W(LongName(length)), nullptr, nullptr, &size))
        << length;
  }
}

// api-golden.txt Q6.
TEST_P(RegistryContract, DeleteKey) {
  auto scratch_key = MustOpen("");
  ASSERT_TRUE(scratch_key);
  // A key with subkeys stays, with them.
  MustCreate("T\\child");
  EXPECT_EQ(WinError::kAccessDenied, registry().DeleteKey(*scratch_key, W("T")));
  EXPECT_EQ((std::vector<std::string>{"T", "T\\child"}), Tree(""));
  EXPECT_EQ(WinError::kSuccess, registry().DeleteKey(*scratch_key, W("T\\child")));
  EXPECT_EQ(WinError::kSuccess, registry().DeleteKey(*scratch_key, W("T")));

  // Its values go with it.
  {
    // The inner scope closes this handle before the key is deleted, so the later create with the
    // same name starts with no handle on the old one.
    auto v = MustCreate("V");
    ASSERT_TRUE(v);
    ASSERT_EQ(WinError::kSuccess, SetDword(*v, "x", 1));
  }
  EXPECT_EQ(WinError::kSuccess, registry().DeleteKey(*scratch_key, W("V")));
  auto v = MustCreate("V");
  ASSERT_TRUE(v);
  uint32_t size = 0;
  EXPECT_EQ(WinError::kFileNotFound, registry().QueryValue(*v, W("x"), nullptr, nullptr, &size));
  // Only the handle is closed. The key "V" remains, which is why it appears in the expected trees
  // below.
  v.reset();

  struct Case {
    const char* label;
    const char* create;  // below scratch, before the delete
    const char* subkey;  // given to DeleteKey on the scratch key
    WinError result;
    std::vector<std::string> tree_after;
  };
  // The cases build on one another and must run in this order: deleting "P\\Q" leaves "P" behind,
  // so "P" is part of every later tree.
  const Case cases[] = {
      {"missing", "", "Missing", WinError::kFileNotFound, {"V"}},
      {"missing under missing parent", "", "NoParent\\Missing", WinError::kFileNotFound, {"V"}},
      {"multi-level path deletes only the last", "P\\Q", "P\\Q", WinError::kSuccess, {"P", "V"}},
      {"other case", "Other", "OTHER", WinError::kSuccess, {"P", "V"}},
      {"trailing backslash", "Trail", "Trail\\", WinError::kSuccess, {"P", "V"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (*c.create) MustCreate(c.create);
    EXPECT_EQ(c.result, registry().DeleteKey(*scratch_key, W(c.subkey)));
    EXPECT_EQ(c.tree_after, Tree(""));
  }

  // "" deletes the handle's own key; a read-only handle may delete (the
  // key's security decides, not the handle's rights).
  auto own = MustOpen("P");
  ASSERT_TRUE(own);
  // This works because "P" has lost its only subkey by now; a key with subkeys would be refused.
  EXPECT_EQ(WinError::kSuccess, registry().DeleteKey(*own, W("")));
  auto reader = MustOpen("", KeyAccess::kRead);
  ASSERT_TRUE(reader);
  EXPECT_EQ(WinError::kSuccess, registry().DeleteKey(*reader, W("V")));
  // Tree opens the scratch key itself, so an empty list shows that everything below it is gone
  // while the key survives.
  EXPECT_EQ(std::vector<std::string>{}, Tree(""));
}

TEST_P(RegistryContract, DeleteTreeTakesTheKeyWithEverythingBelowIt) {
  auto scratch_key = MustOpen("");
  ASSERT_TRUE(scratch_key);
  {
    auto deep = MustCreate("T\\a\\b\\c");
    auto side = MustCreate("T\\a2");
    ASSERT_TRUE(deep && side);
    ASSERT_EQ(WinError::kSuccess, SetDword(*deep, "x", 1));
    ASSERT_EQ(WinError::kSuccess, SetDword(*side, "y", 2));
    // This name begins with "T" but is a sibling, not a descendant; a deletion that matched path
    // text by prefix would wrongly take it too.
    MustCreate("Tsibling\\k");
  }
  // This handle stays open two levels below the key being deleted, to show that deletion also
  // reaches handles inside the tree.
  auto held = MustOpen("T\\a\\b");
  ASSERT_TRUE(held);
  EXPECT_EQ(WinError::kSuccess, registry().DeleteTree(*scratch_key, W("T")));
  EXPECT_EQ((std::vector<std::string>{"Tsibling", "Tsibling\\k"}), Tree(""));
  EXPECT_EQ(WinError::kKeyDeleted, SetDword(*held, "z", 3));
  held.reset();
  // Made again, the key is new: nothing of the old tree comes back.
  auto fresh = MustCreate("T\\a\\b\\c");
  ASSERT_TRUE(fresh);
  uint32_t size = 0;
  EXPECT_EQ(WinError::kFileNotFound,
            registry().QueryValue(*fresh, W("x"), nullptr, nullptr, &size));
  fresh.reset();

  struct Case {
    const char* label;
    const char* subkey;  // given to DeleteTree on a read-only handle of the scratch key
    WinError result;
    std::vector<std::string> tree_after;
  };
  // Each tree follows from the one before, so the order matters. Unlike DeleteKey, where "" means
  // the handle's own key, DeleteTree refuses an empty name and removes nothing.
  const Case cases[] = {
      {"missing",
       "Missing",
       WinError::kFileNotFound,
       {"T", "T\\a", "T\\a\\b", "T\\a\\b\\c", "Tsibling", "Tsibling\\k"}},
      {"empty name",
       "",
       WinError::kInvalidParameter,
       {"T", "T\\a", "T\\a\\b", "T\\a\\b\\c", "Tsibling", "Tsibling\\k"}},
      {"multi-level path, other case",
       "t\\A",
       WinError::kSuccess,
       {"T", "Tsibling", "Tsibling\\k"}},
      {"a key without subkeys", "TSIBLING\\k", WinError::kSuccess, {"T", "Tsibling"}},
  };
  auto reader = MustOpen("", KeyAccess::kRead);
  ASSERT_TRUE(reader);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.result, registry().DeleteTree(*reader, W(c.subkey)));
    EXPECT_EQ(c.tree_after, Tree(""));
  }
}

// api-golden.txt Q6: a handle whose key was deleted through another one.
TEST_P(RegistryContract, HandleOfDeletedKeyGivesKeyDeleted) {
  // The handle is kept open on purpose across the deletion below, and every operation on it must
  // then fail in the same way.
  auto held = MustCreate("Held");
  MustCreate("Held2");
  auto scratch_key = MustOpen("");
  ASSERT_TRUE(held && scratch_key);
  ASSERT_EQ(WinError::kSuccess, SetDword(*held, "v", 1));
  ASSERT_EQ(WinError::kSuccess, registry().DeleteKey(*scratch_key, W("Held")));

  EXPECT_EQ(WinError::kKeyDeleted, SetDword(*held, "v", 2));
  uint32_t size = 0;
  EXPECT_EQ(WinError::kKeyDeleted, registry().QueryValue(*held, W("v"), nullptr, nullptr, &size));
  ZELCHAR name[16];
  uint32_t chars = 16;
  EXPECT_EQ(WinError::kKeyDeleted, registry().EnumKey(*held, 0, name, &chars));
  std::unique_ptr<RegistryKey> sub;
  // No subkey "x" ever existed, yet the result is kKeyDeleted, not kFileNotFound: the state of the
  // handle's own key takes precedence over the lookup.
  EXPECT_EQ(WinError::kKeyDeleted, registry().OpenSubKey(*held, W("x"), kAll, &sub));
  held.reset();  // closing it is fine

  // A key of the same name made afterwards is a new key, empty.
  auto fresh = MustCreate("Held");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(WinError::kFileNotFound,
            registry().QueryValue(*fresh, W("v"), nullptr, nullptr, &size));
  // "Held2" shows that deleting "Held" did not affect a key whose name merely starts the same way.
  EXPECT_EQ((std::vector<std::string>{"Held", "Held2"}), Children(""));
}

// api-golden.txt Q7: every type and size is stored and read back exactly;
// nothing is added (no terminator) and nothing checked against the type.
TEST_P(RegistryContract, ValuesKeepTypeAndExactBytes) {
  struct Case {
    const char* label;
    ValueType type;
    std::vector<uint8_t> bytes;
  };
  // Sizes and contents deliberately disagree with the types, such as a two-byte dword or a string
  // with an odd byte count, and an unknown type number must come back unchanged as well.
  const Case cases[] = {
      {"dword.cb0", ValueType::kDword, {}},
      {"dword.cb2", ValueType::kDword, Bytes({1, 2})},
      {"dword.cb3", ValueType::kDword, Bytes({1, 2, 3})},
      {"dword.cb4", ValueType::kDword, Bytes({1, 2, 3, 4})},
      {"dword.cb8", ValueType::kDword, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
      {"binary.cb0", ValueType::kBinary, {}},
      {"qword.cb8", ValueType::kQword, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
      {"qword.cb4", ValueType::kQword, Bytes({1, 2, 3, 4})},
      {"type.0x12345678", static_cast<ValueType>(0x12345678), Bytes({1, 2, 3})},
      {"type.link", ValueType::kLink, Bytes({'x', 0})},
      {"sz.unterminated", ValueType::kString, Utf16Bytes("abc", false)},
      {"sz.terminated", ValueType::kString, Utf16Bytes("abc", true)},
      {"sz.odd", ValueType::kString, Bytes({'a', 0, 'b', 0, 'c', 0, 'd'})},
      {"sz.zero-length", ValueType::kString, {}},
      {"expand.unterminated", ValueType::kExpandString, Utf16Bytes("%X%", false)},
      {"multi.single-terminator", ValueType::kMultiString, Bytes({'a', 0, 0, 0, 'b', 0})},
      {"binary.abc", ValueType::kBinary, Utf16Bytes("abc", false)},
      {"default value", ValueType::kBinary, Bytes({9})},
  };
  auto key = MustCreate("Types");
  ASSERT_TRUE(key);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The label doubles as the value name, keeping the values apart in one key. The default value
    // is the exception, since its name is empty.
    std::string name = std::string(c.label) == "default value" ? "" : c.label;
    ASSERT_EQ(WinError::kSuccess, Set(*key, name, c.type, c.bytes));
    ValueType type;
    std::vector<uint8_t> data;
    ASSERT_TRUE(Get(*key, name, &type, &data));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.bytes, data);
  }

  // A value set again with another type takes the new type and bytes.
  ASSERT_EQ(WinError::kSuccess, SetDword(*key, "retype", 5));
  ASSERT_EQ(WinError::kSuccess, Set(*key, "retype", ValueType::kString, Utf16Bytes("five", true)));
  ValueType type;
  std::vector<uint8_t> data;
  ASSERT_TRUE(Get(*key, "retype", &type, &data));
  EXPECT_EQ(ValueType::kString, type);
  EXPECT_EQ(Utf16Bytes("five", true), data);

  // No data with a size is refused and stores nothing; no data without a
  // size is an empty value.
  EXPECT_EQ(WinError::kNoAccess,
            registry().SetValue(*key, W("null4"), ValueType::kDword, nullptr, 4));
  uint32_t size = 0;
  EXPECT_EQ(WinError::kFileNotFound,
            registry().QueryValue(*key, W("null4"), nullptr, nullptr, &size));
  EXPECT_EQ(WinError::kSuccess,
            registry().SetValue(*key, W("null0"), ValueType::kDword, nullptr, 0));
  // Get clears the bytes left from the previous read, so the emptiness checked below comes from
  // this value.
  ASSERT_TRUE(Get(*key, "null0", &type, &data));
  EXPECT_EQ(ValueType::kDword, type);
  EXPECT_TRUE(data.empty());
}

// api-golden.txt Q7 binary.16MB, Q3 binary100KB.
TEST_P(RegistryContract, LargeValuesRoundTrip) {
  auto key = MustCreate("Large");
  ASSERT_TRUE(key);
  std::vector<uint8_t> big(16u << 20);
  uint32_t x = 2463534242u;
  for (auto& b : big) {
    // A xorshift generator with a fixed non-zero start fills the 16777216 bytes the same way on
    // every run. Varied content reveals blocks that were swapped or repeated; starting from zero
    // would yield only zeros.
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  ASSERT_EQ(WinError::kSuccess, Set(*key, "big", ValueType::kBinary, big));
  ValueType type;
  std::vector<uint8_t> back;
  ASSERT_TRUE(Get(*key, "big", &type, &back));
  EXPECT_EQ(ValueType::kBinary, type);
  EXPECT_TRUE(back == big) << "16 MB value differs after the round trip";

  std::vector<uint8_t> hundred_kb(102400, 0x5A);
  ASSERT_EQ(WinError::kSuccess, Set(*key, "100KB", ValueType::kBinary, hundred_kb));
  std::vector<uint8_t> buffer(4096, 0xCC);
  uint32_t size = 4096;
  // The rule for short buffers holds for large values too: the full 102400 is reported, and none
  // of the 4096 bytes available is filled.
  EXPECT_EQ(WinError::kMoreData,
            registry().QueryValue(*key, W("100KB"), &type, buffer.data(), &size));
  EXPECT_EQ(102400u, size);
  EXPECT_EQ(std::vector<uint8_t>(4096, 0xCC), buffer);
}

// api-golden.txt Q6 (values).
TEST_P(RegistryContract, DeleteValue) {
  auto key = MustCreate("Values");
  ASSERT_TRUE(key);
  EXPECT_EQ(WinError::kFileNotFound, registry().DeleteValue(*key, W("missing")));
  ASSERT_EQ(WinError::kSuccess, SetDword(*key, "Present", 1));
  ASSERT_EQ(WinError::kSuccess, SetDword(*key, "Kept", 1));
  EXPECT_EQ(WinError::kSuccess, registry().DeleteValue(*key, W("PRESENT")));
  // The first delete used another spelling, so a miss under the original spelling proves that the
  // value itself went.
  EXPECT_EQ(WinError::kFileNotFound, registry().DeleteValue(*key, W("Present")));
  uint32_t size = 0;
  EXPECT_EQ(WinError::kSuccess, registry().QueryValue(*key, W("Kept"), nullptr, nullptr, &size));

  // The default value is handled like a named one: it is missing until it is set, and can then be
  // deleted by its empty name.
  EXPECT_EQ(WinError::kFileNotFound, registry().DeleteValue(*key, W("")));
  ASSERT_EQ(WinError::kSuccess, SetDword(*key, "", 1));
  EXPECT_EQ(WinError::kSuccess, registry().DeleteValue(*key, W("")));
}

// Values enumerate with name, type and bytes, each once, the first spelling
// kept. Their order is not asserted: Windows keeps creation order, Wine and
// the POSIX hives sort.
TEST_P(RegistryContract, EnumValueListsEveryValueOnce) {
  auto key = MustCreate("EnumValues");
  ASSERT_TRUE(key);
  ASSERT_EQ(WinError::kSuccess, SetDword(*key, "Func3", 1));
  ASSERT_EQ(WinError::kSuccess, SetDword(*key, "FUNC3", 2));  // same value
  ASSERT_EQ(WinError::kSuccess, Set(*key, "", ValueType::kBinary, Bytes({7})));
  ASSERT_EQ(WinError::kSuccess, Set(*key, "s", ValueType::kString, Utf16Bytes("x", true)));
  std::set<std::string> seen;
  for (uint32_t index = 0;; ++index) {
    ZELString name;
    ValueType type;
    std::vector<uint8_t> data;
    WinError e = registry().EnumValue(*key, index, &name, &type, &data);
    if (e == WinError::kNoMoreItems) break;
    ASSERT_EQ(WinError::kSuccess, e) << index;
    std::string n = ToUtf8(name);
    // Inserting into a set fails for a name already seen, which catches duplicates without
    // assuming an order.
    EXPECT_TRUE(seen.insert(n).second) << n;
    // The second write went through "FUNC3", so the data is 2 while the name listed is still the
    // first spelling.
    if (n == "Func3") {
      EXPECT_EQ(ValueType::kDword, type);
      EXPECT_EQ(Bytes({2, 0, 0, 0}), data);
    } else if (n == "") {
      EXPECT_EQ(ValueType::kBinary, type);
      EXPECT_EQ(Bytes({7}), data);
    } else if (n == "s") {
      EXPECT_EQ(Utf16Bytes("x", true), data);
    }
  }
  EXPECT_EQ((std::set<std::string>{"", "Func3", "s"}), seen);
  ZELString name;
  ValueType type;
  std::vector<uint8_t> data;
  EXPECT_EQ(WinError::kNoMoreItems, registry().EnumValue(*key, 0xFFFFFFFFu, &name, &type, &data));
}

// api-golden.txt Q9: what each handle may do is decided by the access it
// was opened with.
TEST_P(RegistryContract, AccessIsCheckedPerHandle) {
  {
    // The subkey and the value "v" give each read check below something to find, so that a denied
    // result can only come from the handle's access.
    auto setup = MustCreate("Access\\child");
    auto parent = MustOpen("Access");
    ASSERT_TRUE(setup && parent);
    ASSERT_EQ(WinError::kSuccess, SetDword(*parent, "v", 1));
  }
  struct Case {
    KeyAccess access;
    const char* label;
    bool read;
    bool write;
  };
  const Case cases[] = {
      {KeyAccess::kRead, "read", true, false},
      {KeyAccess::kWrite, "write", false, true},
      {KeyAccess::kReadWrite, "read-write", true, true},
      {KeyAccess::kAllAccess, "all", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto key = MustOpen("Access", c.access);
    ASSERT_TRUE(key);
    WinError read_result = c.read ? WinError::kSuccess : WinError::kAccessDenied;
    WinError write_result = c.write ? WinError::kSuccess : WinError::kAccessDenied;
    uint32_t size = 0;
    EXPECT_EQ(read_result, registry().QueryValue(*key, W("v"), nullptr, nullptr, &size));
    ZELCHAR name[16];
    uint32_t chars = 16;
    EXPECT_EQ(read_result, registry().EnumKey(*key, 0, name, &chars));
    ZELString value_name;
    ValueType type;
    std::vector<uint8_t> data;
    EXPECT_EQ(read_result, registry().EnumValue(*key, 0, &value_name, &type, &data));
    // "w" is set and then deleted by the same handle, so each case leaves the key as it found it.
    EXPECT_EQ(write_result, SetDword(*key, "w", 1));
    // On the read-only handle "w" was never stored, yet the expected result is kAccessDenied, not
    // kFileNotFound: access is checked before the name is looked up.
    EXPECT_EQ(write_result, registry().DeleteValue(*key, W("w")));
  }
}

}  // namespace dezodi::testing
