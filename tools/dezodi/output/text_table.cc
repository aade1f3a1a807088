/*
 * Prints in two passes: the first finds the widest cell of each column, headers included, and the
 * second pads the cells to that width.
 */
#include "output/text_table.h"

#include <algorithm>

#include "output/display_width.h"

namespace dezodi::cli {

TextTable::TextTable(std::vector<std::string> headers, size_t indent)
    : headers_(std::move(headers)), indent_(indent) {}

void TextTable::Print(std::ostream& os) const {
  size_t columns = headers_.size();
  // The longest row sets the count, so measure never indexes past widths.
  for (const auto& r : rows_) columns = std::max(columns, r.size());
  std::vector<size_t> widths(columns, 0);
  auto measure = [&](const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i)
      widths[i] = std::max(widths[i], DisplayWidth(cells[i]));
  };
  measure(headers_);
  for (const auto& r : rows_) measure(r);
  auto print = [&](const std::vector<std::string>& cells) {
    std::string line(indent_, ' ');
    for (size_t i = 0; i < columns; ++i) {
      const std::string cell = i < cells.size() ? cells[i] : std::string();
      line += cell;
      // In a column 6 wide, a cell of two wide characters takes 4, so 6 - 4 + 2 = 4 spaces follow.
      // The last column gets none.
      if (i + 1 < columns) line += std::string(widths[i] - DisplayWidth(cell) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    os << line << "\n";
  };
  print(headers_);
  for (const auto& r : rows_) print(r);
}

}  // namespace dezodi::cli
