// The web page's host: the console in a terminal widget (xterm.js), drawn by
// the same renderer and read through the same key decoder as a real
// terminal; or, for a run from an answer file, the file as standard input
// and the transcript as standard output, with nothing shown.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "console/host.h"

namespace kestrova::console::host {

struct WebHostOptions {
  // True: the keys come from these bytes, as from a redirected standard
  // input, and the output goes to the page's transcript.
  bool answersFromFile = false;
  std::string_view answers;
  // The transcript goes to the page in pieces of about this many bytes, so
  // that neither side ever holds the whole of a large one in one string.
  std::size_t transcriptPiece = std::size_t{1} << 20;
};

class WebHost final : public Host {
 public:
  explicit WebHost(WebHostOptions options);
  ~WebHost() override;  // writes out what is left of the transcript
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  bool stdinIsTerminal() const override;
  bool stdoutIsTerminal() const override;
  void Present(const Screen& screen) override;
  void WriteStdout(std::string_view bytes) override;
  void Bell() override;
  InputStatus ReadKeys(std::deque<Key>& keys, std::chrono::milliseconds timeout) override;
  InputStatus ReadBytes(std::vector<char>& bytes, std::chrono::milliseconds timeout) override;
  bool showsScreen() const override;
  void WriteStderr(std::string_view line) override;
  void DiscardTypeahead() override;
  void Sleep(std::chrono::milliseconds duration) override;
  void Restore(const Screen& screen) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kestrova::console::host
