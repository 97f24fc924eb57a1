// Output files are written whole over a regular file or none, and refused over anything else (a
// device, a pipe, a folder) without opening it; nothing of the write is left beside the target.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "engine/core/output_file.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

namespace fs = std::filesystem;

struct Target {
  const char* label;
  std::function<std::string(const TempDir&)> make;  // makes the target, returns its path
  const char* error;                                // empty: written
};

const Target TARGETS[] = {
    {"no file yet", [](const TempDir& d) { return d.file("out.json"); }, ""},
    {"an older file", [](const TempDir& d) { return d.write("out.json", std::string(5000, 'x')); }, ""},
    {"a pipe",
     [](const TempDir& d) {
       mkfifo(d.file("pipe").c_str(), 0600);
       return d.file("pipe");
     },
     "pipe: is not a regular file"},
    {"a device", [](const TempDir&) { return std::string("/dev/full"); }, "/dev/full: is not a regular file"},
    {"a folder",
     [](const TempDir& d) {
       fs::create_directories(d.file("folder"));
       return d.file("folder");
     },
     "folder: is a folder"},
    {"a missing folder", [](const TempDir& d) { return d.file("missing/out.json"); }, "does not exist"},
};

TEST(OutputFile, IsWrittenWholeOverARegularFileOnly) {
  for (const Target& t : TARGETS) {
    SCOPED_TRACE(t.label);
    TempDir dir;
    const std::string target = t.make(dir);
    const auto type = fs::status(target).type();
    eng::Result written = eng::writeOutputFile(target, "new\n");
    if (*t.error) {
      ASSERT_FALSE(written);
      EXPECT_NE(written.error.find(t.error), std::string::npos) << written.error;
      EXPECT_EQ(fs::status(target).type(), type) << "left as it was";
    } else {
      ASSERT_TRUE(written) << written.error;
      EXPECT_EQ(readAll(target), "new\n");
    }
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_EQ(entry.path().string().find(".json."), std::string::npos) << "a temporary left: " << entry.path();
  }
}

}  // namespace
}  // namespace fftest
