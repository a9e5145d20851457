#include <gtest/gtest.h>

#include "platform/text.h"

namespace zelvora {
namespace {

TEST(NumberText, RoundsHalfAwayFromZero) {
  EXPECT_EQ(number_text(2.5, 16, 0), "               3");
  EXPECT_EQ(number_text(-0.5, 16, 0), "              -1");
}

}  // namespace
}  // namespace zelvora
