// Wallet, faucet, mining and channel methods, checked against an independent wallet.
//
// Node B mines at a short pace (the difficulty doubles with every fast block, so the test
// keeps the chain short). Node A does not mine and has no peer: its chain grows only
// by the blocks the test copies from B with rilo_submitBlock, so what is pending on A stays
// pending until the test lets it be mined (by handing the transaction to B as well). Both
// nodes use the same miner seed, so A's faucet pays from the key that B's blocks reward.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { NodeProcess, waitFor } from './node_harness.mjs';
import { BASE_FEE, hex, keccakChain, Wallet } from './wallet.mjs';

const SEED_HEX = '42'.repeat(32);
const RILO = 1000000000000n;

describe('wallet, faucet, mining and channels', () => {
  const miner = new NodeProcess({ args: ['--mine', '--block-pace', '1', '--miner-seed-hex', SEED_HEX] });
  const node = new NodeProcess({ args: ['--miner-seed-hex', SEED_HEX, '--bootnodes', '127.0.0.1:1'] });
  const alice = Wallet.fromByte(0xa1);
  const bob = Wallet.fromByte(0xb0);

  // Copies B's blocks to A up to `height` (waiting for B to get there).
  async function follow(height) {
    await miner.waitForHeight(height);
    const info = await node.result('rilo_chainInfo');
    for (let h = info.hasGenesis ? info.height + 1 : 0; h <= height; h++) {
      const block = await miner.result('rilo_getBlock', { height: h });
      const res = await node.result('rilo_submitBlock', block);
      assert.deepEqual(res, { accepted: true, hash: block.hash, height: h });
    }
  }

  // Hands the transactions to B, waits until B has mined them all, and follows up to there.
  async function mine(...txs) {
    for (const tx of txs) await miner.result('rilo_submitTx', { tx });
    const hashes = [];
    for (const tx of txs) hashes.push((await node.result('rilo_submitTx', tx)).txHash);
    const heights = [];
    for (const txHash of hashes) {
      const found = await waitFor(`${txHash} mined`, async () => {
        const r = await miner.result('rilo_getTx', { txHash });
        return r.confirmed ? r : null;
      }, { timeoutMs: 30000, intervalMs: 100 });
      heights.push(found.blockHeight);
    }
    await follow(Math.max(...heights));
    return hashes;
  }

  async function pendingTx(txHash) {
    const r = await node.result('rilo_getTx', { txHash });
    assert.equal(r.confirmed, false);
    return r.tx;
  }

  before(async () => {
    await Promise.all([miner.start(), node.start()]);
    await follow(3);
  });
  after(() => Promise.all([miner.stop(), node.stop()]));

  test('the wallet derives the same address from the seed as the node', async () => {
    const info = await node.result('rilo_chainInfo');
    assert.equal(info.minerAddress, new Wallet(Buffer.from(SEED_HEX, 'hex')).address);
  });

  test('blocks from outside: stale, hash mismatch, templates', async () => {
    const tip = await node.result('rilo_getBlock', { height: 3 });
    assert.equal((await node.call('rilo_submitBlock', tip)).error.message, 'block rejected or stale');
    await miner.waitForHeight(4);
    const next = await miner.result('rilo_getBlock', { height: 4 });
    const forged = { ...next, hash: 'ab'.repeat(32) };
    assert.equal((await node.call('rilo_submitBlock', forged)).error.message,
      'block apply failed: block validation error: block hash mismatch');
    assert.match((await node.call('rilo_submitBlock', { block: next })).error.message, /missing field/);
    assert.match((await node.call('rilo_submitBlock')).error.message, /null/);

    const info = await node.result('rilo_chainInfo');
    const before = Math.floor(Date.now() / 1000);
    const template = await node.result('rilo_getBlockTemplate');
    assert.equal(template.header.height, info.height + 1);
    assert.equal(template.header.nonce, 0);
    assert.equal(template.header.prev_hash, info.tipHash);
    assert.equal(template.header.miner_address, info.minerAddress);
    assert.equal(template.header.burned_pulse, '0');
    assert.ok(Math.abs(template.header.timestamp - before) <= 2);
    assert.deepEqual(template.txs, []);
    const numeric = await node.result('rilo_getBlockTemplate', { minerAddress: 5 });
    assert.equal(numeric.header.miner_address, info.minerAddress);
    const other = await node.result('rilo_getBlockTemplate', { minerAddress: bob.address });
    assert.equal(other.header.miner_address, bob.address);
    const unmined = await node.call('rilo_submitBlock', template);
    if (unmined.error) {
      assert.equal(unmined.error.message, 'block apply failed: block validation error: PoW target not met');
    }
  });

  test('a faucet-funded wallet pays another: pending, then mined, seen from every method', async () => {
    const funding = await node.result('rilo_faucet', { address: alice.address });
    const fundingTx = await pendingTx(funding.txHash);
    const pending = await node.result('rilo_getTx', { txHash: funding.txHash.toUpperCase() });
    assert.deepEqual(pending, { blockHeight: null, confirmations: 0, confirmed: false, found: true,
      timestamp: null, tx: fundingTx, txHash: funding.txHash });
    await mine(fundingTx);

    const pay = alice.transfer({ nonce: 0, to: bob.address, amount: RILO });
    const first = await node.result('rilo_submitTx', { tx: pay.tx });
    const again = await node.result('rilo_submitTx', pay.tx);
    assert.deepEqual(first, { status: 'MEMPOOL_QUEUED', txHash: pay.hash });
    assert.deepEqual(again, first);
    assert.deepEqual(await node.result('rilo_getNonce', { address: alice.address }),
      { address: alice.address, confirmedNonce: '0', nextNonce: '1' });
    const early = await node.result('rilo_listAddressTxs', { address: ` ${alice.address} ` });
    assert.equal(early.address, alice.address);
    assert.deepEqual(early.txs.map((t) => [t.txHash, t.direction, t.confirmed]),
      [[pay.hash, 'out', false], [funding.txHash, 'in', true]]);
    assert.deepEqual(Object.keys(early.txs[0]).sort(),
      ['blockHeight', 'chainId', 'confirmed', 'direction', 'nonce', 'payload', 'timestamp', 'txHash']);
    const refused = alice.transfer({ nonce: 5, to: bob.address, amount: 1 });
    assert.match((await node.call('rilo_submitTx', { tx: refused.tx })).error.message, /nonce/);
    assert.match((await node.call('rilo_submitTx', { tx: null })).error.message, /null/);

    const selfPay = bob.transfer({ nonce: 0, to: bob.address, amount: 7 });
    await mine(pay.tx, selfPay.tx);
    const found = await node.result('rilo_getTx', { txHash: `0x${pay.hash}` });
    const info = await node.result('rilo_chainInfo');
    const block = await node.result('rilo_getBlock', { height: found.blockHeight });
    assert.equal(found.confirmed, true);
    assert.equal(found.confirmations, info.height - found.blockHeight + 1);
    assert.equal(found.timestamp, block.header.timestamp);
    assert.deepEqual(found.tx, pay.tx);
    assert.equal((await node.result('rilo_getBalance', { address: alice.address })).balancePulse,
      String(10n * RILO - RILO - BASE_FEE));
    assert.deepEqual(await node.result('rilo_getNonce', { address: alice.address }),
      { address: alice.address, confirmedNonce: '1', nextNonce: '1' });
    const bobs = await node.result('rilo_listAddressTxs', { address: bob.address, limit: 3 });
    assert.deepEqual(bobs.txs.map((t) => [t.txHash, t.direction]),
      [[selfPay.hash, 'self'], [pay.hash, 'in']]);
    const one = await node.result('rilo_listAddressTxs', { address: bob.address, limit: 0 });
    assert.equal(one.txs.length, 1);
  });

  test('channels: open, close by the recipient, refund after expiry', async () => {
    const secret = new Uint8Array(32).fill(9);
    const root = keccakChain(secret, 10);
    const chain = await node.result('rilo_chainInfo');
    const nonce = Number((await node.result('rilo_getNonce', { address: alice.address })).nextNonce);
    const open = alice.openChannel({ nonce, to: bob.address, deposit: 10n * BASE_FEE, root, maxSteps: 10,
      unitPrice: BASE_FEE, expiresAt: 4102444800 });
    const expiring = alice.openChannel({ nonce: nonce + 1, to: bob.address, deposit: 10n * BASE_FEE, root,
      maxSteps: 10, unitPrice: BASE_FEE, expiresAt: 1 });
    await mine(open.tx, expiring.tx);
    const opened = await node.result('rilo_getChannel', { channelId: `0x${open.channelId}` });
    assert.equal(opened.status, 'OPEN');
    assert.equal(opened.sender, alice.address);
    assert.ok(opened.opened_height > chain.height);
    assert.equal(await node.result('rilo_getChannel', { channelId: open.channelId.toUpperCase() }), null);
    assert.equal(await node.result('rilo_getChannel', { channelId: ` ${open.channelId}` }), null);
    assert.equal((await node.call('rilo_getChannel', {})).error.message, "missing 'channelId'");

    const bobNonce = Number((await node.result('rilo_getNonce', { address: bob.address })).nextNonce);
    const close = bob.closeChannel({ nonce: bobNonce, channel: open.channelId,
      finalPreimage: keccakChain(secret, 7), steps: 3 });
    const refund = alice.refundChannel({ nonce: nonce + 2, channel: expiring.channelId });
    await mine(close.tx, refund.tx);
    const closed = await node.result('rilo_getChannel', { channelId: open.channelId });
    assert.equal(closed.status, 'CLOSED');
    assert.equal(closed.steps_settled, 3);
    assert.equal(String(closed.settled_amount_pulse), String(3n * BASE_FEE));
    assert.equal((await node.result('rilo_getChannel', { channelId: expiring.channelId })).status, 'REFUNDED');

    const listed = (await node.result('rilo_listChannels')).channels;
    const expected = [closed, await node.result('rilo_getChannel', { channelId: expiring.channelId })]
      .sort((a, b) => b.opened_height - a.opened_height || (a.channel_id < b.channel_id ? -1 : 1));
    assert.deepEqual(listed, expected);
    assert.deepEqual((await node.result('rilo_listChannels', { limit: 0 })).channels, []);
    const bobHistory = (await node.result('rilo_listAddressTxs', { address: bob.address, limit: 1 })).txs;
    assert.deepEqual(bobHistory.map((t) => [t.txHash, t.direction, t.payload.type]), [[close.hash, 'out', 'CloseChannel']]);
    const aliceHistory = (await node.result('rilo_listAddressTxs', { address: alice.address, limit: 5 })).txs;
    assert.deepEqual(aliceHistory.map((t) => [t.txHash, t.direction]).slice(0, 3),
      [[refund.hash, 'out'], [expiring.hash, 'out'], [open.hash, 'out']]);
  });

  test('rilo_verifyMessage with the wallet as signer', async () => {
    const message = Buffer.from('hello rilo');
    const sig = hex(alice.sign(message));
    const params = { address: `  ${alice.address}  `, messageHex: `0x${message.toString('hex').toUpperCase()}`,
      publicKeyHex: hex(alice.publicKey), signatureHex: sig };
    assert.deepEqual(await node.result('rilo_verifyMessage', params), { address: alice.address, valid: true });
    const flipped = sig.slice(0, 10) + (sig[10] === '0' ? '1' : '0') + sig.slice(11);
    for (const change of [{ signatureHex: flipped }, { address: bob.address }, { address: alice.address.toUpperCase() },
      { publicKeyHex: '00'.repeat(10) }]) {
      assert.equal((await node.result('rilo_verifyMessage', { ...params, ...change })).valid, false);
    }
    assert.equal((await node.call('rilo_verifyMessage', { ...params, messageHex: 'abc' })).error.message,
      'invalid messageHex: Odd number of digits');
    assert.equal((await node.call('rilo_verifyMessage', { ...params, signatureHex: 'zz' })).error.message,
      "invalid signatureHex: Invalid character 'z' at position 0");
  });
});
