#include "update/download_progress.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace lumivane::update {
namespace {

TEST(DownloadProgress, FollowsTheProgressRule) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t count;
    std::optional<std::uint64_t> total;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {16, 64, 25},           // 24.5 rounds away from zero
      {1000, 1000000, 1},     // 0.098 would be 0: never sent
      {0, 1000, 1},           // nothing yet still shows 1
      {994900, 1000000, 98},  // 97.5002
      {989795, 1000000, 97},  // 96.99991
      {500, 1000, 49},
      {1000, 1000, 98},  // the whole download
      {1001, 1000, 98},  // more than announced
      {kMax, 1, 98},     // far beyond: saturates, then 98
      {kMax, kMax, 98},
      {1, kMax, 1},
      {123, std::nullopt, 35},  // no total
      {0, std::nullopt, 35},
      {kMax, std::nullopt, 35},
      {123, 0, 35},  // a total of 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(download_progress(c.count, c.total), c.expected)
        << c.count << " of " << (c.total ? std::to_string(*c.total) : "none");
  }
}

}  // namespace
}  // namespace lumivane::update
