// What our pages keep of the web view's context menu, for the menus WebKitGTK builds.
#include "../core/context_menu.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvo::detail {
namespace {

using Item = ContextMenuItem;

// The kept items as letters: C cut, c copy, p paste, P paste as plain text, d delete, a select all,
// - separator, o anything else.
std::string kept_as_text(const std::vector<Item>& items, ContextMenuTarget target) {
  std::string out;
  for (std::size_t i : kept_context_menu_items(items, target)) out += "CcpPda-o"[int(items[i])];
  return out;
}

struct Case {
  const char* name;
  std::vector<Item> items;
  ContextMenuTarget target;
  const char* kept;
};

TEST(ContextMenu, KeepsEditingInTextFieldsAndCopyOfASelectionOnly) {
  // The page background: back, forward, stop, reload, inspect element.
  const std::vector<Item> page = {Item::Other, Item::Other,     Item::Other,
                                  Item::Other, Item::Separator, Item::Other};
  // A text field: undo-less GTK editing menu with input methods and inspect element.
  const std::vector<Item> field = {Item::Cut,    Item::Copy,      Item::Paste,     Item::PasteAsPlainText,
                                   Item::Delete, Item::Separator, Item::SelectAll, Item::Separator,
                                   Item::Other,  Item::Other,     Item::Separator, Item::Other};
  // Selected text that is also a link: copy, then link items, then inspect element.
  const std::vector<Item> selected_link = {Item::Other, Item::Other,     Item::Separator,
                                           Item::Copy,  Item::Separator, Item::Other};
  const Case cases[] = {
      {"the page background shows no menu", page, {}, ""},
      {"a link or an image without a selection shows no menu",
       {Item::Other, Item::Other, Item::Copy},
       {},
       ""},
      {"a text field keeps its editing items", field, {true, false}, "CcpPd-a"},
      {"a selection inside a text field is still a text field", field, {true, true}, "CcpPd-a"},
      {"selected text keeps only copy", selected_link, {false, true}, "c"},
      {"no separator at either end or twice in a row",
       {Item::Separator, Item::Cut, Item::Separator, Item::Other, Item::Separator, Item::Paste,
        Item::Separator},
       {true, false},
       "C-p"},
      {"an empty menu", {}, {true, true}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kept_as_text(c.items, c.target), c.kept) << c.name;
}

}  // namespace
}  // namespace zelvo::detail
