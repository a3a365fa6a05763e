// The node's answer as JSON text, folded away until asked for.
import { el } from './dom.js';

const withBigInts = (key, value) => (typeof value === 'bigint' ? value.toString() : value);

/** A details/summary block showing `value` as indented JSON. */
export function rawJson(value, label = 'Raw JSON') {
  return el('details', { class: 'raw' }, el('summary', {}, label),
    el('pre', {}, JSON.stringify(value, withBigInts, 2)));
}
