// The block explorer: its pure modules checked against the independent wallet and fixed
// cases, then its pages in headless Chromium against a real mining node with transfers
// and a payment channel. The browser may reach loopback only; screenshots of the home and
// a block page go to build/explorer-screenshots/.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { bech32m } from 'bech32';
import { sha3_256 } from '@noble/hashes/sha3.js';

import { bech32mDecode, bech32mEncode } from '../../rilo-node/src/rpc/explorer/bech32m.js';
import { formatAgo, formatHashRate, formatRilo, middleEllipsis } from '../../rilo-node/src/rpc/explorer/format.js';
import { sha3_256 as ourSha3 } from '../../rilo-node/src/rpc/explorer/sha3.js';
import { meanInterval } from '../../rilo-node/src/rpc/explorer/pages/home.js';
import { parseRoute } from '../../rilo-node/src/rpc/explorer/router.js';
import { classifyQuery } from '../../rilo-node/src/rpc/explorer/search.js';
import { channelIdOf, signerAddress, txHash } from '../../rilo-node/src/rpc/explorer/tx_facts.js';
import { findChromium, isLocalUrl, launchBrowser } from './explorer_browser.mjs';
import { explorerPage } from './explorer_page.mjs';
import { serveExplorer } from './explorer_static_server.mjs';
import { NodeProcess, waitFor } from './node_harness.mjs';
import { BASE_FEE, hex, keccakChain, Wallet } from './wallet.mjs';

const RILO = 10n ** 12n;
const CORS = { 'access-control-allow-origin': '*' };
const SCREENSHOTS = fileURLToPath(new URL('../../build/explorer-screenshots/', import.meta.url));

describe('explorer modules', () => {
  const alice = Wallet.fromByte(0xa1);
  const bob = Wallet.fromByte(0xb0);

  test('SHA3-256 and Bech32m agree with the independent packages', () => {
    for (const length of [0, 1, 135, 136, 137, 272, 3000]) {
      const bytes = Uint8Array.from({ length }, (_, i) => (i * 31 + 7) & 0xff);
      assert.equal(hex(ourSha3(bytes)), hex(sha3_256(bytes)), `length ${length}`);
    }
    const digest = sha3_256(alice.publicKey);
    assert.equal(bech32mEncode('rilo', digest), bech32m.encode('rilo', bech32m.toWords(digest)));
    assert.equal(hex(bech32mDecode('rilo', alice.address)), hex(digest));
    const flipped = alice.address.slice(0, -1) + (alice.address.endsWith('q') ? 'p' : 'q');
    for (const bad of [flipped, alice.address.replace('rilo1', 'rilx1'), 'rilo1', '', alice.address.toUpperCase()]) {
      assert.equal(bech32mDecode('rilo', bad), null, bad);
    }
  });

  test('transaction hashes, channel ids and signers match what the wallet signs', () => {
    const root = keccakChain(new Uint8Array(32).fill(3), 5);
    const open = alice.openChannel({ nonce: 4, to: bob.address, deposit: 5n * BASE_FEE, root, maxSteps: 5,
      unitPrice: BASE_FEE, expiresAt: 4102444800 });
    const cases = [
      alice.transfer({ nonce: 0, to: bob.address, amount: 123456789n }),
      alice.transfer({ chainId: 7, nonce: 2 ** 40, to: alice.address, amount: 2n ** 127n, fee: 2n ** 100n }),
      open,
      bob.closeChannel({ nonce: 1, channel: open.channelId, finalPreimage: keccakChain(new Uint8Array(32).fill(3), 2),
        steps: 3 }),
      alice.refundChannel({ nonce: 9, channel: open.channelId }),
    ];
    for (const { tx, hash } of cases) assert.equal(txHash(tx), hash, tx.payload.type);
    assert.equal(channelIdOf(open.tx), open.channelId);
    assert.equal(channelIdOf(cases[3].tx), open.channelId);
    assert.equal(channelIdOf(cases[0].tx), '');
    assert.equal(signerAddress(cases[3].tx), bob.address);
    const unreadable = structuredClone(cases[0].tx);
    unreadable.payload.recipient = 'rilo1nothing';
    assert.equal(txHash(unreadable), '');
  });

  test('amounts, rates, ages and hashes read as a person expects', () => {
    const amounts = [
      [0n, '0 RILO'], ['1', '0.000000000001 RILO'], [RILO, '1 RILO'], [15n * RILO / 10n, '1.5 RILO'],
      ['8000000000000', '8 RILO'],
      [2n ** 128n - 1n, `${'340282366920938463463374607'.match(/\d{3}/g).join('\u2009')}.431768211455 RILO`],
      [12, '0.000000000012 RILO'], ['-5', '?'], ['1.5', '?'], [1.5, '?'], [null, '?'],
    ];
    for (const [value, text] of amounts) assert.equal(formatRilo(value), text, String(value));
    const rates = [[0, '0.00 H/s'], [12.345, '12.3 H/s'], [1234, '1.23 kH/s'], [5.5e9, '5.50 GH/s'], [NaN, '–'],
      [Infinity, '–']];
    for (const [value, text] of rates) assert.equal(formatHashRate(value), text, String(value));
    const ages = [[95, 100, '5 s ago'], [0, 200, '3 min 20 s ago'], [0, 7500, '2 h 5 min ago'],
      [0, 90000, '1 d 1 h ago'], [110, 100, 'in 10 s']];
    for (const [then, now, text] of ages) assert.equal(formatAgo(then, now), text);
    assert.equal(middleEllipsis('a'.repeat(21), 10), 'a'.repeat(21));
    assert.equal(middleEllipsis(`${'a'.repeat(11)}b${'c'.repeat(11)}`, 10), `${'a'.repeat(10)}…${'c'.repeat(10)}`);
    const headers = [0, 1000, 1010, 1030].map((timestamp, height) => ({ height, timestamp }));
    assert.equal(meanInterval(headers), 15, 'the genesis time is left out');
    assert.equal(meanInterval(headers, 1), 20);
    assert.ok(Number.isNaN(meanInterval(headers.slice(0, 2))));
  });

  test('search queries and routes are classified', () => {
    const hash = 'ab'.repeat(32);
    const queries = [
      ['42', { kind: 'height', value: '42' }], [' 007 ', { kind: 'height', value: '7' }],
      [hash, { kind: 'hash', value: hash }], [`0x${hash.toUpperCase()}`, { kind: 'hash', value: hash }],
      [alice.address, { kind: 'address', value: alice.address }],
      [alice.address.toUpperCase(), { kind: 'address', value: alice.address }],
      [hash.slice(1), { kind: 'unknown', value: hash.slice(1) }], ['rilo1abc', { kind: 'unknown', value: 'rilo1abc' }],
      ['-1', { kind: 'unknown', value: '-1' }], ['', { kind: 'unknown', value: '' }],
    ];
    for (const [query, expected] of queries) assert.deepEqual(classifyQuery(query), expected, query);
    const routes = [
      ['', { page: 'home', arg: '' }], ['#/', { page: 'home', arg: '' }], ['#/block/12', { page: 'block', arg: '12' }],
      [`#/tx/${hash}`, { page: 'tx', arg: hash }], ['#/channels', { page: 'channels', arg: '' }],
      ['#/search/a%20b', { page: 'search', arg: 'a b' }], ['#/search/100%', { page: 'search', arg: '100%' }],
      ['#/nowhere/1', { page: 'home', arg: '' }],
    ];
    for (const [hashText, expected] of routes) assert.deepEqual(parseRoute(hashText), expected, hashText);
  });
});

const chromium = findChromium();

const skipBrowser = chromium ? false : 'chromium is not installed (apt-get install chromium)';

describe('explorer in a browser', { skip: skipBrowser }, () => {
  const miner = new NodeProcess({ args: ['--mine', '--block-pace', '1'] });
  const idle = new NodeProcess();
  const alice = Wallet.fromByte(0xa5);
  const bob = Wallet.fromByte(0xb5);
  const foreignRequests = [];
  const openTabs = []; // closed after each test, so no forgotten tab keeps polling
  let server;
  let browser;
  let open; // the channel Alice opens to Bob
  let pay; // Alice's transfer to Bob

  const nodeUrl = (n) => `http://127.0.0.1:${n.rpcPort}`;

  async function confirmed(txHash) {
    return waitFor(`${txHash} mined`, async () => {
      const r = await miner.result('rilo_getTx', { txHash });
      return r.confirmed ? r : null;
    }, { timeoutMs: 30000, intervalMs: 100 });
  }

  // A fresh tab on `route` of the explorer as `node` serves it (its own origin), or with
  // `elsewhere` from the test's static server pointed at `node` by ?node=; `answer` (if given)
  // may answer a JSON-RPC call itself by returning the response text, as a newer node would.
  async function openPage(route, { node = miner, answer, elsewhere = false } = {}) {
    const page = await browser.context.newPage();
    openTabs.push(page);
    page.on('request', (req) => {
      if (!isLocalUrl(req.url())) foreignRequests.push(req.url());
    });
    if (answer) {
      await page.route(`${nodeUrl(node)}/rpc`, async (r) => {
        const text = answer(JSON.parse(r.request().postData()));
        if (text === undefined) await r.continue();
        else await r.fulfill({ contentType: 'application/json', headers: CORS, body: text });
      });
    }
    const errors = [];
    page.on('pageerror', (err) => errors.push(err.message));
    const explorer = explorerPage(page, errors);
    await explorer.goto(elsewhere ? `${server.url}?node=${encodeURIComponent(nodeUrl(node))}${route}`
      : `${nodeUrl(node)}/explorer/${route}`);
    return explorer;
  }

  before(async () => {
    [server, browser] = await Promise.all([serveExplorer(), launchBrowser(chromium), miner.start(), idle.start()]);
    await miner.waitForHeight(1);
    const funding = await miner.result('rilo_faucet', { address: alice.address, amountPulse: String(10n * RILO) });
    await confirmed(funding.txHash);
    const root = keccakChain(new Uint8Array(32).fill(0x5a), 10);
    open = alice.openChannel({ nonce: 0, to: bob.address, deposit: 10n * BASE_FEE, root, maxSteps: 10,
      unitPrice: BASE_FEE, expiresAt: 4102444800 });
    pay = alice.transfer({ nonce: 1, to: bob.address, amount: 3n * RILO + 7n });
    for (const { tx } of [open, pay]) await miner.result('rilo_submitTx', { tx });
    await confirmed(open.hash);
    await confirmed(pay.hash);
    mkdirSync(SCREENSHOTS, { recursive: true });
  });

  afterEach(async () => {
    await Promise.all(openTabs.splice(0).map((tab) => tab.close()));
  });

  after(async () => {
    await browser?.close();
    await server?.close();
    await Promise.all([miner.stop(), idle.stop()]);
    assert.deepEqual(foreignRequests, [], 'the page asked for something beyond loopback');
  });

  test('the home page shows the real tip and follows new blocks without reloading', async () => {
    const explorer = await openPage('#/');
    const info = await miner.result('rilo_chainInfo');
    const shown = await explorer.waitForNumber('height', (h) => h >= info.height);
    const atShown = await miner.result('rilo_getBlock', { height: shown });
    assert.equal(await explorer.hashValue('tipHash'), atShown.hash);
    await explorer.page.evaluate(() => (window.stillTheSamePage = true));
    await miner.waitForHeight(shown + 1);
    const next = await explorer.waitForNumber('height', (h) => h > shown);
    const tip = await miner.result('rilo_getBlock', { height: next });
    assert.equal(await explorer.hashValue('tipHash'), tip.hash);
    await explorer.page.waitForSelector(`tr[data-key="${tip.hash}"]`, { timeout: 10000 });
    assert.equal(await explorer.page.evaluate(() => window.stillTheSamePage), true);
    assert.equal(await explorer.page.locator('svg.chart polyline').count(), 1);
    await explorer.page.screenshot({ path: path.join(SCREENSHOTS, 'home.png'), fullPage: true });
    explorer.assertNoErrors();
  });

  test('search reaches each kind of page, and says when nothing matches', async () => {
    const explorer = await openPage('#/');
    const { blockHeight } = await miner.result('rilo_getTx', { txHash: pay.hash });
    const block = await miner.result('rilo_getBlock', { height: blockHeight });
    const cases = [
      [String(blockHeight), `#/block/${blockHeight}`],
      [`0x${block.hash.toUpperCase()}`, `#/block/${block.hash}`],
      [pay.hash, `#/tx/${pay.hash}`],
      [` ${alice.address} `, `#/address/${alice.address}`],
      [open.channelId, `#/channel/${open.channelId}`],
    ];
    for (const [query, route] of cases) {
      await explorer.search(query);
      assert.equal(await explorer.page.evaluate(() => location.hash), route, query);
      assert.doesNotMatch(await explorer.mainText(), /not found/i, query);
    }
    for (const query of ['99999999', 'f'.repeat(64), 'rilo1qqqq', 'hello there', `0x${'0'.repeat(63)}`]) {
      await explorer.search(query);
      const text = await explorer.mainText();
      assert.ok(text.includes(`Not found: nothing on this chain is named “${query}”`), `${query}: ${text}`);
    }
    explorer.assertNoErrors();
  });

  test('with the newer methods: headers for the chart, blocks by hash, and amounts beyond 2^53', async () => {
    const reply = (id, result) => `{"jsonrpc":"2.0","id":${id},"result":${result}}`;
    const fakeHash = (h) => h.toString(16).padStart(64, 'c');
    const real = await miner.result('rilo_getBlock', { height: 1 });
    const huge = 2n ** 100n + 1n;
    const answer = ({ id, method, params }) => {
      if (method === 'rilo_listBlockHeaders') {
        const headers = Array.from({ length: params.count }, (_, i) => params.fromHeight + i).map((height) => ({
          height, hash: fakeHash(height), timestamp: 1000 + 10 * height, difficulty: 5000, txCount: 0,
          minerAddress: alice.address }));
        return reply(id, JSON.stringify({ headers }));
      }
      if (method === 'rilo_getBlockByHash') {
        return reply(id, params.hash === 'cd'.repeat(32) ? JSON.stringify(real) : 'null');
      }
      if (method === 'rilo_getChannel') {
        const record = JSON.stringify({ channel_id: 'ef'.repeat(32), sender: alice.address, recipient: bob.address,
          deposit_pulse: 'HUGE', root_hash_hex: '00'.repeat(32), max_steps: 1, unit_price_pulse: 'HUGE',
          expires_at: 1, status: 'OPEN', settled_amount_pulse: 0, steps_settled: 0, opened_height: 1 });
        return reply(id, params.channelId === 'ef'.repeat(32) ? record.replaceAll('"HUGE"', String(huge)) : 'null');
      }
      return undefined;
    };
    const explorer = await openPage('#/', { answer });
    const height = await explorer.waitForNumber('height', (h) => h > 0);
    assert.equal(await explorer.field('meanInterval'), '10.0 s');
    await explorer.page.waitForSelector(`tr[data-key="${fakeHash(height)}"]`, { timeout: 10000 });
    const chartText = await explorer.page.locator('svg.chart').textContent();
    assert.match(chartText, new RegExp(`#${Math.max(1, height - 299)}.*#${height}`));
    await explorer.search(`0x${'CD'.repeat(32)}`);
    assert.equal(await explorer.page.evaluate(() => location.hash), `#/block/${'cd'.repeat(32)}`);
    assert.equal(await explorer.hashValue('hash'), real.hash);
    await explorer.search('ef'.repeat(32));
    assert.deepEqual(await explorer.fields({ texts: ['deposit', 'unitPrice'] }),
      { deposit: formatRilo(huge), unitPrice: formatRilo(huge) });
    explorer.assertNoErrors();
  });

  test('a block page shows the header, the miner\'s take and the transactions the RPC gives', async () => {
    const { blockHeight } = await miner.result('rilo_getTx', { txHash: pay.hash });
    const block = await miner.result('rilo_getBlock', { height: blockHeight });
    await miner.waitForHeight(blockHeight + 1);
    const explorer = await openPage(`#/block/${blockHeight}`);
    const fees = block.txs.reduce((sum, tx) => sum + BigInt(tx.payload.fee_pulse), 0n);
    assert.deepEqual(await explorer.fields({ texts: ['height', 'reward', 'fees', 'burned', 'child'],
      hashes: ['hash', 'parent', 'miner', 'stateRoot'] }), {
      height: String(blockHeight), reward: formatRilo(block.header.reward_pulse), fees: formatRilo(fees),
      burned: formatRilo(block.header.burned_pulse), child: `#${blockHeight + 1}`, hash: block.hash,
      parent: block.header.prev_hash, miner: block.header.miner_address, stateRoot: block.header.state_root,
    });
    const shownTxs = await explorer.columnText('main table.data', 'hash', 'data-value');
    assert.deepEqual(shownTxs, block.txs.map((tx) => txHash(tx)));
    assert.ok(shownTxs.includes(pay.hash));
    await explorer.page.click(`a[href="#/block/${blockHeight - 1}"]`);
    await explorer.waitForTitle(`Block #${blockHeight - 1} `);
    await explorer.page.goBack();
    await explorer.waitForTitle(`Block #${blockHeight} `);
    await explorer.page.screenshot({ path: path.join(SCREENSHOTS, 'block.png'), fullPage: true });
    explorer.assertNoErrors();
  });

  test('a transaction page shows kind, parties, amounts, fee, block and the raw JSON', async () => {
    const found = await miner.result('rilo_getTx', { txHash: pay.hash });
    const explorer = await openPage(`#/tx/${pay.hash}`);
    const shown = await explorer.fields({ texts: ['kind', 'status', 'amount', 'fee', 'block', 'confirmations'],
      hashes: ['hash', 'from', 'to'] });
    assert.ok(Number(shown.confirmations) >= found.confirmations, shown.confirmations);
    assert.deepEqual(shown, { kind: 'Transfer', status: 'Confirmed', amount: '3.000000000007 RILO',
      fee: formatRilo(BASE_FEE), block: `#${found.blockHeight}`, confirmations: shown.confirmations, hash: pay.hash,
      from: alice.address, to: bob.address });
    await explorer.page.click('details.raw summary');
    assert.deepEqual(JSON.parse(await explorer.page.locator('details.raw pre').innerText()), pay.tx);

    explorer.assertNoErrors();

    const opening = await openPage(`#/tx/${open.hash}`);
    assert.deepEqual(await opening.fields({ texts: ['kind', 'amount'], hashes: ['channel', 'to'] }),
      { kind: 'Open channel', amount: formatRilo(10n * BASE_FEE), channel: open.channelId, to: bob.address });
    opening.assertNoErrors();
  });

  test('an address page shows balance, nonces, history with directions and its channel', async () => {
    const explorer = await openPage(`#/address/${alice.address}`);
    const balance = 10n * RILO - 10n * BASE_FEE - (3n * RILO + 7n) - 2n * BASE_FEE;
    assert.equal((await miner.result('rilo_getBalance', { address: alice.address })).balancePulse, String(balance));
    assert.deepEqual(await explorer.fields({ texts: ['balance', 'confirmedNonce', 'nextNonce', 'pending'] }),
      { balance: formatRilo(balance), confirmedNonce: '2', nextNonce: '2', pending: '0' });
    const history = (await miner.result('rilo_listAddressTxs', { address: alice.address })).txs;
    const [historyTable, channelsTable] = ['main section:nth-of-type(2) table', 'main section:nth-of-type(3) table'];
    assert.deepEqual(await explorer.columnText(historyTable, 'hash', 'data-value'), history.map((t) => t.txHash));
    assert.deepEqual(await explorer.columnText(historyTable, 'direction'), ['out', 'out', 'in']);
    assert.deepEqual(await explorer.columnText(historyTable, 'amount'),
      ['−3.000000000007 RILO', '−0.001 RILO', '+10 RILO']);
    assert.deepEqual(await explorer.columnText(channelsTable, 'id', 'data-value'), [open.channelId]);
    explorer.assertNoErrors();
  });

  test('the channel page and the channel list show the record', async () => {
    const record = await miner.result('rilo_getChannel', { channelId: open.channelId });
    const explorer = await openPage(`#/channel/${open.channelId}`);
    assert.deepEqual(await explorer.fields({ texts: ['status', 'deposit', 'unitPrice', 'maxSteps', 'opened'],
      hashes: ['id', 'sender', 'recipient'] }), {
      status: 'OPEN', deposit: formatRilo(10n * BASE_FEE), unitPrice: formatRilo(BASE_FEE), maxSteps: '10',
      opened: `#${record.opened_height}`, id: open.channelId, sender: alice.address, recipient: bob.address,
    });
    await explorer.page.click('nav a[href="#/channels"]');
    await explorer.page.waitForSelector(`main [data-value="${open.channelId}"]`, { timeout: 10000 });
    explorer.assertNoErrors();
  });

  test('a node that cannot be reached is reported over the page', async () => {
    const explorer = await openPage('#/', { node: { rpcPort: 1 }, elsewhere: true });
    await explorer.page.waitForSelector('#problem:not([hidden])', { timeout: 15000 });
    const text = await explorer.page.locator('#problem').innerText();
    assert.match(text, /^Cannot reach the node at http:\/\/127\.0\.0\.1:1 /);
    explorer.assertNoErrors();
  });

  test('the node field switches nodes, is remembered, and pending transactions show', async () => {
    const pending = await idle.result('rilo_faucet', { address: bob.address, amountPulse: '5' });
    const explorer = await openPage('#/');
    await explorer.page.fill('#node-url', `127.0.0.1:${idle.rpcPort}`);
    await explorer.page.click('#node-form button');
    await explorer.page.waitForSelector(`tr[data-key="${pending.txHash}"]`, { timeout: 10000 });
    assert.equal(await explorer.field('mempool'), '1');
    await explorer.goto(`${nodeUrl(miner)}/explorer/#/`);
    await explorer.page.waitForSelector(`tr[data-key="${pending.txHash}"]`, { timeout: 10000 });
    assert.equal(await explorer.page.inputValue('#node-url'), nodeUrl(idle));
    explorer.assertNoErrors();
  });
});
