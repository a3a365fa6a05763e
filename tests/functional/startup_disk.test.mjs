// Start-up on a data directory that cannot take the store: a small tmpfs filled to the last
// byte, and one mounted read-only. Either ends start-up with the fixed fatal line, a readable
// cause and a hint, and a failure status; never an abort. The filesystems are made and removed
// here; without the rights to mount one the tests are skipped, saying why.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';

import { freePort, runToExit } from './node_harness.mjs';

const SEED = '22'.repeat(32);

// Mounts a tmpfs of `size` on a fresh directory; its path, or the reason it could not be made.
function mountTmpfs(size, readOnly = false) {
  const dir = mkdtempSync(path.join(tmpdir(), 'rilo-disk-'));
  const options = `size=${size}${readOnly ? ',ro' : ''}`;
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', options, 'tmpfs', dir], { stdio: 'pipe' });
    return { dir };
  } catch (e) {
    rmSync(dir, { recursive: true, force: true });
    return { reason: `cannot mount a tmpfs here (${String(e.stderr || e.message).trim()})` };
  }
}

function unmount(dir) {
  try {
    execFileSync('umount', [dir], { stdio: 'pipe' });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Writes zeros until the filesystem refuses more.
function fill(dir) {
  const chunk = Buffer.alloc(4096);
  const file = path.join(dir, 'filler');
  writeFileSync(file, '');
  for (let i = 0; i < 1_000_000; i++) {
    try {
      writeFileSync(file, chunk, { flag: 'a' });
    } catch (e) {
      if (e.code === 'ENOSPC') return;
      throw e;
    }
  }
  throw new Error('the filesystem never filled up');
}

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
