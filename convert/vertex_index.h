// Where each vertex is: the coordinate row of the vertex that an arc end names.
//
// Vertex line k of the network file pairs with coordinate row k (position is
// the only link between the two files), and carries a vertex number: the one
// it begins with, or k when it begins with none (network_lines.h). An arc end
// names the vertex whose line carries the end's number, the first such line
// where two carry it. A network without vertex lines (only "*Vertices 101")
// numbers the coordinate rows instead: end k is row k.
//
// Promises:
//  - Parsing add()s each vertex line's number in file order and then calls
//    finish(); row() may be asked after that.
//  - row(number) is the coordinate row of the vertex that `number` names, or
//    0 when no vertex line carries it (0 names none). Without vertex lines it
//    is `number` itself; whether that row exists is the reader's to find.
//  - A network whose vertex lines carry 1, 2, 3, ... in order is looked up
//    without a table, in O(1); any other takes 8 bytes a vertex line and a
//    binary search.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace zelvora {

class VertexIndex {
 public:
  // The next vertex line, which begins with vertex number `number` (0 when
  // it begins with none, so that it carries its position).
  void add(std::uint32_t number);
  void finish();

  std::uint32_t row(std::uint32_t number) const;
  std::uint32_t vertex_lines() const { return count_; }

 private:
  std::uint32_t count_ = 0;
  bool in_order_ = true;  // line k carries k, for every line so far
  // Once a line breaks the order: (number, row) for every line, sorted by
  // number, each number once with the first row that carries it.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rows_by_number_;
};

}  // namespace zelvora
