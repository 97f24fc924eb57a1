// The game program: reads the command line, opens the first scene of the build list (or the one asked
// for) and runs it in a window or headless.

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "app/options.h"
#include "app/report.h"
#include "app/startup.h"
#include "engine/core/large_pages.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

/// Tells the page that the game could not start (it shows why, from the log).
EM_JS(void, tellPageFailed, (int status), {
  if (Module.flopfightEnded) Module.flopfightEnded(status);
});
#endif

int main(int argc, char** argv) {
  eng::preferLargePages();
  std::vector<std::string> args(argv + 1, argv + argc);
  ff::ParseResult parsed = ff::parseOptions(args);
  std::string program = std::filesystem::path(argc > 0 ? argv[0] : "flopfight").filename().string();
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), parsed.error.c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(ff::usage(program).c_str(), stdout);
    return 0;
  }
  const int status = ff::runGame(parsed.options);
#ifdef __EMSCRIPTEN__
  if (status != 0) tellPageFailed(status);
#endif
  return status;
}
