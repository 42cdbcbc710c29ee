// The standalone application's work for one audio block once its MIDI is collected: while the
// instrument is idle and its output has stayed quiet, silence without rendering; otherwise
// the plug-in instance renders, and the block's peak decides whether the quiet time grows.
#pragma once

#include <atomic>
#include <cstdint>

namespace velkor {

class PluginInstance;

class BlockRenderer {
 public:
  explicit BlockRenderer(PluginInstance& instance) : instance_(instance) {}

  // Any thread but audio, before blocks at that rate: the quiet time before sleeping.
  void setSampleRate(double rate);
  // Audio thread: frames into outL/outR from the instance's collected events (emptied).
  // Never allocates and never waits.
  void render(float* outL, float* outR, int frames, double tempo);
  // Audio thread, or before the audio starts: forget the quiet time (a new client).
  void reset() { quietFrames_ = 0; }
  // Audio thread: whether the last block was silence without rendering.
  bool sleeping() const { return sleeping_; }

 private:
  PluginInstance& instance_;
  std::atomic<uint32_t> sleepAfterFrames_{UINT32_MAX};
  uint32_t quietFrames_ = 0;
  bool sleeping_ = false;
};

}  // namespace velkor
