// The chain query methods on a node that mines a few blocks at a short pace.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { NodeProcess } from './node_harness.mjs';

const UNKNOWN = 'rilo1qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq';

describe('chain queries on a mining node', { concurrency: true }, () => {
  const node = new NodeProcess({ args: ['--mine', '--block-pace', '1'] });
  let info;
  before(async () => {
    await node.start();
    info = await node.waitForHeight(3);
  });
  after(() => node.stop());

  test('rilo_chainInfo ignores params and reports the mining node', async () => {
    const withParams = await node.result('rilo_chainInfo', { anything: 1 });
    assert.equal(withParams.isMining, true);
    assert.equal(withParams.chainId, 71401);
    assert.equal(withParams.hasGenesis, true);
    assert.match(withParams.tipHash, /^[0-9a-f]{64}$/);
    for (const k of ['blockRewardPulse', 'totalMintedPulse', 'totalBurnedPulse', 'totalWork']) {
      assert.match(withParams[k], /^(0|[1-9]\d*)$/, k);
    }
  });

  test('rilo_getBalance: the miner has earned, other texts have 0 and are echoed as sent', async () => {
    const miner = await node.result('rilo_getBalance', { address: info.minerAddress });
    assert.equal(miner.address, info.minerAddress);
    assert.match(miner.balancePulse, /^[1-9]\d*$/);
    for (const address of [UNKNOWN, ` ${info.minerAddress}`, 'not an address', '']) {
      assert.deepEqual(await node.result('rilo_getBalance', { address }), { address, balancePulse: '0' });
    }
    for (const params of [{}, { address: 5 }, { Address: info.minerAddress }, [info.minerAddress]]) {
      assert.equal((await node.call('rilo_getBalance', params)).error.message, "missing 'address'");
    }
  });

  test('rilo_getNonce gives confirmed and next nonces as decimal strings', async () => {
    assert.deepEqual(await node.result('rilo_getNonce', { address: info.minerAddress }),
      { address: info.minerAddress, confirmedNonce: '0', nextNonce: '0' });
    assert.equal((await node.call('rilo_getNonce', { address: null })).error.message, "missing 'address'");
  });

  test('rilo_getBlock: genesis at 0, null above the tip, missing for non-counts', async () => {
    const genesis = await node.result('rilo_getBlock', { height: 0 });
    assert.equal(genesis.header.height, 0);
    assert.equal(genesis.header.prev_hash, '0'.repeat(64));
    const keys = Object.keys(genesis);
    assert.deepEqual(keys, [...keys].sort());
    const one = await node.result('rilo_getBlock', { height: 1 });
    assert.equal(one.header.prev_hash, genesis.hash);
    assert.equal((await node.call('rilo_getBlock', { height: 1e9 })).result, null);
    for (const height of ['-1', '1.5', '"5"', 'null', '1e0', '18446744073709551616', '[0]', '{}']) {
      const res = await node.post(`{"id":1,"method":"rilo_getBlock","params":{"height":${height}}}`);
      assert.equal(JSON.parse(res.body).error.message, "missing 'height'", height);
    }
  });

  test('rilo_listBlocks: newest first, limit 0 gives the tip, at most 15 by default and 100 at all', async () => {
    const tip = (await node.result('rilo_listBlocks', { limit: 0 })).blocks;
    assert.equal(tip.length, 1);
    const now = await node.result('rilo_chainInfo');
    assert.ok(tip[0].header.height >= info.height);
    const all = (await node.result('rilo_listBlocks', { limit: 1000 })).blocks;
    assert.ok(all.length <= 100);
    assert.ok(all.length >= Math.min(now.height + 1, 100));
    for (let i = 1; i < all.length; i++) assert.equal(all[i].header.height, all[i - 1].header.height - 1);
    const defaults = (await node.result('rilo_listBlocks')).blocks;
    assert.ok(defaults.length <= 15 && defaults.length >= Math.min(now.height + 1, 15));
    const three = (await node.result('rilo_listBlocks', { limit: 3 })).blocks;
    assert.equal(three.length, 3);
    const negative = (await node.result('rilo_listBlocks', { limit: -1 })).blocks;
    assert.ok(negative.length >= Math.min(now.height + 1, 15));
  });

  test('rilo_getTx normalises the hash and refuses malformed ones', async () => {
    const hash = 'ab'.repeat(32);
    for (const txHash of [hash, hash.toUpperCase(), `0x${hash}`, `  ${hash}\t`, `\u00a00x${hash.toUpperCase()} `]) {
      assert.deepEqual(await node.result('rilo_getTx', { txHash }), { found: false, txHash: hash });
    }
    for (const txHash of [hash.slice(1), `0X${hash}`, `${hash}0`, 'zz'.repeat(32), '']) {
      assert.equal((await node.call('rilo_getTx', { txHash })).error.message,
        "invalid 'txHash': expected 64 hex chars", txHash);
    }
    assert.equal((await node.call('rilo_getTx', { txHash: 1 })).error.message, "missing 'txHash'");
  });
});
