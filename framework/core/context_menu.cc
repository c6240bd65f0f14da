/*
 * Picks the menu items that survive on a page, by position in the original list. kept judges each
 * real item by the click target, and kept_context_menu_items handles separators itself, since they
 * depend on their neighbours.
 */
#include "context_menu.h"

#include <optional>

namespace zelvo::detail {

namespace {

bool kept(ContextMenuItem item, ContextMenuTarget target) {
  switch (item) {
    case ContextMenuItem::Cut:
    case ContextMenuItem::Paste:
    case ContextMenuItem::PasteAsPlainText:
    case ContextMenuItem::Delete:
    case ContextMenuItem::SelectAll:
      return target.editable;
    case ContextMenuItem::Copy:
      return target.editable || target.selection;
    case ContextMenuItem::Separator:
    case ContextMenuItem::Other:
      return false;
  }
  return false;
}

}  // namespace

std::vector<std::size_t> kept_context_menu_items(const std::vector<ContextMenuItem>& items,
                                                 ContextMenuTarget target) {
  std::vector<std::size_t> out;
  std::optional<std::size_t> separator;  // one seen since the last item that stays
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == ContextMenuItem::Separator) {
      // A separator before the first kept item is ignored. In a run, the last one wins.
      if (!out.empty()) separator = i;
      continue;
    }
    if (!kept(items[i], target)) continue;
    // Written only once a kept item follows, so no separator ends the menu.
    if (separator) out.push_back(*separator);
    separator.reset();
    out.push_back(i);
  }
  return out;
}

}  // namespace zelvo::detail
