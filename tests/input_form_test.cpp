#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/input_form.h"
#include "tests/test_support.h"

namespace zelvora {
namespace {

using testing::ScriptedConsole;
using testing::typed;

// A variable behind a field, counting the assignments made through the
// access operation.
struct Variable {
  explicit Variable(std::string initial) : value(std::move(initial)) {}
  std::string value;
  std::vector<std::string> assigned;

  std::function<std::string(std::optional<std::string>)> access() {
    return [this](std::optional<std::string> v) {
      if (v) {
        value = *v;
        assigned.push_back(*v);
      }
      return value;
    };
  }
};

std::vector<Key> keys(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
std::vector<Key> key(KeyKind kind) { return {Key{kind, 0}}; }

TEST(InputForm, FieldTakesItsWidthAndTextFromTheVariable) {
  Variable v{"abc  "};
  ScriptedConsole console;
  const FormField field = make_field(3, 7, "v", v.access(), [] { return true; });
  EXPECT_EQ(field.width, 5);
  EXPECT_EQ(field.text, "abc  ");
  show_field(console, field);
  EXPECT_EQ(console.screen_row(3), "       abc");
  EXPECT_TRUE(v.assigned.empty());
}

TEST(InputForm, OnlyAChangedFieldIsAssignedAndThenAtFullWidth) {
  Variable a{"    "}, b{"xy  "};
  ScriptedConsole console(keys({typed("ab"), key(KeyKind::Enter), key(KeyKind::Enter)}));
  std::vector<FormField> fields{make_field(0, 0, "a", a.access(), [] { return true; }),
                                make_field(1, 0, "b", b.access(), [] { return true; })};
  read_form(console, fields);
  EXPECT_EQ(a.assigned, std::vector<std::string>{"ab  "});
  EXPECT_TRUE(b.assigned.empty());
  EXPECT_EQ(console.screen_row(0), "ab");
}

TEST(InputForm, RefusedTextKeepsTheCursorInTheField) {
  Variable a{"     "}, b{"     "};
  int checks = 0;
  auto not_bad = [&] {
    ++checks;
    return a.value.rfind("bad", 0) != 0;
  };
  // "bad" is refused twice (Enter, then Down); after correcting it the cursor
  // moves on, so "z" lands in the second field.
  ScriptedConsole console(keys({typed("bad"), key(KeyKind::Enter), key(KeyKind::Down), key(KeyKind::Home),
                                typed("g"), key(KeyKind::Enter), typed("z"), key(KeyKind::PageDown)}));
  std::vector<FormField> fields{make_field(0, 0, "a", a.access(), not_bad),
                                make_field(1, 0, "b", b.access(), [] { return true; })};
  read_form(console, fields);
  EXPECT_EQ(a.value, "gad  ");
  EXPECT_EQ(b.value, "z    ");
  EXPECT_EQ(checks, 3);
}

TEST(InputForm, EscUndoesAnAssignmentMadeWhileTheCursorStayed) {
  Variable a{"ok   "};
  ScriptedConsole console(keys({typed("bad"), key(KeyKind::Enter), key(KeyKind::Esc)}));
  std::vector<FormField> fields{make_field(0, 0, "a", a.access(), [&] { return a.value != "bad  "; })};
  read_form(console, fields);
  EXPECT_EQ(a.value, "ok   ");
  EXPECT_EQ(fields[0].text, "ok   ");
  EXPECT_EQ(console.screen_row(0), "ok");
}

TEST(InputForm, EndOfInputEndsTheFormEvenWhenTheTextIsRefused) {
  Variable a{"   "};
  ScriptedConsole console(typed("no"));
  std::vector<FormField> fields{make_field(0, 0, "a", a.access(), [] { return false; })};
  read_form(console, fields);  // returns instead of waiting for a key forever
  EXPECT_EQ(a.value, "no ");
}

TEST(InputForm, CursorFollowsTheEditingPosition) {
  Variable a{"      "};
  struct Spy : ScriptedConsole {
    using ScriptedConsole::ScriptedConsole;
    Key read_key() override {
      cursor.push_back(col());
      return ScriptedConsole::read_key();
    }
    std::vector<int> cursor;
  } spy(keys({typed("abc"), key(KeyKind::Left), key(KeyKind::End), key(KeyKind::Home)}));
  std::vector<FormField> fields{make_field(2, 10, "a", a.access(), [] { return true; })};
  read_form(spy, fields);
  EXPECT_EQ(spy.cursor, (std::vector<int>{10, 11, 12, 13, 12, 13, 10}));
}

}  // namespace
}  // namespace zelvora
