// Small filesystems for tests of a disk that is full or read-only: a tmpfs of a fixed size on
// a fresh directory, filled to the last byte when asked, and removed again. Mounting needs the
// rights to do so; without them mountTmpfs says why, and the caller skips.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

// Mounts a tmpfs of `size` on a fresh directory; its path, or the reason it could not be made.
export function mountTmpfs(size, readOnly = false) {
  const dir = mkdtempSync(path.join(tmpdir(), 'rilo-disk-'));
  const options = `size=${size}${readOnly ? ',ro' : ''}`;
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', options, 'tmpfs', dir], { stdio: 'pipe' });
    return { dir };
  } catch (e) {
    rmSync(dir, { recursive: true, force: true });
    return { reason: `cannot mount a tmpfs here (${String(e.stderr || e.message).trim()})` };
  }
}

export function unmount(dir) {
  try {
    execFileSync('umount', [dir], { stdio: 'pipe' });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Writes zeros until the filesystem refuses more; the file that holds them.
export function fill(dir) {
  const chunk = Buffer.alloc(4096);
  const file = path.join(dir, 'filler');
  writeFileSync(file, '');
  for (let i = 0; i < 1_000_000; i++) {
    try {
      writeFileSync(file, chunk, { flag: 'a' });
    } catch (e) {
      if (e.code === 'ENOSPC') return file;
      throw e;
    }
  }
  throw new Error('the filesystem never filled up');
}
