#pragma once
// The debug log: free-text lines to stderr and, once opened, to a log file.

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
