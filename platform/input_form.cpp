/*
 * Edits a form's fixed-width fields one at a time: read_form gives the current field a fresh
 * FieldEdit and feeds it console keys until a key leaves the field, then steps to the neighbouring
 * field or returns. FieldEdit changes FormField::text in place and redraws it with show_field
 * after each change, so screen and text stay in step. Insert mode belongs to read_form and carries
 * over between fields, while the cursor position and the text kept for Esc start afresh in each
 * field.
 */
#include "platform/input_form.h"

#include <algorithm>

#include "platform/console.h"

namespace zelvora {

void show_field(Console& console, const FormField& field) {
  console.move_to(field.row, field.col);
  console.write(field.text);
}

namespace {

// Where a key sends the cursor.
enum class Target { Stay, Next, Previous, End };

// The editing state of the field the cursor is in.
class FieldEdit {
 public:
  // The cursor starts at the first position each time a field is entered, and the text is copied
  // now for undo().
  FieldEdit(Console& console, FormField& field) : console_(console), field_(field), entry_text_(field.text) {
    place_cursor();
  }

  bool filled() const { return pos_ >= width(); }

  // Typing overwrites, or inserts and shifts the rest right. An insert into
  // a field whose last position holds a character is refused rather than
  // pushing that character out unseen.
  void type(char ch, bool insert) {
    std::string& text = field_.text;
    if (width() == 0) return;
    // At the last position an insert is an overwrite. Example, width 5: "ab   " with 'x' inserted
    // at 0 becomes "xab   " and loses its trailing blank, giving "xab  "; "abcde" refuses it.
    if (insert && pos_ < width() - 1) {
      if (text.back() != ' ') return;
      text.insert(static_cast<std::size_t>(pos_), 1, ch);
      text.pop_back();
    } else {
      text[static_cast<std::size_t>(pos_)] = ch;
    }
    // Only typing can take pos_ to width(); filled() then tells read_form to move on.
    ++pos_;
    redraw();
  }

  void left() { move(pos_ - 1); }
  void right() { move(pos_ + 1); }
  void home() { move(0); }
  void end() {
    const std::size_t last = field_.text.find_last_not_of(' ');
    move(last == std::string::npos ? 0 : static_cast<int>(last) + 1);
  }
  void backspace() {
    if (pos_ == 0 || pos_ > width()) return;
    --pos_;
    erase_at_cursor();
  }
  void erase_at_cursor() {
    if (pos_ >= width()) return;
    field_.text.erase(static_cast<std::size_t>(pos_), 1);
    // The padding blank keeps the text at the field's width.
    field_.text.push_back(' ');
    redraw();
  }

  // Esc: the text as it was when the cursor came in.
  void undo() {
    field_.text = entry_text_;
    pos_ = 0;
    redraw();
  }

 private:
  Console& console_;
  FormField& field_;
  const std::string entry_text_;
  int pos_ = 0;

  int width() const { return static_cast<int>(field_.text.size()); }
  void move(int pos) {
    // The clamp keeps the cursor on a character, so End on a full field such as "abcde" stops at
    // position 4 rather than past it.
    pos_ = std::clamp(pos, 0, std::max(width() - 1, 0));
    place_cursor();
  }
  void place_cursor() { console_.move_to(field_.row, field_.col + std::min(pos_, width())); }
  void redraw() {
    show_field(console_, field_);
    place_cursor();
  }
};

}  // namespace

void read_form(Console& console, std::vector<FormField>& fields) {
  if (fields.empty()) return;
  const std::size_t last = fields.size() - 1;
  bool insert = false;
  std::size_t current = 0;
  for (;;) {
    FormField& field = fields[current];
    FieldEdit edit(console, field);
    Target target = Target::Stay;
    while (target == Target::Stay) {
      const Key key = console.read_key();
      switch (key.kind) {
        case KeyKind::Char:
          edit.type(key.ch, insert);
          if (edit.filled()) target = current < last ? Target::Next : Target::End;
          break;
        case KeyKind::Enter: target = current < last ? Target::Next : Target::End; break;
        case KeyKind::Down:
        case KeyKind::Tab:
          if (current < last) target = Target::Next;
          break;
        case KeyKind::Up:
        case KeyKind::ShiftTab:
          if (current > 0) target = Target::Previous;
          break;
        case KeyKind::PageUp:
        case KeyKind::PageDown:
        case KeyKind::EndOfInput: target = Target::End; break;
        case KeyKind::Esc: edit.undo(); return;
        case KeyKind::Left: edit.left(); break;
        case KeyKind::Right: edit.right(); break;
        case KeyKind::Home: edit.home(); break;
        case KeyKind::End: edit.end(); break;
        case KeyKind::Backspace: edit.backspace(); break;
        case KeyKind::Delete: edit.erase_at_cursor(); break;
        case KeyKind::Insert: insert = !insert; break;
      }
    }
    switch (target) {
      case Target::Next: ++current; break;
      case Target::Previous: --current; break;
      // Only End is left here, since Stay never leaves the loop above.
      default: return;
    }
  }
}

}  // namespace zelvora
