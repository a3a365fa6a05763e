// Running a node: the key kept across restarts, --help and --version, stopping on a signal,
// the event lines on standard error (and --quiet), and rilo_syncStatus.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { freePort, NodeProcess, runToExit, tempDir, waitFor } from './node_harness.mjs';
import { Wallet } from './wallet.mjs';

const ADDRESS_IN_BANNER = /address=(rilo1\S+)\n/;
const EVENT_LINE = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ rilo-node: /;

// Sends a signal and resolves with the exit status (or the signal that ended it).
async function signalAndWait(node, signal) {
  node.child.kill(signal);
  const code = await node.exited;
  return code ?? node.child.signalCode;
}

// A node on `dataDir` that stop() leaves in place (the test removes the folder itself).
function keptNode(dataDir, args = []) {
  const node = new NodeProcess({ dataDir, args });
  node.stop = async () => {
    if (node.child && node.child.exitCode === null) {
      node.child.kill('SIGKILL');
      await node.exited;
    }
  };
  return node;
}

function stoppedHeight(stdout) {
  const m = stdout.match(/^stopped at height (\d+)$/m);
  assert.ok(m, stdout);
  return Number(m[1]);
}

describe('a node people can run', { concurrency: true }, () => {
  test('the node key is kept: same address after a restart, and its coins are spendable', async () => {
    const dir = tempDir();
    try {
      const first = keptNode(dir, ['--mine', '--block-pace', '1']);
      await first.start();
      const address = first.stdout.match(ADDRESS_IN_BANNER)[1];
      await first.waitForHeight(1);
      await first.stop();
      const keyFile = path.join(dir, 'node-key');
      assert.match(readFileSync(keyFile, 'utf8'), /^[0-9a-f]{64}\n$/);
      assert.equal(statSync(keyFile).mode & 0o777, 0o600);
      assert.equal(first.stdout.includes(readFileSync(keyFile, 'utf8').trim()), false);

      const second = keptNode(dir);
      await second.start();
      assert.equal(second.stdout.match(ADDRESS_IN_BANNER)[1], address);
      const paid = await second.result('rilo_faucet', { address: Wallet.fromByte(7).address, amountPulse: '5' });
      assert.equal(paid.from, address);
      await second.stop();

      // An explicit seed wins and is not written; a corrupt file stops the start with a hint.
      const seeded = keptNode(dir, ['--miner-seed-hex', '22'.repeat(32)]);
      await seeded.start();
      assert.notEqual(seeded.stdout.match(ADDRESS_IN_BANNER)[1], address);
      await seeded.stop();
      assert.equal(readFileSync(keyFile, 'utf8').trim().length, 64);
      writeFileSync(keyFile, 'not a key\n');
      const res = await runToExit(['--data-dir', dir, '--rpc-listen', `127.0.0.1:${await freePort()}`,
        '--p2p-listen', `127.0.0.1:${await freePort()}`]);
      assert.equal(res.code, 1);
      assert.match(res.stderr, /^failed to read the node key: ".*node-key: not 64 hex digits"\nhint: .*node-key/);
      assert.equal(res.stdout, '');
      assert.equal(readFileSync(keyFile, 'utf8'), 'not a key\n');
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test('--help, -h and --version answer on standard output without opening a store', async () => {
    const dir = path.join(tempDir(), 'never-made');
    for (const flag of ['--help', '-h']) {
      const res = await runToExit([flag, '--data-dir', dir]);
      assert.equal(res.code, 0);
      for (const word of ['--mine', '--data-dir', '--chain-id', '--bootnodes', '--rpc-listen', '--p2p-listen',
        '--block-pace', '--miner-address', '--miner-seed-hex', '--quiet', '--version', '127.0.0.1:19400',
        '0.0.0.0:19401', '71401', 'RILO_MINER_SEED_HEX', 'RILO_MAINNET_SEED']) {
        assert.ok(res.stdout.includes(word), `${flag} lacks ${word}`);
      }
      assert.equal(res.stderr, '');
    }
    const version = await runToExit(['--version']);
    assert.equal(version.code, 0);
    assert.equal(version.stdout, 'rilo-node 1.3\n');
    assert.equal(existsSync(dir), false);
  });

  test('SIGTERM during a storm of submissions stops cleanly; the store is intact', async () => {
    const dir = tempDir();
    try {
      const node = keptNode(dir, ['--mine', '--block-pace', '1']);
      await node.start();
      await node.waitForHeight(1);
      const to = Wallet.fromByte(9).address;
      const storm = Array.from({ length: 64 }, (_, i) =>
        node.call('rilo_faucet', { address: to, amountPulse: String(i + 1) }).catch(() => null));
      await new Promise((r) => setTimeout(r, 100));
      const started = Date.now();
      assert.equal(await signalAndWait(node, 'SIGTERM'), 0);
      assert.ok(Date.now() - started < 5000);
      await Promise.all(storm);
      const height = stoppedHeight(node.stdout);

      const again = keptNode(dir);
      await again.start();
      const info = await again.result('rilo_chainInfo');
      assert.equal(info.height, height);
      assert.equal((await again.result('rilo_getBlock', { height })).hash, info.tipHash);
      // SIGINT is the same stop, and a second signal ends the process at once.
      assert.equal(await signalAndWait(again, 'SIGINT'), 0);
      assert.match(again.stdout, /^stopped at height \d+$/m);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test('a sync between two nodes: event lines, rilo_syncStatus, and a stop in the middle', async () => {
    const dirA = tempDir();
    const dirB = tempDir();
    const a = keptNode(dirA, ['--mine', '--block-pace', '1']);
    let b;
    try {
      await a.start();
      await a.waitForHeight(3);
      const idle = await a.result('rilo_syncStatus');
      assert.deepEqual(Object.keys(idle), ['bestPeerHeight', 'blocksPerSecond', 'height', 'syncing']);
      assert.equal(idle.syncing, false);
      assert.equal(idle.bestPeerHeight, 0);
      assert.equal(typeof idle.blocksPerSecond, 'number');

      b = keptNode(dirB, ['--bootnodes', `127.0.0.1:${a.p2pPort}`]);
      await b.start();
      await b.waitForHeight(3);
      const label = `127.0.0.1:${a.p2pPort}`;
      await waitFor('the peer and block lines', () =>
        b.stderr.includes(`rilo-node: peer ${label} connected (height `) &&
        /accepted from peer |sync: height \d+ of \d+, \d+\.\d blocks\/s/.test(b.stderr));
      for (const line of b.stderr.trim().split('\n')) assert.match(line, EVENT_LINE);
      const status = await b.result('rilo_syncStatus');
      assert.ok(status.bestPeerHeight >= 3, JSON.stringify(status));
      assert.ok(status.height >= 3);
      assert.ok(status.blocksPerSecond > 0, JSON.stringify(status));
      assert.equal(status.syncing, status.bestPeerHeight > status.height);
      // The stdout lines stay as they were: the banner and the bootnode list only.
      assert.equal(b.stdout.split('\n')[1], `Connecting to bootnodes: ["${label}"]`);

      // Stopped while following its peer, then restarted alone: its chain is a prefix of A's.
      assert.equal(await signalAndWait(b, 'SIGTERM'), 0);
      const height = stoppedHeight(b.stdout);
      // The other side saw the dialler come and go.
      await waitFor('the disconnect line', () => /rilo-node: peer 127\.0\.0\.1:\d+ disconnected\n/.test(a.stderr));
      assert.match(a.stderr, /rilo-node: peer 127\.0\.0\.1:\d+ connected \(height \d+\)\n/);
      b = keptNode(dirB, ['--bootnodes', '']);
      await b.start();
      const info = await b.result('rilo_chainInfo');
      assert.equal(info.height, height);
      assert.equal((await a.result('rilo_getBlock', { height })).hash, info.tipHash);

    } finally {
      await a.stop();
      if (b) await b.stop();
      rmSync(dirA, { recursive: true, force: true });
      rmSync(dirB, { recursive: true, force: true });
    }
  });

  test('a down bootnode is reported once per streak; another chain id is a warning; --quiet silences both', async () => {
    const down = `127.0.0.1:${await freePort()}`;
    const chatty = new NodeProcess({ args: ['--bootnodes', down] });
    const quiet = new NodeProcess({ args: ['--bootnodes', down, '--quiet'] });
    const main = new NodeProcess();
    try {
      await Promise.all([chatty.start(), quiet.start(), main.start()]);
      const other = new NodeProcess({ args: ['--chain-id', '5', '--bootnodes', `127.0.0.1:${main.p2pPort}`] });
      const otherQuiet = new NodeProcess({ args: ['--quiet', '--chain-id', '5', '--bootnodes', `127.0.0.1:${main.p2pPort}`] });
      try {
        await Promise.all([other.start(), otherQuiet.start()]);
        await waitFor('the chain id warning', () =>
          other.stderr.includes(`peer 127.0.0.1:${main.p2pPort} is on chain id 71401, we are on 5: check --chain-id`));
        // The listening side sees the wrong chain too, from the dialler's own address.
        await waitFor('the warning on the other side', () => /is on chain id 5, we are on 71401: check --chain-id/.test(main.stderr));
        // Two redials later the down bootnode has still been reported once.
        await new Promise((r) => setTimeout(r, 11000));
        const reports = chatty.stderr.split('\n').filter((l) => l.includes(`bootnode ${down} cannot be reached`));
        assert.equal(reports.length, 1, chatty.stderr);
        assert.match(reports[0], EVENT_LINE);
        assert.equal(quiet.stderr, '');
        assert.equal(otherQuiet.stderr, '');
      } finally {
        await Promise.all([other.stop(), otherQuiet.stop()]);
      }
    } finally {
      await Promise.all([chatty.stop(), quiet.stop(), main.stop()]);
    }
  });

  test('start-up failures carry a hint after the fixed message', async () => {
    const dir = tempDir();
    const holder = keptNode(dir);
    try {
      await holder.start();
      const locked = await runToExit(['--data-dir', dir, '--rpc-listen', `127.0.0.1:${await freePort()}`,
        '--p2p-listen', `127.0.0.1:${await freePort()}`]);
      assert.equal(locked.code, 1);
      assert.match(locked.stderr, /^failed to initialize NodeShared: .*\nhint: another rilo-node uses this --data-dir/);

      const busy = `127.0.0.1:${holder.rpcPort}`;
      const inUse = await runToExit(['--data-dir', path.join(dir, 'other'), '--rpc-listen', busy,
        '--p2p-listen', `127.0.0.1:${await freePort()}`]);
      assert.match(inUse.stderr, new RegExp(`^failed to bind RPC listener: .*\\nhint: another program listens on ${busy}; stop it or choose another --rpc-listen\\n$`));

      const badMiner = await runToExit(['--data-dir', path.join(dir, 'fourth'), '--miner-address', 'bogus']);
      assert.match(badMiner.stderr, /^failed to initialize NodeShared: .*\nhint: --miner-address takes a Rilo address/);

      const invalid = await runToExit(['--data-dir', path.join(dir, 'third'), '--p2p-listen', 'localhost:1']);
      assert.match(invalid.stderr, /^invalid --p2p-listen: AddrParseError\(Socket\)\nhint: --p2p-listen takes an IPv4 address and port/);
    } finally {
      await holder.stop();
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
