// Eight nodes on one bridge, a miner in each half, split for 60 s and then joined again: the
// half whose miner is faster builds the heavier chain, every node is on its tip soon after
// the split heals, and a payment mined only in the lighter half's lost blocks goes back to
// a mempool and is mined again on the winning chain. The healing time is shown.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { TestNet, chainInfos, netnsUnavailable, since, waitForCommonTip } from './netns.mjs';
import { Wallet } from './wallet.mjs';

const skip = netnsUnavailable();
const COUNT = 8;
const PARTITION_MS = 60000;
const HEAL_LIMIT_MS = 30000;

describe('a network split in two and joined again', { skip: skip ?? false }, () => {
  let net;
  let hosts;
  let nodes;
  before(async () => {
    net = new TestNet('part', 3);
    hosts = net.addHosts(COUNT);
    net.bridge(hosts);
    // Node i dials i-1 and i-2: several links inside each half and three across the split.
    // The heavier half's miner (node 0) mines a block every 8 s, so its difficulty doubles with
    // every block (the most it can: 20 s are aimed at); the lighter one's (node 4) one every
    // 12 s, so its difficulty grows by 5/3 a block and its work far slower. Paced like this no
    // search gets long (a miner paced at 1 s would push the difficulty to minutes a block
    // within the test), and the lighter miner, which has the returning payment, soon mines.
    const args = (i) => {
      const dial = hosts.slice(Math.max(0, i - 2), i).map((h) => h.p2pAddress);
      const mine = i === 0 ? ['--mine', '--block-pace', '8'] : i === COUNT / 2 ? ['--mine', '--block-pace', '12'] : [];
      return [...mine, ...(dial.length ? ['--bootnodes', dial.join(',')] : [])];
    };
    nodes = [await hosts[0].startNode({ args: args(0) })];
    nodes.push(...await Promise.all(hosts.slice(1).map((h, k) => h.startNode({ args: args(k + 1) }))));
  });
  after(() => net?.close());

  test('every node ends on the heavier tip, and the lighter half\'s payment is mined again', async (t) => {
    const heavy = nodes.slice(0, COUNT / 2);
    const light = nodes.slice(COUNT / 2);
    const payer = Wallet.fromByte(0x81);
    const payee = Wallet.fromByte(0x82);
    const funding = await nodes[0].result('rilo_faucet', { address: payer.address });
    await Promise.all(nodes.map((n) => n.waitForConfirmedTx(funding.txHash, 60000)));
    await waitForCommonTip(nodes, { timeoutMs: 60000 });

    net.partition(hosts.slice(0, COUNT / 2), hosts.slice(COUNT / 2));
    const split = Date.now();
    const pay = payer.transfer({ nonce: 0, to: payee.address, amount: 5555 });
    assert.equal((await light[1].result('rilo_submitTx', pay.tx)).txHash, pay.hash);
    const minedLight = await light[1].waitForConfirmedTx(pay.hash, PARTITION_MS - 10000);
    const lightBlock = await light[1].result('rilo_getBlock', { height: minedLight.blockHeight });
    await new Promise((r) => setTimeout(r, Math.max(0, PARTITION_MS - since(split))));

    const [heavyInfo, lightInfo] = await chainInfos([nodes[0], nodes[COUNT / 2]]);
    assert.ok(BigInt(heavyInfo.totalWork) > BigInt(lightInfo.totalWork),
      `the faster half should be heavier: ${heavyInfo.totalWork} vs ${lightInfo.totalWork}`);
    t.diagnostic(`after the split: heavier half at height ${heavyInfo.height}, lighter at ${lightInfo.height}`);
    const heavyTipAtHeal = heavyInfo.tipHash;
    net.heal();
    const healed = Date.now();

    const infos = await waitForCommonTip(nodes, { timeoutMs: HEAL_LIMIT_MS });
    const healMs = since(healed);
    assert.ok(infos[0].height >= heavyInfo.height);
    // The common chain is the heavier half's: its tip at the heal is in it on every node.
    const atHeal = await Promise.all(nodes.map((n) => n.result('rilo_getBlock', { height: heavyInfo.height })));
    assert.deepEqual(atHeal.map((b) => b.hash), nodes.map(() => heavyTipAtHeal));
    t.diagnostic(`every node on the heavier tip ${healMs} ms after healing (${heavy.length}+${light.length} nodes)`);

    // The lighter half's payment left with its blocks and is mined again on the winning chain.
    const minedAgain = await nodes[0].waitForConfirmedTx(pay.hash, 60000);
    const againBlock = await nodes[0].result('rilo_getBlock', { height: minedAgain.blockHeight });
    assert.notEqual(againBlock.hash, lightBlock.hash);
    for (const n of nodes) {
      await n.waitForConfirmedTx(pay.hash, 30000);
      assert.equal((await n.result('rilo_getBalance', { address: payee.address })).balancePulse, '5555');
    }
    t.diagnostic(`the lighter half's payment mined again ${since(healed)} ms after healing`);
  });
});
