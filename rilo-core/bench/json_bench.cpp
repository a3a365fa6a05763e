// JSON parse and compact-write throughput on a ~1 MB state-like document, with
// nlohmann's own DOM parse and dump of the same text as the reference in the same run;
// then the record forms on the hot paths: a full block (store writes, sync) and the peer
// "Blocks" answer, written, read back and built as a document.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "rilo/state/block.hpp"
#include "rilo/wire/json.hpp"
#include "rilo/wire/json_read.hpp"
#include "rilo/wire/transaction_json.hpp"

namespace json = rilo::wire::json;

namespace {

// Accounts keyed by address-like names, plus a list of transaction-like records.
const std::string& document() {
  // The text is built once, on first use, and the library and reference benchmarks then read the
  // same bytes.
  static const std::string text = [] {
    json::Value root = json::Value::empty_object();
    // add returns a reference to the stored child, so filling accounts fills root in place. The
    // accounts are complete before "txs" is added, and this reference is not used after root grows
    // again.
    json::Value& accounts = root.add("accounts", json::Value::empty_object());
    for (std::uint64_t i = 0; i < 8000; ++i) {
      json::Value& account = accounts.add(
          "rilo1qq" + std::to_string(1000000000000000000ULL + i * 7919) + "xyzxyzxyzxyzxyzxyzxyz",
          json::Value::empty_object());
      // The shift pushes each balance except the first beyond 64 bits (1 << 70 is already past
      // 2^64), so the 128-bit number path is exercised. The largest, 7999 << 70, stays below 2^83.
      account.add("balance_pulse", json::Value::from_u128(static_cast<rilo::u128>(i) << 70));
      account.add("nonce", json::Value::from_u64(i % 97));
    }
    json::Value& txs = root.add("txs", json::Value::empty_array());
    for (std::uint64_t i = 0; i < 500; ++i) {
      json::Value& tx = txs.push(json::Value::empty_object());
      tx.add("chain_id", json::Value::from_u64(7));
      tx.add("nonce", json::Value::from_u64(i));
      // Each signature is one hex digit repeated 1000 times, and the digit cycles with i: record
      // 17 gets 17 % 16 = 1, hence '1'.
      tx.add("signature_hex", json::Value(std::string(1000, "0123456789abcdef"[i % 16])));
    }
    return json::to_compact(root);
  }();
  return text;
}

void BM_Parse(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto v = json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse);

void BM_WriteCompact(benchmark::State& state) {
  // Parsing happens once, outside the timed loop. The result is dereferenced unchecked, which
  // relies on document() being text that this library wrote itself.
  const json::Value v = *json::parse(document());
  std::string out;
  for (auto _ : state) {
    // Clearing keeps the buffer's capacity in practice, so later passes mostly measure writing and
    // not allocation. It also leaves exactly one document in out after the loop, which the byte
    // count below depends on.
    out.clear();
    json::write_compact(v, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_WriteCompact);

void BM_WriteSorted(benchmark::State& state) {
  // The input and the reused buffer are the same as in BM_WriteCompact, so a difference between
  // the two results comes from the writer.
  const json::Value v = *json::parse(document());
  std::string out;
  for (auto _ : state) {
    out.clear();
    json::write_sorted(v, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_WriteSorted);

// The order of these fields is what the reader callback in BM_ReadRecords sees as its index: 0 is
// the balance, 1 the nonce. Reordering them means changing that callback too.
constexpr std::array<json::Field, 2> ACCOUNT_FIELDS = {{{"balance_pulse"}, {"nonce"}}};
const json::RecordShape ACCOUNT{"AccountState", ACCOUNT_FIELDS};

// The typed readers over the parsed accounts (record reader, u128 and u64).
void BM_ReadRecords(benchmark::State& state) {
  const json::Value v = *json::parse(document());
  // This points into v, so v must live as long as the loop. The lookup is dereferenced directly
  // because document() puts "accounts" at the top level.
  const json::Value& accounts = *v.find("accounts");
  for (auto _ : state) {
    rilo::u128 total = 0;
    auto r =
        json::read_map(accounts, [&](std::string_view, const json::Value& a) -> json::ReadStatus {
          rilo::u128 balance = 0;
          std::uint64_t nonce = 0;
          // The callback picks the typed reader by field index, and each one stores into a local
          // of its own width: u128 for the balance, u64 for the nonce.
          RILO_TRY(json::read_record(a, ACCOUNT, [&](std::size_t i, const json::Value& f) {
            return i == 0 ? json::read_into(json::read_u128(f), balance)
                          : json::read_into(json::read_u64(f), nonce);
          }));
          // Summing what was read gives the values a use, and total is handed to DoNotOptimize so
          // that the reads cannot be dropped.
          total += balance + nonce;
          return json::ReadStatus();
        });
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(total);
  }
  // The bytes counted are those of the whole document, including the "txs" records that this loop
  // does not visit.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_ReadRecords);

void BM_ReferenceDomParse(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto v = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReferenceDomParse);

void BM_ReferenceDomDump(benchmark::State& state) {
  const auto v = nlohmann::json::parse(document());
  // Kept outside the loop because each dump string is destroyed at the end of its pass, while the
  // byte count needs its length afterwards.
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out = v.dump();
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_ReferenceDomDump);

// A block of 200 transfers with signature-sized hex, as a miner fills it.
const rilo::state::Block& full_block() {
  // Built once and shared by the block and header benchmarks, so they must treat it as read-only.
  static const rilo::state::Block block = [] {
    rilo::state::Block b;
    // The values are given by position, so they must follow the order of the fields in
    // BlockHeader.
    b.header = {7,
                1,
                std::string(64, 'a'),
                std::string(64, 'b'),
                std::string(64, 'c'),
                1'800'000'000,
                4096,
                123456789,
                "rilo1" + std::string(58, 'q'),
                "50000000000000",
                "1200000"};
    b.hash = std::string(64, 'd');
    b.pow_hash = std::string(64, 'e');
    for (std::uint64_t i = 0; i < 200; ++i) {
      rilo::wire::SignedTransaction tx;
      tx.chain_id = 1;
      tx.nonce = i;
      tx.payload =
          rilo::wire::Transfer{"rilo1" + std::string(58, 's'), "rilo1" + std::string(58, 'r'),
                               std::to_string(i * 1000), "100000000"};
      // Two hex digits per byte: 3904 characters stand for a 1952-byte key, and the 6618 below for
      // a 3309-byte signature. Over 200 transactions these two fields alone make about 2.1 MB of
      // text.
      tx.public_key_hex = std::string(3904, 'f');
      tx.signature_hex = std::string(6618, '9');
      // Moved, so the more than 10,000 characters of hex are not copied into the list.
      b.txs.push_back(std::move(tx));
    }
    return b;
  }();
  return block;
}

void BM_WriteBlock(benchmark::State& state) {
  const rilo::state::Block& block = full_block();
  std::string out;
  for (auto _ : state) {
    // append_json adds to the end of out, so without this the text would grow by one block per
    // pass and the byte count would be wrong.
    out.clear();
    rilo::state::append_json(out, block);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_WriteBlock);

void BM_ReadBlock(benchmark::State& state) {
  // The block is written to text once before timing, so the loop measures only the reader,
  // including the building of the result.
  const std::string text = rilo::state::to_json(full_block());
  for (auto _ : state) {
    auto block = rilo::state::block_from_json(text);
    if (!block.ok()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(block);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadBlock);

// The check a stored block text passes before it is spliced into a sync answer unparsed.
void BM_PlainCheckBlock(benchmark::State& state) {
  const std::string text = rilo::state::to_json(full_block());
  for (auto _ : state) {
    if (!json::is_plain_document(text)) state.SkipWithError("not plain");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainCheckBlock);

// No byte count is set here, as no text is produced: the result is time per document built.
void BM_BlockDocument(benchmark::State& state) {
  const rilo::state::Block& block = full_block();
  for (auto _ : state) {
    json::Value doc = rilo::state::to_json_value(block);
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_BlockDocument);

// Many small headers: the per-field cost of the record writer and reader.
void BM_HeaderRoundTrip(benchmark::State& state) {
  const rilo::state::BlockHeader& header = full_block().header;
  std::string out;
  for (auto _ : state) {
    out.clear();
    rilo::state::append_json(out, header);
    // Reads the text written just above, so the time covers one write and one read of the header.
    auto back = rilo::state::block_header_from_json(out);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_HeaderRoundTrip);

}  // namespace
