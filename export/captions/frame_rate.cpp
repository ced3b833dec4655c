#include "export/captions/frame_rate.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tekora {
namespace {

constexpr std::uint64_t kMicroseconds = 1'000'000;

// The draft's fps as written (29.97, 29.970029830932617, 30.0): close enough to a rate to be it.
constexpr double kSameRate = 0.005;

// ⌊microseconds × frames / (seconds × 10^6) + part⌋, where part is 0 (cut) or ½ of a frame's
// (nearest), without the product overflowing: times reach 2^53 µs, rates 10^6 frames.
std::uint64_t Frames(const FrameRate& rate, std::uint64_t microseconds, std::uint64_t part) {
  const std::uint64_t wholeSeconds = microseconds / kMicroseconds;
  const std::uint64_t rest = microseconds % kMicroseconds;
  const std::uint64_t counted = wholeSeconds * rate.frames;
  const std::uint64_t per = rate.seconds * kMicroseconds;
  const std::uint64_t remainder = (counted % rate.seconds) * kMicroseconds + rest * rate.frames;
  return counted / rate.seconds + (remainder + part) / per;
}

}  // namespace

std::uint64_t FrameRate::NearestFrame(std::uint64_t microseconds) const {
  return Frames(*this, microseconds, seconds * kMicroseconds / 2);
}

std::uint64_t FrameRate::FrameFrom(std::uint64_t microseconds) const {
  return Frames(*this, microseconds, seconds * kMicroseconds - 1);
}

std::uint64_t FrameRate::TimecodeFrames() const { return (frames + seconds - 1) / seconds; }

FrameRate FrameRateOf(double fps) {
  const double ntsc = std::round(fps * 1.001);
  if (ntsc >= 1 && std::abs(fps - ntsc * 1000 / 1001) < kSameRate &&
      std::abs(fps - std::round(fps)) >= kSameRate) {
    return {static_cast<std::uint64_t>(ntsc) * 1000, 1001};
  }
  if (std::round(fps) >= 1 && std::abs(fps - std::round(fps)) < kSameRate) {
    return {static_cast<std::uint64_t>(std::round(fps)), 1};
  }
  // At least a thousandth of a frame a second: the rate of a draft's fps of 0.0001 counts too.
  const auto thousandths = std::max<std::uint64_t>(std::llround(fps * 1000), 1);
  const std::uint64_t common = std::gcd(thousandths, std::uint64_t{1000});
  return {thousandths / common, 1000 / common};
}

}  // namespace tekora
