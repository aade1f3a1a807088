#include <filesystem>
#include <fstream>
#include <vector>

#include "system/tool_files.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace dezodi::cli {

std::string CheckInputFile(const std::string& utf8_path) {
  std::error_code ec;
  auto status = std::filesystem::status(std::filesystem::u8path(utf8_path), ec);
  if (ec) return utf8_path + ": " + ec.message();
  if (status.type() != std::filesystem::file_type::regular)
    return utf8_path + " is not a regular file: only regular files are read";
  uint64_t size = std::filesystem::file_size(std::filesystem::u8path(utf8_path), ec);
  if (ec) return utf8_path + ": " + ec.message();
  if (size > kMaxInputBytes)
    return utf8_path + " is larger than " + kMaxInputText + ", the most that is read of a file";
  return "";
}

bool ReadInputFile(const std::string& utf8_path, std::string* bytes, std::string* error) {
  *error = CheckInputFile(utf8_path);
  if (!error->empty()) return false;
  std::ifstream in(std::filesystem::u8path(utf8_path), std::ios::binary);
  if (!in) {
    *error = utf8_path + ": cannot be opened";
    return false;
  }
  bytes->clear();
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    size_t n = static_cast<size_t>(in.gcount());
    if (bytes->size() + n > kMaxInputBytes) {
      *error = utf8_path + " grew beyond " + kMaxInputText + " while it was read";
      return false;
    }
    bytes->append(buffer.data(), n);
  }
  if (in.bad()) {
    *error = utf8_path + ": read error";
    return false;
  }
  return true;
}

bool WriteFileReplacing(const std::string& utf8_path, const std::string& bytes,
                        std::string* error) {
  std::filesystem::path target = std::filesystem::u8path(utf8_path);
  std::filesystem::path temp = target;
  temp += L".tmp" + std::to_wstring(GetCurrentProcessId());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out.fail() && MoveFileExW(temp.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
  }
  *error = "cannot write " + utf8_path;
  std::error_code ignored;
  std::filesystem::remove(temp, ignored);
  return false;
}

}  // namespace dezodi::cli
