#include "app/usage.hpp"

#include "app/options.hpp"
#include "node/limits.hpp"
#include "node/node.hpp"

namespace rilo::app {

std::string usage_text() {
  const NodeOptions defaults;
  std::string text = "Usage: rilo-node [OPTION VALUE | FLAG]...\n";
  text += "A full node of the Rilo (RILO) chain: keeps the chain in --data-dir, talks to peers\n";
  text += "on --p2p-listen and answers JSON-RPC on --rpc-listen. Every option is one argument\n";
  text += "followed by its value in the next one.\n\n";
  text += "Options:\n";
  text += "  --mine                  mine blocks (default: off)\n";
  text +=
      "  --data-dir PATH         the chain store and the node key (default: " + defaults.data_dir +
      ")\n";
  text +=
      "  --chain-id N            network identifier (default: " + std::to_string(DEFAULT_CHAIN_ID) +
      ")\n";
  text += "  --bootnodes A,B         peers to dial, host:port, comma-separated (default: none)\n";
  text += "  --rpc-listen ADDR       JSON-RPC over HTTP, a.b.c.d:port or [v6]:port (default: " +
          defaults.rpc_listen + ")\n";
  text +=
      "  --p2p-listen ADDR       peer protocol over TCP (default: " + defaults.p2p_listen + ")\n";
  text += "  --block-pace SECS       the miner starts at most one cycle per SECS (default: " +
          std::to_string(DEFAULT_BLOCK_PACE_SECS) + ")\n";
  text += "  --miner-address ADDR    address credited by mined blocks (default: the node key's)\n";
  text += "  --miner-seed-hex HEX    32-byte seed of the node key (default: the key kept in\n";
  text += "                          PATH/node-key, made on the first start)\n";
  text += "  --threads N             proof-of-work search threads of the miner, 0 for one per\n";
  text +=
      "                          physical core (default: " + std::to_string(DEFAULT_MINER_THREADS) +
      ")\n";
  const node::NodeLimits limits;
  text += "  --max-close-steps N     longest channel close this node admits (default: " +
          std::to_string(limits.max_close_steps) + ")\n";
  text += "  --max-block-bytes N     JSON size of the blocks this node makes (default: " +
          std::to_string(limits.max_block_bytes) + ")\n";
  text += "  --mempool-max-bytes N   pending transactions in all, bytes (default: " +
          std::to_string(limits.mempool_max_bytes) + ")\n";
  text += "  --mempool-max-count N   pending transactions in all (default: " +
          std::to_string(limits.mempool_max_count) + ")\n";
  text += "  --mempool-max-per-sender N  pending transactions of one sender (default: " +
          std::to_string(limits.max_pending_per_sender) + ")\n";
  text += "  --mempool-expiry SECS   a pending transaction is dropped after (default: " +
          std::to_string(limits.mempool_expiry_secs) + ")\n";
  text += "  --max-reorg-depth N     deepest fork below the tip a heavier branch may take over\n";
  text += "                          (default: " + std::to_string(limits.max_reorg_depth) + ")\n";
  text += "  --quiet                 no event lines (peers, sync, blocks) on standard error\n";
  text += "  -h, --help              print this text and exit\n";
  text += "  --version               print the version and exit\n\n";
  text += "Environment:\n";
  text += "  RILO_MINER_SEED_HEX     the seed, as --miner-seed-hex (the option wins)\n";
  text += "  RILO_MAINNET_SEED       the seed, read only when RILO_MINER_SEED_HEX is unset\n\n";
  text += "SIGINT or SIGTERM stops the node after the block being written; a second one ends it\n";
  text += "at once.\n";
  return text;
}

std::string version_text() {
  return "rilo-node " + std::string(node::PROTOCOL_VERSION) + "\n";
}

}  // namespace rilo::app
