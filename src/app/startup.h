#pragma once
// Start-up and the run of the game program, apart from main() so tests can drive whole runs.

#include <cstdint>

#include "app/options.h"

namespace ff {

/// The seed of a run's random draws: the one given with --seed; else 1 for a headless run, which stays
/// repeatable, and a fresh one (logged, so the run can be replayed) for a player's windowed game, whose
/// names and crates must not be the same every time it starts.
std::uint64_t runSeed(const Options& options, bool headless);

/// Runs the game with these options to the end. Returns the process exit status: 0 after a normal
/// end; 1 when the game could not start or a screenshot or report could not be written at the end; 2
/// for a bad input file or an output file that cannot be written (a folder, or in a missing folder),
/// refused before the run. Each failure logs one line.
int runGame(const Options& options);

}  // namespace ff
