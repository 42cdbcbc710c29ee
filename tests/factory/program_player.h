// Plays a program through a fresh engine at 48 kHz for the program-level render tests: notes
// at set times, rendered in host blocks, the output kept as float samples.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/qz_engine.h"
#include "library/factory_bank.h"
#include "library/program_record.h"
#include "library/session.h"
#include "params/param_registry.h"
#include "tests/engine/voices/sine_program.h"

namespace velkor {

inline constexpr double kPlayerRate = 48000.0;

struct TimedNote {
  double on, off;  // seconds
  int key;
  int velocity = 100;
};

// The factory program of that name, loaded as the library loads it.
inline ProgramRecord factoryProgram(std::string_view name) {
  ProgramRecord record;
  initProgram(record);
  for (const FactoryProgram& f : kFactoryPrograms) {
    if (name != f.name) continue;
    programFromText(record, f.text, "");
    record.name = f.name;
    return record;
  }
  ADD_FAILURE() << "no factory program " << name;
  return record;
}

class ProgramPlayer {
 public:
  explicit ProgramPlayer(const ProgramRecord& program, int polyphony = 64) : engine_(std::make_unique<QzEngine>(Session::shared())) {
    engine_->applyOptions();
    engine_->polyphony = polyphony;
    engine_->updateSampleRate(kPlayerRate);
    engine_->replaceProgram(program);
  }

  void play(const std::vector<TimedNote>& notes) {
    for (const TimedNote& n : notes) {
      events_.push_back({frame(n.on), {0, 0x90, static_cast<uint8_t>(n.key), static_cast<uint8_t>(n.velocity)}});
      events_.push_back({frame(n.off), {0, 0x80, static_cast<uint8_t>(n.key), 0}});
    }
    std::stable_sort(events_.begin(), events_.end(), [](const Timed& a, const Timed& b) { return a.frame < b.frame; });
  }

  // Renders one more host block (512 frames) onto left and right.
  void renderBlock() {
    constexpr int kBlock = 512;
    std::vector<MidiEvent> block;
    while (next_ < events_.size() && events_[next_].frame < rendered_ + kBlock) {
      MidiEvent e = events_[next_++].midi;
      e.sampleOffset = static_cast<int32_t>(std::max<int64_t>(0, events_[next_ - 1].frame - rendered_));
      block.push_back(e);
    }
    float l[kBlock], r[kBlock];
    engine_->processBlock(l, r, kBlock, block.data(), static_cast<int>(block.size()), 120.0);
    left.insert(left.end(), l, l + kBlock);
    right.insert(right.end(), r, r + kBlock);
    rendered_ += kBlock;
  }

  void renderFor(double seconds) {
    while (rendered_ < frame(seconds)) renderBlock();
  }

  static int64_t frame(double seconds) { return std::llround(seconds * kPlayerRate); }

  std::vector<float> left, right;

 private:
  struct Timed {
    int64_t frame;
    MidiEvent midi;
  };
  std::unique_ptr<QzEngine> engine_;
  std::vector<Timed> events_;
  size_t next_ = 0;
  int64_t rendered_ = 0;
};

}  // namespace velkor
