// rilo-wallet against real nodes on loopback: where it finds the node (--rpc, RILO_RPC,
// wallet.conf), waiting for a transaction with wait and send --wait, and a mining node's
// rewards in its history.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { freePort, NodeProcess } from './node_harness.mjs';
import { WALLET_BIN, WalletUser } from './wallet_cli.mjs';

const SEED_HEX = '5a'.repeat(32);
const REWARD = 8000000000000n;

// A wallet holding the node's own miner key, so that the genesis reward (and, on a mining
// node, every block's) is its balance.
async function minerWallet(rpcUrl) {
  const user = new WalletUser({ rpcUrl });
  const imported = await user.json(['import-seed', '--kdf-cost', 'interactive'], { input: SEED_HEX });
  user.address = imported.address;
  return user;
}

// Runs the wallet and notes when the first standard output arrived, relative to its exit.
function runTimed(user, args, env) {
  return new Promise((resolve, reject) => {
    const child = spawn(WALLET_BIN, ['--wallet', user.file, '--rpc', user.rpcUrl, ...args], {
      env: { PATH: process.env.PATH, HOME: user.dir, RILO_WALLET_PASSPHRASE: user.passphrase, ...env },
      detached: true,
    });
    let stdout = '';
    let stderr = '';
    let firstOutput = null;
    child.stdout.on('data', (d) => {
      firstOutput ??= { at: Date.now(), text: String(d) };
      stdout += d;
    });
    child.stderr.on('data', (d) => (stderr += d));
    const timer = setTimeout(() => child.kill('SIGKILL'), 60000);
    child.on('error', reject);
    child.on('close', (code) => {
      clearTimeout(timer);
      resolve({ code, stdout, stderr, firstOutput, exitedAt: Date.now() });
    });
  });
}

describe('a node that does not mine', () => {
  const node = new NodeProcess({ args: ['--miner-seed-hex', SEED_HEX] });
  let rpcUrl;
  before(async () => {
    await node.start();
    rpcUrl = `http://127.0.0.1:${node.rpcPort}`;
  });
  after(() => node.stop());

  test('the node URL comes from --rpc, then RILO_RPC, then wallet.conf beside the wallet', async () => {
    const dead = `http://127.0.0.1:${await freePort()}`;
    const user = await minerWallet(undefined); // no --rpc on its command lines
    const balance = (options) => user.run(['balance', '--json'], options);
    const reaches = async (r, url) => {
      if (url === rpcUrl) {
        assert.equal(r.code, 0, r.stderr);
        assert.equal(JSON.parse(r.stdout).balancePulse, String(REWARD));
      } else {
        assert.equal(r.code, 1);
        assert.match(r.stderr, new RegExp(`cannot reach the node at ${url}`));
      }
    };
    const conf = path.join(user.dir, 'wallet.conf');
    await reaches(await balance({ env: { RILO_RPC: rpcUrl } }), rpcUrl);
    await reaches(await balance({ env: { RILO_RPC: dead } }), dead);
    writeFileSync(conf, `# the node on this machine\nrpc = ${rpcUrl}\n`);
    await reaches(await balance(), rpcUrl);
    await reaches(await balance({ env: { RILO_RPC: dead } }), dead); // the environment wins
    writeFileSync(conf, `rpc = ${dead}\n`);
    await reaches(await balance({ env: { RILO_RPC: rpcUrl } }), rpcUrl);
    await reaches(await user.run(['--rpc', rpcUrl, 'balance', '--json'], { env: { RILO_RPC: dead } }), rpcUrl);

    writeFileSync(conf, 'node = http://127.0.0.1:1\n');
    const bad = await balance();
    assert.equal(bad.code, 1);
    assert.match(bad.stderr, /wallet\.conf line 1: unknown setting 'node'/);
  });

  test('send --wait shows its line at once and, on time-out, points to wait', async () => {
    const user = await minerWallet(rpcUrl);
    const bob = new WalletUser({ rpcUrl });
    await bob.create();
    // Nothing mines here, so the transfer stays in the mempool until the time-out.
    const r = await runTimed(user, ['send', '--to', bob.address, '--amount', '1', '--fee', '0.0001',
      '--wait', '--timeout', '3s']);
    assert.equal(r.code, 1);
    assert.equal(r.firstOutput.text, `sending 1.0 RILO to ${bob.address} (fee 0.0001 RILO)\n`);
    assert.ok(r.exitedAt - r.firstOutput.at >= 2000, 'the line came only at the end');
    const hash = (await user.json(['history'])).txs.find((e) => !e.confirmed).txHash;
    assert.equal(r.stderr.trim(), `rilo-wallet: error: transaction ${hash} was not confirmed within 3 s `
      + `(in the mempool); wait longer with: rilo-wallet wait ${hash}`);
  });

  test('wait times out for a transaction the node has never seen', async () => {
    const user = new WalletUser({ rpcUrl });
    const unknown = 'ab'.repeat(32);
    const r = await user.run(['wait', `0x${unknown.toUpperCase()}`, '--timeout', '1s']);
    assert.equal(r.code, 1);
    assert.equal(r.stderr.trim(), `rilo-wallet: error: transaction ${unknown} was not confirmed within 1 s `
      + `(not yet seen by the node); wait longer with: rilo-wallet wait ${unknown}`);
    const bad = await user.run(['wait', 'abc']);
    assert.equal(bad.code, 1);
    assert.match(bad.stderr, /'abc' is not a transaction hash/);
    assert.match((await user.run(['wait'])).stderr, /missing the transaction hash/);
  });
});

describe('a mining node', () => {
  const node = new NodeProcess({ args: ['--mine', '--block-pace', '1', '--miner-seed-hex', SEED_HEX] });
  let miner;
  let bob;
  before(async () => {
    await node.start();
    const rpcUrl = `http://127.0.0.1:${node.rpcPort}`;
    miner = await minerWallet(rpcUrl);
    bob = new WalletUser({ rpcUrl });
    await bob.create();
    await node.waitForHeight(3);
  });
  after(() => node.stop());

  test('wait returns once a block holds the transaction, and fees in RILO equal fees in pulse', async () => {
    const a = await miner.json(['send', '--to', bob.address, '--amount', '1', '--fee', '0.0001']);
    const b = await miner.json(['send', '--to', bob.address, '--amount', '1', '--fee', '100000000pulse']);
    assert.equal(a.feePulse, '100000000');
    assert.equal(b.feePulse, a.feePulse);
    for (const sent of [a, b]) {
      const waited = await miner.json(['wait', sent.txHash, '--timeout', '1m']);
      assert.equal(waited.status, 'CONFIRMED');
      assert.equal(waited.txHash, sent.txHash);
      const tx = await node.result('rilo_getTx', { txHash: sent.txHash });
      assert.equal(waited.blockHeight, tx.blockHeight);
      assert.equal(tx.tx.payload.fee_pulse, '100000000');
    }
    const text = await miner.run(['wait', a.txHash]);
    assert.equal(text.code, 0);
    assert.match(text.stdout, new RegExp(`^transaction ${a.txHash} confirmed in block \\d+\\n$`));
  });

  test('history lists the blocks the address mined, with reward, date and the other rows', async () => {
    const history = await miner.json(['history', '--limit', '100']);
    const rewards = history.txs.filter((e) => e.kind === 'mining-reward');
    assert.ok(rewards.length >= 3, `${rewards.length} reward rows`);
    for (const row of rewards.slice(0, 5)) {
      const block = await node.result('rilo_getBlock', { height: row.blockHeight });
      const fees = block.txs.reduce((sum, tx) => sum + BigInt(tx.payload.fee_pulse), 0n);
      assert.equal(row.amountPulse, String(REWARD + fees - BigInt(block.header.burned_pulse)));
      assert.equal(row.counterparty, block.hash);
      assert.equal(row.timestamp, block.header.timestamp);
      assert.equal(row.txHash, null);
      assert.equal(row.direction, 'in');
    }
    const heights = history.txs.filter((e) => e.confirmed).map((e) => e.blockHeight);
    assert.deepEqual(heights, [...heights].sort((x, y) => y - x), 'newest first');
    assert.ok(history.txs.some((e) => e.kind === 'transfer' && e.direction === 'out'
      && e.feePulse === '100000000' && e.counterparty === bob.address));
    assert.ok(rewards.every((e) => e.blockHeight >= history.rewardsFromHeight));

    const table = await miner.run(['history']);
    assert.equal(table.code, 0);
    assert.match(table.stdout, /^DATE \(UTC\)\s+DIR\s+KIND\s+AMOUNT \(RILO\)\s+FEE \(RILO\)/);
    const day = new Date(rewards[0].timestamp * 1000).toISOString().slice(0, 10);
    assert.match(table.stdout, new RegExp(`${day} \\d\\d:\\d\\d:\\d\\d\\s+in\\s+mining-reward\\s+\\+8\\.`));
    assert.match(table.stdout, new RegExp(`block ${rewards[0].blockHeight}\\b`));
    const bobs = (await bob.run(['history'])).stdout;
    assert.match(bobs, /in\s+transfer\s+\+1\.0\s+-\s+rilo1/); // the sender paid the fee
  });
});
