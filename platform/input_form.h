// The input form: single-line fields bound to variables, edited in one pass.
//
// Promises:
//  - A field's width is the length of its variable's value when the field is
//    made; its text always has exactly that many characters.
//  - read_form() edits the fields in order with the keys of the console:
//    typing overwrites at first (Insert toggles); a character that fills the
//    last position moves on as Enter does; Enter, Down/Tab, Up/Shift+Tab move
//    between fields; Page Up/Page Down and Enter in the last field end the
//    form; Esc ends it after restoring the current field. Left, Right, Home,
//    End, Backspace and Delete edit within a field. The end of the input ends
//    the form as Page Down does (whatever the validation condition says, as
//    no later key could satisfy it). Inserting into a field whose last
//    position holds a character is refused, so nothing typed is pushed out.
//  - Esc restores the current field's variable and text to what they were
//    when the cursor entered it; fields left earlier keep their text.
//  - When the cursor leaves a changed field by any key but Esc, the whole text
//    of the field is assigned through its access operation; the move happens
//    only when the validation condition yields true.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zelvora {

class Console;

struct FormField {
  int row = 0;
  int col = 0;
  std::string name;
  // Called without a value: returns the variable's value. With a value:
  // assigns it and returns it.
  std::function<std::string(std::optional<std::string>)> access;
  std::function<bool()> valid;
  int width = 0;
  std::string text;  // the field's current text, `width` characters
};

FormField make_field(int row, int col, std::string name,
                     std::function<std::string(std::optional<std::string>)> access,
                     std::function<bool()> valid);
void show_field(Console& console, const FormField& field);
void read_form(Console& console, std::vector<FormField>& fields);

}  // namespace zelvora
