#include "engine/core/log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace eng::log {
namespace {

// The log is the one process-wide service: every world writes the same file, and lines from
// several test worlds stepping on their own threads must not interleave mid-line.
std::mutex gMutex;
std::FILE* gFile = nullptr;
std::string gPath;
std::size_t gFileBytes = 0;
Level gConsoleLevel = Level::Info;
bool gQuiet = false;
Capture* gCapture = nullptr;
Limits gLimits;

/// The line written last, and how often it came again since.
std::string gLast;
Level gLastLevel = Level::Info;
std::size_t gRepeats = 0;
/// The rate's budget, and the lines left out since the last one written.
double gTokens = Limits{}.burst;
double gLastRefill = 0.0;
std::size_t gLeftOut = 0;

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

double seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

/// `text` with every control character written as an escape (\n, \x1b): a line of the log is one line,
/// free of terminal codes, and a message of several lines still reads as one.
std::string clean(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      out.push_back(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      static const char digits[] = "0123456789abcdef";
      out += "\\x";
      out.push_back(digits[u >> 4]);
      out.push_back(digits[u & 0xF]);
    }
  }
  return out;
}

/// Starts a new file once this one is past its cap; the old one is kept as PATH.1.
void rotateIfFull() {
  if (!gFile || gFileBytes < gLimits.maxFileBytes) return;
  std::fclose(gFile);
  const std::string old = gPath + ".1";
  std::remove(old.c_str());
  std::rename(gPath.c_str(), old.c_str());
  gFile = std::fopen(gPath.c_str(), "w");
  gFileBytes = 0;
}

/// One line to stderr and the file, unfiltered.
void emit(Level level, std::string_view text) {
  if (level >= gConsoleLevel && !gQuiet)
    std::fprintf(stderr, "[%s] %.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
  if (gFile) {
    rotateIfFull();
    if (!gFile) return;
    const int n = std::fprintf(gFile, "[%s] %.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
    if (n > 0) gFileBytes += static_cast<std::size_t>(n);
    std::fflush(gFile);
  }
}

/// Writes what the filters held back: the repeats of the last line, the lines left out.
void emitCounts() {
  if (gRepeats > 0)
    emit(gLastLevel, "(the line before came " + std::to_string(gRepeats) + " more times)");
  gRepeats = 0;
  if (gLeftOut > 0)
    emit(Level::Warning, "(" + std::to_string(gLeftOut) + " lines left out: more than " +
                             std::to_string(static_cast<long long>(gLimits.linesPerSecond)) + " a second)");
  gLeftOut = 0;
}

/// Takes one line from the rate's budget; false when none is left.
bool takeLine() {
  const double now = seconds();
  if (now > gLastRefill) {
    gTokens = std::min(gLimits.burst, gTokens + (now - gLastRefill) * gLimits.linesPerSecond);
    gLastRefill = now;
  }
  if (gTokens < 1.0) return false;
  gTokens -= 1.0;
  return true;
}

}  // namespace

void setLimits(const Limits& limits) {
  std::lock_guard lock(gMutex);
  const Limits defaults;
  gLimits.maxFileBytes = std::max<std::size_t>(limits.maxFileBytes, 1024);
  gLimits.linesPerSecond =
      std::isfinite(limits.linesPerSecond) && limits.linesPerSecond >= 0.0 ? limits.linesPerSecond : defaults.linesPerSecond;
  gLimits.burst = std::isfinite(limits.burst) && limits.burst >= 1.0 ? limits.burst : defaults.burst;
  gTokens = gLimits.burst;
  gLastRefill = seconds();
}

Limits limits() {
  std::lock_guard lock(gMutex);
  return gLimits;
}

bool openFile(const std::string& path) {
  std::lock_guard lock(gMutex);
  if (gFile) std::fclose(gFile);
  gPath = path;
  gFile = std::fopen(path.c_str(), "a");
  gFileBytes = 0;
  if (gFile && std::fseek(gFile, 0, SEEK_END) == 0) {
    const long at = std::ftell(gFile);
    gFileBytes = at > 0 ? static_cast<std::size_t>(at) : 0;
  }
  return gFile != nullptr;
}

void closeFile() {
  std::lock_guard lock(gMutex);
  emitCounts();
  gLast.clear();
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
  const std::string line = clean(text);
  for (Capture* c = gCapture; c; c = c->previous_) {
    c->text_.append(line);
    c->text_.push_back('\n');
  }
  if (line == gLast && level == gLastLevel) {
    ++gRepeats;
    return;
  }
  if (!takeLine()) {
    ++gLeftOut;
    return;
  }
  emitCounts();
  emit(level, line);
  gLast = line;
  gLastLevel = level;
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
