// The real program with a file of answers on standard input and its output
// in a file: the transcript must match, byte for byte.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

extern char** environ;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

struct Transcript {
  int status = -1;
  std::string output;
};

// Runs `kestrova < answers > transcript` and reports the exit status.
Transcript RunWithAnswers(const std::string& answers) {
  char inputPath[] = "/tmp/kestrova-answers-XXXXXX";
  char outputPath[] = "/tmp/kestrova-transcript-XXXXXX";
  const int input = mkstemp(inputPath);
  const int output = mkstemp(outputPath);
  EXPECT_EQ(write(input, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  lseek(input, 0, SEEK_SET);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  char program[] = KESTROVA_BINARY;
  char* argv[] = {program, nullptr};
  pid_t child = 0;
  Transcript result;
  if (posix_spawn(&child, program, &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(input);
  close(output);
  result.output = ReadFile(outputPath);
  unlink(inputPath);
  unlink(outputPath);
  return result;
}

const std::string kGolden = KESTROVA_GOLDEN_DIR;

// The golden answers end their lines in LF; the same answers with CR LF or
// CR line ends give the same transcript.
TEST(Transcript, TwoAnalysesFromAFileMatchTheGoldenTranscriptWithEveryLineEnd) {
  const std::string answers = ReadFile(kGolden + "/two_analyses.answers");
  for (const std::string_view lineEnd : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(lineEnd)));
    std::string withLineEnd;
    for (char c : answers) {
      if (c == '\n') {
        withLineEnd += lineEnd;
      } else {
        withLineEnd += c;
      }
    }
    const Transcript run = RunWithAnswers(withLineEnd);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, ReadFile(kGolden + "/two_analyses.transcript"));
  }
}

// The first analysis asked for again and again, then the second: a
// transcript of some hundred kilobytes, well past what is held before a
// write, where each repeat reads as the first did.
TEST(Transcript, ManyAnalysesInOneRunGiveAsManyCopiesOfTheirTranscript) {
  const std::string answers = ReadFile(kGolden + "/two_analyses.answers");
  const std::string transcript = ReadFile(kGolden + "/two_analyses.transcript");
  const std::string again = "Perform another (Y/N Then press enter):y\r\n";
  const std::size_t firstAnswers = answers.find("\ny\n") + 3;
  const std::size_t firstTranscript = transcript.find(again) + again.size();
  ASSERT_NE(transcript.find(again), std::string::npos);
  constexpr int kRepeats = 20;
  std::string manyAnswers;
  std::string expected;
  for (int i = 0; i < kRepeats; ++i) {
    manyAnswers += answers.substr(0, firstAnswers);
    expected += transcript.substr(0, firstTranscript);
  }
  manyAnswers += answers.substr(firstAnswers);
  expected += transcript.substr(firstTranscript);
  const Transcript run = RunWithAnswers(manyAnswers);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.size(), expected.size());
  EXPECT_TRUE(run.output == expected) << "the transcripts differ";
}

TEST(Transcript, AnswersEndingAmidTheQuestionsAreInputPastEndOfFile) {
  const std::string answers = ReadFile(kGolden + "/two_analyses.answers");
  // Cut inside the answer to the fuel price of the first analysis.
  const std::string cut = answers.substr(0, answers.find("1.25") + 2);
  const Transcript run = RunWithAnswers(cut);
  EXPECT_EQ(run.status, 62);
  const std::string tail = "Enter average fuel price per gallon i.e. 1.07:1.\r\n"
                           "Input past end of file in module INPUTNUM at address 0003:";
  const std::size_t at = run.output.find(tail);
  ASSERT_NE(at, std::string::npos) << run.output.substr(run.output.size() > 200 ? run.output.size() - 200 : 0);
  EXPECT_EQ(run.output.size(), at + tail.size() + 4 + 2) << "the location's line, then CR LF, and nothing more";
  EXPECT_EQ(run.output.find("Hit any key"), std::string::npos);
}

TEST(Transcript, AnswersEndingAtTheKeyWaitEndWithoutAMessage) {
  const std::string answers = ReadFile(kGolden + "/two_analyses.answers");
  const std::string cut = answers.substr(0, answers.find("10000\n") + 6);
  const Transcript run = RunWithAnswers(cut);
  EXPECT_EQ(run.status, 0);
  const std::string end = "PRESS ANY KEY TO CONTINUE\r\n";
  ASSERT_GE(run.output.size(), end.size());
  EXPECT_EQ(run.output.substr(run.output.size() - end.size()), end);
}

}  // namespace
