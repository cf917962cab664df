// What a host reports when it cannot carry on.
#pragma once

namespace kestrova::console {

// What a host met and cannot carry on from: it throws this from the call
// that met it (its constructor, WriteStdout, ReadKeys, Restore), having
// changed nothing or with the terminal given back by its destructor. The
// program decides what to say and which status to end with.
struct HostFault {
  enum class Kind : unsigned char {
    kNoControlSequences,  // the terminal takes none, and it is needed
    kOutputFailed,        // writing redirected standard output failed
    kInputFailed,         // reading redirected standard input failed
    kCount,               // not a kind: how many there are
  };
  Kind kind;
  int error = 0;  // the errno the system gave, or 0
};

}  // namespace kestrova::console
