// GET /metrics on a real node: every line is valid text exposition format, the state gauges
// agree with rilo_chainInfo, and the counters move when blocks are mined, transactions are
// submitted or refused, and RPC methods are called.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { NodeProcess, waitFor } from './node_harness.mjs';
import { Wallet } from './wallet.mjs';

const NAME = '[a-zA-Z_:][a-zA-Z0-9_:]*';
const LABELS = `\\{[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\\\\n]|\\\\.)*"(?:,[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\\\\n]|\\\\.)*")*\\}`;
const SAMPLE = new RegExp(`^(${NAME})(${LABELS})? ([-+]?(?:[0-9.]+(?:[eE][-+]?[0-9]+)?|Inf|NaN))$`);
const COMMENT = new RegExp(`^# (HELP|TYPE) (${NAME})( .*)?$`);
const TYPES = new Set(['counter', 'gauge', 'histogram', 'summary', 'untyped']);

// The samples of an exposition text as a Map "name{labels}" -> number; throws on any bad line.
function parseExposition(text) {
  assert.ok(text.endsWith('\n'), 'the text ends with a newline');
  const samples = new Map();
  const typed = new Map();
  for (const line of text.slice(0, -1).split('\n')) {
    const comment = COMMENT.exec(line);
    if (comment) {
      if (comment[1] === 'TYPE') {
        assert.ok(TYPES.has(comment[3].trim()), line);
        typed.set(comment[2], comment[3].trim());
      }
      continue;
    }
    const sample = SAMPLE.exec(line);
    assert.ok(sample, `not exposition format: ${JSON.stringify(line)}`);
    const family = sample[1].replace(/_(bucket|sum|count)$/, '');
    assert.ok(typed.has(sample[1]) || typed.get(family) === 'histogram', `no TYPE before ${line}`);
    samples.set(sample[1] + (sample[2] ?? ''), Number(sample[3].replace(/Inf$/, 'Infinity')));
  }
  return samples;
}

describe('metrics', () => {
  const node = new NodeProcess({ args: ['--mine', '--block-pace', '1'] });
  const alice = Wallet.fromByte(0x3c);
  before(() => node.start());
  after(() => node.stop());

  async function scrape() {
    const res = await fetch(`http://127.0.0.1:${node.rpcPort}/metrics`);
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type'), 'text/plain; version=0.0.4; charset=utf-8');
    return parseExposition(await res.text());
  }

  test('the gauges agree with rilo_chainInfo and the counters follow what happens', async () => {
    await node.waitForHeight(1);
    const before = await scrape();
    const info = await node.result('rilo_chainInfo');
    const atScrape = await scrape();
    // The miner may move between the calls; the gauges never run behind the snapshot before them.
    assert.ok(atScrape.get('rilo_height') >= info.height);
    if (atScrape.get('rilo_height') === info.height) {
      assert.equal(atScrape.get('rilo_difficulty'), info.difficulty);
      assert.equal(atScrape.get('rilo_total_work'), Number(info.totalWork));
    }
    assert.equal(atScrape.get('rilo_peers'), info.peerCount);
    assert.ok(before.get('rilo_blocks_total{outcome="accepted",source="miner"}') >= 1);
    assert.ok(atScrape.get('rilo_miner_nonces_total') > 0);
    assert.ok(atScrape.get('rilo_store_write_seconds_count') >= 1);
    const chainInfoCalls = 'rilo_rpc_request_seconds_count{method="rilo_chainInfo"}';
    assert.equal(atScrape.get(chainInfoCalls) - (before.get(chainInfoCalls) ?? 0), 1);

    // A funded transfer and a refused one; the admitted one shows in the mempool gauges until mined.
    const funding = await node.result('rilo_faucet', { address: alice.address, amountPulse: '5000000000000' });
    const refused = await node.call('rilo_submitTx', { tx: alice.transfer({ nonce: 9, to: alice.address,
      amount: 1n }).tx });
    assert.ok(refused.error);
    const afterTxs = await scrape();
    assert.equal(afterTxs.get('rilo_transactions_total{outcome="admitted"}') -
      before.get('rilo_transactions_total{outcome="admitted"}'), 1);
    assert.equal(afterTxs.get('rilo_transactions_total{outcome="refused"}') -
      before.get('rilo_transactions_total{outcome="refused"}'), 1);
    assert.ok(afterTxs.get('rilo_mempool_transactions') <= 1);
    assert.equal(afterTxs.get('rilo_mempool_bytes') > 0, afterTxs.get('rilo_mempool_transactions') === 1);

    await waitFor(`${funding.txHash} mined`, async () => (await node.result('rilo_getTx',
      { txHash: funding.txHash })).confirmed, { timeoutMs: 30000, intervalMs: 100 });
    const later = await scrape();
    assert.ok(later.get('rilo_height') > before.get('rilo_height'));
    assert.ok(later.get('rilo_blocks_total{outcome="accepted",source="miner"}') >
      before.get('rilo_blocks_total{outcome="accepted",source="miner"}'));
    const unknown = await node.call('rilo_noSuchMethod', {});
    assert.ok(unknown.error);
    const last = await scrape();
    assert.equal(last.get('rilo_rpc_request_seconds_count{method="unknown"}') -
      (later.get('rilo_rpc_request_seconds_count{method="unknown"}') ?? 0), 1);
  });
});
