// The charts: the histogram of r with its rejection regions, and the power
// curve. Drawn as SVG with d3, so that the SVG export is the chart itself.
import { axisBottom, axisLeft } from 'd3-axis';
import { scaleLinear } from 'd3-scale';
import { select } from 'd3-selection';
import { line } from 'd3-shape';
import type { Estimate, RunResults, SweepPointResult } from './protocol';

const SVG_NS = 'http://www.w3.org/2000/svg';

const NO_RATE: Estimate = { count: 0, p: NaN, se: NaN, lo: NaN, hi: NaN };
const rateOf = (r: RunResults, i: number) => r.effect_est?.[i] ?? NO_RATE;

export interface Curve {
  key: string;
  name: string;
  colour: string;
  dash: string;
  rate: (r: RunResults) => Estimate;
}

// The four rates a sample-size plan looks at.
export const CURVES: Curve[] = [
  { key: 'all', name: 'All effects found (alpha)', colour: '#1f5fa8', dash: '', rate: (r) => rateOf(r, 1) },
  { key: 'all_bonf', name: 'All effects found (Bonferroni)', colour: '#1f5fa8', dash: '6 4', rate: (r) => rateOf(r, 3) },
  { key: 'any', name: 'At least one effect found (alpha)', colour: '#b3461b', dash: '', rate: (r) => rateOf(r, 0) },
  { key: 'any_bonf', name: 'At least one effect found (Bonferroni)', colour: '#b3461b', dash: '6 4', rate: (r) => rateOf(r, 2) },
];

// A chart's width in its own units: the room its figure has on the screen
// (so that its 12-unit text, the axes' too, is drawn at about 12 px), from MIN to WIDEST.
function chartWidth(figure: HTMLElement, widest: number, min = 300) {
  const room = figure.getBoundingClientRect().width || figure.parentElement?.getBoundingClientRect().width || widest;
  return Math.round(Math.max(min, Math.min(widest, room)));
}

function newSvg(figure: HTMLElement, width: number, height: number, title: string) {
  figure.innerHTML = '';
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('xmlns', SVG_NS);
  svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
  svg.setAttribute('width', String(width));
  svg.setAttribute('height', String(height));
  svg.setAttribute('role', 'img');
  svg.setAttribute('aria-label', title);
  svg.setAttribute('font-family', 'sans-serif');
  svg.setAttribute('font-size', '12');
  figure.appendChild(svg);
  const bg = document.createElementNS(SVG_NS, 'rect');
  bg.setAttribute('width', String(width));
  bg.setAttribute('height', String(height));
  bg.setAttribute('fill', '#ffffff');
  svg.appendChild(bg);
  return select(svg);
}

export function drawHistogram(
  figure: HTMLElement,
  counts: number[],
  critical: { alpha: number; bonf: number },
  alternative: string,
  title: string,
) {
  const width = chartWidth(figure, 640),
    // The legend: side by side above the bars, or on a narrow chart one
    // item under the other over the plot.
    stacked = width < 560,
    height = stacked ? 336 : 300,
    m = { top: stacked ? 56 : 20, right: 16, bottom: 40, left: 56 };
  const svg = newSvg(figure, width, height, title);
  const x = scaleLinear().domain([-1, 1]).range([m.left, width - m.right]);
  const max = Math.max(1, ...counts);
  const y = scaleLinear().domain([0, max * 1.05]).nice().range([height - m.bottom, m.top]);
  // The rejection regions: beyond the critical r on the alternative's side.
  const regions: [number, number, string][] = [];
  const add = (c: number, fill: string) => {
    if (alternative === 'two-sided') regions.push([-1, -c, fill], [c, 1, fill]);
    else if (alternative === 'greater') regions.push([c, 1, fill]);
    else regions.push([-1, -c, fill]);
  };
  add(critical.alpha, '#fde2b8');
  add(critical.bonf, '#f7b6a8');
  for (const [a, b, fill] of regions)
    svg
      .append('rect')
      .attr('x', x(Math.min(a, b)))
      .attr('width', Math.abs(x(b) - x(a)))
      .attr('y', m.top)
      .attr('height', height - m.bottom - m.top)
      .attr('fill', fill);
  const bins = counts.length;
  counts.forEach((c, i) => {
    const x0 = x(-1 + (2 * i) / bins),
      x1 = x(-1 + (2 * (i + 1)) / bins);
    svg
      .append('rect')
      .attr('x', x0 + 0.5)
      .attr('width', Math.max(0, x1 - x0 - 1))
      .attr('y', y(c))
      .attr('height', y(0) - y(c))
      .attr('fill', '#3b6ea5');
  });
  svg.append('g').attr('transform', `translate(0,${height - m.bottom})`).call(axisBottom(x).ticks(width < 480 ? 5 : 10)).attr('font-size', 12);
  svg.append('g').attr('transform', `translate(${m.left},0)`).call(axisLeft(y).ticks(6).tickFormat((v) => String(v))).attr('font-size', 12);
  svg.append('text').attr('x', width / 2).attr('y', height - 6).attr('text-anchor', 'middle').text('Sample r');
  svg.append('text').attr('transform', `translate(14,${height / 2}) rotate(-90)`).attr('text-anchor', 'middle').text('Samples');
  // What the shaded regions mean.
  const legend: [string, string][] = [
    ['#fde2b8', 'Rejected at alpha'],
    ['#f7b6a8', 'Rejected at the Bonferroni level too'],
  ];
  legend.forEach(([fill, text], i) => {
    const lx = stacked ? 8 : m.left + 8 + i * 200,
      ly = stacked ? 6 + i * 22 : m.top + 2;
    svg.append('rect').attr('x', lx).attr('y', ly).attr('width', 14).attr('height', 14).attr('fill', fill).attr('stroke', '#555');
    svg.append('text').attr('x', lx + 20).attr('y', ly + 12).text(text);
  });
}

export function drawPowerCurve(figure: HTMLElement, points: SweepPointResult[], target: number | null) {
  const width = chartWidth(figure, 680),
    // The legend: two columns, or one on a narrow chart.
    legendColumns = width < 600 ? 1 : 2,
    legendRows = CURVES.length / legendColumns,
    height = 318 + 14 * legendRows,
    m = { top: 14 + 14 * legendRows, right: 16, bottom: 44, left: 56 };
  const svg = newSvg(figure, width, height, 'Power curve: rate of samples with the effects found by sample size');
  const ns = points.map((p) => p.n);
  const lo = Math.min(...ns),
    hi = Math.max(...ns);
  const x = scaleLinear()
    .domain(lo === hi ? [lo - 1, hi + 1] : [lo, hi])
    .range([m.left, width - m.right]);
  const y = scaleLinear().domain([0, 1]).range([height - m.bottom, m.top]);
  svg.append('g').attr('transform', `translate(0,${height - m.bottom})`).call(axisBottom(x).ticks(width < 480 ? 5 : 10)).attr('font-size', 12);
  svg.append('g').attr('transform', `translate(${m.left},0)`).call(axisLeft(y).ticks(5)).attr('font-size', 12);
  svg.append('text').attr('x', width / 2).attr('y', height - 6).attr('text-anchor', 'middle').text('Sample size n');
  svg.append('text').attr('transform', `translate(14,${height / 2}) rotate(-90)`).attr('text-anchor', 'middle').text('Rate');
  if (target !== null) {
    svg
      .append('line')
      .attr('x1', m.left)
      .attr('x2', width - m.right)
      .attr('y1', y(target))
      .attr('y2', y(target))
      .attr('stroke', '#2a7a2a')
      .attr('stroke-dasharray', '2 3');
    svg.append('text').attr('x', width - m.right - 4).attr('y', y(target) - 4).attr('text-anchor', 'end').attr('fill', '#2a7a2a').text(`target ${target}`);
  }
  CURVES.forEach((c, ci) => {
    const data = points.map((p) => [p.n, c.rate(p.results).p] as [number, number]).filter((d) => Number.isFinite(d[1]));
    svg
      .append('path')
      .attr('d', line()(data.map(([n, v]) => [x(n), y(v)])) ?? '')
      .attr('fill', 'none')
      .attr('stroke', c.colour)
      .attr('stroke-width', 2)
      .attr('stroke-dasharray', c.dash);
    for (const [n, v] of data) svg.append('circle').attr('cx', x(n)).attr('cy', y(v)).attr('r', 2.5).attr('fill', c.colour);
    const lx = (legendColumns === 1 ? 8 : m.left) + (ci % legendColumns) * 260,
      ly = 12 + Math.floor(ci / legendColumns) * 14;
    svg.append('line').attr('x1', lx).attr('x2', lx + 24).attr('y1', ly).attr('y2', ly).attr('stroke', c.colour).attr('stroke-width', 2).attr('stroke-dasharray', c.dash);
    svg.append('text').attr('x', lx + 30).attr('y', ly + 4).text(c.name);
  });
}

// The chart's SVG drawn into a canvas at twice its size.
export function svgToPng(svg: SVGSVGElement): Promise<Blob> {
  const text = new XMLSerializer().serializeToString(svg);
  const w = Number(svg.getAttribute('width')),
    h = Number(svg.getAttribute('height'));
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => {
      const canvas = document.createElement('canvas');
      canvas.width = w * 2;
      canvas.height = h * 2;
      const ctx = canvas.getContext('2d')!;
      ctx.scale(2, 2);
      ctx.drawImage(img, 0, 0);
      canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('no PNG'))), 'image/png');
    };
    img.onerror = () => reject(new Error('the chart could not be drawn'));
    img.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(text);
  });
}
