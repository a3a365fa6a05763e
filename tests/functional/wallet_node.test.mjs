// rilo-wallet against a real mining node on loopback: funding by faucet, payments with --wait,
// a whole payment-channel life between two wallets, refunds after expiry, and the errors a
// user meets on the way.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { NodeProcess, waitFor } from './node_harness.mjs';
import { WalletUser } from './wallet_cli.mjs';

const RILO = 1000000000000n;
const FEE = 100000000n;

// A mining node, or null while the node program still exits without serving JSON-RPC (its
// start-up sequence lands separately); any other failure to start fails the test.
async function startNode(t) {
  const node = new NodeProcess({ args: ['--mine', '--block-pace', '1'] });
  try {
    await node.start();
    return node;
  } catch (e) {
    await node.stop();
    if (node.child?.exitCode === 0 && !node.stderr) {
      t.skip('rilo-node exits without serving JSON-RPC yet');
      return null;
    }
    throw e;
  }
}

async function balance(user) {
  return BigInt((await user.json(['balance'])).balancePulse);
}

async function fundedPair(node, amount = '20') {
  const rpcUrl = `http://127.0.0.1:${node.rpcPort}`;
  const alice = new WalletUser({ rpcUrl, passphrase: 'alice pw' });
  const bob = new WalletUser({ rpcUrl, passphrase: 'bob pw' });
  await alice.create();
  await bob.create();
  await node.waitForHeight(8); // the faucet pays from the node's mining rewards
  const paid = await alice.json(['faucet', '--amount', amount, '--wait']);
  assert.equal(paid.status, 'CONFIRMED');
  return { alice, bob };
}

test('create, fund by faucet, send with --wait, history and nonce', async (t) => {
  const node = await startNode(t);
  if (!node) return;
  try {
    const { alice, bob } = await fundedPair(node);
    assert.equal(await balance(alice), 20n * RILO);

    const sent = await alice.json(['send', '--to', bob.address, '--amount', '1.5', '--wait']);
    assert.equal(sent.status, 'CONFIRMED');
    assert.ok(sent.blockHeight > 0 && sent.confirmations >= 1);
    assert.equal(await balance(bob), 1500000000000n);
    assert.equal(await balance(alice), 20n * RILO - 1500000000000n - FEE);
    assert.equal((await alice.json(['nonce'])).nextNonce, 1);

    const aliceTxs = (await alice.json(['history'])).txs;
    const out = aliceTxs.find((e) => e.txHash === sent.txHash);
    assert.equal(out.direction, 'out');
    assert.equal(out.amountPulse, '1500000000000');
    assert.equal(out.counterparty, bob.address);
    assert.ok(out.confirmed && out.confirmations >= 1);
    assert.ok(aliceTxs.some((e) => e.direction === 'in' && e.amountPulse === String(20n * RILO)));
    const bobTxs = (await bob.json(['history'])).txs;
    assert.deepEqual(bobTxs.map((e) => [e.direction, e.txHash]), [['in', sent.txHash]]);
    const table = await bob.run(['history']);
    assert.equal(table.code, 0);
    assert.match(table.stdout, /DIR\s+KIND\s+AMOUNT \(RILO\)/);
    assert.match(table.stdout, /in\s+transfer\s+\+1\.5\b/);

    // Pulse amounts and an explicit fee.
    const small = await alice.json(['send', '--to', bob.address, '--amount', '7pulse', '--fee', '0.0002']);
    assert.equal(small.status, 'MEMPOOL_QUEUED');
    assert.equal(small.amountPulse, '7');
    assert.equal(small.feePulse, '200000000');

    const broke = await bob.run(['send', '--to', alice.address, '--amount', '1000']);
    assert.equal(broke.code, 1);
    // The 7-pulse payment may or may not be in a block yet.
    assert.match(broke.stderr, /insufficient balance: have 1\.5(00000000007)? RILO, need 1000\.0001 RILO/);

    // Signed messages check out at the node; a changed message does not.
    const signed = await alice.json(['sign-message', '--hex', 'c0ffee']);
    const verify = (hex) => bob.run(['verify-message', '--address', alice.address, '--hex', hex,
      '--public-key', signed.publicKeyHex, '--signature', signed.signatureHex]);
    assert.equal((await verify('c0ffee')).code, 0);
    const forged = await verify('c0ffef');
    assert.equal(forged.code, 1);
    assert.match(forged.stderr, /not valid/);
  } finally {
    await node.stop();
  }
});

test('a channel between two wallets: vouchers for 3 then 7 steps, closed with the 7-step one', async (t) => {
  const node = await startNode(t);
  if (!node) return;
  try {
    const { alice, bob } = await fundedPair(node);
    const unit = 100000000000n; // 0.1 RILO
    const opened = await alice.json(['channel', 'open', '--to', bob.address, '--steps', '10',
      '--unit-price', '0.1', '--expires-in', '1h', '--wait']);
    assert.equal(opened.status, 'CONFIRMED');
    assert.equal(opened.depositPulse, String(10n * unit));
    const id = opened.channelId;
    const aliceAfterOpen = await balance(alice);
    assert.equal(aliceAfterOpen, 20n * RILO - 10n * unit - FEE);

    const shown = await bob.json(['channel', 'show', '--id', id]);
    assert.equal(shown.status, 'OPEN');
    assert.equal(shown.role, 'recipient');
    assert.deepEqual((await alice.json(['channel', 'list'])).channels.map((c) => [c.channelId, c.role]),
      [[id, 'sender']]);

    const v3 = await alice.json(['channel', 'pay', '--id', id, '--steps', '3']);
    const v7 = await alice.json(['channel', 'pay', '--id', id, '--steps', '7']);
    assert.equal(v3.amountPulse, String(3n * unit));
    assert.equal(v7.amountPulse, String(7n * unit));
    assert.notEqual(v3.voucher, v7.voucher);
    assert.match(v7.voucher, /^[0-9a-f]{64}$/);

    // The recipient checks the voucher before paying a fee for it.
    const wrong = await bob.run(['channel', 'close', '--id', id, '--voucher', v3.voucher, '--steps', '7']);
    assert.equal(wrong.code, 1);
    assert.match(wrong.stderr, /does not prove 7 steps/);
    const notMine = await bob.run(['channel', 'pay', '--id', id, '--steps', '1']);
    assert.equal(notMine.code, 1);
    assert.match(notMine.stderr, /did not open it/);
    const senderCannotClose = await alice.run(['channel', 'close', '--id', id, '--voucher', v7.voucher, '--steps', '7']);
    assert.equal(senderCannotClose.code, 1);
    assert.match(senderCannotClose.stderr, /only the channel's recipient/);

    const closed = await bob.json(['channel', 'close', '--id', id, '--voucher', v7.voucher, '--steps', '7', '--wait']);
    assert.equal(closed.status, 'CONFIRMED');
    assert.equal(closed.settledPulse, String(7n * unit));
    assert.equal(await balance(bob), 7n * unit - FEE);
    assert.equal(await balance(alice), aliceAfterOpen + 3n * unit);
    // The payout shows in the recipient's history with its amount and the fee it paid.
    const payout = (await bob.json(['history'])).txs.find((e) => e.txHash === closed.txHash);
    assert.equal(payout.kind, 'channel-close');
    assert.equal(payout.amountPulse, String(7n * unit));
    assert.equal(payout.feePulse, String(FEE));
    assert.equal(payout.counterparty, id);
    assert.match((await bob.run(['history'])).stdout, /channel-close\s+\+0\.7\s+0\.0001\s/);
    const after = await alice.json(['channel', 'show', '--id', id]);
    assert.equal(after.status, 'CLOSED');
    assert.equal(after.stepsSettled, 7);
    assert.equal(after.settledPulse, String(7n * unit));

    const again = await alice.run(['channel', 'refund', '--id', id]);
    assert.equal(again.code, 1);
    assert.match(again.stderr, /CLOSED, not OPEN/);
    const unknown = 'ab'.repeat(32);
    for (const args of [['channel', 'show', '--id', unknown],
      ['channel', 'close', '--id', unknown, '--voucher', v7.voucher, '--steps', '1'],
      ['channel', 'refund', '--id', unknown]]) {
      const r = await bob.run(args);
      assert.equal(r.code, 1, args.join(' '));
      assert.match(r.stderr, new RegExp(`unknown channel ${unknown}`));
    }
  } finally {
    await node.stop();
  }
});

test('a channel left unsettled is refunded to its sender once it has expired', async (t) => {
  const node = await startNode(t);
  if (!node) return;
  try {
    const { alice, bob } = await fundedPair(node);
    const before = await balance(alice);
    const opened = await alice.json(['channel', 'open', '--to', bob.address, '--steps', '4',
      '--unit-price', '250000000pulse', '--expires-in', '3s', '--wait']);
    const early = await alice.run(['channel', 'refund', '--id', opened.channelId, '--json']);
    if (Math.floor(Date.now() / 1000) < opened.expiresAt) {
      assert.equal(early.code, 1);
      assert.match(early.stderr, /a refund is possible only from then on/);
    }
    await waitFor('the channel to expire', () => Math.floor(Date.now() / 1000) > opened.expiresAt,
      { timeoutMs: 30000, intervalMs: 200 });
    // On a slow machine the channel may have expired before the wallet looked, so the "early"
    // refund went through: then it is the refund to follow, and Bob meets a closed channel.
    const earlyTx = early.code === 0 ? JSON.parse(early.stdout) : null;
    const bobRefund = await bob.run(['channel', 'refund', '--id', opened.channelId]);
    assert.equal(bobRefund.code, 1);
    if (!earlyTx) assert.match(bobRefund.stderr, /only the channel's sender/);
    const refunded = earlyTx
      ? { ...earlyTx, ...(await alice.json(['wait', earlyTx.txHash])) }
      : await alice.json(['channel', 'refund', '--id', opened.channelId, '--wait']);
    assert.equal(refunded.status, 'CONFIRMED');
    assert.equal(refunded.refundPulse, '1000000000');
    assert.equal(await balance(alice), before - 2n * FEE);
    const returned = (await alice.json(['history'])).txs.find((e) => e.txHash === refunded.txHash);
    assert.equal(returned.kind, 'channel-refund');
    assert.equal(returned.amountPulse, '1000000000');
    assert.equal(returned.feePulse, String(FEE));
    assert.ok(returned.confirmed && Number.isInteger(returned.timestamp));
    assert.match((await alice.run(['history'])).stdout, /channel-refund\s+\+0\.001\s+0\.0001\s/);
    assert.equal((await bob.json(['channel', 'show', '--id', opened.channelId])).status, 'REFUNDED');
  } finally {
    await node.stop();
  }
});
