#pragma once
// Files the program writes for its user (a screenshot, a run report): written whole or not at all, and
// only over a regular file. The bytes go to a new file beside the target, every write and the close are
// checked, and only then is it renamed onto the target, so that a full disk or a file size limit leaves
// the old file (or none) and an error, never a cut-short file.

#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace eng {

/// Why `file` cannot be written as an output file: a folder, a device, a pipe or another special file,
/// or a file in a folder that does not exist; empty when it can (a regular file, or none yet).
std::string outputFileProblem(const std::string& file);

/// Writes `bytes` as the whole content of `file`; the failure names the file and the reason.
Result writeOutputFile(const std::string& file, std::string_view bytes);

}  // namespace eng
