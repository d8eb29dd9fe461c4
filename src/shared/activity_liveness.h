#pragma once

// How the watchers decide from a stored activity tick whether the agent is alive. The agent writes
// the system tick counter in decimal; the readers compare it with their own tick.

#include <cstdint>
#include <string>

namespace qorvex {

inline constexpr std::uint64_t kMonitorAliveLimitMs = 15000;
inline constexpr std::uint32_t kWatchdogRestartLimitMs = 60000;

// The monitoring window's rule, on "Monitor"/"GetTickCount" of the monitoring file as read (a
// missing key reads as the default "0"): the text as a 64-bit number, 0 when it is not one; a
// value above the current tick (written before a reboot) counts as 0; alive while
// now - value <= 15000.
bool monitor_sees_agent_alive(const std::string& stored_tick, std::uint64_t now_ms);

// The service monitor's rule, on "Monitor"/"GetTickCount" of the run-control file as read: the
// text as a 32-bit number, signed or unsigned, or the current tick when it is missing, not a
// number or out of range; restart when (now - value), in unsigned 32-bit arithmetic, exceeds
// `limit_ms` and so does (now - `grace_from_ms`), the tick at which the monitor started or last
// started the agent. The agent signals every 9 s, so the value is compared with the present and
// not with the previous check: a check period shorter than the signal's must not read a healthy
// agent as hung. The grace lets a freshly started agent write its first tick over the one its hung
// predecessor left; a tick from before a reboot lies "in the future" and wraps to stale.
bool watchdog_must_restart(const std::string& stored_tick, std::uint32_t now_ms,
                           std::uint32_t grace_from_ms,
                           std::uint32_t limit_ms = kWatchdogRestartLimitMs);

} // namespace qorvex
