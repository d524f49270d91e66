/*
 * Builds a shell command for the card program, runs it in a folder of its own and waits for it to
 * end, then loads the trace and text dump into a CardRun. The query methods parse that stored
 * trace on each call, while screenshots are read from the folder on demand, so it must still exist
 * then.
 */
#include "card_runner.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "display/surface.h"
#include "machine/page_pixels.h"

namespace xmas::e2e {

namespace fs = std::filesystem;

namespace {

// The quotes keep the shell from splitting or expanding the text; s must not contain a single
// quote itself.
std::string quoted(const std::string& s) {
  return "'" + s + "'";
}

}  // namespace

std::vector<uint8_t> CardRun::shot(const std::string& name) const {
  const RgbImage image = readPng((dir / name).string());
  std::vector<uint8_t> indices(static_cast<std::size_t>(image.width) * image.height, 16);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const uint32_t rgb =
        0xFF000000u | image.rgb[3 * i] << 16 | image.rgb[3 * i + 1] << 8 | image.rgb[3 * i + 2];
    for (uint8_t c = 0; c < 16; ++c) {
      // Only an exact colour match counts, and the lowest matching index wins; without a match the
      // 16 from the initial fill remains.
      if (colorValueToArgb(DEFAULT_PALETTE[c]) == rgb) {
        indices[i] = c;
        break;
      }
    }
  }
  return indices;
}

std::vector<double> CardRun::times(const std::string& event) const {
  std::vector<double> result;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t space = line.find(' ');
    // The whole rest of the line must match, so "pass 1" does not also find "pass 10".
    if (space != std::string::npos && line.substr(space + 1) == event)
      result.push_back(std::stod(line.substr(0, space)));
  }
  return result;
}

std::vector<int> CardRun::phraseSteps() const {
  std::vector<int> steps;
  std::istringstream lines(trace);
  std::string time, event;
  int value = 0;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    if (words >> time >> event && event == "phrase" && words >> value) steps.push_back(value);
  }
  return steps;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

CardRun runCard(const std::string& name, const std::string& script, double until,
                const std::vector<std::string>& options) {
  CardRun run;
  run.dir = fs::path(XMAS_BINARY_DIR) / "e2e-runs" / name;
  // Results left by an earlier run of the same name would otherwise be read as this run's. Runs
  // whose folders are still needed must therefore have different names.
  fs::remove_all(run.dir);
  fs::create_directories(run.dir);
  // The temporary stream closes at the end of this statement, so the script is on disk before the
  // program starts.
  std::ofstream(run.dir / "input.txt") << script;
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on an operator+ chain
  // that starts with a literal.
  std::string command = "cd ";
  command += quoted(run.dir.string());
  command += " && ";
  command += quoted(std::string(XMAS_BINARY_DIR) + "/xmascard");
  command += " --headless --input input.txt --trace trace.txt --text-dump text.txt --until ";
  command += std::to_string(until);
  // A picture named by the caller replaces the default one, and a relative path is taken from the
  // run's folder because of the cd.
  if (std::find(options.begin(), options.end(), "--picture") == options.end()) {
    command += " --picture ";
    command += quoted(std::string(XMAS_BINARY_DIR) + "/xmas.ddr");
  }
  for (const std::string& o : options) {
    command += ' ';
    command += quoted(o);
  }
  command += " >stdout.txt 2>stderr.txt";
  const int raw = std::system(command.c_str());
  // The raw value is a wait status, not an exit code; -1 marks a shell that could not be started
  // or did not exit normally.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.trace = slurp(run.dir / "trace.txt");
  run.textDump = slurp(run.dir / "text.txt");
  return run;
}

}  // namespace xmas::e2e
