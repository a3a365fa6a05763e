// The home page's chart, drawn as inline SVG: difficulty over the recent blocks on top,
// the interval before each block below, both against block height.
import { formatCount, formatInterval } from './format.js';

const SVG_NS = 'http://www.w3.org/2000/svg';
const WIDTH = 1200;
const PANEL_HEIGHT = 100;
const GAP = 34;
const LEFT = 90;
const RIGHT = 12;
const TOP = 18;
const TARGET_SECONDS = 20;

function svg(tag, attrs = {}, text) {
  const node = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, String(v));
  if (text !== undefined) node.textContent = text;
  return node;
}

// Maps values to panel heights; logarithmic when allowed and the range spans more than 20 times.
function scaleFor(values, { allowLog = true } = {}) {
  const max = Math.max(...values, 1);
  const min = Math.max(Math.min(...values), 1);
  const log = allowLog && max / min > 20;
  const lo = log ? Math.log(min) : 0;
  const hi = log ? Math.log(max) : max;
  const span = hi - lo || 1;
  const position = (v) => ((log ? Math.log(Math.max(v, 1)) : v) - lo) / span;
  return { log, min: log ? min : 0, max, y: (v) => PANEL_HEIGHT - position(v) * PANEL_HEIGHT };
}

function panel(top, title, scale, formatValue) {
  const g = svg('g', { transform: `translate(0 ${top})` });
  g.append(svg('text', { x: LEFT, y: -6, class: 'chart-title' }, `${title}${scale.log ? ' (log scale)' : ''}`));
  g.append(svg('line', { x1: LEFT, x2: WIDTH - RIGHT, y1: PANEL_HEIGHT, y2: PANEL_HEIGHT, class: 'chart-axis' }));
  for (const v of [scale.max, scale.min]) {
    const y = scale.y(v);
    g.append(svg('line', { x1: LEFT, x2: WIDTH - RIGHT, y1: y, y2: y, class: 'chart-grid' }));
    g.append(svg('text', { x: LEFT - 6, y: y + 4, class: 'chart-label', 'text-anchor': 'end' }, formatValue(v)));
  }
  return g;
}

/** An SVG chart of `headers` (ascending summaries with height, timestamp, difficulty). */
export function blockChart(headers) {
  const total = TOP + 2 * PANEL_HEIGHT + GAP + 30;
  const root = svg('svg', { viewBox: `0 0 ${WIDTH} ${total}`, class: 'chart', role: 'img',
    'aria-label': `Difficulty and block interval over the last ${headers.length} blocks` });
  if (headers.length < 2) {
    root.append(svg('text', { x: WIDTH / 2, y: total / 2, class: 'chart-label', 'text-anchor': 'middle' },
      'Not enough blocks to draw yet.'));
    return root;
  }
  const plotWidth = WIDTH - LEFT - RIGHT;
  const step = plotWidth / headers.length;
  const x = (i) => LEFT + (i + 0.5) * step;

  const difficulties = headers.map((h) => Number(h.difficulty));
  const diffScale = scaleFor(difficulties);
  const top = panel(TOP, 'Difficulty', diffScale, (v) => formatCount(Math.round(v)));
  const points = difficulties.map((d, i) => `${x(i).toFixed(1)},${diffScale.y(d).toFixed(1)}`).join(' ');
  top.append(svg('polyline', { points, class: 'chart-line' }));
  root.append(top);

  const intervals = headers.slice(1).map((h, i) => Math.max(0, Number(h.timestamp) - Number(headers[i].timestamp)));
  const gapScale = scaleFor([...intervals, TARGET_SECONDS], { allowLog: false });
  const bottom = panel(TOP + PANEL_HEIGHT + GAP, 'Seconds between blocks', gapScale, (v) => `${Math.round(v)} s`);
  const barWidth = Math.max(1, step * 0.7);
  intervals.forEach((secs, i) => {
    const y = gapScale.y(secs);
    const bar = svg('rect', { x: (x(i + 1) - barWidth / 2).toFixed(1), y: y.toFixed(1), width: barWidth.toFixed(1),
      height: Math.max(0, PANEL_HEIGHT - y).toFixed(1), class: 'chart-bar' });
    bar.append(svg('title', {}, `#${headers[i + 1].height}: ${formatInterval(secs)}`));
    bottom.append(bar);
  });
  const targetY = gapScale.y(TARGET_SECONDS);
  bottom.append(svg('line', { x1: LEFT, x2: WIDTH - RIGHT, y1: targetY, y2: targetY, class: 'chart-target' }));
  bottom.append(svg('text', { x: WIDTH - RIGHT, y: targetY - 4, class: 'chart-label', 'text-anchor': 'end' },
    `target ${TARGET_SECONDS} s`));
  root.append(bottom);

  const axisY = TOP + 2 * PANEL_HEIGHT + GAP + 24;
  root.append(svg('text', { x: LEFT, y: axisY, class: 'chart-label' }, `#${headers[0].height}`));
  root.append(svg('text', { x: WIDTH - RIGHT, y: axisY, class: 'chart-label', 'text-anchor': 'end' },
    `#${headers[headers.length - 1].height}`));
  return root;
}
