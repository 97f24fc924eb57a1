/*
 * Walks the arguments once from left to right, looking each up first among the table's flags and
 * then among its valued options, and stops at the first problem, which it returns as text. What
 * earlier arguments stored stays stored after a failure. The number parsers serve the option
 * readers and write their output only on success.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace ff {

std::string readOptions(const std::vector<std::string>& args, const OptionTable& table) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool inlineValue = false;
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    }
    if (auto flag = table.flags.find(arg); flag != table.flags.end()) {
      if (inlineValue) return arg + " takes no value";
      *flag->second = true;
      continue;
    }
    auto it = table.valued.find(arg);
    if (it == table.valued.end()) return "unknown option \"" + args[i] + "\" (see --help)";
    if (!inlineValue) {
      // The next argument is taken as the value whatever it looks like, even when it starts with
      // dashes.
      if (i + 1 >= args.size()) return arg + " needs a value (see --help)";
      value = args[++i];
    }
    if (std::string problem = it->second(value); !problem.empty())
      return arg + " " + problem + ", got \"" + value + "\"";
  }
  return {};
}

bool parseFloat(const std::string& text, float& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool parseWhole(const std::string& text, std::uint64_t& out) {
  // 2^64 - 1 has 20 digits; a larger number of 20 digits is caught by errno below.
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

}  // namespace ff
