#include "ui/api.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

namespace dezodi::cli::ui {
namespace {

using nlohmann::json;

// A decimal integer of the query string within [low, high]: optional minus,
// at most ten digits, nothing else.
bool ParseQueryNumber(const std::string& text, int64_t low, int64_t high, int64_t* number) {
  size_t digits_at = !text.empty() && text[0] == '-' ? 1 : 0;
  size_t digits = text.size() - digits_at;
  if (digits == 0 || digits > 10) return false;
  int64_t value = 0;
  for (size_t i = digits_at; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (digits_at) value = -value;
  if (value < low || value > high) return false;
  *number = value;
  return true;
}

// A JSON integer within [low, high] (no fraction, no text, no boolean).
bool JsonNumber(const json& value, int64_t low, int64_t high, int64_t* number) {
  if (value.is_number_unsigned()) {
    uint64_t n = value.get<uint64_t>();
    if (n > static_cast<uint64_t>(high)) return false;
    *number = static_cast<int64_t>(n);
    return *number >= low;
  }
  if (!value.is_number_integer()) return false;
  int64_t n = value.get<int64_t>();
  if (n < low || n > high) return false;
  *number = n;
  return true;
}

constexpr int64_t kSchemeLow = std::numeric_limits<int32_t>::min();
constexpr int64_t kSchemeHigh = std::numeric_limits<int32_t>::max();
constexpr int64_t kUnsignedHigh = std::numeric_limits<uint32_t>::max();

struct Field {
  const char* name;
  bool required;
  int64_t low;
  int64_t high;
};

// Checks `fields` of a query or an object into `numbers`; returns the
// refusal, "" when all is well. Unknown names are refused, so that a
// mistyped field is not silently dropped.
template <typename Lookup>
std::string CheckFields(const std::vector<Field>& fields, const std::set<std::string>& given,
                        Lookup lookup, std::map<std::string, int64_t>* numbers) {
  std::set<std::string> known;
  for (const Field& f : fields) known.insert(f.name);
  for (const std::string& name : given) {
    if (!known.count(name)) return "unknown field \"" + name + "\"";
  }
  for (const Field& f : fields) {
    if (!given.count(f.name)) {
      if (f.required) return std::string("\"") + f.name + "\" is missing";
      continue;
    }
    int64_t value = 0;
    if (!lookup(f, &value)) {
      return std::string("\"") + f.name + "\" must be an integer from " + std::to_string(f.low) +
             " to " + std::to_string(f.high);
    }
    (*numbers)[f.name] = value;
  }
  return std::string();
}

std::string Decimal(int64_t n) { return std::to_string(n); }

void AddScheme(const std::map<std::string, int64_t>& n, std::vector<std::string>* args) {
  // One argument, so that a negative number is not read as an option.
  auto at = n.find("scheme");
  if (at != n.end()) args->push_back("--scheme=" + Decimal(at->second));
}

const Field kScheme{"scheme", false, kSchemeLow, kSchemeHigh};
const Field kNeededScheme{"scheme", true, kSchemeLow, kSchemeHigh};
const Field kId{"id", true, 0, kUnsignedHigh};

}  // namespace

ToolCall ReadingCall(const std::string& name,
                     const std::multimap<std::string, std::string>& query) {
  ToolCall call;
  std::vector<Field> fields;
  if (name == "schemes") {
  } else if (name == "status" || name == "diff" || name == "commands") {
    fields = {kScheme};
  } else if (name == "show") {
    fields = {kScheme, kId};
  } else {
    return call;
  }
  call.command = name;
  std::set<std::string> given;
  for (const auto& [key, value] : query) {
    if (given.count(key)) {
      call.refusal = "\"" + key + "\" is given twice";
      return call;
    }
    given.insert(key);
  }
  std::map<std::string, int64_t> n;
  call.refusal = CheckFields(
      fields, given,
      [&](const Field& f, int64_t* value) {
        return ParseQueryNumber(query.find(f.name)->second, f.low, f.high, value);
      },
      &n);
  if (!call.refusal.empty()) return call;
  call.args = {name};
  AddScheme(n, &call.args);
  if (name == "show") call.args.insert(call.args.end(), {"--", Decimal(n["id"])});
  return call;
}

ToolCall WritingCall(const std::string& name, const std::string& body) {
  ToolCall call;
  std::vector<Field> fields;
  if (name == "set") {
    fields = {kNeededScheme, kId, {"ac", true, 0, kUnsignedHigh}, {"dc", false, 0, kUnsignedHigh}};
  } else if (name == "apply") {
    fields = {kNeededScheme};
  } else if (name == "reset") {
    fields = {kNeededScheme, {"id", false, 0, kUnsignedHigh}, {"all", false, 1, 1}};
  } else if (name == "set-active") {
    fields = {kNeededScheme};
  } else {
    return call;
  }
  call.command = name;
  json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded()) {
    call.refusal = "the request body is not JSON";
    return call;
  }
  if (!doc.is_object()) {
    call.refusal = "the request body must be a JSON object";
    return call;
  }
  std::set<std::string> given;
  for (const auto& item : doc.items()) given.insert(item.key());
  // "all": true is the one flag; it reads as 1 for the check below.
  if (doc.contains("all")) {
    if (!doc["all"].is_boolean() || !doc["all"].get<bool>()) {
      call.refusal = "\"all\" must be true when given";
      return call;
    }
    doc["all"] = 1;
  }
  std::map<std::string, int64_t> n;
  call.refusal = CheckFields(
      fields, given,
      [&](const Field& f, int64_t* value) { return JsonNumber(doc[f.name], f.low, f.high, value); },
      &n);
  if (!call.refusal.empty()) return call;
  if (name == "set-active") {
    call.args = {"set-active", "--", Decimal(n["scheme"])};
    return call;
  }
  call.args = {name};
  AddScheme(n, &call.args);
  if (name == "set") {
    call.args.insert(call.args.end(), {"--", Decimal(n["id"]), Decimal(n["ac"])});
    if (n.count("dc")) call.args.push_back(Decimal(n["dc"]));
  } else if (name == "reset") {
    if (n.count("id") == n.count("all")) {
      call.args.clear();
      call.refusal = "reset takes either \"id\" or \"all\": true";
      return call;
    }
    if (n.count("all"))
      call.args.push_back("--all");
    else
      call.args.insert(call.args.end(), {"--", Decimal(n["id"])});
  }
  return call;
}

int HttpStatusOf(int exit_code) {
  if (exit_code == 0) return 200;
  if (exit_code == 2) return 400;
  return 409;
}

std::string RefusalDocument(const std::string& command, const std::string& message) {
  json doc = {{"command", command},
              {"errors", json::array({message})},
              {"exit", 2},
              {"result", "usage error"},
              {"warnings", json::array()}};
  return doc.dump();
}

}  // namespace dezodi::cli::ui
