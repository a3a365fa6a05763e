// The README's wallet walk-through, run as written with bash against a real node: only the
// binary paths, the data folder, the ports and the passphrase are put in.
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

import { freePort, NODE_BIN, tempDir } from './node_harness.mjs';
import { runProgram } from './run_program.mjs';

const README = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'README.md');
const WALLET_BIN = process.env.RILO_WALLET_BIN;
const SLOW = process.env.RILO_SLOW_TESTS === '1';

// The fenced sh block after "A walk-through on one machine".
export function walkthroughScript(readme) {
  const from = readme.indexOf('A walk-through on one machine');
  assert.ok(from >= 0, 'the README has no walk-through');
  const open = readme.indexOf('```sh\n', from);
  const close = readme.indexOf('\n```', open + 6);
  return readme.slice(open + 6, close + 1);
}

test('the README walk-through block names its placeholders as shell variables', () => {
  const script = walkthroughScript(readFileSync(README, 'utf8'));
  assert.doesNotMatch(script, /--id ID\b|--voucher VOUCHER\b/);
  assert.match(script, /^ID=\$\(/m);
  assert.match(script, /^VOUCHER=\$\(/m);
  assert.doesNotMatch(script, /--block-pace 1\b/);
});

test('the README walk-through runs as written (about two minutes)', {
  skip: SLOW ? false : 'slow (about two minutes of 20-second blocks): set RILO_SLOW_TESTS=1 to run it',
  timeout: 420000,
}, async () => {
  assert.ok(WALLET_BIN, 'RILO_WALLET_BIN must name the rilo-wallet binary');
  const work = tempDir();
  try {
    const rpc = await freePort();
    const p2p = await freePort();
    const script = walkthroughScript(readFileSync(README, 'utf8'))
      .replaceAll('build/rilo-node/rilo-node', NODE_BIN)
      .replaceAll('build/rilo-wallet/rilo-wallet', WALLET_BIN)
      .replaceAll('/tmp/rilo-demo', path.join(work, 'node'))
      .replaceAll('127.0.0.1:19400', `127.0.0.1:${rpc}`)
      .replaceAll('127.0.0.1:19401', `127.0.0.1:${p2p}`);
    const res = await runProgram('bash', ['-e', '-c', `cd '${work}'\ntrap 'status=$?; kill $(jobs -p) 2>/dev/null || true; exit $status' EXIT\n${script}\nwait`], {
      env: { PATH: process.env.PATH, HOME: work, RILO_WALLET_PASSPHRASE: 'walk-through pass',
        RILO_RPC: `http://127.0.0.1:${rpc}` },
      timeoutMs: 400000,
    });
    assert.equal(res.code, 0, `${res.stdout}\n${res.stderr}`);
    assert.match(res.stdout, /CLOSED/);
    assert.match(res.stdout, /^stopped at height \d+$/m);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
