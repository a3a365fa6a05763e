// JSON-RPC over HTTP to one node. Integers beyond 2^53 (channel amounts are bare JSON
// integers) come back as BigInt, read from their source text, so no pulse is lost.

const TIMEOUT_MS = 10000;

/** A failure the node reported (its message) or a failure to reach it. */
export class RpcError extends Error {
  constructor(message, { unreachable = false } = {}) {
    super(message);
    this.unreachable = unreachable;
  }

  /** Whether the node does not know the method (an older node). */
  get unknownMethod() {
    return this.message.startsWith('unknown RPC method');
  }
}

function exactIntegers(key, value, context) {
  if (typeof value === 'number' && !Number.isSafeInteger(value) && /^\d+$/.test(context?.source ?? '')) {
    return BigInt(context.source);
  }
  return value;
}

/** JSON-RPC calls to one node, each with its own id and a 10 s limit. */
export class RpcClient {
  /** A client for the node at `baseUrl` (e.g. "http://127.0.0.1:19400"); nothing is sent yet. */
  constructor(baseUrl) {
    this.baseUrl = baseUrl.replace(/\/+$/, '');
    this.nextId = 1;
    this.unknownMethods = new Set();
  }

  /** Calls a method; resolves to its result, rejects with RpcError. */
  async call(method, params = {}) {
    const body = JSON.stringify({ jsonrpc: '2.0', id: this.nextId++, method, params });
    let response;
    try {
      response = await fetch(`${this.baseUrl}/rpc`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body,
        signal: AbortSignal.timeout(TIMEOUT_MS),
      });
    } catch (err) {
      throw new RpcError(`cannot reach the node at ${this.baseUrl} (${err.message})`, { unreachable: true });
    }
    const text = await response.text();
    if (!response.ok) throw new RpcError(`HTTP ${response.status}: ${text.slice(0, 200)}`);
    let answer;
    try {
      answer = JSON.parse(text, exactIntegers);
    } catch {
      throw new RpcError('the node answered something that is not JSON');
    }
    if (answer.error) throw new RpcError(String(answer.error.message ?? 'unknown error'));
    return answer.result;
  }

  /** Like call, but resolves to `undefined` when the node does not know the method. */
  async callIfKnown(method, params) {
    if (this.unknownMethods.has(method)) return undefined;
    try {
      return await this.call(method, params);
    } catch (err) {
      if (!(err instanceof RpcError && err.unknownMethod)) throw err;
      this.unknownMethods.add(method);
      return undefined;
    }
  }
}
