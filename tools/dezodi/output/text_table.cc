#include "output/text_table.h"

#include <algorithm>

#include "output/display_width.h"

namespace dezodi::cli {

namespace {

size_t table_width = 0;

// The columns no narrowing goes below: room for a few characters and "…".
constexpr size_t kNarrowest = 6;

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

}  // namespace

size_t TableWidth() { return table_width; }
void SetTableWidth(size_t columns) { table_width = columns; }

std::string FitToWidth(const std::string& utf8, size_t columns) {
  if (DisplayWidth(utf8) <= columns) return utf8;
  if (columns == 0) return "";
  std::string kept;
  size_t used = 0;
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = std::min(SequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    const std::string one = utf8.substr(i, n);
    const size_t w = DisplayWidth(one);
    if (used + w > columns - 1) break;
    kept += one;
    used += w;
    i += n;
  }
  return kept + "\xE2\x80\xA6";
}

TextTable::TextTable(std::vector<std::string> headers, size_t indent)
    : headers_(std::move(headers)), indent_(indent) {}

void TextTable::Print(std::ostream& os) const { Print(os, table_width); }

void TextTable::Print(std::ostream& os, size_t max_width) const {
  size_t columns = headers_.size();
  for (const auto& r : rows_) columns = std::max(columns, r.size());
  std::vector<size_t> widths(columns, 0);
  auto measure = [&](const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i)
      widths[i] = std::max(widths[i], DisplayWidth(cells[i]));
  };
  measure(headers_);
  for (const auto& r : rows_) measure(r);
  if (max_width) {
    // Two spaces between columns; the widest column gives a column first.
    auto total = [&] {
      size_t sum = indent_;
      for (size_t w : widths) sum += w;
      return sum + (columns ? 2 * (columns - 1) : 0);
    };
    while (total() > max_width) {
      auto widest = std::max_element(widths.begin(), widths.end());
      if (widest == widths.end() || *widest <= kNarrowest) break;
      --*widest;
    }
  }
  auto print = [&](const std::vector<std::string>& cells) {
    std::string line(indent_, ' ');
    for (size_t i = 0; i < columns; ++i) {
      const std::string cell = FitToWidth(i < cells.size() ? cells[i] : std::string(), widths[i]);
      line += cell;
      if (i + 1 < columns) line += std::string(widths[i] - DisplayWidth(cell) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    os << line << "\n";
  };
  print(headers_);
  for (const auto& r : rows_) print(r);
}

}  // namespace dezodi::cli
