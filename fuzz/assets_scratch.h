#pragma once
// For the fuzz targets that play their input among the shipped data: a scratch copy of the assets
// folder, removed at exit, and the writing of an input over one of its files.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzing {

/// Copies the shipped assets into a fresh scratch folder named after `target` and returns the copy's
/// path; the folder goes when the process exits. Aborts when no scratch folder can be made.
inline const std::string& copyAssets(const std::string& target) {
  namespace fs = std::filesystem;
  static std::string assets;
  std::string scratch = (fs::temp_directory_path() / ("flopfight-fuzz-" + target + "-XXXXXX")).string();
  if (!mkdtemp(scratch.data())) std::abort();
  assets = scratch + "/assets";
  std::atexit([] { fs::remove_all(fs::path(assets).parent_path()); });
  fs::copy(std::string(FLOPFIGHT_SOURCE_DIR) + "/assets", assets, fs::copy_options::recursive);
  return assets;
}

inline void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzzing
