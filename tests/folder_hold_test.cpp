/*
 * Checks that FolderHold::take gives the hold to one holder at a time. Takes report Busy while a
 * hold lives, even after it is moved, and succeed once it ends. No file is added, and a second
 * scratch folder is held apart.
 */
#include "platform/folder_hold.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "tests/test_support.h"

namespace zelvora {
namespace {

using State = FolderHold::State;

TEST(FolderHold, OneHolderAtATimeUntilItsHoldEnds) {
  testing::ScratchFolder folder;
  {
    FolderHold first = FolderHold::take();
    ASSERT_EQ(first.state(), State::Held);
    EXPECT_EQ(FolderHold::take().state(), State::Busy);
    FolderHold moved = std::move(first);  // the hold goes with the move
    EXPECT_EQ(FolderHold::take().state(), State::Busy);
  }
  // Both holds left scope above, so nothing holds the folder now.
  EXPECT_EQ(FolderHold::take().state(), State::Held);
  // No file is added to the folder.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(FolderHold, AnotherFolderIsHeldApart) {
  testing::ScratchFolder one;
  const FolderHold first = FolderHold::take();
  ASSERT_EQ(first.state(), State::Held);
  testing::ScratchFolder two;
  EXPECT_EQ(FolderHold::take().state(), State::Held);
}

}  // namespace
}  // namespace zelvora
