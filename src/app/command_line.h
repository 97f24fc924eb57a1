#pragma once
// Reading a program's command line against a table of its options, the one way the game's programs
// take "--name value", "--name=value" and bare flags.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ff {

/// Stores an option's value and returns nothing, or returns what the option needs ("needs ...").
using OptionReader = std::function<std::string(const std::string& value)>;

struct OptionTable {
  /// Options that take no value; "--help" and "-h" are among them when the table lists them.
  std::map<std::string, bool*> flags;
  std::map<std::string, OptionReader> valued;
};

/// Reads `args` (the program's name left out) against `table`, in order. Empty when every argument is
/// a known option with a good value; otherwise the message for the user, for the first bad one.
std::string readOptions(const std::vector<std::string>& args, const OptionTable& table);

/// A finite decimal number.
bool parseFloat(const std::string& text, float& out);
/// A whole number of decimal digits alone (no sign, no spaces) below 2^64.
bool parseWhole(const std::string& text, std::uint64_t& out);

}  // namespace ff
