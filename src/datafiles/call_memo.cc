/*
 * Keeps one process-wide memo behind a nesting counter; the outermost EndCall empties it, and an
 * unmatched EndCall leaves the counter at 0.
 */
#include "datafiles/call_memo.h"

namespace dezodi {
namespace {

struct CallState {
  int depth = 0;
  CallMemo memo;
};

CallState& State() {
  static CallState state;
  return state;
}

}  // namespace

void CallMemo::BeginCall() { ++State().depth; }

void CallMemo::EndCall() {
  CallState& state = State();
  if (state.depth > 0 && --state.depth == 0) state.memo.Clear();
}

CallMemo* CallMemo::For(platform::Platform& platform) {
  CallState& state = State();
  if (state.depth == 0) return nullptr;
  // Paths and schemes found on one platform must not answer for another.
  if (state.memo.platform_ != &platform) {
    state.memo.Clear();
    state.memo.platform_ = &platform;
  }
  return &state.memo;
}

void CallMemo::Clear() {
  data_files.clear();
  strings_files.clear();
  schemes.clear();
  platform_ = nullptr;
}

}  // namespace dezodi
