// Serves the explorer's files on a loopback port, as the node will, for the browser tests.
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// The explorer's files in this worktree.
export const EXPLORER_DIR = fileURLToPath(new URL('../../rilo-node/src/rpc/explorer/', import.meta.url));

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8' };

// Starts the server on 127.0.0.1 with a free port; resolves to { url, close }.
export async function serveExplorer() {
  const server = http.createServer(async (req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.resolve(EXPLORER_DIR, name);
    const type = TYPES[path.extname(file)];
    if (!file.startsWith(EXPLORER_DIR) || !type) {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': type }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
