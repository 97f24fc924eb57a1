#include "engine/core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace eng {
namespace fs = std::filesystem;

std::string outputFileProblem(const std::string& file) {
  std::error_code ec;
  fs::path path(file);
  fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status)) return "is a folder; expected the name of a file to write";
  if (fs::exists(status) && !fs::is_regular_file(status))
    return "is not a regular file (a device, a pipe or another special file); expected the name of a file to write";
  fs::path folder = path.parent_path();
  if (!folder.empty() && !fs::is_directory(folder, ec)) return "the folder " + folder.string() + " does not exist";
  return {};
}

namespace {

std::string reason(int error) { return std::strerror(error); }

/// Writes all of `bytes` to `fd`, through short writes and interruptions; the errno of a failure, or 0.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

Result writeOutputFile(const std::string& file, std::string_view bytes) {
  if (std::string problem = outputFileProblem(file); !problem.empty())
    return Result::failure("cannot write " + file + ": " + problem);
  // A fresh name of our own beside the target: a stale or planted file of the temporary's name (a pipe
  // would block the open) is never opened.
  std::string temp = file + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return Result::failure("cannot write " + file + ": " + reason(errno));
  temp = name.data();
  ::fchmod(fd, 0644);
  int error = writeAll(fd, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return Result::failure("writing " + file + " failed: " + reason(error));
  }
  // Checked again at the end: the target may have been replaced by something else while the run went on.
  if (std::string problem = outputFileProblem(file); !problem.empty()) {
    ::unlink(temp.c_str());
    return Result::failure("cannot write " + file + ": " + problem);
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    error = errno;
    ::unlink(temp.c_str());
    return Result::failure("cannot move the new content into " + file + ": " + reason(error));
  }
  return Result::success();
}

}  // namespace eng
