/*
 * Checks the application menu and the native commands. Menu items are flattened to text lines, so
 * that a whole submenu is compared as one list, and the action lookup is tried with near-miss ids.
 * Commands go through app_invoke_handler, and the automation screenshot slot is read back to see
 * whether they ran.
 */
#include "menu/app_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/app_invoke_handler.h"
#include "screenshot_slot.h"

namespace quorvel::shell {
namespace {

using zelvo::MenuItem;
using zelvo::PredefinedKind;

// One line per item: "custom id text accel", "predefined <kind> text", "separator".
std::vector<std::string> describe(const MenuItem& submenu) {
  std::vector<std::string> lines;
  for (const MenuItem& item : submenu.children) {
    if (item.kind == MenuItem::Kind::Custom) {
      std::string accel;
      if (item.accelerator) {
        // Modifiers are written in the fixed order Ctrl, Shift, Alt and then the key, so an item
        // with ctrl, alt and the key i reads "Ctrl+Alt+i".
        accel = std::string(item.accelerator->ctrl ? "Ctrl+" : "") +
                (item.accelerator->shift ? "Shift+" : "") + (item.accelerator->alt ? "Alt+" : "") +
                item.accelerator->key;
      }
      // An item without an accelerator ends at its text, with no trailing space, as in "custom
      // about About Quorvel".
      lines.push_back("custom " + item.id + " " + item.text + (accel.empty() ? "" : " " + accel));
    } else if (item.predefined == PredefinedKind::Separator) {
      lines.push_back("separator");
    } else {
      lines.push_back("predefined " + std::to_string(static_cast<int>(item.predefined)) +
                      (item.text.empty() ? "" : " " + item.text));
      EXPECT_FALSE(item.accelerator) << "predefined items keep the platform's keys";
    }
    // Checked for custom and predefined items alike, because the line itself does not show whether
    // an item is enabled.
    EXPECT_TRUE(item.enabled);
  }
  return lines;
}

// Builds the expected line in the form describe() produces, with the enum value as a number, so
// the two must change together. An empty text leaves just the kind.
std::string predefined(PredefinedKind kind, const std::string& text = {}) {
  return "predefined " + std::to_string(static_cast<int>(kind)) + (text.empty() ? "" : " " + text);
}

TEST(AppMenu, HasTheFiveSubmenusWithTheirItemsInOrder) {
  zelvo::Result<zelvo::Menu> menu = build_app_menu();
  // These are ASSERTs because the code below dereferences the menu and indexes five submenus,
  // which must not happen when the build failed or gave fewer.
  ASSERT_TRUE(menu.ok()) << menu.error();
  ASSERT_EQ(menu->submenus.size(), 5u);
  std::vector<std::string> titles;
  for (const auto& submenu : menu->submenus) {
    titles.push_back(submenu.text);
    EXPECT_TRUE(submenu.enabled);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Quorvel", "Edit", "View", "Window", "Developer"}));

  // The key is compared by its stored name, so the comma key appears as the word "comma" and not
  // as the character.
  EXPECT_EQ(describe(menu->submenus[0]),
            (std::vector<std::string>{"custom about About Quorvel", "custom settings Settings... Ctrl+comma",
                                      "separator", predefined(PredefinedKind::Hide, "Hide Quorvel"),
                                      predefined(PredefinedKind::HideOthers, "Hide Others"),
                                      predefined(PredefinedKind::ShowAll, "Show All"), "separator",
                                      predefined(PredefinedKind::Quit, "Quit Quorvel")}));
  // An entry without a text expects the builder to leave it empty: a label on Undo would lengthen
  // its line and fail the comparison.
  EXPECT_EQ(describe(menu->submenus[1]),
            (std::vector<std::string>{predefined(PredefinedKind::Undo), predefined(PredefinedKind::Redo),
                                      "separator", predefined(PredefinedKind::Cut),
                                      predefined(PredefinedKind::Copy), predefined(PredefinedKind::Paste),
                                      predefined(PredefinedKind::SelectAll)}));
  EXPECT_EQ(
      describe(menu->submenus[2]),
      (std::vector<std::string>{"custom reload Reload Ctrl+r", "custom forcereload Force Reload Ctrl+Shift+r",
                                "separator", predefined(PredefinedKind::Fullscreen, "Toggle Fullscreen")}));
  EXPECT_EQ(describe(menu->submenus[3]),
            (std::vector<std::string>{predefined(PredefinedKind::Minimize),
                                      predefined(PredefinedKind::Maximize, "Zoom"), "separator",
                                      predefined(PredefinedKind::CloseWindow, "Close Window")}));
  EXPECT_EQ(describe(menu->submenus[4]),
            (std::vector<std::string>{"custom devtools Web Inspector Ctrl+Alt+i"}));
}

// Compares both kind and script, so an id without an action must also give an empty script.
// "Reload" and "reload " show that ids are neither case-folded nor trimmed.
TEST(AppMenu, CustomItemsMapToTheirActionsInMainByExactId) {
  struct Case {
    std::string id;
    MenuAction::Kind kind;
    std::string script;
  };
  const Case cases[] = {
      {"reload", MenuAction::Kind::Evaluate, "location.reload()"},
      {"forcereload", MenuAction::Kind::Evaluate, "location.reload(true)"},
      {"settings", MenuAction::Kind::Evaluate,
       "window.dispatchEvent(new CustomEvent('native-open-settings'));"},
      {"devtools", MenuAction::Kind::OpenInspector, ""},
      {"about", MenuAction::Kind::None, ""},
      {"Reload", MenuAction::Kind::None, ""},
      {"reload ", MenuAction::Kind::None, ""},
      {"", MenuAction::Kind::None, ""},
  };
  for (const auto& c : cases) {
    MenuAction action = menu_action_for(c.id);
    EXPECT_EQ(action.kind, c.kind) << c.id;
    EXPECT_EQ(action.script, c.script) << c.id;
  }
  // The length pins the settings script of the table above: 37 characters up to the bracket after
  // CustomEvent, 22 for the quoted event name and 3 to close make 62.
  EXPECT_EQ(std::string(OPEN_SETTINGS_SCRIPT).size(), 62u);
}

// Among the wrong names are a real one with a letter more or less, a capital or a trailing space,
// so prefix matching or ignoring case would fail here.
TEST(NativeCommands, NamesMatchByteForByte) {
  for (const char* name : {"get_port", "check_backend", "open_settings", "start_backend_cmd",
                           "open_native_window", "automation_screenshot_data", "answer_close_request"}) {
    EXPECT_TRUE(is_native_command(name)) << name;
  }
  using namespace std::string_literals;
  // The s suffix keeps a literal's full length, so the last name really holds a NUL and an "x"
  // after "open_native_window"; as a C string it would end at the NUL and match.
  for (const std::string& name : {"get_ports"s, "Get_port"s, "get_port "s, "get_por"s, ""s,
                                  "plugin:shell|open"s, "start_backend"s, "open_native_window\0x"s}) {
    EXPECT_FALSE(is_native_command(name)) << name;
  }
}

TEST(NativeCommands, RunOnlyForOurOwnPagesAndTheLastScreenshotWins) {
  // Empties the slot, which outlives a single test, so that the checks below see only what their
  // own calls put there.
  automation::take_screenshot();
  // The result says whether the handler took the call, not whether the command ran: the refused
  // remote call gives true as well.
  auto call = [](const std::string& name, const std::string& data, bool local_page) {
    zelvo::Invoke invoke(name, zelvo::Json{{"data", data}}, local_page ? "main" : "external-1", local_page,
                         nullptr, nullptr);
    return app_invoke_handler(invoke);
  };
  EXPECT_TRUE(call("automation_screenshot_data", "data:image/png;base64,remote", false));
  EXPECT_FALSE(automation::take_screenshot()) << "a remote page's call is refused before it runs";

  EXPECT_TRUE(call("automation_screenshot_data", "data:image/png;base64,first", true));
  EXPECT_TRUE(call("automation_screenshot_data", "data:image/png;base64,second", true));
  // Taking returns the second value and empties the slot, so the first was overwritten and not
  // queued.
  EXPECT_EQ(automation::take_screenshot(), "data:image/png;base64,second");
  EXPECT_FALSE(automation::take_screenshot());

  EXPECT_FALSE(call("automation_screenshot_datax", "x", true)) << "left to the framework's not-found answer";
  EXPECT_FALSE(automation::take_screenshot());
}

}  // namespace
}  // namespace quorvel::shell
