/*
 * Records a known set of events in a Metrics object, renders it once and reads single series back
 * out of the text. The same text is then checked line by line against the exposition format, so
 * both the values and the syntax come from one render.
 */
#include "node/metrics.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace rilo::node {
namespace {

// The value of the one sample line that starts with `series` ("name{labels}"), or -1.
double sample(const std::string& text, const std::string& series) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The added space makes the whole series name match, so a longer name with the same beginning
    // is passed over.
    if (line.starts_with(series + " ")) return std::stod(line.substr(series.size() + 1));
  }
  // A missing series gives -1 and not 0, so the cases below that expect 0 also prove that
  // untouched series are rendered.
  return -1;
}

TEST(Metrics, RecordingsMoveOnlyTheirOwnSeries) {
  Metrics m;
  m.record_block(BlockSource::Peer, BlockOutcome::Refused);
  m.record_block(BlockSource::Peer, BlockOutcome::Refused);
  m.record_block(BlockSource::Miner, BlockOutcome::Accepted);
  m.record_tx(true);
  m.record_tx(false);
  m.record_tx(false);
  m.record_peer_frame(true);
  m.record_miner_attempts(70000);
  // Of the two timings only 0.0003 fits under the 0.0005 bound, so that bucket must show 1, while
  // +Inf and the count show 2.
  m.rpc_method("rilo_chainInfo").record(0.0003);
  m.rpc_method("rilo_chainInfo").record(0.2);
  { ScopedTimer timing(m.store_writes()); }
  LatencyHistogram().record(1);  // a handle to nothing records nothing

  // The syncing gauge has no argument of its own; it is expected to be 1 here, with a best peer
  // height of 9 against a height of 7.
  const std::string text = m.render({7, 3, 1e6, 2, 900, 1, 9});
  const std::pair<std::string, double> cases[] = {
      {R"(rilo_blocks_total{outcome="refused",source="peer"})", 2},
      {R"(rilo_blocks_total{outcome="accepted",source="miner"})", 1},
      {R"(rilo_blocks_total{outcome="accepted",source="rpc"})", 0},
      {R"(rilo_transactions_total{outcome="admitted"})", 1},
      {R"(rilo_transactions_total{outcome="refused"})", 2},
      {R"(rilo_peer_frames_total{direction="in"})", 1},
      {R"(rilo_peer_frames_total{direction="out"})", 0},
      {"rilo_miner_nonces_total", 70000},
      {R"(rilo_rpc_request_seconds_count{method="rilo_chainInfo"})", 2},
      {R"(rilo_rpc_request_seconds_bucket{method="rilo_chainInfo",le="0.0005"})", 1},
      {R"(rilo_rpc_request_seconds_bucket{method="rilo_chainInfo",le="+Inf"})", 2},
      {"rilo_store_write_seconds_count", 1},
      {"rilo_height", 7},
      {"rilo_difficulty", 3},
      {"rilo_total_work", 1e6},
      {"rilo_mempool_transactions", 2},
      {"rilo_mempool_bytes", 900},
      {"rilo_peers", 1},
      {"rilo_best_peer_height", 9},
      {"rilo_syncing", 1},
  };
  for (const auto& [series, value] : cases) EXPECT_EQ(sample(text, series), value) << series;

  // Every line is a comment (# HELP / # TYPE) or a sample: name{labels} value.
  const std::regex line_form(
      R"(# (HELP|TYPE) [a-zA-Z_:][a-zA-Z0-9_:]* .+|[a-zA-Z_:][a-zA-Z0-9_:]*(\{[a-zA-Z_][a-zA-Z0-9_]*="[^"]*"(,[a-zA-Z_][a-zA-Z0-9_]*="[^"]*")*\})? [-+0-9.eE]+|[a-zA-Z_:][a-zA-Z0-9_:]*(\{.*\})? \+?Inf)");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // regex_match must cover the entire line, so trailing text or an empty line fails as well.
    EXPECT_TRUE(std::regex_match(line, line_form)) << line;
  }
}

}  // namespace
}  // namespace rilo::node
