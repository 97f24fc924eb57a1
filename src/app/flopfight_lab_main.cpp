// The balance lab program: plays the game's headless --autoplay runs in child processes, as many at
// once as there are cores (each game its own process and world, so no game shares state with another
// and one that fails costs only its run), reads back each run's report, and writes the page.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/lab.h"
#include "app/lab_page.h"
#include "engine/core/log.h"

// POSIX leaves this declaration to the program; spawnGame passes it on so that the games inherit
// the lab's environment.
extern char** environ;

namespace {

/// Real seconds between two progress lines.
constexpr double PROGRESS_SECONDS = 0.25;

// Set by the signal handler and read by main's loop, which then starts no more games but still
// waits for the running ones and writes the page.
std::atomic<bool> gStop{false};
void onSignal(int) { gStop = true; }

// What main keeps about a started game until waitpid returns its pid: its place in the plans and
// results, and the two files it writes.
struct Running {
  std::size_t index = 0;
  std::string report;
  std::string log;
};

/// The game program beside this one.
std::string gameBesideLab(const char* argv0) {
  std::error_code ec;
  // The link gives the real path even when the shell found the lab through PATH and argv[0] is a
  // bare name; argv[0] is used only where the link cannot be read.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0, ec);
  return (self.parent_path() / "flopfight").string();
}

// Starts the game without waiting for it and returns its pid, or -1 when it cannot be spawned.
// `argv` only borrows the characters of `game` and `args`, so both must stay unchanged until
// posix_spawn returns.
pid_t spawnGame(const std::string& game, const std::vector<std::string>& args, const std::string& log) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(game.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the open: descriptor 2 becomes a copy of the log's descriptor 1, so both streams
  // share one file and one write position.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, game.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void showProgress(std::size_t done, std::size_t total, std::size_t failed, double seconds) {
  // Assumes that the rest goes at the pace so far: 20 of 100 games in 30 s is 1.5 s a game, so 80
  // more take about 120 s. Before the first game is done there is no pace and it shows 0.
  const double left = done > 0 ? seconds / static_cast<double>(done) * static_cast<double>(total - done) : 0.0;
  std::fprintf(stderr, "\rlab: %zu of %zu games (%zu failed), %.0f s, about %.0f s left   ", done, total, failed,
               seconds, left);
  std::fflush(stderr);
}

}  // namespace

// Returns 2 when the options, the game program or the folder cannot be used and nothing was
// played, 1 when the page could not be written or no game finished, and 0 otherwise; some failed
// games do not change the status while others finish.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string program = std::filesystem::path(argc > 0 ? argv[0] : "flopfight-lab").filename().string();
  const ff::LabParse parsed = ff::parseLabOptions(args);
  if (!parsed.error.empty()) {
    std::cerr << program << ": " << parsed.error << "\n";
    return 2;
  }
  const ff::LabOptions& options = parsed.options;
  if (options.help) {
    std::cout << ff::labUsage(program);
    return 0;
  }
  const std::string game = options.game.empty() ? gameBesideLab(argc > 0 ? argv[0] : "") : options.game;
  if (access(game.c_str(), X_OK) != 0 || std::filesystem::is_directory(game)) {
    std::cerr << program << ": the game program " << game << " is not there or cannot be run (see --game)\n";
    return 2;
  }
  std::error_code ec;
  const std::string runsDir = options.outDir + "/runs";
  std::filesystem::create_directories(runsDir, ec);
  if (ec || !std::filesystem::is_directory(options.outDir)) {
    std::cerr << program << ": the folder " << options.outDir << " cannot be made (" << ec.message() << ")\n";
    return 2;
  }

  const std::vector<ff::LabRunPlan> plans = ff::planRuns(options);
  // hardware_concurrency may return 0 when the count is unknown, and with 0 jobs no game would
  // ever start.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t jobs = options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : cores;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::fprintf(stderr, "lab: %zu games of %.0f game seconds, %zu at once, with %s\n", plans.size(),
               static_cast<double>(options.seconds), jobs, game.c_str());

  const auto started = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  // By plan, so that the numbers come in the same order however the games finish.
  std::vector<std::optional<ff::LabRun>> results(plans.size());
  std::map<pid_t, Running> running;
  std::size_t next = 0, failed = 0, done = 0;
  std::string firstFailure;
  double shown = -1.0;
  // Fills the free places, then sleeps until one child ends, and so on. After a stop the first
  // half turns false, and the loop lasts only until `running` is empty.
  while ((next < plans.size() && !gStop) || !running.empty()) {
    while (next < plans.size() && running.size() < jobs && !gStop) {
      const std::string stem = runsDir + "/" + std::to_string(next);
      Running run{next, stem + ".json", stem + ".log"};
      const pid_t pid = spawnGame(game, ff::runArguments(plans[next], options.seconds, run.report), run.log);
      // Counted before the pid is looked at, so that a plan whose game cannot be started is passed
      // over and not tried again.
      ++next;
      if (pid < 0) {
        ++failed;
        ++done;
        if (firstFailure.empty()) firstFailure = "the game could not be started";
        continue;
      }
      running.emplace(pid, std::move(run));
    }
    // Reached when a stop came in between or the last plans all failed to start; there is no child
    // to wait for.
    if (running.empty()) break;
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto it = running.find(pid);
    if (it == running.end()) continue;
    // Copied because the erase destroys the map's entry, while the index and file names are needed
    // below.
    const Running run = it->second;
    running.erase(it);
    ++done;
    ff::LabRun result{plans[run.index], {}};
    // The report is read only after a clean exit with status 0. A game ended by a signal has no
    // exit status and is told as -1.
    eng::Result read = WIFEXITED(status) && WEXITSTATUS(status) == 0
                           ? ff::readLabReportFile(run.report, result.matches)
                           : eng::Result::failure("the game exited with status " +
                                                  std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                                                  " (see " + run.log + ")");
    if (read) {
      results[run.index] = std::move(result);
      // A good run's files go at once; a failed one keeps its log, which the failure message
      // names.
      std::filesystem::remove(run.report, ec);
      std::filesystem::remove(run.log, ec);
    } else {
      ++failed;
      if (firstFailure.empty()) firstFailure = read.error;
    }
    // A few lines a second at most, and the last one.
    if (const double now = elapsed(); now - shown >= PROGRESS_SECONDS || done == plans.size()) {
      showProgress(done, plans.size(), failed, now);
      shown = now;
    }
  }
  std::fprintf(stderr, "\n");
  // Closes the gaps of failed and never started games while keeping the plans' order.
  std::vector<ff::LabRun> finished;
  for (std::optional<ff::LabRun>& result : results)
    if (result) finished.push_back(std::move(*result));
  if (gStop) std::fprintf(stderr, "lab: stopped; the page shows the %zu games that finished\n", finished.size());
  if (!firstFailure.empty())
    std::fprintf(stderr, "lab: %zu games failed, the first: %s\n", failed, firstFailure.c_str());
  std::filesystem::remove(runsDir, ec);  // only when every run left nothing behind

  // Games that a stop kept from starting are in neither number, so the summary's runs may be fewer
  // than the plans.
  ff::LabSummary summary = ff::summarize(finished, failed);
  summary.wallSeconds = elapsed();
  summary.runSeconds = options.seconds;
  if (eng::Result written = ff::writeLabPage(summary, finished, options.outDir); !written) {
    std::cerr << program << ": " << written.error << "\n";
    return 1;
  }
  if (summary.all.count == 0)
    std::printf("lab: %zu games and no match played in %.0f s\n", summary.runs, summary.wallSeconds);
  else
    std::printf(
        "lab: %zu games, %zu matches in %.0f s; longest stall %.1f s (seed %llu, %s); %zu matches over %.0f s\n",
        summary.runs, summary.all.count, summary.wallSeconds, summary.worstStall.seconds,
        static_cast<unsigned long long>(summary.worstStall.seed), summary.worstStall.crate.c_str(),
        summary.stallsOverLimit, ff::LAB_STALL_LIMIT);
  std::printf("lab: wrote %s/index.html, its charts and lab.json\n", options.outDir.c_str());
  return finished.empty() ? 1 : 0;
}
