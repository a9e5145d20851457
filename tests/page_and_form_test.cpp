#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/phases.h"
#include "platform/session.h"
#include "platform/text.h"
#include "tests/test_support.h"

namespace zelvora {
namespace {

using testing::AnsweringDialogue;
using testing::ScriptedConsole;

// One step of a key script: typed text, or a single special key.
struct Step {
  Step(const char* text) : text(text) {}  // NOLINT: scripts read best without wrappers
  Step(KeyKind kind) : kind(kind) {}      // NOLINT
  std::string text;
  KeyKind kind = KeyKind::Char;
};

std::vector<Key> script(const std::vector<Step>& steps) {
  std::vector<Key> keys;
  for (const Step& step : steps) {
    if (step.kind != KeyKind::Char) {
      keys.push_back(Key{step.kind, 0});
      continue;
    }
    for (Key k : testing::typed(step.text)) keys.push_back(k);
  }
  return keys;
}

// A scripted console that also keeps the screen as it was when the form asked
// for its last key: the phase clears the screen before it returns.
class WatchedConsole : public ScriptedConsole {
 public:
  using ScriptedConsole::ScriptedConsole;
  Key read_key() override {
    seen.clear();
    for (int r = 0; r < 24; ++r) seen.push_back(screen_row(r));
    return ScriptedConsole::read_key();
  }
  std::vector<std::string> seen;
};

struct FormCase {
  const char* label;
  std::vector<Step> keys;
  const char* network_file;
  const char* coordinates_file;
  bool values_as_widths;
  const char* unread = "";  // typed characters the form must leave unread
};

TEST(PageAndForm, KeyScriptsSetTheThreeVariables) {
  using K = KeyKind;
  const FormCase cases[] = {
      {"Enter three times", {K::Enter, K::Enter, K::Enter}, "", "", false},
      {"Esc at once", {K::Esc}, "", "", false},
      {"a name, then Enter", {"geo.net", K::Enter}, "geo.net", "", false},
      {"blanks before the name are removed", {"  geo.net", K::Enter, K::Enter, K::Enter}, "geo.net", "", false},
      {"a blank inside a name stays", {"my net.net", K::Enter, " geo file.t", K::Enter, K::Enter},
       "my net.net", "geo file.t", false},
      {"a 12-character name moves on by itself", {"citycoll.txt", "geo.txt", K::Enter, "Y"},
       "citycoll.txt", "geo.txt", true},
      {"a 15-character name spills into the answer", {K::Enter, "coordinates.txt"}, "", "coordinates.", false,
       "xt"},
      {"one character ends the form", {K::Enter, K::Enter, "y", "zz"}, "", "", true, "zz"},
      {"any character is an answer", {K::Enter, K::Enter, "7"}, "", "", false},
      {"a blank answer", {K::Enter, K::Enter, " "}, "", "", false},
      {"Esc after typing in the second field", {"geo.net", K::Enter, "geo.txt", K::Esc}, "geo.net", "", false},
      {"Esc restores the value the field had when entered", {"geo.net", K::Enter, K::Up, "xyz", K::Esc},
       "geo.net", "", false},
      {"Page Down after the first name", {"geo.net", K::PageDown}, "geo.net", "", false},
      {"Page Up ends the form too", {"a", K::Tab, "b", K::PageUp}, "a", "b", false},
      {"the end of the input ends the form", {"geo.net"}, "geo.net", "", false},
      {"Up in the first field stays there", {K::Up, "geo.net", K::Enter, K::Enter, K::Enter}, "geo.net", "",
       false},
      {"Down in the last field stays there", {K::Down, K::Down, K::Down, K::Down, "y"}, "", "", true},
      {"Tab and Shift+Tab move between fields", {K::Tab, "geo.txt", K::ShiftTab, "geo.net", K::Tab, K::Tab, "y"},
       "geo.net", "geo.txt", true},
      {"Insert mode inserts", {"geo.net", K::Home, K::Insert, "my", K::Enter, K::Enter, K::Enter}, "mygeo.net",
       "", false},
      {"Insert into a full field is refused", {"citycoll.txt", K::Up, K::Insert, "x", K::Enter, K::Enter, K::Enter},
       "citycoll.txt", "", false},
      {"Backspace and Left edit the name", {"geo.nxtt", K::Backspace, K::Left, K::Left, "e", K::Enter},
       "geo.net", "", false},
      {"Delete, Home and End", {"xgeo.ne", K::Home, K::Delete, K::End, "t", K::Enter}, "geo.net", "", false},
      {"Right stops at the last position", {"ab", K::Home, K::Right, K::Right, K::Right, K::Right, K::Right,
                                            K::Right, K::Right, K::Right, K::Right, K::Right, K::Right, K::Right,
                                            "Z", "x"},
       "ab         Z", "x", false},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedConsole console(script(c.keys));
    AnsweringDialogue dialogue;
    Session session(console, dialogue);
    const FormAnswers answers = page_and_form(session);
    EXPECT_EQ(answers.network_file, c.network_file);
    EXPECT_EQ(answers.coordinates_file, c.coordinates_file);
    EXPECT_EQ(answers.values_as_widths, c.values_as_widths);
    std::string unread;
    for (Key k = console.read_key(); k.kind == KeyKind::Char; k = console.read_key()) unread += k.ch;
    EXPECT_EQ(unread, c.unread);
    EXPECT_TRUE(dialogue.reports.empty());
  }
}

TEST(PageAndForm, ScreenShowsThePageThePromptsAndTheFields) {
  WatchedConsole console(script({"citycoll.txt", "geo.txt"}));
  AnsweringDialogue dialogue;
  Session session(console, dialogue);
  const FormAnswers answers = page_and_form(session);

  // The page, as the golden file holds it (trailing blanks included), is
  // printed after a cleared screen, a line break before each line.
  const std::string page_text = testing::read_file(testing::source_path("tests/golden/page.txt"));
  ASSERT_TRUE(page_text.ends_with('\n'));
  const std::string printed = "<clear>\n" + page_text.substr(0, page_text.size() - 1);
  EXPECT_EQ(console.transcript.substr(0, printed.size()), printed);

  // On the screen the first row stays empty and the page fills rows 1 to 17.
  const std::vector<std::string> page = testing::split_lines(page_text);
  ASSERT_EQ(page.size(), 18u);  // the 17 lines, then the empty piece after the last LF
  ASSERT_EQ(console.seen.size(), 24u);
  EXPECT_EQ(console.seen[0], "");
  for (std::size_t row = 1; row <= 17; ++row) EXPECT_EQ(console.seen[row], rtrim(page[row - 1])) << "row " << row;
  for (int row = 18; row <= 20; ++row) EXPECT_EQ(console.seen[static_cast<std::size_t>(row)], "") << "row " << row;

  // Prompts from column 1; each field from column 63, after a blank.
  const std::string prompts[] = {
      "Provide the name of the Pajek .net file (e.g., geo.net)      ",
      "Provide the name of the file with coordinates (e.g, geo.txt) ",
      "Do you wish the arcs and/or edges to be values? (Y/N)        ",
  };
  const std::string fields[] = {"citycoll.txt", "geo.txt", "N"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(prompts[i]);
    const std::string& row = console.seen[static_cast<std::size_t>(21 + i)];
    EXPECT_EQ(row, " " + prompts[i] + " " + fields[i]);
    EXPECT_EQ(row.substr(63), fields[i]);
  }

  // The phase clears the screen before it returns: the page and form are gone.
  EXPECT_TRUE(console.transcript.ends_with("<clear>"));
  EXPECT_EQ(console.screen_row(1), "");
  EXPECT_EQ(answers.network_file, "citycoll.txt");
  EXPECT_EQ(answers.coordinates_file, "geo.txt");
}

}  // namespace
}  // namespace zelvora
