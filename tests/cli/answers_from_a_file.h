// kestrova started on the emulated terminal with its standard input from a
// file, as `kestrova < answers.txt` typed at a terminal.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "tests/harness/vterm_terminal.h"
#include "tests/support/scratch_dir.h"

namespace kestrova::testing {

// Writes `answers` into `scratch` and gives the launch that reads them.
inline LaunchOptions AnswersFromAFile(const ScratchDir& scratch, const std::string& answers,
                                      std::vector<std::string> args = {}) {
  const std::string path = scratch.Path("answers.txt");
  std::ofstream(path, std::ios::binary) << answers;
  LaunchOptions launch;
  launch.path = KESTROVA_PROGRAM_PATH;
  launch.args = std::move(args);
  launch.input = Stream::kFile;
  launch.inputFile = path;
  return launch;
}

}  // namespace kestrova::testing
