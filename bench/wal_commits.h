// Counting the commits a hive received: every SQLite commit in write-ahead
// log mode ends with one commit frame in the hive's "-wal" file. Reading
// the log from outside tells how many durable commits an export call made,
// without any hook inside the library.
#ifndef DEZODI_BENCH_WAL_COMMITS_H_
#define DEZODI_BENCH_WAL_COMMITS_H_

#include <cstdint>
#include <string>

namespace dezodi::bench {

struct WalState {
  bool valid = false;  // a log with a header was found
  uint32_t salt1 = 0;  // changes whenever the log starts over
  uint32_t salt2 = 0;
  int64_t commits = 0;  // commit frames of the current log generation
};

// The state of `hive_path` + "-wal".
WalState ReadWalState(const std::string& hive_path);

// Commits between two states of the same log; -1 when the log started over
// in between (a checkpoint), so the count is unknown.
int64_t CommitsBetween(const WalState& before, const WalState& after);

}  // namespace dezodi::bench

#endif  // DEZODI_BENCH_WAL_COMMITS_H_
