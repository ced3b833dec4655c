// A draft's frame rate as the formats that count frames write it: a ratio of whole numbers, so
// that 29.97 is exactly 30000/1001 frames a second and a frame's time is never a decimal.
#pragma once

#include <cstdint>

namespace tekora {

struct FrameRate {
  std::uint64_t frames = 30;  // in `seconds`
  std::uint64_t seconds = 1;

  // The frame nearest to `microseconds`, counted from 0.
  std::uint64_t NearestFrame(std::uint64_t microseconds) const;
  // The first frame that starts at or after `microseconds`.
  std::uint64_t FrameFrom(std::uint64_t microseconds) const;
  // Whole frames a timecode's second counts (30 for 29.97), and the multiplier that makes them
  // the rate: frames / seconds = timecodeFrames × multiplier.
  std::uint64_t TimecodeFrames() const;
};

// The rate of a usable fps (above 0): the NTSC rates (23.976, 29.97, 59.94, …) as N × 1000/1001,
// a whole number of frames as itself, anything else to the thousandth of a frame.
FrameRate FrameRateOf(double fps);

}  // namespace tekora
