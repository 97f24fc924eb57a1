#pragma once
// The debug log: free-text lines to stderr and, once opened, to a log file. Lines often carry text from
// outside (names, paths, what a peer sent), so every control character in them is written as an escape
// (\n, \x1b), one line is never more than one line; a line the same as the one before is counted rather than written
// again, lines beyond a rate are counted and left out, and a file grown past its cap is rotated to
// PATH.1, so that no sender can fill a disk or bury the lines that matter.

#include <cstddef>
#include <string>
#include <string_view>

namespace eng::log {

enum class Level { Info, Warning, Error };

/// Appends every later line to `path` as well as stderr. Returns false (and keeps logging to stderr)
/// when the file cannot be opened. Call from the main thread before the first frame.
bool openFile(const std::string& path);
void closeFile();

/// Lines at or above `level` reach stderr; the file gets every line. Tests raise it to keep output quiet.
void setConsoleLevel(Level level);
/// No line reaches stderr while `quiet` (the file and captures still get every one): for fuzzing, where
/// nearly every input is refused with a line.
void setConsoleQuiet(bool quiet);

/// What the log writes at most to stderr and the file (captures get every line).
struct Limits {
  /// Bytes of the file before it becomes PATH.1 (replacing an older one) and a new one starts.
  std::size_t maxFileBytes = 4 * 1024 * 1024;
  /// Lines written per second on average, and at once above that.
  double linesPerSecond = 50.0;
  double burst = 500.0;
};
void setLimits(const Limits& limits);
Limits limits();

void write(Level level, std::string_view text);
inline void info(std::string_view text) { write(Level::Info, text); }
inline void warning(std::string_view text) { write(Level::Warning, text); }
inline void error(std::string_view text) { write(Level::Error, text); }

/// Test hook: every line written while a capture is alive is also appended to `lines`.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  const std::string& text() const { return text_; }
  bool contains(std::string_view needle) const { return text_.find(needle) != std::string::npos; }
  /// Lines captured so far.
  std::size_t lineCount() const;

 private:
  friend void write(Level, std::string_view);
  std::string text_;
  Capture* previous_ = nullptr;
};

}  // namespace eng::log
