/*
 * Tests show_field and read_form on a ScriptedConsole that replays keys and keeps the screen.
 * Fields draw over their row, edits keep each text's width, and Esc restores the current field's
 * text as it was on entering it. The cursor follows the editing position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input_form.h"
#include "tests/test_support.h"

namespace zelvora {
namespace {

using testing::ScriptedConsole;
using testing::typed;

std::vector<Key> keys(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
std::vector<Key> key(KeyKind kind) { return {Key{kind, 0}}; }
// Drops trailing blanks, so "ab  " gives "ab". For an all-blank text find_last_not_of returns
// npos, which wraps to 0 after adding 1, so the result is empty.
std::string trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

// The whole width is written, blanks included, over what the row showed.
TEST(InputForm, FieldShowsItsTextAtItsPosition) {
  ScriptedConsole console;
  console.move_to(3, 0);
  console.write(std::string(15, 'x'));
  // Row 3, column 7: the five characters, two blanks included, cover columns 7 to 11, leaving x at
  // 0 to 6 and 12 to 14.
  show_field(console, FormField{3, 7, "abc  "});
  EXPECT_EQ(console.screen_row(3), "xxxxxxxabc  xxx");
}

// The texts the form leaves, and what the screen shows of them.
TEST(InputForm, TextsTheFormLeaves) {
  const struct {
    const char* label;
    std::vector<Key> keys;
    const char* first;
    const char* second;
  } cases[] = {
      {"typing overwrites and keeps the width", keys({typed("ab"), key(KeyKind::Enter)}), "ab  ", "xy  "},
      {"a full field moves on by itself", keys({typed("abcdQ")}), "abcd", "Qy  "},
      {"the end of the input keeps what was typed", typed("ab"), "ab  ", "xy  "},
      {"Esc puts back the current field only",
       keys({typed("ab"), key(KeyKind::Tab), typed("Q"), key(KeyKind::Esc)}), "ab  ", "xy  "},
      {"Esc after coming back puts back the text the field had then",
       keys({typed("ab"), key(KeyKind::Tab), typed("Q"), key(KeyKind::Up), typed("Z"), key(KeyKind::Esc)}),
       "ab  ", "Qy  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedConsole console(c.keys);
    std::vector<FormField> fields{{0, 0, "    "}, {1, 0, "xy  "}};
    for (const FormField& field : fields) show_field(console, field);
    read_form(console, fields);
    EXPECT_EQ(fields[0].text, c.first);
    EXPECT_EQ(fields[1].text, c.second);
    // Screen rows come back without trailing blanks, so the expected row is the trimmed field
    // text.
    EXPECT_EQ(console.screen_row(0), trimmed(c.first));
    EXPECT_EQ(console.screen_row(1), trimmed(c.second));
  }
}

TEST(InputForm, CursorFollowsTheEditingPosition) {
  struct Spy : ScriptedConsole {
    using ScriptedConsole::ScriptedConsole;
    // Records the column before each key is read, including the read that finds the script used
    // up.
    Key read_key() override {
      cursor.push_back(col());
      return ScriptedConsole::read_key();
    }
    std::vector<int> cursor;
  } spy(keys({typed("abc"), key(KeyKind::Left), key(KeyKind::End), key(KeyKind::Home)}));
  std::vector<FormField> fields{{2, 10, "      "}};
  read_form(spy, fields);
  // Starting at 10, the columns before a, b and c are 10, 11 and 12. They are 13 before Left, 12
  // before End, 13 before Home, then 10 at the final read.
  EXPECT_EQ(spy.cursor, (std::vector<int>{10, 11, 12, 13, 12, 13, 10}));
}

}  // namespace
}  // namespace zelvora
