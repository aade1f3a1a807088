// The hive's per-transaction name table against a plain map: any mix of
// adds, changes, erasures (which move entries of a probe chain) and clears
// (which keep or give back the storage) must answer as the map does.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/posix/hive_name_table.h"
#include "platform/text.h"

namespace dezodi::testing {
namespace {

using platform::HiveNameTable;

struct Phase {
  const char* what;
  int operations;
  int names;        // distinct texts drawn from
  int erase_every;  // an erasure every n operations (0: none)
  int clear_every;
};

class Model {
 public:
  explicit Model(uint64_t seed) : seed_(seed) {}
  uint32_t Next() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 7;
    seed_ ^= seed_ << 17;
    return static_cast<uint32_t>(seed_);
  }
  void Run(const Phase& phase, HiveNameTable& table) {
    for (int i = 1; i <= phase.operations; ++i) {
      const int64_t from = Next() % 3 + 1;
      // Texts differ in length and in their last unit only, and one is empty.
      const uint32_t n = Next() % phase.names;
      ZELString text =
          n == 0 ? ZELString() : Widen("k" + std::string(n % 5, 'x') + std::to_string(n));
      // The empty text also as a view of no storage at all, as a key's own
      // entry is asked for.
      const ZELStringView view = n == 0 && Next() % 2 ? ZELStringView() : ZELStringView(text);
      const auto id = std::make_pair(from, text);
      if (phase.erase_every && i % phase.erase_every == 0) {
        table.Erase(from, view);
        map_.erase(id);
      } else if (Next() % 2) {
        const int64_t key = Next() % 1000;  // 0 too: the table's "known absent"
        table.Set(from, view, key);
        map_[id] = key;
      }
      int64_t found = -1;
      const bool has = table.Find(from, view, &found);
      const auto it = map_.find(id);
      ASSERT_EQ(has, it != map_.end()) << phase.what << " at " << i;
      if (has) {
        ASSERT_EQ(found, it->second) << phase.what << " at " << i;
      }
      ASSERT_EQ(table.size(), map_.size()) << phase.what << " at " << i;
      if (phase.clear_every && i % phase.clear_every == 0) {
        table.Clear();
        map_.clear();
      }
    }
    // Every entry the map holds is still found after the whole phase.
    for (const auto& [id, key] : map_) {
      int64_t found = -1;
      ASSERT_TRUE(table.Find(id.first, id.second, &found)) << phase.what;
      EXPECT_EQ(found, key) << phase.what;
    }
  }

 private:
  uint64_t seed_;
  std::map<std::pair<int64_t, ZELString>, int64_t> map_;
};

TEST(HiveNameTable, AnswersAsAMapThroughGrowthErasureAndClears) {
  const Phase phases[] = {
      {"few names, many erasures", 4000, 40, 3, 0},
      {"growth past many doublings", 30000, 20000, 0, 0},
      {"erasures in a full table", 20000, 20000, 2, 0},
      {"short transactions after a large one", 20000, 50, 7, 100},
      {"large again after the storage was given back", 30000, 20000, 5, 0},
  };
  HiveNameTable table;
  Model model(88172645463325252u);
  for (const Phase& phase : phases) model.Run(phase, table);
}

}  // namespace
}  // namespace dezodi::testing
