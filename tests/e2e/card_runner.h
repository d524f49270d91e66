#pragma once
// Runs the real xmascard binary headless with an input script and reads what it wrote.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "io/png_file.h"

namespace xmas::e2e {

struct CardRun {
  int status = -1;
  std::string trace;     // the --trace file
  std::string textDump;  // the --text-dump file
  std::filesystem::path dir;
  // A shot written by the run, as palette indices (index 16 for a colour not in the palette).
  std::vector<uint8_t> shot(const std::string& name) const;
  // Card times of the trace lines naming this event ("menu", "choice 2", "pass 3", ...).
  std::vector<double> times(const std::string& event) const;
  // The values of "phrase N" lines, in order.
  std::vector<int> phraseSteps() const;
};

// Runs `xmascard --headless --until UNTIL` with the script, the extra options (shots name
// files relative to the run's folder, as "pass:1=a.png"), a trace and a text dump.
CardRun runCard(const std::string& name, const std::string& script, double until,
                const std::vector<std::string>& options = {});

// The whole file, as bytes; empty when it cannot be read.
std::string slurp(const std::filesystem::path& path);

// The palette index of a pixel in a shot.
inline uint8_t at(const std::vector<uint8_t>& shot, int x, int y) {
  return shot[y * 640 + x];
}

}  // namespace xmas::e2e
