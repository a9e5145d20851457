#include "convert/vertex_index.h"

#include <algorithm>

namespace zelvora {

void VertexIndex::add(std::uint32_t number) {
  const std::uint32_t row = ++count_;
  if (number == 0) number = row;
  if (in_order_ && number == row) return;
  if (in_order_) {
    // The lines so far each carried their own row.
    in_order_ = false;
    rows_by_number_.reserve(row);
    for (std::uint32_t k = 1; k < row; ++k) rows_by_number_.emplace_back(k, k);
  }
  rows_by_number_.emplace_back(number, row);
}

void VertexIndex::finish() {
  if (in_order_) return;
  // Rows were added in increasing order, so a stable sort keeps the first row
  // of a number first among its equals.
  std::stable_sort(rows_by_number_.begin(), rows_by_number_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  rows_by_number_.erase(std::unique(rows_by_number_.begin(), rows_by_number_.end(),
                                    [](const auto& a, const auto& b) { return a.first == b.first; }),
                        rows_by_number_.end());
}

std::uint32_t VertexIndex::row(std::uint32_t number) const {
  if (number == 0) return 0;
  if (count_ == 0) return number;
  if (in_order_) return number <= count_ ? number : 0;
  const auto at = std::lower_bound(rows_by_number_.begin(), rows_by_number_.end(), number,
                                   [](const auto& entry, std::uint32_t n) { return entry.first < n; });
  return at != rows_by_number_.end() && at->first == number ? at->second : 0;
}

}  // namespace zelvora
