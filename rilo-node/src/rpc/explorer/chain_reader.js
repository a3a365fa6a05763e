// The questions the pages ask, each answered with the best method the node offers:
// newer nodes can look blocks up by hash and list headers; older ones get a fallback.

import { amountOf, partiesOf, txHash } from './tx_facts.js';

const RECENT_BLOCKS_LIMIT = 100;
const HEADERS_PER_CALL = 500;
const PENDING_LIMIT = 100;

/** The summary of a block that lists and charts use. */
export function headerSummary(block) {
  const h = block.header;
  return { height: h.height, hash: block.hash, timestamp: h.timestamp, difficulty: h.difficulty,
    txCount: block.txs.length, minerAddress: h.miner_address };
}

/** The pending-list row of a whole transaction, shaped as rilo_listMempool writes it. */
export function pendingRow(tx) {
  const { from, to } = partiesOf(tx);
  return { txHash: txHash(tx), kind: tx.payload.type, from, to, amountPulse: String(amountOf(tx) ?? ''),
    feePulse: tx.payload.fee_pulse, nonce: tx.nonce };
}

/** Read-only questions to one node; every method rejects with the RpcError of a failed call. */
export class ChainReader {
  /** Reads through `rpc` (an RpcClient). */
  constructor(rpc) {
    this.rpc = rpc;
  }

  /** The node snapshot (rilo_chainInfo). */
  info() {
    return this.rpc.call('rilo_chainInfo');
  }

  /** The block at a height, or null. */
  blockAt(height) {
    return this.rpc.call('rilo_getBlock', { height });
  }

  /** The block with this hash (64 lower-case hex digits), or null; older nodes only find recent blocks. */
  async blockByHash(hash) {
    const direct = await this.rpc.callIfKnown('rilo_getBlockByHash', { hash });
    if (direct !== undefined) return direct;
    const { blocks } = await this.rpc.call('rilo_listBlocks', { limit: RECENT_BLOCKS_LIMIT });
    return blocks.find((b) => b.hash === hash) ?? null;
  }

  /** Summaries of up to `count` blocks ending at height `tip`, oldest first (fewer on older nodes). */
  async recentHeaders(tip, count) {
    const first = Math.max(0, tip - count + 1);
    const out = [];
    for (let from = first; from <= tip; from += HEADERS_PER_CALL) {
      const n = Math.min(HEADERS_PER_CALL, tip - from + 1);
      const page = await this.rpc.callIfKnown('rilo_listBlockHeaders', { fromHeight: from, count: n });
      if (page === undefined) return this.#recentFromBlocks();
      out.push(...page.headers);
    }
    return out;
  }

  async #recentFromBlocks() {
    const { blocks } = await this.rpc.call('rilo_listBlocks', { limit: RECENT_BLOCKS_LIMIT });
    return blocks.map(headerSummary).reverse();
  }

  /** The rilo_getTx answer for a hash: `found`, and where the transaction is. */
  tx(txHash) {
    return this.rpc.call('rilo_getTx', { txHash });
  }

  /**
   * Pending transactions in admission order, as rows { txHash, kind, from, to, amountPulse, feePulse,
   * nonce } (rilo_listMempool); older nodes give the transactions of their block template instead.
   */
  async pendingTxs(mempoolCount) {
    if (!mempoolCount) return [];
    const listed = await this.rpc.callIfKnown('rilo_listMempool', { limit: PENDING_LIMIT });
    if (listed !== undefined) return listed.txs;
    return (await this.rpc.call('rilo_getBlockTemplate')).txs.map(pendingRow);
  }

  /** The channel record, or null. */
  channel(channelId) {
    return this.rpc.call('rilo_getChannel', { channelId });
  }

  /** The most recently opened channels, newest first. */
  async channels(limit = 100) {
    return (await this.rpc.call('rilo_listChannels', { limit })).channels;
  }

  /** Balance, nonces and recent history of an address. */
  async account(address) {
    const [balance, nonce, history] = await Promise.all([
      this.rpc.call('rilo_getBalance', { address }),
      this.rpc.call('rilo_getNonce', { address }),
      this.rpc.call('rilo_listAddressTxs', { address, limit: 100 }),
    ]);
    return { balancePulse: balance.balancePulse, confirmedNonce: nonce.confirmedNonce,
      nextNonce: nonce.nextNonce, txs: history.txs };
  }
}
