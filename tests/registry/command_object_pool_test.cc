// The pool the command records come from: slots that do not overlap, lie one
// after another, are reused, go back to the heap when the records are gone,
// and are handed out safely to several threads at once.
#include "registry/command_object_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "registry/command_object.h"

namespace dezodi {
namespace {

constexpr size_t kSlot = 48;
constexpr size_t kPerChunk = 4;
constexpr CommandObjectPool::Shape kShape = {kSlot, 8, kPerChunk, 1};

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

enum class Order { kAsMade, kReversed, kOddsThenEvens };

std::vector<size_t> DeleteOrder(size_t count, Order order) {
  std::vector<size_t> out(count);
  std::iota(out.begin(), out.end(), 0);
  if (order == Order::kReversed) std::reverse(out.begin(), out.end());
  if (order == Order::kOddsThenEvens)
    std::stable_partition(out.begin(), out.end(), [](size_t k) { return k % 2 == 1; });
  return out;
}

struct LifeCase {
  size_t count;
  Order order;
};

class PoolLifeTest : public ::testing::TestWithParam<LifeCase> {};

// Many slots alive across chunk borders, each filled entirely, then given
// back in an order other than made: nothing overlaps, a chunk's slots follow
// one another, and only the reserve stays.
TEST_P(PoolLifeTest, SlotsAreDistinctContiguousAndGoBack) {
  const LifeCase c = GetParam();
  CommandObjectPool pool(kShape);
  std::vector<unsigned char*> slots;
  for (size_t k = 0; k < c.count; ++k) {
    slots.push_back(static_cast<unsigned char*>(pool.Allocate()));
    std::memset(slots.back(), static_cast<int>(k), kSlot);
  }
  EXPECT_EQ(pool.usage().live_slots, c.count);
  EXPECT_EQ(pool.usage().chunks, (c.count + kPerChunk - 1) / kPerChunk);
  for (size_t k = 0; k < c.count; ++k) {
    EXPECT_EQ(Address(slots[k]) % 8, 0u) << k;
    EXPECT_EQ(std::count(slots[k], slots[k] + kSlot, static_cast<unsigned char>(k)),
              static_cast<ptrdiff_t>(kSlot))
        << "slot " << k << " was overwritten";
    if (k % kPerChunk != 0) {
      EXPECT_EQ(Address(slots[k]) - Address(slots[k - 1]), kSlot) << k;
    }
  }
  const void* first = slots[0];
  for (size_t k : DeleteOrder(c.count, c.order)) pool.Deallocate(slots[k]);
  EXPECT_EQ(pool.usage().live_slots, 0u);
  EXPECT_EQ(pool.usage().chunks, 1u);
  // The next list starts again at the kept chunk's first slot.
  void* again = pool.Allocate();
  EXPECT_EQ(again, first);
  pool.Deallocate(again);
}

INSTANTIATE_TEST_SUITE_P(Lists, PoolLifeTest,
                         ::testing::Values(LifeCase{1, Order::kAsMade},
                                           LifeCase{kPerChunk, Order::kReversed},
                                           LifeCase{kPerChunk + 1, Order::kAsMade},
                                           LifeCase{5 * kPerChunk + 3, Order::kOddsThenEvens},
                                           LifeCase{5 * kPerChunk + 3, Order::kReversed}));

// A slot given back while others live is the next one handed out: no chunk
// is added for it.
TEST(CommandObjectPoolTest, ReusesGivenBackSlots) {
  CommandObjectPool pool(kShape);
  std::vector<void*> slots;
  for (size_t k = 0; k < 2 * kPerChunk; ++k) slots.push_back(pool.Allocate());
  pool.Deallocate(slots[1]);
  pool.Deallocate(slots[kPerChunk + 2]);
  EXPECT_EQ(pool.Allocate(), slots[kPerChunk + 2]);
  EXPECT_EQ(pool.Allocate(), slots[1]);
  EXPECT_EQ(pool.usage().chunks, 2u);
  for (void* slot : slots) pool.Deallocate(slot);
  EXPECT_EQ(pool.usage().live_slots, 0u);
}

// Once closed, no reserve: the pool frees every chunk as soon as nothing is
// alive, whether that is already so or happens later.
TEST(CommandObjectPoolTest, ClosedPoolKeepsNoChunk) {
  for (bool alive_at_close : {false, true}) {
    CommandObjectPool pool(kShape);
    pool.Deallocate(pool.Allocate());
    ASSERT_EQ(pool.usage().chunks, 1u);
    void* slot = alive_at_close ? pool.Allocate() : nullptr;
    pool.Close();
    EXPECT_EQ(pool.usage().chunks, alive_at_close ? 1u : 0u) << alive_at_close;
    pool.Deallocate(slot);
    EXPECT_EQ(pool.usage().chunks, 0u) << alive_at_close;
  }
}

// Several threads make and drop slots at once, over chunks that come and
// go: no slot is handed to two owners, and everything goes back.
TEST(CommandObjectPoolTest, ThreadsShareThePool) {
  constexpr size_t kThreads = 4;
  constexpr size_t kRounds = 200;
  constexpr size_t kBatch = 3 * kPerChunk + 1;
  CommandObjectPool pool(kShape);
  std::vector<size_t> faults(kThreads, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&pool, &faults, t] {
      for (size_t round = 0; round < kRounds; ++round) {
        std::vector<uint32_t*> batch;
        for (size_t k = 0; k < kBatch; ++k) {
          batch.push_back(static_cast<uint32_t*>(pool.Allocate()));
          std::fill(batch.back(), batch.back() + kSlot / 4, static_cast<uint32_t>(t << 16 | k));
        }
        for (size_t k = 0; k < kBatch; ++k) {
          const uint32_t stamp = static_cast<uint32_t>(t << 16 | k);
          if (std::count(batch[k], batch[k] + kSlot / 4, stamp) != kSlot / 4) ++faults[t];
        }
        for (size_t k : DeleteOrder(kBatch, round % 2 ? Order::kOddsThenEvens : Order::kAsMade))
          pool.Deallocate(batch[k]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(faults, std::vector<size_t>(kThreads, 0));
  EXPECT_EQ(pool.usage().live_slots, 0u);
  EXPECT_LE(pool.usage().chunks, 1u);
}

// The records themselves come from the record pool; a derived class of
// another size does not.
TEST(CommandObjectPoolTest, RecordsComeFromTheRecordPool) {
  struct Wider : CZELCommandObject {
    uint64_t extra[4] = {1, 2, 3, 4};
  };
  const size_t before = CommandRecordPool().usage().live_slots;
  std::vector<std::unique_ptr<CZELCommandObject>> list;
  for (int k = 0; k < 3; ++k) list.push_back(std::make_unique<CZELCommandObject>());
  list.push_back(std::make_unique<Wider>());
  EXPECT_EQ(CommandRecordPool().usage().live_slots, before + 3);
  EXPECT_EQ(Address(list[1].get()) - Address(list[0].get()), sizeof(CZELCommandObject));
  list.clear();
  EXPECT_EQ(CommandRecordPool().usage().live_slots, before);
}

#if defined(__SANITIZE_ADDRESS__)
#define DEZODI_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DEZODI_TEST_ASAN 1
#endif
#endif

#if defined(DEZODI_TEST_ASAN)
// A record's slot stays with the pool after delete, yet touching it again is
// still reported.
TEST(CommandObjectPoolDeathTest, SanitizerSeesDeletedRecords) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  struct Fault {
    const char* name;
    void (*run)();
  };
  const Fault faults[] = {
      {"read after delete",
       [] {
         auto* keep = new CZELCommandObject();  // the pool does not restart
         auto* record = new CZELCommandObject();
         delete record;
         volatile uint32_t id = record->Id;
         (void)id;
         delete keep;
       }},
      {"double delete",
       [] {
         auto* keep = new CZELCommandObject();
         auto* record = new CZELCommandObject();
         delete record;
         delete record;
         delete keep;
       }},
  };
  for (const Fault& fault : faults) EXPECT_DEATH(fault.run(), "use-after-poison") << fault.name;
}
#endif

}  // namespace
}  // namespace dezodi
