// Helpers of the .reg tests: files of the conformance set, and a dump of a
// registry in the format of its golden files, so a state can be compared
// with what regedit left behind.
#ifndef DEZODI_TESTS_REGFILE_REG_TEST_UTIL_H_
#define DEZODI_TESTS_REGFILE_REG_TEST_UTIL_H_

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/text.h"
#include "regfile/reg_encoding.h"
#include "regfile/reg_path.h"

namespace dezodi::testing {

inline std::string ReadBinaryFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string RegConformanceDir() { return std::string(DEZODI_CONFORMANCE_DIR) + "/reg/"; }

// Code units outside 0x20-0x7E and % | " as %XXXX, as the golden dumps write them.
inline std::string DumpEscape(const ZELString& text) {
  std::string out;
  char buf[8];
  for (ZELCHAR c : text) {
    auto u = static_cast<uint16_t>(c);
    if (u < 0x20 || u > 0x7E || u == '%' || u == '|' || u == '"') {
      std::snprintf(buf, sizeof buf, "%%%04X", u);
      out += buf;
    } else {
      out.push_back(static_cast<char>(u));
    }
  }
  return out;
}

inline ZELString DumpUnescape(const std::string& text) {
  ZELString out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 4 < text.size()) {
      out.push_back(static_cast<ZELCHAR>(std::stoul(text.substr(i + 1, 4), nullptr, 16)));
      i += 4;
    } else {
      out.push_back(static_cast<unsigned char>(text[i]));
    }
  }
  return out;
}

inline std::string TypeName(platform::ValueType type) {
  switch (static_cast<uint32_t>(type)) {
    case 0:
      return "REG_NONE";
    case 1:
      return "REG_SZ";
    case 2:
      return "REG_EXPAND_SZ";
    case 3:
      return "REG_BINARY";
    case 4:
      return "REG_DWORD";
    case 5:
      return "REG_DWORD_BIG_ENDIAN";
    case 6:
      return "REG_LINK";
    case 7:
      return "REG_MULTI_SZ";
    case 11:
      return "REG_QWORD";
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<uint32_t>(type));
  return buf;
}

inline platform::ValueType TypeFromName(const std::string& name) {
  for (uint32_t t : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 11u}) {
    if (TypeName(static_cast<platform::ValueType>(t)) == name)
      return static_cast<platform::ValueType>(t);
  }
  return static_cast<platform::ValueType>(std::stoul(name, nullptr, 16));
}

inline std::string HexBytes(const std::vector<uint8_t>& data) {
  std::string out;
  char buf[4];
  for (uint8_t b : data) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

inline std::vector<uint8_t> BytesFromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string ValueLine(const std::string& prefix, const std::string& where,
                             const ZELString& name, platform::ValueType type,
                             const std::vector<uint8_t>& data) {
  return prefix + "|" + where + "|" + DumpEscape(name) + "|" + TypeName(type) + "|" +
         std::to_string(data.size()) + "|" + HexBytes(data);
}

// Every key and value at and below root\path, in the golden format; an
// ABSENT line when the key does not exist.
inline void DumpTree(platform::Registry& registry, platform::RegistryRoot root,
                     const ZELString& path, std::vector<std::string>* out) {
  using platform::WinError;
  std::unique_ptr<platform::RegistryKey> key;
  std::string where = DumpEscape(regfile::RegFullPath(root, path));
  WinError rc = registry.OpenKey(root, path, platform::KeyAccess::kRead, &key);
  if (rc != WinError::kSuccess) {
    out->push_back("ABSENT|" + where + "|" + std::to_string(static_cast<uint32_t>(rc)) +
                   (rc == WinError::kFileNotFound ? "(ERROR_FILE_NOT_FOUND)" : ""));
    return;
  }
  out->push_back("KEY|" + where);
  for (uint32_t i = 0;; ++i) {
    ZELString name;
    platform::ValueType type;
    std::vector<uint8_t> data;
    if (registry.EnumValue(*key, i, &name, &type, &data) != WinError::kSuccess) break;
    out->push_back(ValueLine("VAL", where, name, type, data));
  }
  for (uint32_t i = 0;; ++i) {
    ZELCHAR name[512];
    uint32_t chars = 512;
    if (registry.EnumKey(*key, i, name, &chars) != WinError::kSuccess) break;
    DumpTree(registry, root, path + ZELString(1, '\\') + ZELString(name, chars), out);
  }
}

// The lines the golden files hold for a test import: both RegConfTest
// trees and the root values named RegConfTest*, sorted.
inline std::vector<std::string> DumpConformanceState(platform::Registry& registry) {
  std::vector<std::string> out;
  for (auto root : {platform::RegistryRoot::kCurrentUser, platform::RegistryRoot::kLocalMachine}) {
    DumpTree(registry, root, Widen("Software\\RegConfTest"), &out);
    std::unique_ptr<platform::RegistryKey> key;
    if (registry.OpenKey(root, ZELString(), platform::KeyAccess::kRead, &key) !=
        platform::WinError::kSuccess)
      continue;
    for (uint32_t i = 0;; ++i) {
      ZELString name;
      platform::ValueType type;
      std::vector<uint8_t> data;
      if (registry.EnumValue(*key, i, &name, &type, &data) != platform::WinError::kSuccess) break;
      if (name.rfind(Widen("RegConfTest"), 0) == 0)
        out.push_back(ValueLine("ROOTVAL", ToUtf8(regfile::RegRootName(root)), name, type, data));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The state lines of a golden file, sorted.
inline std::vector<std::string> GoldenState(const std::string& golden_text) {
  std::vector<std::string> out;
  std::istringstream in(golden_text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("KEY|", 0) == 0 || line.rfind("VAL|", 0) == 0 ||
        line.rfind("ROOTVAL|", 0) == 0 || line.rfind("ABSENT|", 0) == 0)
      out.push_back(line);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Builds the keys and values of dump lines (KEY and VAL) in `registry`.
inline void LoadDump(platform::Registry& registry, const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    std::vector<std::string> f;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '|')) f.push_back(field);
    if (line.size() && line.back() == '|') f.push_back("");
    if (f.empty() || (f[0] != "KEY" && f[0] != "VAL")) continue;
    regfile::RegKeyPath path;
    if (regfile::ParseRegKeyPath(DumpUnescape(f[1]), &path) != regfile::RegPathError::kNone)
      continue;
    std::unique_ptr<platform::RegistryKey> key;
    registry.CreateKey(path.root, path.store_path, platform::KeyAccess::kAllAccess, &key);
    if (f[0] == "VAL" && key) {
      std::vector<uint8_t> data = BytesFromHex(f[5]);
      registry.SetValue(*key, DumpUnescape(f[2]), TypeFromName(f[3]), data.data(),
                        static_cast<uint32_t>(data.size()));
    }
  }
}

// The lines of `text` (CRLF or LF ends) as UTF-8.
inline std::vector<std::string> TextLines(const ZELString& text) {
  std::vector<std::string> out;
  ZELString current;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') {
      out.push_back(ToUtf8(current));
      current.clear();
    } else {
      current.push_back(text[i]);
    }
  }
  if (!current.empty()) out.push_back(ToUtf8(current));
  return out;
}

// A .reg text as its key sections: "[path]" then the value entries (a value
// line joined with its continuation lines), entries sorted, sections
// sorted. Two exports with these equal differ at most in the order of keys
// and values, which is the store's.
inline std::vector<std::vector<std::string>> RegSections(const ZELString& text) {
  std::vector<std::vector<std::string>> sections;
  for (const auto& line : TextLines(text)) {
    if (line.empty()) continue;
    if (line[0] == '[') {
      sections.push_back({line});
    } else if (!sections.empty()) {
      auto& s = sections.back();
      if (line.rfind("  ", 0) == 0 && s.size() > 1)
        s.back() += "\n" + line;
      else
        s.push_back(line);
    }
  }
  for (auto& s : sections) std::sort(s.begin() + 1, s.end());
  std::sort(sections.begin(), sections.end());
  return sections;
}

// The text of .reg file bytes, decoded as regedit decodes them.
inline ZELString RegFileText(const std::string& bytes) {
  regfile::RegDecodeResult decoded = regfile::DecodeRegFile(bytes, /*lenient=*/true);
  ZELString text;
  for (const auto& line : decoded.lines) text += line + Widen("\r\n");
  return text;
}

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_REGFILE_REG_TEST_UTIL_H_
