// Where the arpeggiator sends the notes it plays: the engine's direct note paths.
#pragma once

namespace velkor {

class NoteSink {
 public:
  // Audio thread: start or release a note as a key on channel (0…15) would.
  virtual void noteOn(int channel, int key, int velocity) = 0;
  virtual void noteOff(int channel, int key) = 0;

 protected:
  ~NoteSink() = default;
};

}  // namespace velkor
