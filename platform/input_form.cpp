// Placeholder: replaced by the real input form.
#include "platform/input_form.h"
namespace zelvora {
FormField make_field(int row, int col, std::string name, std::function<std::string(std::optional<std::string>)> access,
                     std::function<bool()> valid) {
  FormField f{row, col, std::move(name), std::move(access), std::move(valid), 0, {}};
  f.text = f.access(std::nullopt);
  f.width = static_cast<int>(f.text.size());
  return f;
}
void show_field(Console&, const FormField&) {}
void read_form(Console&, std::vector<FormField>&) {}
}  // namespace zelvora
