#pragma once
// The remote calls the tests' own probe components register, declared as the game declares its own
// (platform/remote_calls.h), and the table servers in tests relay: the game's calls and these.

#include <array>

#include "platform/remote_calls.h"

namespace fftest {

inline constexpr ff::RemoteCallRule PROBE_CALLS[] = {
    {"RPC_Set", eng::RpcFrom::Owner, {ff::CallParam::Int}},
    // Owner-only on one probe and open on another: open, as the server knows handlers by name alone.
    {"RPC_Shared", eng::RpcFrom::Anyone, {}},
    {"RPC_Touch", eng::RpcFrom::Anyone, {}},
    {"RPC_Ping", eng::RpcFrom::Owner, {ff::CallParam::Int}},
    {"RPC_Aim", eng::RpcFrom::Owner, {ff::CallParam::Vec2, ff::CallParam::Bool}},
    {"RPC_Poke", eng::RpcFrom::Anyone, {}},
    {"RPC_Count", eng::RpcFrom::Anyone, {}},
    {"RPC_Label", eng::RpcFrom::Owner, {ff::CallParam::String, ff::CallParam::Bool}},
};

/// The game's calls followed by the probes'.
inline constexpr auto TEST_CALLS = [] {
  constexpr std::size_t game = std::size(ff::GAME_CALLS), probes = std::size(PROBE_CALLS);
  std::array<ff::RemoteCallRule, game + probes> all{ff::GAME_CALLS[0]};
  for (std::size_t i = 0; i < game; ++i) all[i] = ff::GAME_CALLS[i];
  for (std::size_t i = 0; i < probes; ++i) all[game + i] = PROBE_CALLS[i];
  return all;
}();
inline constexpr ff::CallTable TEST_CALL_TABLE{TEST_CALLS};

}  // namespace fftest
