#pragma once
// The remote calls participants may send one another, declared once: each handler name the game
// registers, who may send it, and its parameter types in order. The room server reads only this table
// (it links none of the game's components): a call whose name is not here, whose sender the rule does
// not allow, or whose arguments differ from the declared parameters is dropped there, before it reaches
// anyone. A test holds the game's handler registrations to it, so a handler added without its line here
// fails that test rather than being refused online. Header only, so the server needs nothing of this
// layer's code.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "engine/core/math.h"
#include "engine/core/registry.h"

namespace ff {

/// A parameter's type as the network carries it: its place in a call argument's variant.
enum class CallParam : std::uint8_t { Bool, Int, Float, String, Vec2 };
static_assert(std::is_same_v<std::variant_alternative_t<0, eng::CallArg>, bool> &&
                  std::is_same_v<std::variant_alternative_t<1, eng::CallArg>, std::int32_t> &&
                  std::is_same_v<std::variant_alternative_t<2, eng::CallArg>, float> &&
                  std::is_same_v<std::variant_alternative_t<3, eng::CallArg>, std::string> &&
                  std::is_same_v<std::variant_alternative_t<4, eng::CallArg>, eng::Vec2>,
              "CallParam follows the order of the call argument's types");

/// Parameters one declared call takes at most (the game's take two).
inline constexpr std::size_t MAX_DECLARED_PARAMS = 4;

/// One declared call.
struct RemoteCallRule {
  std::string_view name;
  /// Who may send it: anyone, or only the owner of the view it comes through.
  eng::RpcFrom from = eng::RpcFrom::Owner;
  std::array<CallParam, MAX_DECLARED_PARAMS> params{};
  std::size_t paramCount = 0;

  constexpr RemoteCallRule() = default;
  constexpr RemoteCallRule(std::string_view n, eng::RpcFrom f, std::initializer_list<CallParam> ps)
      : name(n), from(f), paramCount(ps.size()) {
    std::size_t i = 0;
    for (CallParam p : ps) params[i++] = p;
  }
  constexpr std::span<const CallParam> parameters() const { return {params.data(), paramCount}; }
  /// The arguments are exactly the declared parameters: as many, each of its type.
  bool accepts(const eng::CallArgs& args) const {
    if (args.size() != paramCount) return false;
    for (std::size_t i = 0; i < paramCount; ++i)
      if (args[i].index() != static_cast<std::size_t>(params[i])) return false;
    return true;
  }
};

/// A set of declared calls; names are unique within one.
using CallTable = std::span<const RemoteCallRule>;

/// The game's calls. `RPC_GetBoneBonus` comes from whoever saw the event; the rest only from the owner
/// of the view they travel through (a pick-up drops what the hand holds: from anyone else it would
/// disarm another player's fighter on every screen).
inline constexpr RemoteCallRule GAME_CALLS[] = {
    {"RPC_SetHealth", eng::RpcFrom::Owner, {CallParam::Int}},
    {"RPC_DestroySelf", eng::RpcFrom::Owner, {}},
    {"RPC_OnInteract", eng::RpcFrom::Owner, {}},
    {"RPC_OnAttack", eng::RpcFrom::Owner, {CallParam::Vec2}},
    {"RPC_SelectWeapon", eng::RpcFrom::Owner, {CallParam::Bool, CallParam::Int}},
    {"RPC_GetBoneBonus", eng::RpcFrom::Anyone, {CallParam::Int}},
    {"RPC_DisableWeapon", eng::RpcFrom::Owner, {CallParam::Int}},
    {"RPC_UpdateAnimations", eng::RpcFrom::Owner, {CallParam::Vec2}},
};
inline constexpr CallTable GAME_CALL_TABLE{GAME_CALLS};

/// The rule of `name` in `table`; null when it declares no such call.
inline const RemoteCallRule* findCall(CallTable table, std::string_view name) {
  for (const RemoteCallRule& rule : table)
    if (rule.name == name) return &rule;
  return nullptr;
}

/// "int", "vec2", ... as the registry names a handler's parameter types.
constexpr std::string_view callParamName(CallParam p) {
  switch (p) {
    case CallParam::Bool:
      return "bool";
    case CallParam::Int:
      return "int";
    case CallParam::Float:
      return "float";
    case CallParam::String:
      return "string";
    case CallParam::Vec2:
      return "vec2";
  }
  return "?";
}

}  // namespace ff
