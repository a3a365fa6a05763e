// rilo-wallet without a node: the wallet file, its secrets and the errors a user meets first.
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { freePort } from './node_harness.mjs';
import { runWallet, tempDir, WalletUser } from './wallet_cli.mjs';

const SEED = '00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff';

test('create makes a private wallet file under ~/.rilo-wallet by default', async () => {
  const home = tempDir();
  const r = await runWallet(['create', '--kdf-cost', 'interactive', '--json'], { passphrase: 'pw', home });
  assert.equal(r.code, 0, r.stderr);
  const { address, wallet } = JSON.parse(r.stdout);
  assert.match(address, /^rilo1[a-z0-9]{58}$/);
  assert.equal(wallet, path.join(home, '.rilo-wallet', 'wallet.json'));
  assert.equal(statSync(wallet).mode & 0o777, 0o600);
  assert.equal(statSync(path.dirname(wallet)).mode & 0o777, 0o700);
  const again = await runWallet(['address'], { home });
  assert.equal(again.code, 0, again.stderr);
  assert.equal(again.stdout.trim(), address);
});

test('an imported seed never appears in the file and exports only when confirmed', async () => {
  const user = new WalletUser({ passphrase: 'import pw' });
  const imported = await user.json(['import-seed', '--kdf-cost', 'interactive'], { input: `${SEED}\n` });
  const text = readFileSync(user.file, 'utf8');
  assert.ok(!text.includes(SEED) && !text.toLowerCase().includes(SEED), 'seed hex in the file');
  assert.ok(!text.includes('import pw'));
  assert.equal(statSync(user.file).mode & 0o777, 0o600);

  const refused = await user.run(['export-seed']);
  assert.equal(refused.code, 1);
  assert.ok(!refused.stdout.includes(SEED));
  assert.match(refused.stderr, /--yes/);
  const exported = await user.json(['export-seed', '--yes']);
  assert.deepEqual(exported, { address: imported.address, seedHex: SEED });

  // The same seed always gives the same address.
  const twin = new WalletUser();
  assert.equal((await twin.json(['import-seed', '--kdf-cost', 'interactive'], { input: `0x${SEED.toUpperCase()}` })).address,
    imported.address);
  for (const bad of ['', 'abc', `${SEED}00`, SEED.replace('0', 'g')]) {
    const r = await new WalletUser().run(['import-seed'], { input: bad });
    assert.equal(r.code, 1, `seed ${bad}`);
    assert.match(r.stderr, /64 hex digits|nothing was read/);
  }
});

test('a wrong passphrase is refused and the file is left exactly as it was', async () => {
  const user = new WalletUser({ passphrase: 'right' });
  await user.create();
  const before = readFileSync(user.file);
  const mtime = statSync(user.file).mtimeMs;
  for (const args of [['export-seed', '--yes'], ['sign-message', '--hex', '00'],
    ['channel', 'pay', '--id', 'ab'.repeat(32), '--steps', '1']]) {
    const r = await user.run(args, { passphrase: 'wrong' });
    assert.equal(r.code, 1, args.join(' '));
    assert.match(r.stderr, /wrong passphrase/);
  }
  assert.deepEqual(readFileSync(user.file), before);
  assert.equal(statSync(user.file).mtimeMs, mtime);
});

test('create refuses to overwrite a wallet and a missing passphrase is an error', async () => {
  const user = new WalletUser();
  await user.create();
  const before = readFileSync(user.file);
  const second = await user.run(['create', '--kdf-cost', 'interactive']);
  assert.equal(second.code, 1);
  assert.match(second.stderr, /already exists/);
  assert.deepEqual(readFileSync(user.file), before);

  const fresh = new WalletUser();
  const noPass = await runWallet(['--wallet', fresh.file, 'create'], { home: fresh.dir });
  assert.equal(noPass.code, 1);
  assert.match(noPass.stderr, /RILO_WALLET_PASSPHRASE/);
});

test('a node that is down gives a clear error and a failing exit status', async () => {
  const port = await freePort();
  const user = new WalletUser({ rpcUrl: `http://127.0.0.1:${port}` });
  await user.create();
  for (const args of [['balance'], ['nonce'], ['history'], ['faucet'],
    ['send', '--to', user.address, '--amount', '1']]) {
    const r = await user.run([...args, '--json']);
    assert.equal(r.code, 1, args.join(' '));
    assert.match(r.stderr, new RegExp(`cannot reach the node at http://127.0.0.1:${port}`));
    assert.match(JSON.parse(r.stdout).error, /cannot reach the node/);
  }
});

test('bad command lines are refused with a reason', async () => {
  const user = new WalletUser();
  await user.create();
  const cases = [
    [['send', '--to', user.address], /missing --amount/],
    [['send', '--to', 'rilo1nope', '--amount', '1'], /not an address/],
    [['send', '--to', user.address, '--amount', '1.0000000000001'], /at most 12 decimals/],
    [['send', '--to', user.address, '--amount', '1', '--fee', '5pulse'], /at least 100000000 pulse/],
    [['send', '--to', user.address, '--amount', '1', '--colour', 'red'], /unknown option --colour/],
    [['channel', 'open', '--to', user.address, '--steps', '0', '--unit-price', '1', '--expires-in', '1h'], /--steps/],
    [['channel', 'open', '--to', user.address, '--steps', '3', '--unit-price', '1', '--expires-in', 'soon'], /invalid duration/],
    [['frobnicate'], /unknown command/],
    [['--rpc', 'https://x', 'balance'], /plain HTTP/],
  ];
  for (const [args, message] of cases) {
    const r = await user.run(args);
    assert.notEqual(r.code, 0, args.join(' '));
    assert.match(r.stderr, message, args.join(' '));
  }
});

const COMMANDS = ['create', 'import-seed', 'export-seed', 'address', 'balance', 'nonce', 'history',
  'faucet', 'send', 'wait', 'channel open', 'channel pay', 'channel close', 'channel refund',
  'channel list', 'channel show', 'sign-message', 'verify-message'];

test('help names every command, each command has its own help, and --version answers', async () => {
  for (const args of [['help'], ['--help']]) {
    const r = await runWallet(args);
    assert.equal(r.code, 0, args.join(' '));
    for (const c of COMMANDS) assert.ok(r.stdout.includes(`\n  ${c}`), `${args} lists ${c}`);
    assert.match(r.stdout, /RILO_RPC/);
    assert.equal(r.stderr, '');
  }
  for (const c of COMMANDS) {
    const words = c.split(' ');
    const viaHelp = await runWallet(['help', ...words]);
    const viaFlag = await runWallet([...words, '--help']);
    assert.equal(viaHelp.code, 0, c);
    assert.equal(viaFlag.code, 0, c);
    assert.equal(viaHelp.stdout, viaFlag.stdout, c);
    assert.ok(viaHelp.stdout.startsWith(`usage: rilo-wallet ${c}`), c);
  }
  const send = (await runWallet(['help', 'send'])).stdout;
  for (const option of ['--to ADDR', '--amount AMOUNT', '--fee AMOUNT', '--wait', '--timeout DURATION']) {
    assert.ok(send.includes(`\n  ${option}`), option);
  }
  assert.match(send, /default 0\.0001 RILO/);
  assert.match(send, /default 2m/);
  const channel = (await runWallet(['help', 'channel'])).stdout;
  assert.equal(channel.match(/^usage: /gm).length, 6);

  const version = await runWallet(['--version']);
  assert.equal(version.code, 0);
  assert.match(version.stdout, /^rilo-wallet \d+\.\d+\.\d+\n$/);

  for (const args of [['frobnicate'], ['help', 'frobnicate']]) {
    const unknown = await runWallet(args);
    assert.equal(unknown.code, 2, args.join(' '));
    assert.match(unknown.stderr, /unknown command 'frobnicate'/);
    assert.match(unknown.stderr, /rilo-wallet help COMMAND/);
  }
});

test('messages are signed and verified without any node listening', async () => {
  const port = await freePort(); // nothing listens there
  const user = new WalletUser({ rpcUrl: `http://127.0.0.1:${port}` });
  await user.create();
  const byHex = await user.json(['sign-message', '--hex', '68656c6c6f']);
  const byText = await user.json(['sign-message', '--text', 'hello']);
  assert.equal(byText.messageHex, '68656c6c6f');
  assert.equal(byText.address, user.address);

  const other = new WalletUser({ rpcUrl: `http://127.0.0.1:${port}` }); // has no wallet file
  const verify = (message, signed, address = user.address) => other.run(['verify-message',
    '--address', address, ...message, '--public-key', signed.publicKeyHex, '--signature', signed.signatureHex, '--json']);
  for (const [message, signed] of [[['--hex', '68656C6C6F'], byHex], [['--text', 'hello'], byHex],
    [['--text', 'hello'], byText]]) {
    const r = await verify(message, signed);
    assert.equal(r.code, 0, `${message} ${r.stderr}`);
    assert.deepEqual(JSON.parse(r.stdout), { address: user.address, valid: true });
  }
  const text = await other.run(['verify-message', '--address', user.address, '--text', 'hello',
    '--public-key', byText.publicKeyHex, '--signature', byText.signatureHex]);
  assert.equal(text.stdout, 'valid\n');

  const flipped = byText.signatureHex.replace(/^./, (c) => (c === '0' ? '1' : '0'));
  const stranger = new WalletUser();
  await stranger.create();
  const refusals = [
    [await verify(['--text', 'hellO'], byText), /not valid/],
    [await verify(['--text', 'hello'], { ...byText, signatureHex: flipped }), /not valid/],
    [await verify(['--text', 'hello'], byText, stranger.address), /not valid/],
    [await verify(['--text', 'hello'], { ...byText, publicKeyHex: 'abcd' }), /not valid/],
    [await verify(['--hex', 'abc'], byText), /--hex is not hex: Odd number of digits/],
    [await verify(['--hex', '00', '--text', 'x'], byText), /--hex or --text, not both/],
  ];
  for (const [r, message] of refusals) {
    assert.equal(r.code, 1);
    assert.match(r.stderr, message);
    assert.doesNotMatch(r.stderr, /cannot reach/);
  }
});
