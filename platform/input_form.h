// The input form: single-line fields of fixed width, edited in one pass.
//
// Promises:
//  - A field's width is the length of the text it starts with; its text
//    always has exactly that many characters.
//  - read_form() edits the fields in order with the keys of the console:
//    typing overwrites at first (Insert toggles); a character that fills the
//    last position moves on as Enter does; Enter, Down/Tab, Up/Shift+Tab move
//    between fields; Page Up/Page Down and Enter in the last field end the
//    form, and so does the end of the input; Esc ends it after putting the
//    current field's text back as it was when the cursor entered it (fields
//    left earlier keep their text). Left, Right, Home, End, Backspace and
//    Delete edit within a field. Inserting into a field whose last position
//    holds a character is refused, so nothing typed is pushed out.
//  - When read_form() returns, each field's text is the form's answer for it.
#pragma once

#include <string>
#include <vector>

namespace zelvora {

class Console;

struct FormField {
  int row = 0;
  int col = 0;
  std::string text;  // blank-padded to the field's width
};

void show_field(Console& console, const FormField& field);
void read_form(Console& console, std::vector<FormField>& fields);

}  // namespace zelvora
