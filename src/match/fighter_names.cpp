// Drawn names and local players' names.

#include "match/fighter_names.h"

#include <optional>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/core/world_system.h"

namespace ff {

namespace {

/// The text's lines, split at every "\n"; empty lines stay and nothing is trimmed.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    out.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  out.push_back(text.substr(from));
  return out;
}

/// The name list, read once per world: a list that is missing or too short is told once, not at
/// every name.
class NameList : public eng::WorldSystem {
 public:
  explicit NameList(eng::World& world) : WorldSystem(world) {
    std::optional<std::string> text = world.resources().loadText("NameList");
    if (!text) return;
    lines_ = lines(*text);
    if (lines_.size() < static_cast<std::size_t>(NAME_LINES))
      eng::log::error("the text NameList has " + std::to_string(lines_.size()) + " lines; a name needs " +
                      std::to_string(NAME_LINES));
  }
  /// The lines, or nullptr when they cannot make a name.
  const std::vector<std::string>* names() const {
    return lines_.size() < static_cast<std::size_t>(NAME_LINES) ? nullptr : &lines_;
  }

 private:
  std::vector<std::string> lines_;
};

}  // namespace

std::string drawFighterName(eng::World& world) {
  const std::vector<std::string>* list = world.ensureSystem<NameList>().names();
  if (!list) return {};
  const std::vector<std::string>& names = *list;
  eng::Random& random = world.random();
  const std::string& first = names[static_cast<std::size_t>(random.range(0, NAME_FIRST_PARTS))];
  const std::string& second = names[static_cast<std::size_t>(random.range(NAME_FIRST_PARTS, NAME_LINES))];
  const int number = random.range(0, NAME_NUMBER_LIMIT);
  return first + "-" + second + "-" + std::to_string(number);
}

std::string localPlayerName(int playerIndex) { return "Player " + std::to_string(playerIndex + 1); }

}  // namespace ff
