/*
 * Builds menu items from checked input and turns accelerator text such as "Ctrl+Shift+S" into
 * modifier flags and a GDK key name. A custom item's accelerator goes to parse_accelerator, which
 * splits it at "+", reads the last token through key_name and the tokens before it as modifiers.
 * Bad input comes back as a failed Result whose message quotes the offending text, and custom
 * passes a parse failure on to its own caller.
 */
#include <algorithm>
#include <cctype>
#include <map>

#include "zelvo/menu.h"

namespace zelvo {

namespace {

std::string lower(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Key names of accelerators, as GDK knows them.
Result<std::string> key_name(const std::string& token) {
  static const std::map<std::string, std::string> kNamed{
      {",", "comma"},
      {".", "period"},
      {"/", "slash"},
      {";", "semicolon"},
      {"'", "apostrophe"},
      {"[", "bracketleft"},
      {"]", "bracketright"},
      {"\\", "backslash"},
      {"-", "minus"},
      {"=", "equal"},
      {"`", "grave"},
      {"plus", "plus"},
      {"space", "space"},
      {"tab", "Tab"},
      {"enter", "Return"},
      {"return", "Return"},
      {"escape", "Escape"},
      {"esc", "Escape"},
      {"backspace", "BackSpace"},
      {"delete", "Delete"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "Page_Up"},
      {"pagedown", "Page_Down"},
  };
  // A letter or digit is its own key name in lower case, so "S" gives "s" and does not imply
  // Shift.
  if (token.size() == 1 && std::isalnum(static_cast<unsigned char>(token[0]))) {
    return lower(token);
  }
  auto it = kNamed.find(token.size() == 1 ? token : lower(token));
  if (it != kNamed.end()) return it->second;
  std::string l = lower(token);
  // The length limit keeps the number to two digits, so std::stoi cannot overflow. "f05" gives
  // "F5", while "f0" and "f25" drop through to the failure.
  if (l.size() >= 2 && l.size() <= 3 && l[0] == 'f' && std::all_of(l.begin() + 1, l.end(), ::isdigit)) {
    int n = std::stoi(l.substr(1));
    if (n >= 1 && n <= 24) return "F" + std::to_string(n);
  }
  return failure("unknown key \"" + token + "\" in accelerator");
}

}  // namespace

Result<Accelerator> parse_accelerator(const std::string& text) {
  Accelerator acc;
  std::vector<std::string> tokens;
  std::size_t start = 0;
  // "+" separates tokens; a trailing "+" after a separator is the plus key itself.
  while (start <= text.size()) {
    std::size_t plus = text.find('+', start);
    // In "Ctrl++" the first "+" ends the token "Ctrl" and start becomes 5; the second sits at 5
    // and is the last character, so it is the key.
    if (plus == start && plus + 1 == text.size()) {
      tokens.push_back("plus");
      break;
    }
    if (plus == std::string::npos) {
      // For "Ctrl+" the search restarts at the end of the text and adds an empty token, which the
      // check after the loop rejects. Empty text ends the same way.
      tokens.push_back(text.substr(start));
      break;
    }
    tokens.push_back(text.substr(start, plus - start));
    start = plus + 1;
  }
  if (tokens.empty() || tokens.back().empty()) return failure("invalid accelerator \"" + text + "\"");
  // Repeating a modifier changes nothing. "Ctrl++S" fails here, because its middle token is empty.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    std::string m = lower(tokens[i]);
    if (m == "cmdorctrl" || m == "commandorcontrol" || m == "ctrl" || m == "control" || m == "cmd" ||
        m == "command") {
      acc.ctrl = true;
    } else if (m == "shift") {
      acc.shift = true;
    } else if (m == "alt" || m == "option") {
      acc.alt = true;
    } else if (m == "super" || m == "meta") {
      acc.super = true;
    } else {
      return failure("unknown modifier \"" + tokens[i] + "\" in accelerator \"" + text + "\"");
    }
  }
  Result<std::string> key = key_name(tokens.back());
  if (!key.ok()) return failure(key.error());
  acc.key = key.value();
  return acc;
}

Result<MenuItem> MenuItem::custom(std::string id, std::string text, std::optional<std::string> accelerator,
                                  bool enabled) {
  if (id.empty()) return failure("menu item id must not be empty");
  if (text.empty()) return failure("menu item \"" + id + "\" has no text");
  MenuItem item;
  item.kind = Kind::Custom;
  item.id = std::move(id);
  item.text = std::move(text);
  item.enabled = enabled;
  if (accelerator) {
    Result<Accelerator> acc = parse_accelerator(*accelerator);
    if (!acc.ok()) return failure(acc.error());
    item.accelerator = acc.value();
  }
  return item;
}

Result<MenuItem> MenuItem::predefined_item(PredefinedKind kind, std::string text) {
  MenuItem item;
  item.kind = Kind::Predefined;
  item.predefined = kind;
  item.text = std::move(text);
  return item;
}

MenuItem MenuItem::separator() {
  MenuItem item;
  item.kind = Kind::Predefined;
  item.predefined = PredefinedKind::Separator;
  return item;
}

Result<MenuItem> MenuItem::submenu(std::string title, std::vector<MenuItem> items, bool enabled) {
  if (title.empty()) return failure("submenu title must not be empty");
  MenuItem item;
  item.kind = Kind::Submenu;
  item.text = std::move(title);
  // The children are taken as they come; an empty list is accepted.
  item.children = std::move(items);
  item.enabled = enabled;
  return item;
}

}  // namespace zelvo
