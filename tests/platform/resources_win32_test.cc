// The resource chain over LoadStringW. This program carries the library's
// string table (DEZODI.rc) in its own module, as DEZODI.dll does.
#include "platform/win32/resources_win32.h"

#include <gtest/gtest.h>

#include "platform/win32/windows_api.h"

namespace dezodi::platform {
namespace {

TEST(Win32ResourceChainTest, FindsNothingUntilAModuleIsAdded) {
  ResourceChain chain;
  ZELString text = L"untouched";
  EXPECT_FALSE(chain.Lookup(4, &text));
  EXPECT_EQ(L"untouched", text);

  chain.Add(GetModuleHandleW(nullptr));
  ASSERT_TRUE(chain.Lookup(4, &text));
  EXPECT_EQ(L"DEZODI.dll", text);
}

TEST(Win32ResourceChainTest, HasTheShippedEntriesAndNoOthers) {
  ResourceChain chain;
  chain.Add(GetModuleHandleW(nullptr));
  chain.Add(GetModuleHandleW(nullptr));  // added once only
  for (uint32_t id : {1u, 2u, 3u}) {
    ZELString text;
    ASSERT_TRUE(chain.Lookup(id, &text)) << "entry " << id;
    EXPECT_EQ(L"data\\data.ini", text) << "entry " << id;
  }
  ZELString text = L"untouched";
  EXPECT_FALSE(chain.Lookup(0, &text));
  EXPECT_FALSE(chain.Lookup(5, &text));
  EXPECT_EQ(L"untouched", text);
}

TEST(Win32ResourcesTest, AddsTheModuleHoldingTheLibrary) {
  // Linked into this program, the library's module is the program itself.
  EXPECT_EQ(GetModuleHandleW(nullptr), LibraryModule());
  Win32Resources resources;
  resources.AddLibraryToResourceChain();
  ZELString text;
  ASSERT_TRUE(resources.LookupString(4, &text));
  EXPECT_EQ(L"DEZODI.dll", text);
}

}  // namespace
}  // namespace dezodi::platform
