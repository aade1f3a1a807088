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
  // At the width TableWidth() gives.
  void Print(std::ostream& os) const;
  // Lines of at most `max_width` columns (0: no limit): the widest columns
  // are narrowed first, down to a few columns each, and a cell that does not
  // fit ends with "…".
  void Print(std::ostream& os, size_t max_width) const;

 private:
  std::vector<std::string> headers_;
  std::vector<std::vector<std::string>> rows_;
  size_t indent_;
};

// The width tables are printed at in this run: the terminal's when
// standard output is one, 0 (whole) otherwise and with --wide.
size_t TableWidth();
void SetTableWidth(size_t columns);

// `utf8` cut to at most `columns` terminal columns, ending with "…" when
// it is cut.
std::string FitToWidth(const std::string& utf8, size_t columns);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_OUTPUT_TEXT_TABLE_H_
