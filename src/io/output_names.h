#pragma once
// The output files a run is asked to write, checked together before the run starts.

#include <string>
#include <vector>

namespace xmas {

struct NamedOutput {
  std::string option;  // "--wav", "--shot", ...
  std::string path;
};

// UsageError when two outputs name the same regular file: the same path once links
// and "." and ".." are resolved, or a hard link to the same file. Devices, pipes and
// terminals (/dev/null, /dev/stdout) may be named by several.
void checkDistinctOutputs(const std::vector<NamedOutput>& outputs);

// Why no file can be made at `path` (its folder is missing, is no folder, or cannot be written
// in), as the system says it; empty when one can.
std::string outputFolderProblem(const std::string& path);

}  // namespace xmas
