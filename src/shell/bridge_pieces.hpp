#pragma once
// A page's long message arrives in pieces: the bridge's relay sends a JSON
// text longer than a piece as its first piece ("F" + text), middle pieces
// ("M" + text) and its last piece ("L" + text), one at a time, each answered
// before the next goes, so that the main thread takes a long message in small
// steps and answers other calls in between. A short message comes whole, as
// its JSON text (which begins with "{"). The pieces of one page's messages
// never interleave: the relay sends one long message at a time.

#include <string>
#include <string_view>
#include <vector>

namespace lumivane::shell {

class BridgePieces {
 public:
  enum class Kind {
    kWhole,      // `text` holds a whole message
    kPiece,      // taken; the message goes on in further pieces
    kMalformed,  // a middle or last piece of no message begun
  };
  struct Outcome {
    Kind kind;
    // The whole message's text, in the pieces it came in: joined where its
    // size costs nothing to the thread that takes the pieces.
    std::vector<std::string> text;
  };

  // Takes one message as the relay sent it.
  Outcome add(std::string_view message);
  // Forgets a message begun: its page is gone.
  void reset() {
    pending_.clear();
    begun_ = false;
  }

 private:
  std::vector<std::string> pending_;
  bool begun_ = false;
};

}  // namespace lumivane::shell
