// The real program run with its standard input, output and error all
// redirected to files, as a script runs it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace kestrova::testing {

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

struct RedirectedRun {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Standard output goes to `device` when one is named (such as /dev/full),
// otherwise to a file read back into `out`.
inline RedirectedRun RunRedirected(const std::vector<std::string>& args, const std::string& input = "",
                                   const char* device = nullptr) {
  char inputPath[] = "/tmp/kestrova-cli-in-XXXXXX";
  char outPath[] = "/tmp/kestrova-cli-out-XXXXXX";
  char errPath[] = "/tmp/kestrova-cli-err-XXXXXX";
  const int in = ::mkstemp(inputPath);
  const int out = device != nullptr ? ::open(device, O_WRONLY) : ::mkstemp(outPath);
  const int err = ::mkstemp(errPath);
  RedirectedRun run;
  if (in < 0 || out < 0 || err < 0 ||
      ::write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    return run;
  }
  ::lseek(in, 0, SEEK_SET);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  std::string program = KESTROVA_PROGRAM_PATH;
  std::vector<char*> argv{program.data()};
  std::vector<std::string> copies(args);
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : {in, out, err}) ::close(fd);
  if (device == nullptr) {
    run.out = ReadWholeFile(outPath);
    ::unlink(outPath);
  }
  run.err = ReadWholeFile(errPath);
  ::unlink(inputPath);
  ::unlink(errPath);
  return run;
}

}  // namespace kestrova::testing
