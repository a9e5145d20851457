// Placeholder: replaced by the real table store.
#include "platform/table_store.h"
namespace zelvora {
class PagedFile {};
Table::Table(StoreContext& c) : context_(c) {}
Table::~Table() {}
bool Table::write_empty(const std::string&, const std::vector<FieldDef>&) { return false; }
bool Table::is_table_file(const std::string&) { return false; }
bool Table::open(const std::string&) { return false; }
bool Table::close() { return true; }
bool Table::flush() { return true; }
bool Table::is_open() const { return false; }
void Table::go_top() {}
void Table::go_to(double) {}
void Table::skip() {}
bool Table::eof() const { return true; }
long Table::recno() const { return 1; }
long Table::count() const { return 0; }
bool Table::deleted() const { return false; }
void Table::mark_deleted() {}
void Table::append_blank() {}
int Table::field_index(std::string_view) const { return -1; }
std::string Table::text(std::string_view) const { return {}; }
double Table::number(std::string_view) const { return 0; }
void Table::assign(std::string_view, std::string_view) {}
void Table::assign(std::string_view, double) {}
void Table::locate(const std::function<bool()>&) {}
void Table::for_each(const std::function<bool()>&, const std::function<void()>&) {}
void Table::pack() {}
void Table::append_from(const std::string&, ImportMode) {}
void Table::load(long) {}
void Table::store_current() {}
void Table::store_number(const FieldDef&, double) {}
bool Table::write_header() { return true; }
}  // namespace zelvora
