// Helpers for the command suites: a function object with fixed parameter
// values, and records as comparable field lists.
#ifndef DEZODI_TESTS_COMMAND_COMMAND_TEST_UTIL_H_
#define DEZODI_TESTS_COMMAND_COMMAND_TEST_UTIL_H_

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "function/function_object.h"
#include "registry/command_object.h"

namespace dezodi::testing {

// Answers GetParameters and GetParametersCU with fixed values and result,
// and counts the calls.
class StubFunction : public IZELFunctionObject {
 public:
  // The two arrays stand for the machine-wide and the per-user values. `result` is returned by
  // both reads, whatever the arrays hold, which lets a test combine a failed read with filled
  // values.
  StubFunction(uint32_t id, ZELValueArray machine, ZELValueArray user, int32_t result = 1)
      : id_(id), machine_(std::move(machine)), user_(std::move(user)), result_(result) {}

  uint32_t GetFunctionID() override { return id_; }
  int32_t SetFunctionID(uint32_t id) override {
    id_ = id;
    return 1;
  }
  ZELString GetFunctionName() override { return {}; }
  int32_t SetFunctionName(const ZELString&) override { return 1; }
  uint32_t GetFunctionType() override { return kSwitchPowerStatusType; }
  uint32_t GetFunctionGroup() override { return 0; }
  int32_t SetFunctionGroup(uint32_t) override { return 1; }
  uint32_t GetFunctionFlag() override { return 0; }
  int32_t SetFunctionFlag(uint32_t) override { return 1; }
  // Fixed, and not tied to the arrays: a test may pass one value or none while this still says 2.
  int32_t GetParameterCount() override { return 2; }
  // The array is replaced before the result is returned, also when that result is 0. The scheme is
  // noted so a test can check that it was passed through.
  int32_t GetParameters(int32_t scheme, ZELValueArray& values) override {
    ++machine_reads;
    last_scheme = scheme;
    values = machine_;
    return result_;
  }
  int32_t GetParametersCU(int32_t scheme, ZELValueArray& values) override {
    ++user_reads;
    last_scheme = scheme;
    values = user_;
    return result_;
  }
  // The calls from here on report failure and leave their arrays alone; a builder that relied on
  // one would get nothing from it.
  int32_t GetDefaultParameters(int32_t, ZELValueArray&) override { return 0; }
  int32_t SetParameters(int32_t, const ZELValueArray&) override { return 0; }
  int32_t GetLabels(int32_t, ZELStringArray&) override { return 0; }
  int32_t SetLabels(int32_t, const ZELStringArray&) override { return 0; }
  int32_t GetOptions(int32_t, ZELValueArray&) override { return 0; }
  int32_t SetOptions(int32_t, const ZELValueArray&) override { return 0; }

  int machine_reads = 0;
  int user_reads = 0;
  int32_t last_scheme = 0;

 private:
  uint32_t id_;
  ZELValueArray machine_;
  ZELValueArray user_;
  int32_t result_;
};

// Size, Id, Param0, Param1, Flag, Event, Reserved0, State, Reserved1.
using Fields = std::array<uint32_t, 9>;

// Reads the members by name, so the positions in Fields hold whatever the struct's layout is.
// Tests index into it: 2 is Param0, 3 is Param1.
inline Fields FieldsOf(const tag_ZELCOMMAND& r) {
  return {r.Size, r.Id, r.Param0, r.Param1, r.Flag, r.Event, r.Reserved0, r.State, r.Reserved1};
}

// Dereferences each entry, so the list must not contain null pointers, although SaveCommands would
// skip them.
inline std::vector<Fields> FieldsOf(const CommandList& list) {
  std::vector<Fields> out;
  for (const auto& command : list) out.push_back(FieldsOf(*command));
  return out;
}

// Fills the struct by position, so it depends on the members being declared in the order of
// Fields; reordering them would mix up values without a compile error.
inline tag_ZELCOMMAND RecordOf(const Fields& f) {
  return tag_ZELCOMMAND{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]};
}

// Records back to back, as the "cmd" value holds them.
inline std::vector<uint8_t> BytesOf(const std::vector<Fields>& records) {
  // Copies the struct as it lies in memory instead of using the store's encoder. That makes the
  // expected bytes independent of PutRecord, but they match only while the struct has no padding
  // and the machine's byte order is that of the stored value. Two records give 72 bytes, the
  // second starting at 36.
  std::vector<uint8_t> bytes(records.size() * sizeof(tag_ZELCOMMAND));
  for (size_t i = 0; i < records.size(); ++i) {
    const tag_ZELCOMMAND record = RecordOf(records[i]);
    std::memcpy(bytes.data() + i * sizeof record, &record, sizeof record);
  }
  return bytes;
}

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_COMMAND_COMMAND_TEST_UTIL_H_
