// Start-up: the banner, the bootnode line, and the fatal messages with their exit status.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import net from 'node:net';
import { describe, test } from 'node:test';

import { freePort, NodeProcess, runToExit, tempDir, waitFor } from './node_harness.mjs';

const BANNER = /^rilo-node v1\.3 starting \| chain_id=(\d+) \| rpc=(\S+) \| p2p=(\S+) \| mining=(true|false) \| address=(\S*)\n/;
const SEED = '11'.repeat(32);

// Runs the binary on a fresh data directory to its exit, then removes the directory.
async function runFresh(args) {
  const dir = tempDir();
  try {
    return await runToExit(['--data-dir', dir, ...args]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Runs with a free port for the listener that binds before the one the test blocks; another
// test file may take that port between the check and the bind, so such a run is repeated with
// a fresh one.
async function runWithFreePort(argsFor, lostPort) {
  for (let attempt = 1; ; attempt += 1) {
    const res = await runFresh(argsFor(await freePort()));
    if (attempt === 5 || !lostPort.test(res.stderr)) return res;
  }
}

async function loopbackArgs() {
  return ['--rpc-listen', `127.0.0.1:${await freePort()}`, '--p2p-listen', `127.0.0.1:${await freePort()}`];
}

describe('start-up sequence', { concurrency: true }, () => {
  test('the banner carries the settings and the address of a fresh key; no bootnode line', async () => {
    const node = new NodeProcess();
    try {
      await node.start();
      const m = node.stdout.match(BANNER);
      assert.ok(m, node.stdout);
      assert.equal(m[1], '71401');
      assert.equal(m[2], `127.0.0.1:${node.rpcPort}`);
      assert.equal(m[3], `127.0.0.1:${node.p2pPort}`);
      assert.equal(m[4], 'false');
      assert.match(m[5], /^rilo1[02-9ac-hj-np-z]{58}$/);
      assert.equal(node.stdout.includes('Connecting to bootnodes'), false);
      assert.equal(node.stderr, '');
      const info = await node.result('rilo_chainInfo');
      assert.equal(info.minerAddress, m[5]);
      assert.equal(info.hasGenesis, true);
    } finally {
      await node.stop();
    }
  });

  test('the same seed gives the same address; --miner-address replaces it in the banner', async () => {
    const seeded = [];
    for (const args of [['--miner-seed-hex', SEED], ['--miner-seed-hex', `0x${SEED}`]]) {
      const node = new NodeProcess({ args });
      try {
        await node.start();
        seeded.push(node.stdout.match(BANNER)[5]);
      } finally {
        await node.stop();
      }
    }
    assert.equal(seeded[0], seeded[1]);
    const env = { RILO_MINER_SEED_HEX: `  ${SEED}\n` };
    const args = ['--miner-address', 'not-an-address', '--chain-id', '+7', '--bootnodes', '127.0.0.1:1'];
    const fromEnv = new NodeProcess({ env, args });
    try {
      await fromEnv.start();
      const m = fromEnv.stdout.match(BANNER);
      assert.equal(m[1], '7');
      assert.equal(m[5], 'not-an-address');
    } finally {
      await fromEnv.stop();
    }
  });

  test('an invalid miner address cannot receive a fresh genesis block', async () => {
    const res = await runFresh(['--miner-address', 'not-an-address', ...(await loopbackArgs())]);
    assert.notEqual(res.code, 0);
    assert.equal(res.stdout, '');
    assert.match(res.stderr, /^failed to initialize NodeShared: \S/);
  });

  test('bootnodes are listed with the pieces trimmed, and the node waits for a genesis block', async () => {
    const node = new NodeProcess({ args: ['--bootnodes', ' 127.0.0.1:1 , ,"odd":2 , '] });
    try {
      await node.start();
      await waitFor('the bootnode line', () => node.stdout.split('\n').length >= 3, { timeoutMs: 5000 });
      const lines = node.stdout.split('\n');
      assert.match(`${lines[0]}\n`, BANNER);
      assert.equal(lines[1], 'Connecting to bootnodes: ["127.0.0.1:1", "\\"odd\\":2"]');
      const info = await node.result('rilo_chainInfo');
      assert.equal(info.hasGenesis, false);
      assert.equal(info.tipHash, '0'.repeat(64));
      assert.deepEqual((await node.result('rilo_listBlocks')).blocks, []);
    } finally {
      await node.stop();
    }
  });

  test('an empty seed fails NodeShared before the banner', async () => {
    const res = await runFresh(['--miner-seed-hex', '', ...(await loopbackArgs())]);
    assert.notEqual(res.code, 0);
    assert.equal(res.stdout, '');
    assert.match(res.stderr, /^failed to initialize NodeShared: .*32 bytes/);
  });

  test('a host name as --p2p-listen fails after the banner', async () => {
    const res = await runFresh(['--rpc-listen', `127.0.0.1:${await freePort()}`,
      '--p2p-listen', 'localhost:19401']);
    assert.notEqual(res.code, 0);
    assert.match(res.stdout, BANNER);
    assert.match(res.stderr, /^invalid --p2p-listen: \S/);
    const rpc = await runFresh(['--p2p-listen', `127.0.0.1:${await freePort()}`,
      '--rpc-listen', '127.0.0.1']);
    assert.notEqual(rpc.code, 0);
    assert.match(rpc.stderr, /^invalid --rpc-listen: \S/);
  });

  test('an RPC port in use fails after the peer listener and the miner have started', async () => {
    const blocker = net.createServer();
    await new Promise((r) => blocker.listen(0, '127.0.0.1', r));
    const { port } = blocker.address();
    try {
      const res = await runWithFreePort((p2pPort) => ['--mine', '--block-pace', '1',
        '--p2p-listen', `127.0.0.1:${p2pPort}`, '--rpc-listen', `127.0.0.1:${port}`],
      /^failed to bind P2P listener/);
      assert.notEqual(res.code, 0);
      assert.match(res.stdout, /mining=true/);
      assert.match(res.stderr, /^failed to bind RPC listener: \S/);
    } finally {
      blocker.close();
    }
  });

  test('a P2P port in use fails with its own message', async () => {
    const blocker = net.createServer();
    await new Promise((r) => blocker.listen(0, '127.0.0.1', r));
    try {
      const res = await runFresh(['--rpc-listen', `127.0.0.1:${await freePort()}`,
        '--p2p-listen', `127.0.0.1:${blocker.address().port}`]);
      assert.notEqual(res.code, 0);
      assert.match(res.stderr, /^failed to bind P2P listener: \S/);
    } finally {
      blocker.close();
    }
  });

  test('unknown arguments are reported and ignored', async () => {
    const node = new NodeProcess({ args: ['--miner', '--threads', '8', '--chain-id=5'] });
    try {
      await node.start();
      await waitFor('stderr lines', () => node.stderr.split('\n').length >= 3, { timeoutMs: 5000 });
      assert.equal(node.stderr, 'Unknown argument ignored: --miner\nUnknown argument ignored: --chain-id=5\n');
    } finally {
      await node.stop();
    }
  });
});
