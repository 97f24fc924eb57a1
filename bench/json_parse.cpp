// Reading JSON data files: time against size for long lists, the shape that grows a file most.
//
// Each shape is read at several lengths up to the file size cap: a list of empty objects, a list of
// numbers, and a scripted input file (read and checked as --input reads it). Prints the time, the
// nanoseconds per byte and, per shape, how the cost per byte of the longest list compares with the
// shortest: about 1 when reading is linear in the size (the target is under 2).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/input/scripted_input.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string list(std::size_t count, const std::string& element) {
  std::string text = "[";
  text.reserve(count * (element.size() + 1) + 2);
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += ',';
    text += element;
  }
  return text + "]";
}

struct Shape {
  const char* label;
  std::string element;
  std::vector<std::size_t> counts;
  bool scripted;  // read from a file as --input does, events checked
};

double secondsToRead(const Shape& shape, const std::string& text, const std::string& file) {
  auto start = Clock::now();
  std::string error;
  bool ok = false;
  if (shape.scripted) {
    ok = eng::ScriptedInput::load(file, error).has_value();
  } else {
    ok = eng::Resources::parseJson(text, "bench.json", error).has_value();
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!ok) std::printf("  refused: %s\n", error.c_str());
  return seconds;
}

}  // namespace

int main() {
  eng::log::setConsoleLevel(eng::log::Level::Warning);
  const std::string file = "/tmp/flopfight_json_parse_bench.json";
  const std::vector<Shape> shapes = {
      {"empty objects", "{}", {10'000, 100'000, 1'000'000, 2'700'000}, false},
      {"numbers", "0.5", {10'000, 100'000, 1'000'000, 2'000'000}, false},
      {"scripted input events", R"({"t":1,"type":"quit"})", {1'000, 10'000, 100'000, 380'000}, true},
  };
  bool allLinear = true;
  for (const Shape& shape : shapes) {
    std::printf("%s:\n", shape.label);
    double firstPerByte = 0.0, lastPerByte = 0.0;
    for (std::size_t count : shape.counts) {
      std::string text = list(count, shape.element);
      if (shape.scripted) std::ofstream(file, std::ios::binary) << text;
      // The fastest of three reads: the first of a run also pays for warming the allocator and caches.
      double seconds = secondsToRead(shape, text, file);
      for (int i = 0; i < 2; ++i) seconds = std::min(seconds, secondsToRead(shape, text, file));
      double perByte = seconds * 1e9 / static_cast<double>(text.size());
      if (firstPerByte == 0.0) firstPerByte = perByte;
      lastPerByte = perByte;
      std::printf("  %9zu elements, %8.2f MB: %8.3f s, %6.1f ns per byte\n", count,
                  static_cast<double>(text.size()) / 1e6, seconds, perByte);
    }
    double ratio = lastPerByte / firstPerByte;
    allLinear = allLinear && ratio < 2.0;
    std::printf("  cost per byte, longest against shortest: %.2f (linear: about 1, target under 2)\n", ratio);
  }
  std::remove(file.c_str());
  std::printf("reading is linear in the size: %s\n", allLinear ? "yes" : "NO");
  return 0;
}
