// The printer choice dialog: the list choice dialog over the print
// destinations, the default one chosen at first, with the caller's extra entry
// after them.
#include <vector>

#include "platform/print/print.h"
#include "platform/ui/ui_internal.h"

// Offers the print destinations and the optional extra entry as one list, so that the index the
// user chose leads straight back to a name. The items point into the strings of names, which must
// therefore stay unchanged until the list dialog has returned.
std::int32_t ui_choose_printer(WindowHandle owner, const char* title, const char* extra_entry,
                               std::string* destination) {
  if (destination) destination->clear();
  std::vector<std::string> names;
  if (print_list_destinations(&names) != print_code::ok) names.clear();
  std::string preferred;
  print_default_destination(&preferred);
  std::vector<const char*> items;
  std::int32_t initial = 0;
  for (const std::string& name : names) {
    if (name == preferred) initial = static_cast<std::int32_t>(items.size());
    items.push_back(name.c_str());
  }
  bool has_extra = extra_entry && *extra_entry;
  if (has_extra) items.push_back(extra_entry);
  if (items.empty()) return printer_choice::cancelled;
  std::int32_t chosen = ui_choose_from_list(owner, title, items.data(), static_cast<std::int32_t>(items.size()), initial);
  if (chosen < 0 || chosen >= static_cast<std::int32_t>(items.size())) return printer_choice::cancelled;
  // With three destinations the indexes 0 to 2 are names and the extra entry has index 3, which
  // equals names.size().
  if (has_extra && chosen == static_cast<std::int32_t>(names.size())) return printer_choice::extra;
  if (destination) *destination = names[static_cast<std::size_t>(chosen)];
  return printer_choice::destination;
}
