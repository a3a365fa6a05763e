// Headless Chromium (Debian's package) for the explorer tests, kept off every network but
// loopback: host names resolve nowhere, a dead proxy takes whatever is not loopback, and
// the background services that phone home are switched off.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const CANDIDATES = ['chromium', 'chromium-browser'];

// The Chromium executable on PATH, or null when none is installed.
export function findChromium() {
  for (const name of CANDIDATES) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim() || null;
    } catch {
      // not this one
    }
  }
  return null;
}

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);

// Whether a URL the page requested stays on this machine.
export function isLocalUrl(url) {
  const u = new URL(url);
  if (['file:', 'data:', 'blob:', 'about:'].includes(u.protocol)) return true;
  return LOOPBACK_HOSTS.has(u.hostname);
}

// Launches Chromium with a fresh profile; resolves to { context, close }.
export async function launchBrowser(executablePath) {
  const { chromium } = await import('playwright-core');
  const profile = mkdtempSync(path.join(tmpdir(), 'rilo-explorer-profile-'));
  const args = [
    '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-default-apps', '--no-default-browser-check',
    '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1 , EXCLUDE localhost',
    '--proxy-server=127.0.0.1:9', '--proxy-bypass-list=127.0.0.1;localhost',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath, args, headless: true, viewport: { width: 1280, height: 900 }, timeout: 30000,
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
