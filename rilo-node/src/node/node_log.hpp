// The node's event lines (peers, sync progress, blocks from peers): one line each on standard
// error, "{UTC time} rilo-node: {text}", apart from the fixed lines of standard output. They
// can be turned off (--quiet). Safe to call from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rilo::node {

// Writes one event line, unless the log is quiet.
void log_event(std::string_view text);

// Turns the event lines off (true) or on; they are on until told otherwise.
void set_event_log_quiet(bool quiet);

// Sends the lines to `sink` instead of standard error (tests); an empty function restores it.
void set_event_log_sink(std::function<void(std::string_view line)> sink);

// "2026-12-30T15:04:05Z rilo-node: {text}" and a line end, for a Unix time in seconds.
std::string format_event_line(std::uint64_t unix_secs, std::string_view text);

}  // namespace rilo::node
