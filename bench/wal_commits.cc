#include "bench/wal_commits.h"

#include <fstream>
#include <vector>

#include "platform/coding.h"

namespace dezodi::bench {
namespace {

constexpr size_t kHeaderBytes = 32;
constexpr size_t kFrameHeaderBytes = 24;

}  // namespace

WalState ReadWalState(const std::string& hive_path) {
  WalState state;
  std::ifstream in(hive_path + "-wal", std::ios::binary);
  unsigned char header[kHeaderBytes];
  if (!in.read(reinterpret_cast<char*>(header), kHeaderBytes)) return state;
  const uint32_t magic = GetBigEndian32(header);
  if (magic != 0x377f0682 && magic != 0x377f0683) return state;
  const uint32_t page_size = GetBigEndian32(header + 8);
  state.valid = true;
  state.salt1 = GetBigEndian32(header + 16);
  state.salt2 = GetBigEndian32(header + 20);
  // Frames of the current generation carry the header's salts; the first
  // one that does not ends the log (what follows is left from before).
  std::vector<char> page(page_size);
  unsigned char frame[kFrameHeaderBytes];
  while (in.read(reinterpret_cast<char*>(frame), kFrameHeaderBytes)) {
    if (GetBigEndian32(frame + 8) != state.salt1 || GetBigEndian32(frame + 12) != state.salt2)
      break;
    if (GetBigEndian32(frame + 4) != 0) ++state.commits;  // database size set: a commit frame
    if (!in.read(page.data(), page_size)) break;
  }
  return state;
}

int64_t CommitsBetween(const WalState& before, const WalState& after) {
  if (!after.valid) return 0;
  if (!before.valid) return after.commits;
  if (before.salt1 != after.salt1 || before.salt2 != after.salt2) return -1;
  return after.commits - before.commits;
}

}  // namespace dezodi::bench
