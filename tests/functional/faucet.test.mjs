// The faucet's amounts and refusals, on nodes that do not mine: a fresh genesis block
// gives the node's key 8 RILO, so a default payment (10 RILO) shows as a treasury refusal.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { NodeProcess } from './node_harness.mjs';
import { Wallet } from './wallet.mjs';

const GENESIS_BALANCE = '8000000000000';
const AMOUNT_ERROR = 'faucet amount must be between 1 pulse and 50 RILO';
const TREASURY_ERROR = `faucet/miner treasury empty or syncing yet (bal=${GENESIS_BALANCE} pulse)`;

describe('faucet', { concurrency: true }, () => {
  const node = new NodeProcess();
  const spare = new NodeProcess();
  const mainnet = new NodeProcess({ args: ['--chain-id', '71400'] });
  const syncing = new NodeProcess({ args: ['--bootnodes', '127.0.0.1:1'] });
  const to = Wallet.fromByte(0x77).address;
  before(() => Promise.all([node, spare, mainnet, syncing].map((n) => n.start())));
  after(() => Promise.all([node, spare, mainnet, syncing].map((n) => n.stop())));

  test('amount limits, unreadable amounts paying the default, and consecutive nonces', async () => {
    const { minerAddress } = await node.result('rilo_chainInfo');
    assert.equal((await node.result('rilo_getBalance', { address: minerAddress })).balancePulse, GENESIS_BALANCE);
    const refusals = [
      [{ address: to, amountPulse: '0' }, AMOUNT_ERROR],
      [{ address: to, amountPulse: '50000000000001' }, AMOUNT_ERROR],
      [{ address: to, amountPulse: '50000000000000' }, TREASURY_ERROR],
      [{ address: to, amountPulse: GENESIS_BALANCE }, TREASURY_ERROR],
      [{ address: to }, TREASURY_ERROR],
      [{ address: to, amountPulse: 5 }, TREASURY_ERROR],
      [{ address: to, amountPulse: 'abc' }, TREASURY_ERROR],
      [{ address: to, amountPulse: '-1' }, TREASURY_ERROR],
      [{ address: to, amountPulse: ' 5' }, TREASURY_ERROR],
      [{ address: to, amountPulse: '' }, TREASURY_ERROR],
      [{ address: to, amountPulse: '1'.repeat(40) }, TREASURY_ERROR],
      [{ amountPulse: '5' }, "missing 'address'"],
      [{ address: 5 }, "missing 'address'"],
    ];
    for (const [params, message] of refusals) {
      assert.equal((await node.call('rilo_faucet', params)).error?.message, message, JSON.stringify(params));
    }
    const invalid = await node.call('rilo_faucet', { address: 'rilo1notanaddress', amountPulse: '5' });
    assert.ok(invalid.error && !invalid.error.message.startsWith('faucet'), JSON.stringify(invalid));

    const first = await node.result('rilo_faucet', { address: to, amountPulse: '+5' });
    assert.deepEqual(first, { amountPulse: '5', from: minerAddress, status: 'MEMPOOL_QUEUED', to, txHash: first.txHash });
    const second = await node.result('rilo_faucet', { address: to, amountPulse: '6' });
    const nonces = [];
    for (const { txHash } of [first, second]) {
      const found = await node.result('rilo_getTx', { txHash });
      assert.equal(found.confirmed, false);
      assert.equal(found.tx.payload.fee_pulse, '100000000');
      assert.equal(found.tx.public_key_hex.length, 3904);
      nonces.push(found.tx.nonce);
    }
    assert.deepEqual(nonces, [0, 1]);
    assert.deepEqual(await node.result('rilo_getNonce', { address: minerAddress }),
      { address: minerAddress, confirmedNonce: '0', nextNonce: '2' });
    assert.equal((await node.result('rilo_chainInfo')).mempoolCount, 2);
  });

  test('the whole balance less the fee can be paid', async () => {
    const r = await spare.result('rilo_faucet', { address: to, amountPulse: String(8000000000000n - 100000000n) });
    assert.equal(r.amountPulse, '7999900000000');
  });

  test('refused on the mainnet chain id, and while the node has no chain yet', async () => {
    assert.equal((await mainnet.call('rilo_faucet', { address: to, amountPulse: '5' })).error.message,
      'faucet is permanently disabled on Rilo Mainnet (chain_id=71400)');
    assert.equal((await mainnet.call('rilo_faucet', { address: to, amountPulse: '0' })).error.message, AMOUNT_ERROR);
    assert.equal((await syncing.call('rilo_faucet', { address: to })).error.message,
      'faucet/miner treasury empty or syncing yet (bal=0 pulse)');
  });
});
