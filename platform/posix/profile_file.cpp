/*
 * Scans the text of a profile line by line for the first matching key inside the named section.
 * Each line is trimmed of spaces, tabs and carriage returns. Blank lines and lines starting with
 * ';' are skipped, a line starting with '[' switches the section, and inside the section the first
 * "key=value" line with a matching key gives the value.
 */
#include "platform/posix/profile_file.h"

namespace refkanji::posix {

namespace {

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Strips quotes only when the same kind of quote stands at both ends; "'a\"" stays as it is.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view content,
                                            std::string_view section,
                                            std::string_view key,
                                            std::size_t maxBytes) {
  // A UTF-8 byte-order mark is dropped, so the first line still matches.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  bool inSection = false;
  while (!content.empty()) {
    const std::size_t lf = content.find('\n');
    std::string_view line = Trim(content.substr(0, lf));
    content.remove_prefix(lf == std::string_view::npos ? content.size() : lf + 1);

    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      const std::string_view name =
          Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      inSection = SameName(name, section);
      continue;
    }
    if (!inSection) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (!SameName(Trim(line.substr(0, equals)), key)) continue;
    std::string_view value = Unquote(Trim(line.substr(equals + 1)));
    // maxBytes 0 leaves the value whole; with maxBytes 4, "abcdef" becomes "abc".
    if (maxBytes > 0 && value.size() > maxBytes - 1) value = value.substr(0, maxBytes - 1);
    return std::string(value);
  }
  return std::nullopt;
}

}  // namespace refkanji::posix
