// What a rude caller can cost through the mempool: a channel close that asks for a long hash
// chain, a flood of transfers against a small cap, and a miner facing thousands of pending
// transfers. Each stays bounded; the figures are printed as diagnostics, not asserted.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { NodeProcess, waitFor } from './node_harness.mjs';
import { BASE_FEE, Wallet } from './wallet.mjs';

const RILO = 1000000000000n;

// Resident memory of a node process in KiB, from /proc.
function rssKib(node) {
  const status = readFileSync(`/proc/${node.child.pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
}

async function fundAndConfirm(node, addresses, amountPulse = String(RILO)) {
  const hashes = [];
  for (const address of addresses) hashes.push((await node.result('rilo_faucet', { address, amountPulse })).txHash);
  await waitFor('the funding confirmed', async () => {
    for (const txHash of hashes) if (!(await node.result('rilo_getTx', { txHash })).confirmed) return false;
    return true;
  }, { timeoutMs: 60000, intervalMs: 200 });
}

// Calls rilo_chainInfo back to back until `done` settles; the latencies in ms.
async function chainInfoLatenciesUntil(node, done) {
  let finished = false;
  done.finally(() => (finished = true)).catch(() => {});
  const latencies = [];
  while (!finished && latencies.length < 10000) {
    const start = process.hrtime.bigint();
    await node.result('rilo_chainInfo');
    latencies.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return latencies;
}

describe('a channel close asking for a long hash chain', () => {
  const node = new NodeProcess({
    args: ['--mine', '--block-pace', '1', '--max-close-steps', '20000000'],
  });
  const strict = new NodeProcess({ args: ['--mine', '--block-pace', '1'] });
  const alice = Wallet.fromByte(0x51);
  const bob = Wallet.fromByte(0x52);
  before(() => Promise.all([node.start(), strict.start()]));
  after(() => Promise.all([node.stop(), strict.stop()]));

  async function openChannel(target, maxSteps) {
    const { chainId } = await target.result('rilo_chainInfo');
    await fundAndConfirm(target, [alice.address, bob.address]);
    const open = alice.openChannel({
      chainId, nonce: 0, to: bob.address, deposit: RILO / 10n, root: new Uint8Array(32).fill(7),
      maxSteps, unitPrice: 1n, expiresAt: 4000000000,
    });
    await target.result('rilo_submitTx', { tx: open.tx });
    await waitFor('the channel open', async () =>
      (await target.result('rilo_getTx', { txHash: open.hash })).confirmed, { timeoutMs: 30000 });
    return { chainId, channel: open.channelId };
  }

  test('a wrong preimage of 10 million steps is refused while other callers are answered', async (t) => {
    const { chainId, channel } = await openChannel(node, 10000000);
    const close = bob.closeChannel({
      chainId, nonce: 0, channel, finalPreimage: new Uint8Array(32).fill(9), steps: 10000000,
    });
    const started = Date.now();
    const answer = node.call('rilo_submitTx', { tx: close.tx });
    const latencies = await chainInfoLatenciesUntil(node, answer);
    const refusal = (await answer).error;
    const elapsed = Date.now() - started;
    assert.ok(refusal, 'the close must be refused');
    assert.equal(refusal.message, 'hashchain verification failed');
    // The chain was hashed with no lock held: other callers kept being answered meanwhile.
    assert.ok(latencies.length >= 10, `only ${latencies.length} answers during the check`);
    latencies.sort((a, b) => a - b);
    t.diagnostic(`close refused after ${elapsed} ms; ${latencies.length} chainInfo answers meanwhile, ` +
      `p50 ${latencies[latencies.length >> 1].toFixed(1)} ms, max ${latencies.at(-1).toFixed(1)} ms`);
  });

  test('above the node limit a close is refused before any hashing', async (t) => {
    const { chainId, channel } = await openChannel(strict, 100000000);
    const close = bob.closeChannel({
      chainId, nonce: 0, channel, finalPreimage: new Uint8Array(32).fill(9), steps: 100000000,
    });
    const started = process.hrtime.bigint();
    const res = await strict.call('rilo_submitTx', { tx: close.tx });
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    assert.match(res.error.message, /100000000 steps is above this node's limit of 100000/);
    t.diagnostic(`a close of 1e8 steps refused in ${ms.toFixed(1)} ms`);
  });
});

describe('a flood of transfers against a small mempool', () => {
  const SENDERS = 60;
  const CAP = 40;
  const funder = new NodeProcess({ args: ['--mine', '--block-pace', '1', '--mempool-max-per-sender', '1000'] });
  let target;
  const senders = Array.from({ length: SENDERS }, (_, i) => Wallet.fromByte(0x80 + i));
  const payee = Wallet.fromByte(0x7f);
  before(async () => {
    await funder.start();
    target = new NodeProcess({
      args: ['--bootnodes', `127.0.0.1:${funder.p2pPort}`, '--mempool-max-count', String(CAP)],
    });
    await target.start();
  });
  after(() => Promise.all([funder.stop(), target && target.stop()]));

  test('the pool stops at its cap and keeps the highest fees', async (t) => {
    await funder.waitForHeight(1, 30000);
    await fundAndConfirm(funder, senders.map((s) => s.address), String(BASE_FEE * 2n));
    const { height, chainId } = await funder.result('rilo_chainInfo');
    await target.waitForHeight(height, 30000);
    // With the miner gone nothing leaves the target's pool but by eviction.
    await funder.stop();
    const rssBefore = rssKib(target);

    // Fees in a scrambled order, all distinct.
    const fees = senders.map((_, i) => BASE_FEE + BigInt((i * 37) % SENDERS) * 1000n);
    const refusals = [];
    for (const [i, sender] of senders.entries()) {
      const pay = sender.transfer({ chainId, nonce: 0, to: payee.address, amount: 1000n, fee: fees[i] });
      const res = await target.call('rilo_submitTx', { tx: pay.tx });
      if (res.error) refusals.push(res.error.message);
    }
    const pool = await target.result('rilo_listMempool', { limit: 100 });
    assert.equal(pool.count, CAP);
    const kept = pool.txs.map((tx) => BigInt(tx.feePulse)).sort((a, b) => (a < b ? -1 : 1));
    const best = [...fees].sort((a, b) => (a < b ? -1 : 1)).slice(SENDERS - CAP);
    assert.deepEqual(kept, best);
    for (const text of refusals) assert.match(text, /^mempool full: fee not above the lowest kept/);
    t.diagnostic(`${refusals.length} refused, RSS ${rssBefore} -> ${rssKib(target)} KiB`);
  });
});

describe('a miner facing thousands of pending transfers', () => {
  const PENDING = 3000;
  const BUDGET = 8 << 20; // the default budget
  const miner = new NodeProcess({
    args: ['--mine', '--block-pace', '1', '--mempool-max-per-sender', String(PENDING + 10)],
  });
  let peer;
  before(() => miner.start());
  after(() => Promise.all([miner.stop(), peer && peer.stop()]));

  test('its blocks stay within the budget and a new peer syncs every one', { timeout: 240000 }, async (t) => {
    // The genesis reward pays for all of them.
    const payee = Wallet.fromByte(0x6e).address;
    const hashes = [];
    for (let i = 0; i < PENDING; i += 1) {
      hashes.push((await miner.result('rilo_faucet', { address: payee, amountPulse: '1000' })).txHash);
    }
    const confirmedAtMiner = await waitFor('every transfer mined', async () => {
      const pool = await miner.result('rilo_listMempool', { limit: 1 });
      return pool.count === 0 ? miner.result('rilo_chainInfo') : null;
    }, { timeoutMs: 120000, intervalMs: 250 });

    let largest = 0;
    let carrying = 0;
    for (let h = 0; h <= confirmedAtMiner.height; h += 1) {
      const block = await miner.result('rilo_getBlock', { height: h });
      const bytes = Buffer.byteLength(JSON.stringify(block));
      assert.ok(bytes <= BUDGET, `block ${h} has ${bytes} bytes`);
      largest = Math.max(largest, bytes);
      if (block.txs.length > 0) carrying += 1;
    }

    const started = Date.now();
    peer = new NodeProcess({ args: ['--bootnodes', `127.0.0.1:${miner.p2pPort}`] });
    await peer.start();
    await peer.waitForHeight(confirmedAtMiner.height, 120000);
    const synced = Date.now() - started;
    let carried = 0;
    for (let h = 0; h <= confirmedAtMiner.height; h += 1) {
      const block = await peer.result('rilo_getBlock', { height: h });
      assert.equal(block.hash, (await miner.result('rilo_getBlock', { height: h })).hash);
      carried += block.txs.length;
    }
    assert.equal(carried, PENDING);
    for (let i = 0; i < PENDING; i += 300) {
      assert.equal((await peer.result('rilo_getTx', { txHash: hashes[i] })).confirmed, true);
    }
    t.diagnostic(`${PENDING} transfers in ${carrying} blocks, largest ${largest} bytes of ${BUDGET}; ` +
      `peer synced ${confirmedAtMiner.height + 1} blocks in ${synced} ms`);
  });
});
