// Start-up on a data directory that cannot take the store: a small tmpfs filled to the last
// byte, and one mounted read-only. Either ends start-up with the fixed fatal line, a readable
// cause and a hint, and a failure status; never an abort. The filesystems are made and removed
// here; without the rights to mount one the tests are skipped, saying why.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { describe, test } from 'node:test';

import { freePort, runToExit } from './node_harness.mjs';
import { fill, mountTmpfs, unmount } from './tmpfs.mjs';

const SEED = '22'.repeat(32);

async function startOn(dataDir, extra = []) {
  return runToExit(['--data-dir', dataDir, '--miner-seed-hex', SEED,
    '--rpc-listen', `127.0.0.1:${await freePort()}`, '--p2p-listen', `127.0.0.1:${await freePort()}`,
    ...extra]);
}

function assertFatal(res, cause, hint) {
  assert.equal(res.signal, null, `ended by ${res.signal}: ${res.stderr}`);
  assert.equal(res.code, 1, res.stderr);
  assert.equal(res.stdout, '');
  const lines = res.stderr.split('\n');
  assert.match(lines[0], /^failed to initialize NodeShared: "rocksdb open error: IO error: /);
  assert.match(lines[0], cause);
  assert.match(lines[1], hint);
  assert.equal(lines[2], '');
}

describe('start-up on a data directory that cannot take the store', { concurrency: true }, () => {
  test('a full filesystem ends start-up with the fatal line', async (t) => {
    const { dir, reason } = mountTmpfs('1m');
    if (!dir) return t.skip(reason);
    try {
      fill(dir);
      const res = await startOn(path.join(dir, 'data'));
      assertFatal(res, /No space left on device/, /^hint: the filesystem of --data-dir \(.*\) is full/);
    } finally {
      unmount(dir);
    }
  });

  test('a filesystem with a little room left: full during the store set-up, never an abort', async (t) => {
    const { dir, reason } = mountTmpfs('1m');
    if (!dir) return t.skip(reason);
    try {
      fill(dir);
      // Free a few blocks: the store gets some of its files written, then runs out.
      execFileSync('truncate', ['-s', '-16K', path.join(dir, 'filler')]);
      const res = await startOn(path.join(dir, 'data'));
      assertFatal(res, /No space left on device/, /is full/);
    } finally {
      unmount(dir);
    }
  });

  test('a read-only filesystem ends start-up with the fatal line', async (t) => {
    const { dir, reason } = mountTmpfs('1m', true);
    if (!dir) return t.skip(reason);
    try {
      const res = await startOn(path.join(dir, 'data'));
      assertFatal(res, /Read-only file system/, /^hint: --data-dir \(.*\) cannot be written/);
    } finally {
      unmount(dir);
    }
  });
});
