// The page as a user sees it, over any engine's Driver: controls found by
// role and accessible name, fields filled by typing, downloads read from the
// Blob the page hands to a link (no engine-specific download API).
import type { Driver, Key, OpenOptions, Viewport } from './driver';

export type Role = 'button' | 'textbox' | 'combobox' | 'radio' | 'checkbox' | 'status' | 'alert' | 'dialog';

// Installed in every page: the finder and the download recorder.
function install() {
  const w = window as any;
  if (w.__t) return;
  const squash = (s: string | null | undefined) => (s ?? '').replace(/\s+/g, ' ').trim();
  const shown = (el: Element) => {
    if ((el as HTMLElement).closest('[hidden]')) return false;
    const s = getComputedStyle(el);
    return s.display !== 'none' && s.visibility !== 'hidden' && el.getClientRects().length > 0;
  };
  const nameOf = (el: Element): string => {
    const by = el.getAttribute('aria-labelledby');
    if (by) return squash(by.split(/\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' '));
    const aria = el.getAttribute('aria-label');
    if (aria) return squash(aria);
    const labels = (el as HTMLInputElement).labels;
    if (labels && labels.length) return squash([...labels].map((l) => l.textContent).join(' '));
    if (el instanceof HTMLInputElement && (el.type === 'submit' || el.type === 'button')) return squash(el.value);
    return squash(el.textContent);
  };
  const selectors: Record<string, string> = {
    button: 'button, input[type=button], input[type=submit]',
    textbox: 'input:not([type]), input[type=text], input[type=number], textarea',
    combobox: 'select',
    radio: 'input[type=radio]',
    checkbox: 'input[type=checkbox]',
    status: '[role=status], output',
    alert: '[role=alert]',
    dialog: 'dialog[open]',
  };
  let next = 0;
  const downloads: { name: string; blob: Blob }[] = [];
  const blobs = new Map<string, Blob>();
  const create = URL.createObjectURL.bind(URL);
  URL.createObjectURL = (o: Blob | MediaSource) => {
    const url = create(o);
    if (o instanceof Blob) blobs.set(url, o);
    return url;
  };
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function (this: HTMLAnchorElement) {
    const blob = blobs.get(this.href);
    if (this.download && blob) downloads.push({ name: this.download, blob });
    else click.call(this);
  };
  w.__t = {
    downloads,
    // The one shown element of ROLE whose name is NAME (or contains it, or
    // matches the pattern), marked so that a driver can click it.
    find(role: string, name: string, how: 'exact' | 'contains' | 'pattern'): string {
      const match = (n: string) =>
        how === 'exact' ? n === name : how === 'contains' ? n.includes(name) : new RegExp(name).test(n);
      const found = [...document.querySelectorAll(selectors[role])].filter((el) => shown(el) && match(nameOf(el)));
      if (found.length !== 1) return `${found.length} ${role} named "${name}"`;
      const el = found[0] as HTMLElement;
      if (!el.dataset.t) el.dataset.t = String(++next);
      return `[data-t="${el.dataset.t}"]`;
    },
    shown,
    async bytes(i: number) {
      const b = new Uint8Array(await downloads[i].blob.arrayBuffer());
      let s = '';
      for (let k = 0; k < b.length; k += 0x8000) s += String.fromCharCode(...b.subarray(k, k + 0x8000));
      return btoa(s);
    },
  };
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export class Ui {
  constructor(
    readonly driver: Driver,
    readonly base: string,
  ) {}

  // Pages whose first engine worker did not get ready and was replaced by
  // the page's watchdog (engine_start.ts); page.test.ts reports them.
  readonly restarted: string[] = [];

  // The page with QUERY (a link's query, without '?'), once the engine has
  // read the link into the fields.
  async open(query = '', viewport: Viewport = { width: 1366, height: 768 }, options?: OpenOptions) {
    await this.driver.open(this.base + (query ? `?${query}` : ''), viewport, options);
    await this.started();
  }
  // The page loaded again (the same address), once it is ready.
  async reload() {
    await this.driver.reload();
    await this.started();
  }
  // How many engine workers the page started (1 unless one was replaced).
  engineStarts() {
    return this.driver.evaluate(() => (window as unknown as { rhoxEngineStarts?: number }).rhoxEngineStarts ?? 0, undefined);
  }
  private async started() {
    if (await this.ready()) {
      if ((await this.engineStarts()) > 1) this.restarted.push(await this.driver.evaluate(() => location.href, undefined));
      return;
    }
    const seen = await this.driver.evaluate(
      () =>
        `${location.href} ${document.readyState}: status "${document.getElementById('status')?.textContent}", ` +
        `error "${document.getElementById('form_error')?.textContent}"`,
      undefined,
    );
    throw new Error(`the page did not get ready (${seen}; page errors: ${this.driver.errors().join(' | ')})`);
  }
  // Ready once the engine has read the link into the fields: within the
  // time the page's watchdog gives its two engine workers (engine_start.ts).
  private async ready() {
    await this.driver.evaluate(install, undefined);
    try {
      await this.waitFor(() => document.querySelector('#study:not([aria-busy])') !== null, undefined, 'the page', 40000);
      return true;
    } catch {
      return false;
    }
  }

  evaluate<A, T>(fn: (arg: A) => T | Promise<T>, arg: A): Promise<T> {
    return this.driver.evaluate(fn, arg);
  }

  // Until fn(arg) in the page is true (or truthy), polling.
  async waitFor<A>(fn: (arg: A) => unknown, arg: A, what: string, timeout = 60000) {
    const end = Date.now() + timeout;
    for (;;) {
      if (await this.driver.evaluate(fn, arg)) return;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await sleep(50);
    }
  }

  // The selector of the one shown element of ROLE named NAME.
  async find(role: Role, name: string, how: 'exact' | 'contains' | 'pattern' = 'exact'): Promise<string> {
    const found = await this.driver.evaluate(
      ([r, n, h]) => (window as any).__t.find(r, n, h) as string,
      [role, name, how] as [string, string, string],
    );
    if (!found.startsWith('[')) throw new Error(`not found: ${found}`);
    return found;
  }
  async has(role: Role, name: string, how: 'exact' | 'contains' | 'pattern' = 'exact') {
    const found = await this.driver.evaluate(
      ([r, n, h]) => (window as any).__t.find(r, n, h) as string,
      [role, name, how] as [string, string, string],
    );
    return found.startsWith('[');
  }
  async waitForRole(role: Role, name: string, how: 'exact' | 'contains' | 'pattern' = 'contains', timeout = 60000) {
    const end = Date.now() + timeout;
    while (!(await this.has(role, name, how))) {
      if (Date.now() > end) throw new Error(`timed out waiting for ${role} "${name}"`);
      await sleep(50);
    }
  }

  async click(role: Role, name: string) {
    await this.driver.click(await this.find(role, name));
  }
  // Clicks the field, selects what it holds, and types TEXT over it.
  async fill(label: string, text: string, role: Role = 'textbox') {
    const sel = await this.find(role, label);
    await this.driver.click(sel);
    await this.driver.evaluate((s) => (document.querySelector(s) as HTMLInputElement).select(), sel);
    await this.driver.press('Backspace');
    if (text) await this.driver.type(text);
  }
  // Chooses an option of a drop-down list, as its change would.
  async select(label: string, value: string) {
    const sel = await this.find('combobox', label);
    await this.driver.evaluate(
      ([s, v]) => {
        const el = document.querySelector(s) as HTMLSelectElement;
        el.focus();
        el.value = v;
        el.dispatchEvent(new Event('input', { bubbles: true }));
        el.dispatchEvent(new Event('change', { bubbles: true }));
      },
      [sel, value] as [string, string],
    );
  }
  press(key: Key) {
    return this.driver.press(key);
  }
  type(text: string) {
    return this.driver.type(text);
  }

  async value(role: Role, name: string): Promise<string> {
    return this.driver.evaluate((s) => (document.querySelector(s) as HTMLInputElement).value, await this.find(role, name));
  }
  async checked(role: Role, name: string): Promise<boolean> {
    return this.driver.evaluate((s) => (document.querySelector(s) as HTMLInputElement).checked, await this.find(role, name));
  }
  // Disabled itself or by its group box.
  async disabled(role: Role, name: string): Promise<boolean> {
    return this.driver.evaluate((s) => document.querySelector(s)!.matches(':disabled'), await this.find(role, name));
  }
  // The text of the element CSS names (null if there is none).
  text(css: string): Promise<string | null> {
    return this.driver.evaluate((s) => document.querySelector(s)?.textContent ?? null, css);
  }
  attr(css: string, name: string): Promise<string | null> {
    return this.driver.evaluate(([s, n]) => document.querySelector(s)?.getAttribute(n) ?? null, [css, name] as [string, string]);
  }
  hidden(css: string): Promise<boolean> {
    return this.driver.evaluate((s) => {
      const el = document.querySelector(s);
      return !el || !(window as any).__t.shown(el);
    }, css);
  }
  activeId(): Promise<string> {
    return this.driver.evaluate(() => document.activeElement?.id || document.activeElement?.textContent || '', undefined);
  }
  async status(): Promise<string> {
    return (await this.text('#status')) ?? '';
  }
  async finished(timeout = 60000) {
    await this.waitFor(() => /Finished|Stopped/.test(document.getElementById('status')?.textContent ?? ''), undefined, 'the run to end', timeout);
  }
  async firstRow() {
    await this.waitFor(() => document.querySelector('#pair_table tbody tr') !== null, undefined, 'a result row');
  }

  // Waits until the run in progress has completed a simulation (its row
  // may show before any has).
  async someDone() {
    await this.waitFor(
      () => (document.getElementById('progress') as HTMLProgressElement).value > 0,
      undefined,
      'a completed simulation',
    );
  }

  // Clicks the button NAME and returns what the page saves (its name and bytes).
  async download(name: string): Promise<{ name: string; bytes: Buffer }> {
    const before = await this.driver.evaluate(() => (window as any).__t.downloads.length as number, undefined);
    await this.click('button', name);
    await this.waitFor((n) => (window as any).__t.downloads.length > n, before, `a download from "${name}"`, 20000);
    const got = await this.driver.evaluate(async (i) => {
      const t = (window as any).__t;
      return { name: t.downloads[i].name as string, base64: (await t.bytes(i)) as string };
    }, before);
    return { name: got.name, bytes: Buffer.from(got.base64, 'base64') };
  }
}
