#pragma once
// The time limits a new test group starts with, which are also what the station reads when a
// stored limit is not a positive whole number.

namespace TestGroupDefaults {
inline constexpr int WholeAttemptMinutes = 120; // test_group_time_limit_value
inline constexpr int PerTestSeconds = 40;       // test_time_limit_value
} // namespace TestGroupDefaults
