// The HTTP endpoints and the JSON-RPC envelope, against one running node.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { NodeProcess } from './node_harness.mjs';

describe('HTTP endpoints and JSON-RPC envelope', { concurrency: true }, () => {
  const node = new NodeProcess();
  before(() => node.start());
  after(() => node.stop());

  test('ids of every JSON type come back unchanged; absent id gives null', async () => {
    for (const id of [7, -1.5, 'abc', { b: 1, a: [null] }, [1, 'x'], true, null]) {
      const res = await node.post(JSON.stringify({ jsonrpc: '2.0', id, method: 'rilo_chainInfo' }));
      assert.equal(res.status, 200);
      const parsed = JSON.parse(res.body);
      assert.deepEqual(parsed.id, id);
      assert.equal(parsed.jsonrpc, '2.0');
    }
    const bare = await node.post('{"method":"rilo_getBlock","params":{"height":999999}}');
    assert.equal(bare.body, '{"jsonrpc":"2.0","id":null,"result":null}');
  });

  test('"jsonrpc" absent or any other string is processed; not a string nor null is 422', async () => {
    for (const tag of [undefined, '1.0', 'x', null]) {
      const body = { id: 1, method: 'rilo_chainInfo' };
      if (tag !== undefined) body.jsonrpc = tag;
      const parsed = JSON.parse((await node.post(JSON.stringify(body))).body);
      assert.equal(parsed.jsonrpc, '2.0');
      assert.equal(parsed.result.protocol, 'Rilo (RILO)');
      assert.equal('error' in parsed, false);
    }
    const refused = await node.post('{"jsonrpc":2,"method":"rilo_chainInfo"}');
    assert.equal(refused.status, 422);
  });

  test('params absent, null or an array count as no parameters', async () => {
    for (const params of [undefined, null, ['rilo1abc'], 5]) {
      const info = await node.call('rilo_chainInfo', params);
      assert.equal(info.result.protocol, 'Rilo (RILO)');
      const list = await node.call('rilo_listBlocks', params);
      assert.ok(Array.isArray(list.result.blocks));
      const balance = await node.call('rilo_getBalance', params);
      assert.deepEqual(balance.error, { code: -32000, message: "missing 'address'" });
      assert.equal('result' in balance, false);
    }
  });

  test('unknown and wrong-case method names fail with the name as sent', async () => {
    for (const method of ['rilo_chaininfo', 'RILO_CHAININFO', 'chainInfo', 'rilo_', '', 'rilo_chainInfo ']) {
      const res = await node.post(JSON.stringify({ id: 3, method }));
      assert.equal(res.status, 200);
      assert.equal(res.headers['content-type'], 'application/json');
      assert.deepEqual(JSON.parse(res.body), {
        jsonrpc: '2.0', id: 3, error: { code: -32000, message: `unknown RPC method: ${method}` },
      });
    }
  });

  test('results are compact with members sorted by name', async () => {
    const res = await node.post('{"id":1,"method":"rilo_chainInfo"}');
    assert.match(res.body, /^\{"jsonrpc":"2\.0","id":1,"result":\{"accountCount":/);
    assert.equal(res.body, JSON.stringify(JSON.parse(res.body)));
    const keys = Object.keys(JSON.parse(res.body).result);
    assert.deepEqual(keys, [...keys].sort());
    assert.equal(keys.length, 19);
  });

  test('routes: 405 for other methods, 404 for other paths, HEAD on /health', async () => {
    const cases = [
      ['GET', '/rpc', 405], ['PUT', '/rpc', 405], ['POST', '/health', 405], ['DELETE', '/health', 405],
      ['GET', '/', 404], ['POST', '/rpc/extra', 404], ['GET', '/healthz', 404],
    ];
    for (const [method, path, status] of cases) {
      const res = await node.request({ method, path });
      assert.equal(res.status, status, `${method} ${path}`);
      assert.equal(res.body, '');
      assert.equal(res.headers['access-control-allow-origin'], '*');
    }
    const get = await node.request({ method: 'GET', path: '/health' });
    assert.equal(get.headers['content-type'], 'application/json');
    assert.equal(JSON.parse(get.body).specVersion, '1.3');
    const head = await node.request({ method: 'HEAD', path: '/health' });
    assert.equal(head.status, 200);
    assert.equal(head.body, '');
    assert.equal(head.headers['content-type'], 'application/json');
  });

  test('every OPTIONS request is answered by the cross-origin layer', async () => {
    for (const path of ['/rpc', '/health', '/nowhere']) {
      const res = await node.request({
        method: 'OPTIONS', path,
        headers: { origin: 'http://example.test', 'access-control-request-method': 'POST' },
      });
      assert.equal(res.status, 200, path);
      assert.equal(res.body, '');
      assert.equal(res.headers['access-control-allow-origin'], '*');
      assert.equal(res.headers['access-control-allow-methods'], 'GET,POST,OPTIONS');
      assert.equal(res.headers['access-control-allow-headers'], '*');
    }
  });

  test('a 2,097,152-byte body is accepted and one byte more is refused with 413', async () => {
    const call = '{"id":1,"method":"rilo_chainInfo"}';
    const atLimit = call + ' '.repeat(2 * 1024 * 1024 - call.length);
    const ok = await node.post(atLimit);
    assert.equal(ok.status, 200);
    assert.equal(JSON.parse(ok.body).result.protocol, 'Rilo (RILO)');
    const over = await node.post(atLimit + ' ');
    assert.equal(over.status, 413);
    assert.equal(over.body, 'Failed to buffer the request body: length limit exceeded');
    assert.equal(over.headers['content-type'], 'text/plain; charset=utf-8');
  });

  test('content type: missing or not JSON is 415, +json subtypes are accepted', async () => {
    const call = '{"id":1,"method":"rilo_chainInfo"}';
    const missing = await node.request({ body: call });
    assert.equal(missing.status, 415);
    assert.equal(missing.body, 'Expected request with `Content-Type: application/json`');
    for (const type of ['text/plain', 'text/json', 'application/x-www-form-urlencoded']) {
      assert.equal((await node.post(call, type)).status, 415, type);
    }
    for (const type of ['application/json; charset=utf-8', 'application/ld+json']) {
      assert.equal((await node.post(call, type)).status, 200, type);
    }
  });

  test('malformed JSON is 400 and a body that is not a request is 422', async () => {
    for (const body of ['{"method":', '', 'nul', '{"method":"rilo_chainInfo"} x', '[' .repeat(200)]) {
      const res = await node.post(body);
      assert.equal(res.status, 400, body.slice(0, 20));
      assert.ok(res.body.startsWith('Failed to parse the request body as JSON: '), res.body);
    }
    for (const body of ['[{"id":1,"method":"rilo_chainInfo"}]', '{"id":1}', '{"method":5}', '"rilo_chainInfo"',
      '42', '{"method":"rilo_chainInfo","method":"rilo_chainInfo"}']) {
      const res = await node.post(body);
      assert.equal(res.status, 422, body);
      assert.ok(res.body.startsWith('Failed to deserialize the JSON body into the target type: '), res.body);
    }
    const noMethod = await node.post('{"id":1}');
    assert.match(noMethod.body, /method/);
  });

  test('the server keeps answering after bad requests', async () => {
    const bad = ['{', '\u0000', '{"method":"rilo_getBlock","params":{"height":1e999}}'];
    await Promise.all(bad.map((b) => node.post(b)));
    const info = await node.result('rilo_chainInfo');
    assert.equal(info.protocol, 'Rilo (RILO)');
  });
});
