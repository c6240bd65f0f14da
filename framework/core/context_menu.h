// What our pages keep of the web view's own context menu. The page draws the menus it wants; the web
// view's menu (back, reload, inspect, open link in a new window) belongs to a browser, not to an app.
// Text fields keep their editing items and a selection can still be copied.
#pragma once

#include <cstddef>
#include <vector>

namespace zelvo::detail {

enum class ContextMenuItem { Cut, Copy, Paste, PasteAsPlainText, Delete, SelectAll, Separator, Other };

struct ContextMenuTarget {
  bool editable = false;   // the click fell on a text field or editable content
  bool selection = false;  // on selected text
};

// The positions of the items that stay, in order; empty when no menu is shown at all. A separator
// stays only between two items that stay.
std::vector<std::size_t> kept_context_menu_items(const std::vector<ContextMenuItem>& items,
                                                 ContextMenuTarget target);

}  // namespace zelvo::detail
