/*
 * Sends each message to stderr, an optional file and the chain of captures, under one mutex that
 * also guards the settings. The console level and quiet flag affect stderr only. Captures form a
 * stack linked through previous_, so they must be destroyed in reverse order of creation.
 */
#include "engine/core/log.h"

#include <algorithm>

#include <cstdio>
#include <mutex>

namespace eng::log {
namespace {

// The log is the one process-wide service: every world writes the same file, and lines from
// several test worlds stepping on their own threads must not interleave mid-line.
std::mutex gMutex;
std::FILE* gFile = nullptr;
Level gConsoleLevel = Level::Info;
bool gQuiet = false;
Capture* gCapture = nullptr;

const char* prefix(Level level) {
  switch (level) {
    case Level::Info:
      return "info";
    case Level::Warning:
      return "warning";
    case Level::Error:
      return "error";
  }
  return "info";
}

}  // namespace

bool openFile(const std::string& path) {
  std::lock_guard lock(gMutex);
  // Closing first means a failed open leaves gFile null, and write then skips the file.
  if (gFile) std::fclose(gFile);
  gFile = std::fopen(path.c_str(), "a");
  return gFile != nullptr;
}

void closeFile() {
  std::lock_guard lock(gMutex);
  if (gFile) std::fclose(gFile);
  gFile = nullptr;
}

void setConsoleLevel(Level level) {
  std::lock_guard lock(gMutex);
  gConsoleLevel = level;
}

void setConsoleQuiet(bool quiet) {
  std::lock_guard lock(gMutex);
  gQuiet = quiet;
}

void write(Level level, std::string_view text) {
  std::lock_guard lock(gMutex);
  if (level >= gConsoleLevel && !gQuiet)
    std::fprintf(stderr, "[%s] %.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
  if (gFile) {
    std::fprintf(gFile, "[%s] %.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
    // Flushed per message so that earlier lines are not lost in the buffer if the program crashes.
    std::fflush(gFile);
  }
  // Outer captures receive the text too, without the level prefix; a message with embedded
  // newlines adds several to lineCount.
  for (Capture* c = gCapture; c; c = c->previous_) {
    c->text_.append(text);
    c->text_.push_back('\n');
  }
}

Capture::Capture() {
  std::lock_guard lock(gMutex);
  previous_ = gCapture;
  gCapture = this;
}

Capture::~Capture() {
  std::lock_guard lock(gMutex);
  gCapture = previous_;
}

std::size_t Capture::lineCount() const {
  return static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n'));
}

}  // namespace eng::log
