// Columns of text, padded to their widest cell, measured in terminal
// columns (display_width.h), so Japanese names line up with Latin ones.
#ifndef DEZODI_TOOLS_DEZODI_OUTPUT_TEXT_TABLE_H_
#define DEZODI_TOOLS_DEZODI_OUTPUT_TEXT_TABLE_H_

#include <ostream>
#include <string>
#include <vector>

namespace dezodi::cli {

class TextTable {
 public:
  explicit TextTable(std::vector<std::string> headers, size_t indent = 0);

  void AddColumn(const std::string& header) { headers_.push_back(header); }
  // Missing cells print empty; extra cells widen the table.
  void AddRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
  void Print(std::ostream& os) const;

 private:
  std::vector<std::string> headers_;
  std::vector<std::vector<std::string>> rows_;
  size_t indent_;
};

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_OUTPUT_TEXT_TABLE_H_
