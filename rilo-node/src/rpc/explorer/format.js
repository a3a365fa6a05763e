// How numbers, amounts, times and hashes read on the page. Amounts stay BigInt pulse
// throughout: floats would lose pulse beyond 2^53.

const PULSE_PER_RILO = 10n ** 12n;
const HASH_RATE_UNITS = ['H/s', 'kH/s', 'MH/s', 'GH/s', 'TH/s', 'PH/s', 'EH/s'];

/** An amount in pulse (BigInt, number or decimal string) as BigInt; null when it is not one. */
export function toPulse(value) {
  if (typeof value === 'bigint') return value;
  if (typeof value === 'number' && Number.isSafeInteger(value)) return BigInt(value);
  if (typeof value === 'string' && /^\d+$/.test(value)) return BigInt(value);
  return null;
}

/** Digits grouped by thousands with thin spaces. */
export function groupDigits(digits) {
  return String(digits).replace(/\B(?=(\d{3})+(?!\d))/g, '\u2009');
}

/** An amount in pulse as "1.5 RILO" (exact, trailing zeros dropped); "?" when unreadable. */
export function formatRilo(value) {
  const pulse = toPulse(value);
  if (pulse === null) return '?';
  const whole = groupDigits(pulse / PULSE_PER_RILO);
  const fraction = (pulse % PULSE_PER_RILO).toString().padStart(12, '0').replace(/0+$/, '');
  return `${whole}${fraction ? `.${fraction}` : ''} RILO`;
}

/** A count (number or BigInt) with grouped digits. */
export const formatCount = (n) => groupDigits(n);

/** A span of seconds as "45 s", "3 min 20 s", "2 h 5 min", "3 d 4 h". */
export function formatDuration(seconds) {
  const s = Math.max(0, Math.round(seconds));
  if (s < 60) return `${s} s`;
  if (s < 3600) return `${Math.floor(s / 60)} min${s % 60 ? ` ${s % 60} s` : ''}`;
  if (s < 86400) return `${Math.floor(s / 3600)} h${s % 3600 >= 60 ? ` ${Math.floor((s % 3600) / 60)} min` : ''}`;
  return `${Math.floor(s / 86400)} d${s % 86400 >= 3600 ? ` ${Math.floor((s % 86400) / 3600)} h` : ''}`;
}

/** A mean interval in seconds, with one decimal under a minute. */
export function formatInterval(seconds) {
  if (!Number.isFinite(seconds)) return '–';
  return seconds < 60 ? `${seconds.toFixed(1)} s` : formatDuration(seconds);
}

/** "12 s ago" for a Unix time, measured from `now` (Unix seconds). */
export function formatAgo(timestamp, now) {
  const delta = now - Number(timestamp);
  return delta < 0 ? `in ${formatDuration(-delta)}` : `${formatDuration(delta)} ago`;
}

/** A Unix time as "2026-12-30 14:11:46 UTC". */
export function formatTime(timestamp) {
  const date = new Date(Number(timestamp) * 1000);
  if (Number.isNaN(date.getTime())) return String(timestamp);
  return `${date.toISOString().slice(0, 19).replace('T', ' ')} UTC`;
}

/** Hashes per second with a unit: "1.23 kH/s". */
export function formatHashRate(perSecond) {
  if (!Number.isFinite(perSecond) || perSecond < 0) return '–';
  let value = perSecond;
  let unit = 0;
  while (value >= 1000 && unit < HASH_RATE_UNITS.length - 1) {
    value /= 1000;
    unit++;
  }
  const digits = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return `${value.toFixed(digits)} ${HASH_RATE_UNITS[unit]}`;
}

/** A long text shortened in the middle: "ab12cd…9f8e7d"; short texts unchanged. */
export function middleEllipsis(text, keep = 8) {
  const s = String(text);
  return s.length <= 2 * keep + 1 ? s : `${s.slice(0, keep)}…${s.slice(-keep)}`;
}
