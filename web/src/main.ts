// The page: the study's fields, Run and Stop, the results, Simulation
// Details, the power curve and the two help dialogs. The engine runs in a
// worker (worker.ts); the URL query is the study's shareable form.
import { drawHistogram, drawPowerCurve, svgToPng, CURVES } from './charts';
import { EngineWorker } from './engine_start';
import { redrawOnWidthChange, watchScrollBoxes } from './layout';
import type {
  CalcResult,
  Check,
  Estimate,
  FromWorker,
  LinkRead,
  MeanEstimate,
  RunResults,
  RunShares,
  SweepPointResult,
  TargetFinding,
  ToWorker,
  TwoTestFigures,
} from './protocol';
import {
  MAX_VARS,
  PAIRS,
  Study,
  engineStudyText,
  pairsInUse,
  studyToQuery,
} from './study';

const $ = <T extends HTMLElement = HTMLElement>(id: string) => document.getElementById(id) as T;
const input = (id: string) => $<HTMLInputElement>(id);

// --- The page's state, in one place ------------------------------------------
const page = {
  ready: false,
  running: false,
  sweeping: false,
  showProps: false,
  showBonf: false,
  last: null as RunResults | null, // the last finished run (with details when it had several simulations)
  lastStopped: false,
  points: [] as (SweepPointResult | null)[],
  findings: [] as TargetFinding[], // of the last sweep, once it has ended
  sweepStudy: null as Study | null,
  pendingRun: false,
  defaults: null as Study | null, // a study's defaults, as the engine gives them
};

const engine = new EngineWorker(new URL('./worker.js', import.meta.url), (m) => onWorkerMessage(m));
const send = (m: ToWorker) => engine.post(m);
// ?workers=N shares a run among N engine workers (1: the worker's own alone).
const workersWanted = Number(new URLSearchParams(location.search).get('workers'));
if (workersWanted >= 1) send({ type: 'workers', count: workersWanted });

// --- Building the fields ------------------------------------------------------
function buildFields() {
  const rows = $('var_rows');
  for (let k = 1; k <= MAX_VARS; k++) {
    const tr = document.createElement('tr');
    tr.dataset.variable = String(k);
    tr.innerHTML =
      `<th scope="row">Variable ${k}</th>` +
      `<td><input id="txt_m${k}" size="7" inputmode="decimal" value="0.0" aria-label="Variable ${k} mean"></td>` +
      `<td><input id="txt_s${k}" size="7" inputmode="decimal" value="1.0" aria-label="Variable ${k} SD"></td>`;
    rows.appendChild(tr);
  }
  const table = $('corr_table');
  let html = '<thead><tr><td></td>';
  for (let j = 1; j < MAX_VARS; j++) html += `<th scope="col" data-col="${j}">VAR${j}</th>`;
  html += '</tr></thead><tbody>';
  for (let i = 2; i <= MAX_VARS; i++) {
    html += `<tr data-row="${i}"><th scope="row">VAR${i}</th>`;
    for (let j = 1; j < MAX_VARS; j++) {
      if (j < i) {
        const p = PAIRS.find((q) => q.lo === j && q.hi === i)!;
        html +=
          `<td data-col="${j}"><input id="txt_${j}${i}" size="5" inputmode="decimal" value="0.0" ` +
          `aria-label="Correlation between Variables ${j} and ${i}" data-pair="${p.index}"></td>`;
      } else html += `<td data-col="${j}"></td>`;
    }
    html += '</tr>';
  }
  table.innerHTML = html + '</tbody>';
}

// --- Study <-> fields ---------------------------------------------------------
function readStudy(): Study {
  const vars = Array.from({ length: MAX_VARS }, (_, k) => k + 1);
  return {
    vars: Number($<HTMLSelectElement>('vars').value),
    scope: (document.querySelector('input[name=scope]:checked') as HTMLInputElement).value as Study['scope'],
    n: input('txt_n').value,
    alpha: input('txt_a').value,
    sims: input('txt_i').value,
    seed: input('txt_seed').value,
    mean: vars.map((k) => input(`txt_m${k}`).value),
    sd: vars.map((k) => input(`txt_s${k}`).value),
    corr: PAIRS.map((p) => input(`txt_${p.lo}${p.hi}`).value),
    alternative: $<HTMLSelectElement>('alternative').value as Study['alternative'],
    procedures: input('chk_proc').checked,
    sweep: input('txt_sweep').value,
    target: input('txt_target').value,
  };
}

function writeStudy(st: Study) {
  $<HTMLSelectElement>('vars').value = String(st.vars);
  (document.getElementById(`scope_${st.scope}`) as HTMLInputElement).checked = true;
  input('txt_n').value = st.n;
  input('txt_a').value = st.alpha;
  input('txt_i').value = st.sims;
  input('txt_seed').value = st.seed;
  for (let k = 1; k <= MAX_VARS; k++) {
    input(`txt_m${k}`).value = st.mean[k - 1];
    input(`txt_s${k}`).value = st.sd[k - 1];
  }
  for (const p of PAIRS) input(`txt_${p.lo}${p.hi}`).value = st.corr[p.index];
  $<HTMLSelectElement>('alternative').value = st.alternative;
  input('chk_proc').checked = st.procedures;
  input('txt_sweep').value = st.sweep;
  input('txt_target').value = st.target;
  showLayout();
}

// Shows the variables and correlation cells in use.
function showLayout() {
  const scope = (document.querySelector('input[name=scope]:checked') as HTMLInputElement).value;
  const select = $<HTMLSelectElement>('vars');
  if (scope === 'twenty') select.value = '7';
  select.disabled = scope === 'twenty';
  const p = Number(select.value);
  document.querySelectorAll<HTMLElement>('#var_rows tr').forEach((tr) => {
    tr.hidden = Number(tr.dataset.variable) > p;
  });
  document.querySelectorAll<HTMLElement>('#corr_table tr[data-row]').forEach((tr) => {
    tr.hidden = Number(tr.dataset.row) > p;
  });
  document.querySelectorAll<HTMLElement>('#corr_table [data-col]').forEach((c) => {
    c.hidden = Number(c.dataset.col) >= p;
  });
  const alt = $<HTMLSelectElement>('alternative').value;
  $('lbl_a').textContent = alt === 'two-sided' ? 'Alpha (2-tailed):' : 'Alpha (1-tailed):';
}

// --- Messages next to the fields ---------------------------------------------
function clearErrors() {
  document.querySelectorAll('[aria-invalid=true]').forEach((e) => {
    e.removeAttribute('aria-invalid');
    e.removeAttribute('aria-errormessage');
  });
  document.querySelectorAll('fieldset[aria-describedby]').forEach((e) => e.removeAttribute('aria-describedby'));
  document.querySelectorAll('.field-error').forEach((e) => e.remove());
  const fe = $('form_error');
  fe.hidden = true;
  fe.textContent = '';
}

function showError(messages: string[], focus: string) {
  clearErrors();
  const text = messages.join(' ');
  const field = focus ? document.getElementById(focus) : null;
  if (field) {
    const msg = document.createElement('span');
    msg.className = 'field-error error';
    msg.id = `${focus}_error`;
    msg.setAttribute('role', 'alert');
    msg.textContent = text;
    field.insertAdjacentElement('afterend', msg);
    // A group of fields (the correlations together): its first field takes
    // the focus, and the group is described by the message.
    const entry = field.matches('input, select, textarea')
      ? (field as HTMLInputElement)
      : field.querySelector<HTMLInputElement>('input:not([disabled])');
    if (field === entry) {
      field.setAttribute('aria-invalid', 'true');
      field.setAttribute('aria-errormessage', msg.id);
    } else field.setAttribute('aria-describedby', msg.id);
    entry?.focus();
    entry?.select?.();
  } else {
    const fe = $('form_error');
    fe.textContent = text;
    fe.hidden = false;
  }
}

// --- Running -----------------------------------------------------------------
function setRunning(on: boolean) {
  page.running = on;
  $<HTMLButtonElement>('btn_run').disabled = on;
  $<HTMLButtonElement>('btn_sweep').disabled = on;
  $('btn_stop').hidden = !on;
  $('progress').hidden = !on;
  $('time_left').hidden = true;
  // The study's fields are locked while it runs, as the window's are: what
  // the results belong to cannot change under them.
  for (const id of ['population', 'correlations', 'montecarlo']) $<HTMLFieldSetElement>(id).disabled = on;
  for (const id of ['txt_sweep', 'txt_target']) input(id).disabled = on;
  checkStale();
  if (on) {
    ($('progress') as HTMLProgressElement).value = 0;
    $<HTMLButtonElement>('btn_stop').focus();
  }
}

function startRun(backUp = false) {
  if (page.running) return;
  if (!page.ready) {
    page.pendingRun = true;
    $('status').textContent = 'Loading the engine…';
    return;
  }
  clearErrors();
  fillEmptySeed();
  const st = readStudy();
  setRunning(true);
  page.sweeping = false;
  $('status').textContent = 'Running…';
  send({ type: 'run', study_text: engineStudyText(st, input('chk_auto').checked), backUp });
}

// As rhox-batch without --seed: an empty seed becomes a random one below
// 10000000, shown in its field so that the run can be repeated.
function fillEmptySeed() {
  if (input('txt_seed').value.trim() === '') randomSeed();
}

function randomSeed() {
  const a = new Uint32Array(1);
  crypto.getRandomValues(a);
  input('txt_seed').value = String(a[0] % 10000000);
}

function stopRun() {
  if (page.running) send({ type: 'stop' });
}

function onChecked(check: Check) {
  if (!check.ok) {
    setRunning(false);
    $('status').textContent = '';
    // Beside the field it concerns; a message without a field goes where the
    // button was pressed.
    if (page.sweeping && !check.focus) {
      clearErrors();
      const e = $('sweep_error');
      e.textContent = check.messages.join(' ');
      e.hidden = false;
      $('btn_sweep').focus();
    } else showError(check.messages, check.focus);
    page.sweeping = false;
    return;
  }
  input('txt_seed').value = check.seed;
  $('adjusted_alpha').textContent = '';
  if (page.sweeping) page.points = check.sizes.map(() => null);
}

const fmtFixed = (v: number | null | undefined, d: number) => {
  if (v === null || v === undefined || !Number.isFinite(v)) return 'undefined';
  const t = v.toFixed(d);
  return /^-0\.?0*$/.test(t) ? t.slice(1) : t;
};
const general = (v: number) => String(Number(v.toPrecision(15)));

function showCounts(r: RunResults, final: boolean) {
  const section = $('results');
  section.hidden = false;
  const single = final && r.asked === 1 && r.done === 1;
  const tbody = $('pair_table').querySelector('tbody')!;
  const head = $('pair_value_head');
  let caption: string;
  if (single) caption = 'Single Sample Analysis (H0:Rho=0)';
  else if (!final) caption = 'Number of Rejections (H0:Rho=0)';
  else if (page.showProps)
    caption = page.showBonf
      ? 'Proportion Rejected (H0:Rho=0) ---- BONFERRONI ADJUSTED'
      : 'Proportion Rejected (H0:Rho=0) ---- UNADJUSTED ALPHA';
  else
    caption = page.showBonf
      ? 'Number of Rejections (H0:Rho=0) ---- BONFERRONI ADJUSTED'
      : 'Number of Rejections (H0:Rho=0) ---- UNADJUSTED ALPHA';
  $('grid_caption').textContent = caption;
  head.textContent = single ? 'Sample r and p' : page.showProps && final ? 'Proportion rejected' : 'Rejections';
  const rows: string[] = [];
  for (const p of r.pairs) {
    let value: string;
    let sig = false;
    if (single) {
      value = `r=${fmtFixed(p.r, 2)},p=${fmtFixed(p.p, 3)}`;
      sig = page.showBonf ? p.bonf_rejects > 0 : p.rejects > 0;
    } else if (final && page.showProps) value = fmtFixed(page.showBonf ? p.bonf_prop : p.prop, 4);
    else value = String(final && page.showBonf ? p.bonf_rejects : p.rejects);
    rows.push(
      `<tr data-pair="${p.label}"${sig ? ' class="significant"' : ''}><th scope="row">${p.label}</th>` +
        `<td>${general(p.rho)}</td><td>${value}${sig ? ' <span class="sig-mark">(significant)</span>' : ''}</td></tr>`,
    );
  }
  tbody.innerHTML = rows.join('');
  const ids = [
    ['txt_o2', 'txt_b2'],
    ['txt_o3', 'txt_b3'],
    ['txt_o4', 'txt_b4'],
  ];
  ids.forEach(([o, b], i) => {
    const cell = (count: number) =>
      final && page.showProps && !single ? fmtFixed(count / Math.max(1, r.done), 4) : String(count);
    $(o).textContent = cell(r.fw[i]);
    $(b).textContent = cell(r.bonf_fw[i]);
    $(o).classList.toggle('significant', single && r.fw[i] > 0);
    $(b).classList.toggle('significant', single && r.bonf_fw[i] > 0);
  });
  // Proportions of a single sample are its counts: nothing to switch to.
  $('btn_props').hidden = single;
  // The family rows say what their cells show.
  document.querySelectorAll('#family_table tbody th').forEach((th) => {
    const t = th.textContent ?? '';
    th.textContent = final && page.showProps && !single
      ? t.replace(/^Number of Samples/, 'Proportion of Samples')
      : t.replace(/^Proportion of Samples/, 'Number of Samples');
  });
  const of = `(out of ${r.done})`;
  $('run_summary').textContent = final
    ? `${r.vars} variables, n = ${r.n}: ${of} ${single ? '' : `(per test alpha = ${general(r.alpha)})`} seed ${r.run_seed}`
    : `${r.done} of ${r.asked} simulations`;
  $('adjusted_alpha').textContent = `Adjusted Alpha: (${fmtFixed(r.alpha, 3)} / ${r.num_tests}) = ${fmtFixed(r.bonf_alpha, 5)}`;
}

let lastShown: RunResults | null = null;
function onDone(r: RunResults, stopped: boolean, seconds: number) {
  lastShown = r;
  setRunning(false);
  const single = r.asked === 1 && r.done === 1;
  page.lastStopped = stopped;
  showCounts(r, true);
  $('status').textContent =
    (stopped ? `Stopped after ${r.done} of ${r.asked} simulations` : 'Finished') + ` (${seconds.toFixed(2)} s)`;
  $('btn_backup').hidden = !(single && r.single_runs >= 2);
  if (!single && r.done > 0) {
    page.last = r;
    showDetails(r);
  }
  $<HTMLButtonElement>('btn_json').disabled = r.done === 0;
  if (single && input('chk_auto').checked) input('txt_seed').value = String(r.seed);
  resultsShown(false);
  $<HTMLButtonElement>('btn_run').focus();
}

// --- Results of another study ---------------------------------------------------
// The study the results on the page belong to, as its fields read when they
// ended; null before any result. A field changed since then marks them as
// the previous study's until the next Run: "Copy link" shares the fields,
// while the tables and "Download results (JSON)" still hold that study.
let shownStudy: { key: string; sweep: boolean } | null = null;

function studyKey(sweep: boolean): string {
  const st = readStudy();
  return sweep ? studyToQuery(st, page.defaults ?? st) : engineStudyText(st, false);
}

function resultsShown(sweep: boolean) {
  shownStudy = { key: studyKey(sweep), sweep };
  checkStale();
}

function checkStale() {
  const stale = shownStudy !== null && !page.running && studyKey(shownStudy.sweep) !== shownStudy.key;
  $('stale_note').hidden = !stale;
  for (const id of ['results', 'details', 'power']) $(id).classList.toggle('stale', stale);
}

// --- Simulation Details -------------------------------------------------------
function interval(e: { lo: number; hi: number }) {
  return `${fmtFixed(e.lo, 4)} – ${fmtFixed(e.hi, 4)}`;
}

function showDetails(r: RunResults) {
  $('details').hidden = false;
  const famNames = { any: 'At least one correlation significant', one: 'Exactly one correlation significant', all: 'All correlations significant' };
  let html =
    '<thead><tr><th scope="col">Figure</th><th scope="col">Level</th><th scope="col">Observed</th>' +
    '<th scope="col">95 % Wilson interval</th><th scope="col">Expected</th><th scope="col">Kind</th></tr></thead><tbody>';
  for (const f of r.family ?? []) {
    for (const [level, est] of [
      ['alpha', f.est],
      ['Bonferroni', f.bonf_est],
    ] as const) {
      html +=
        `<tr${est.outside ? ' class="outside"' : ''}><th scope="row">${famNames[f.key]}</th><td>${level}</td>` +
        `<td>${fmtFixed(est.p, 4)}</td><td class="interval">${interval(est)}</td><td>${est.expected == null ? '' : fmtFixed(est.expected, 4)}</td>` +
        `<td>${est.kind ?? ''}${est.outside ? ' (outside the interval)' : ''}</td></tr>`;
    }
  }
  $('details_family').innerHTML = html + '</tbody>';
  // What "approximation" means, in the engine's words.
  $('details_family_note').textContent = r.family_note ?? '';
  $('details_family_note').hidden = !r.family_note;
  html =
    '<thead><tr><th scope="col">Pair</th><th scope="col">Rho</th><th scope="col">Level</th><th scope="col">Observed</th>' +
    '<th scope="col">95 % Wilson interval</th><th scope="col">Exact</th></tr></thead><tbody>';
  for (const p of r.pairs) {
    for (const [level, est] of [
      ['alpha', p.est!],
      ['Bonferroni', p.bonf_est!],
    ] as const) {
      html +=
        `<tr${est.outside ? ' class="outside"' : ''}><th scope="row">${p.label}</th><td>${general(p.rho)}</td><td>${level}</td>` +
        `<td>${fmtFixed(est.p, 4)}</td><td class="interval">${interval(est)}</td><td>${fmtFixed(est.expected ?? null, 4)}${est.outside ? ' (outside)' : ''}</td></tr>`;
    }
  }
  $('details_pairs').innerHTML = html + '</tbody>';
  $('details_note').textContent = `${r.done} simulations. ${r.verdict_note ?? ''}`;
  const sel = $<HTMLSelectElement>('hist_pair');
  const keep = sel.value;
  sel.innerHTML = r.pairs.map((p) => `<option value="${p.label}">${p.label}</option>`).join('');
  if (r.pairs.some((p) => p.label === keep)) sel.value = keep;
  showHistogram();
  const procs = r.procedures;
  $('procedures_block').hidden = !procs;
  if (procs) {
    html =
      '<thead><tr><th scope="col">Procedure</th><th scope="col">FWER</th><th scope="col">FDR</th>' +
      '<th scope="col">Average power</th><th scope="col">All effects found</th></tr></thead><tbody>';
    const cell = (e: (Estimate | MeanEstimate) | null, v: number | undefined, promised: boolean) =>
      e === null || v === undefined
        ? '<td>none</td>'
        : `<td${promised ? ' class="promise"' : ''}>${fmtFixed(v, 4)} <span class="ci">(${interval(e)})</span>` +
          `${e.expected != null ? ` <span class="exact">exact ${fmtFixed(e.expected, 4)}${e.outside ? ' (outside)' : ''}</span>` : ''}` +
          `${promised ? ' <span class="sr-only">(promised at most alpha)</span>' : ''}</td>`;
    for (const p of procs) {
      const fwerPromise = p.promise === 1 || p.promise === 2;
      html +=
        `<tr><th scope="row">${p.name}</th>` +
        cell(p.false_any, p.false_any.p, fwerPromise) +
        cell(p.fdr, p.fdr.mean, p.promise === 3) +
        cell(p.power, p.power?.mean, false) +
        cell(p.all_effects, p.all_effects?.p, false) +
        '</tr>';
    }
    $('details_procedures').innerHTML = html + '</tbody>';
  }
}

function showHistogram() {
  const r = page.last;
  if (!r) return;
  const label = $<HTMLSelectElement>('hist_pair').value;
  const p = r.pairs.find((q) => q.label === label) ?? r.pairs[0];
  drawHistogram($('histogram'), p.histogram ?? [], r.critical!, r.alternative, `Sample r of pair ${p.label}`);
  $('hist_caption').textContent =
    `Histogram of the sample r of pair ${p.label} over ${r.done} samples (40 bins from −1 to 1). ` +
    `Shaded: where the test rejects at alpha (critical r ${fmtFixed(r.critical!.alpha, 4)}) and at the Bonferroni level (${fmtFixed(r.critical!.bonf, 4)}).`;
}

// --- Power curve --------------------------------------------------------------
function startSweep() {
  if (page.running) return;
  if (!page.ready) return;
  clearErrors();
  const err = $('sweep_error');
  err.hidden = true;
  fillEmptySeed();
  const st = readStudy();
  page.points = [];
  page.findings = [];
  page.sweepStudy = st;
  page.sweeping = true;
  setRunning(true);
  $('status').textContent = 'Running the power curve…';
  // The engine checks the sizes (the "n=" may be left out here) and the
  // target as rhox-batch checks --sweep and --target.
  const sweep = st.sweep.trim();
  const study_text = new URLSearchParams(engineStudyText(st, false));
  study_text.append('sweep', sweep.startsWith('n=') ? sweep : 'n=' + sweep);
  if (st.target.trim() !== '') study_text.append('target', st.target.trim());
  send({ type: 'sweep', study_text: study_text.toString() });
}

// The target power of the last sweep, as the engine accepted it.
function targetOf(): number | null {
  const t = page.sweepStudy?.target.trim() ?? '';
  return t === '' ? null : Number(t);
}

function redrawPower() {
  const done = page.points.filter((p): p is SweepPointResult => p !== null);
  const fig = $('power_chart');
  fig.hidden = done.length === 0;
  $('power_export').hidden = done.length === 0;
  if (done.length === 0) return;
  const target = targetOf();
  drawPowerCurve(fig, done, target);
  const findings = $('power_findings');
  if (done[0].results.num_effects === 0) {
    findings.innerHTML = '<p>Every tested population correlation is 0: there is no effect to find.</p>';
    return;
  }
  // Where each curve reaches the target, once the sweep has ended.
  if (target === null || page.findings.length === 0) {
    findings.innerHTML = '';
    return;
  }
  let html = `<table class="results"><caption>Smallest n of the sweep that reaches power ${general(target)}</caption><thead><tr><th scope="col">Curve</th><th scope="col">Smallest n (rate, 95 % interval)</th></tr></thead><tbody>`;
  CURVES.forEach((c, i) => {
    const f = page.findings[i];
    if (f) html += `<tr><th scope="row">${c.name}</th><td>${f.text}</td></tr>`;
  });
  findings.innerHTML = html + '</tbody></table>';
}

function download(name: string, type: string, data: BlobPart) {
  const url = URL.createObjectURL(new Blob([data], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// --- The two help dialogs ----------------------------------------------------
// The two-test help for the alpha field, worked out by the engine.
function openHelp2() {
  send({ type: 'help2', alpha: input('txt_a').value });
}

function showHelp2(t: TwoTestFigures) {
  if (!t.ok) {
    $('status').textContent = 'The two-test help needs a number in the alpha field.';
    return;
  }
  const [a, b, c, d] = t.cells;
  $('help2_alpha').textContent = general(t.a);
  $('help2_table').innerHTML =
    '<thead><tr><td></td><th scope="col">Probability that Test-2 IS a Type I error</th><th scope="col">Probability that Test-2 is NOT a Type I error</th></tr></thead><tbody>' +
    `<tr><th scope="row">Probability that Test-1 IS statistically significant (therefore IS a Type I error)</th><td>Cell A: Probability that BOTH tests will be Type I errors = ${fmtFixed(a, 6)}</td><td>Cell B: Probability that ONLY Test-1 will be Type I error = ${fmtFixed(b, 6)}</td></tr>` +
    `<tr><th scope="row">Probability that Test-1 is NOT significant (therefore NOT a Type I error)</th><td>Cell C: Probability that ONLY Test-2 will be Type I error = ${fmtFixed(c, 6)}</td><td>Cell D: Probability NEITHER test will be Type I error = ${fmtFixed(d, 6)}</td></tr></tbody>`;
  $('help2_any').textContent =
    `At least one Type I error (Cells A + B + C) = 1 − Cell D = ${fmtFixed(t.at_least_one, 6)}; ` +
    `exactly one (Cells B + C) = ${fmtFixed(t.exactly_one, 6)}.`;
  $<HTMLDialogElement>('dlg_help2').showModal();
}

// The calculator's Calculate, by the engine; the twenty pairs chosen in the
// study make 20 tests of seven variables, as in the window.
let calcId = 0;
function calculate() {
  $('calc_error').hidden = true;
  const method = (document.querySelector('input[name=calc_method]:checked') as HTMLInputElement).value;
  send({
    type: 'calc',
    id: ++calcId,
    alpha: input('calc_alpha').value,
    byVariables: method === 'vars',
    variables: input('calc_vars').value,
    tests: input('calc_tests').value,
    twenty: input('scope_twenty').checked,
  });
}

// The calculator opens on the study in the fields: its alpha, variables and
// scope (the engine says how many tests the scope makes), with the result.
function openCalculator() {
  const st = readStudy();
  input('calc_alpha').value = st.alpha;
  input('calc_vars').value = String(st.vars);
  $('calc_out').textContent = '';
  $<HTMLDialogElement>('dlg_calc').showModal();
  send({ type: 'calc-start', scope: st.scope, vars: st.vars });
}

function setCalcMethod(byVars: boolean) {
  input('calc_method_vars').checked = byVars;
  input('calc_method_tests').checked = !byVars;
  input('calc_vars').disabled = !byVars;
  input('calc_tests').disabled = byVars;
}

const CALC_FIELDS = { alpha: 'calc_alpha', variables: 'calc_vars', tests: 'calc_tests' } as const;

function showCalc(r: CalcResult) {
  if (!r.ok) {
    const err = $('calc_error');
    err.textContent = r.message;
    err.hidden = false;
    $('calc_out').textContent = '';
    if (r.field) input(CALC_FIELDS[r.field]).focus();
    return;
  }
  if ((document.querySelector('input[name=calc_method]:checked') as HTMLInputElement).value === 'vars')
    input('calc_tests').value = String(r.tests);
  $('calc_out').textContent = fmtFixed(r.rate, 6);
}

// The control a link's option is shown beside.
const LINK_FIELDS: Record<string, string> = {
  vars: 'vars',
  scope: 'scope_one',
  alternative: 'alternative',
  'one-tailed': 'alternative',
  procedures: 'chk_proc',
  n: 'txt_n',
  alpha: 'txt_a',
  sims: 'txt_i',
  seed: 'txt_seed',
  sweep: 'txt_sweep',
  target: 'txt_target',
};

// The study's fields and the power curve's, closed until the link is read
// (so that nothing typed meanwhile is overwritten by it).
function setFieldsOpen(open: boolean) {
  for (const id of ['population', 'correlations', 'montecarlo']) $<HTMLFieldSetElement>(id).disabled = !open;
  for (const id of ['txt_sweep', 'txt_target']) input(id).disabled = !open;
  if (open) $('study').removeAttribute('aria-busy');
  else $('study').setAttribute('aria-busy', 'true');
}

// The link read: its study in the fields, and run=1 runs it. A link with a
// value that cannot be read runs nothing: its message stands beside the
// field it names (or names the key), and the fields keep their defaults.
function onLink(read: LinkRead) {
  page.defaults = read.defaults;
  setFieldsOpen(true);
  if (!read.ok) {
    page.pendingRun = false;
    showError([`The link holds a value that cannot be read: ${read.message}`], LINK_FIELDS[read.option] ?? '');
    return;
  }
  const st = read.study!;
  if (st.n === '') st.n = read.defaults.n;
  writeStudy(st);
  if (read.run || page.pendingRun) {
    page.pendingRun = false;
    if (st.sweep.trim() !== '') startSweep();
    else startRun();
  }
}

// --- Wiring -------------------------------------------------------------------
// Who ran the simulations of the run in progress or of the last one. Read by
// the browser checks here, on the page, which outlives every worker.
const showShares = (shares: RunShares) => {
  (window as unknown as { rhoxShares?: RunShares }).rhoxShares = shares;
};

function onWorkerMessage(m: FromWorker) {
  switch (m.type) {
    case 'ready':
      page.ready = true;
      $('status').textContent = '';
      // (read by the browser checks: 2 when the first worker was replaced)
      (window as unknown as { rhoxEngineStarts?: number }).rhoxEngineStarts = engine.started;
      keepForOffline();
      break;
    case 'link':
      onLink(m.read);
      break;
    case 'failed':
      setFieldsOpen(true);
      $('status').textContent = `The engine could not be loaded: ${m.message}`;
      break;
    case 'checked':
      onChecked(m.check);
      break;
    case 'progress':
      showShares(m.shares);
      ($('progress') as HTMLProgressElement).value = m.fraction;
      $('time_left').textContent = m.left;
      $('time_left').hidden = !m.left;
      if (!page.sweeping) showCounts(m.results, false);
      else $('status').textContent = `Power curve: ${Math.round(m.fraction * 100)} %`;
      break;
    case 'done':
      showShares(m.shares);
      onDone(m.results, m.stopped, m.seconds);
      break;
    case 'sweep-point':
      page.points[m.index] = m.point;
      redrawPower();
      break;
    case 'sweep-done': {
      page.findings = m.findings;
      setRunning(false);
      page.sweeping = false;
      const n = page.points.filter((p) => p).length;
      $('status').textContent =
        (m.stopped ? `Stopped: ${n} of ${page.points.length} sample sizes completed` : 'Finished') +
        ` (${m.seconds.toFixed(2)} s)`;
      redrawPower();
      $<HTMLButtonElement>('btn_json').disabled = n === 0;
      if (n > 0) resultsShown(true);
      break;
    }
    case 'calc-start':
      setCalcMethod(m.byVariables);
      input('calc_tests').value = String(m.tests);
      calculate();
      break;
    case 'calc':
      if (m.id === calcId) showCalc(m.result);
      break;
    case 'help2':
      showHelp2(m.figures);
      break;
    case 'report':
      if (m.json) download('rhox-results.json', 'application/json', m.json);
      else $('status').textContent = 'There are no results to save yet.';
      break;
    case 'sweep-csv':
      if (m.csv) download('rhox-power-curve.csv', 'text/csv', m.csv);
      break;
  }
}

// The service worker (sw.ts) keeps the page's files for use offline. It is
// registered once the engine runs, so that its copying does not slow the
// engine's start; a page opened as a file has none.
function keepForOffline() {
  if (!('serviceWorker' in navigator) || !location.protocol.startsWith('http')) return;
  navigator.serviceWorker.register(new URL('./sw.js', import.meta.url)).catch(() => {
    /* without it the page works as before, online only */
  });
}

function wire() {
  $('study').addEventListener('submit', (e) => {
    e.preventDefault();
    startRun();
  });
  $('btn_stop').addEventListener('click', stopRun);
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && page.running) {
      e.preventDefault();
      stopRun();
    }
    if (e.key === 'F9') {
      e.preventDefault();
      startRun();
    }
  });
  $('btn_backup').addEventListener('click', () => {
    input('chk_auto').checked = false;
    $('btn_backup').hidden = true;
    startRun(true);
  });
  // Any change of a field, typed or set by a button, may make the results
  // the previous study's (checked once the button's own handler has run).
  document.addEventListener('input', checkStale);
  document.addEventListener('change', checkStale);
  document.addEventListener('click', () => setTimeout(checkStale, 0));
  $('vars').addEventListener('change', showLayout);
  $('alternative').addEventListener('change', showLayout);
  document.querySelectorAll('input[name=scope]').forEach((r) => r.addEventListener('change', showLayout));
  const setCorr = (v: string) => PAIRS.forEach((p) => (input(`txt_${p.lo}${p.hi}`).value = v));
  $('btn_0').addEventListener('click', () => setCorr('0.00'));
  $('btn_2').addEventListener('click', () => setCorr('0.20'));
  $('btn_5').addEventListener('click', () => setCorr('0.50'));
  document.querySelectorAll<HTMLButtonElement>('[data-alpha]').forEach((b) =>
    b.addEventListener('click', () => (input('txt_a').value = b.dataset.alpha!)),
  );
  document.querySelectorAll<HTMLButtonElement>('[data-sims]').forEach((b) =>
    b.addEventListener('click', () => (input('txt_i').value = b.dataset.sims!)),
  );
  $('btn_set1').addEventListener('click', () => {
    input('txt_i').value = '1';
    input('chk_auto').checked = true;
    $('grid_caption').textContent = 'Single Sample Analysis (H0:Rho=0)';
  });
  $('btn_seed').addEventListener('click', () => {
    randomSeed();
    input('chk_auto').checked = false;
  });
  input('txt_seed').addEventListener('input', () => (input('chk_auto').checked = false));
  $('btn_props').addEventListener('click', () => {
    page.showProps = !page.showProps;
    $('btn_props').textContent = page.showProps ? 'Show Rejections' : 'Show Proportions';
    $('btn_props').setAttribute('aria-pressed', String(page.showProps));
    refreshShown();
  });
  $('btn_bonf').addEventListener('click', () => {
    page.showBonf = !page.showBonf;
    $('btn_bonf').textContent = page.showBonf ? 'Show Unadjusted' : 'Show Bonferroni';
    $('btn_bonf').setAttribute('aria-pressed', String(page.showBonf));
    refreshShown();
  });
  $('hist_pair').addEventListener('change', showHistogram);
  $('btn_link').addEventListener('click', async () => {
    const st = readStudy();
    const url = `${location.origin}${location.pathname}?${studyToQuery(st, page.defaults ?? st)}`;
    history.replaceState(null, '', url);
    try {
      await navigator.clipboard.writeText(url);
      $('status').textContent = 'Link copied: ' + url;
    } catch {
      $('status').textContent = 'Link: ' + url;
    }
  });
  $('btn_json').addEventListener('click', () => send({ type: 'report' }));
  $('sweep_form').addEventListener('submit', (e) => {
    e.preventDefault();
    startSweep();
  });
  $('btn_csv').addEventListener('click', () => send({ type: 'sweep-csv' }));
  $('btn_svg').addEventListener('click', () => {
    const svg = $('power_chart').querySelector('svg')!;
    download('rhox-power-curve.svg', 'image/svg+xml', new XMLSerializer().serializeToString(svg));
  });
  $('btn_png').addEventListener('click', async () => {
    const svg = $('power_chart').querySelector('svg')!;
    download('rhox-power-curve.png', 'image/png', await svgToPng(svg));
  });
  $('btn_help2').addEventListener('click', openHelp2);
  $('btn_calc').addEventListener('click', openCalculator);
  $('calc_form').addEventListener('submit', (e) => {
    e.preventDefault();
    calculate();
  });
  document.querySelectorAll<HTMLInputElement>('input[name=calc_method]').forEach((r) =>
    r.addEventListener('change', () => setCalcMethod(r.value === 'vars' && r.checked)),
  );
}

// The counts and proportions views redraw the last finished run.
function refreshShown() {
  if (lastShown) showCounts(lastShown, true);
}

buildFields();
// The script runs: the note for a page whose script cannot run goes.
$('start_note').remove();
wire();
watchScrollBoxes();
redrawOnWidthChange($('histogram'), showHistogram);
redrawOnWidthChange($('power_chart'), redrawPower);
// The link's study, read by the engine as rhox-batch reads its options;
// the fields wait for it.
setFieldsOpen(false);
send({ type: 'read-link', query: location.search });
