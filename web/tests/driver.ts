// One small interface over the three browser engines the page is checked in:
// Chromium (playwright-core), Firefox (puppeteer-core over WebDriver BiDi) and
// WebKit (WebKitWebDriver through selenium-webdriver). The checks in
// page.test.ts use only this, so every engine runs the same checks.
// Elements are found in the page by role and accessible name (helpers.ts);
// the driver clicks them and types into them as a user does.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export type Engine = 'chromium' | 'firefox' | 'webkit';

export interface Viewport {
  width: number;
  height: number;
  touch?: boolean;
}

// Chromium only: the first request whose URL matches holdFirst is held
// back, never answered (a page's worker fetching it never gets its engine);
// the page's service worker is blocked, so that every request is the page's own.
// With profile, the page opens in a browser of its own with a profile on
// disk, as a person's browser is, not in the session's off-the-record
// contexts (from which Chromium installs no app).
export interface OpenOptions {
  holdFirst?: RegExp;
  profile?: boolean;
}

export interface Driver {
  readonly engine: Engine;
  readonly version: string;
  // Touch events and a coarse pointer at a touch viewport (not every engine
  // can emulate them; the layout checks hold either way).
  readonly emulatesTouch: boolean;
  // Every request the pages made, where the engine's driver reports them.
  readonly requests: string[] | null;
  // Opens URL in a fresh page of the given viewport (the last page goes).
  open(url: string, viewport: Viewport, options?: OpenOptions): Promise<void>;
  // The requests that matched holdFirst since the page was opened with it.
  held(): number;
  // Loads the page again, as the browser's reload button does.
  reload(): Promise<void>;
  // Gives the page another viewport (a window resized, a device turned).
  resize(viewport: Viewport): Promise<void>;
  // Runs fn(arg) in the page; fn must be self-contained. Promises are awaited.
  evaluate<A, T>(fn: (arg: A) => T | Promise<T>, arg: A): Promise<T>;
  // Runs a script's source in the page, past its Content-Security-Policy
  // (as a debugger would; the page itself allows no eval).
  addScript(source: string): Promise<void>;
  // A real click on the element that the CSS selector names.
  click(selector: string): Promise<void>;
  // One key ('Tab', 'Enter', 'Escape', 'Backspace', 'Control+A') or text.
  press(key: Key): Promise<void>;
  type(text: string): Promise<void>;
  screenshot(path: string, fullPage: boolean): Promise<void>;
  // Uncaught errors of the pages so far.
  errors(): string[];
  // Chromium only: why Chromium would not offer to install the page as an
  // app (DevTools' installability errors, each as its id and arguments).
  // Opened without a profile, the page is off the record: "in-incognito".
  installabilityErrors?(): Promise<string[]>;
  close(): Promise<void>;
}

export type Key = 'Tab' | 'Enter' | 'Escape' | 'Backspace' | 'Control+A';

export async function launch(engine: Engine): Promise<Driver> {
  if (engine === 'chromium') return launchChromium();
  if (engine === 'firefox') return launchFirefox();
  return launchWebKit();
}

const deviceScale = (v: Viewport) => (v.touch ? 2 : 1);

async function launchChromium(): Promise<Driver> {
  const { chromium } = await import('playwright-core');
  const launchOptions = { executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', args: ['--no-sandbox'] };
  const browser = await chromium.launch(launchOptions);
  const requests: string[] = [];
  const errors: string[] = [];
  let context: import('playwright-core').BrowserContext | null = null;
  // The profile directory of a page opened with a profile.
  let profile: string | null = null;
  const closeContext = async () => {
    await context?.close();
    context = null;
    if (profile) rmSync(profile, { recursive: true, force: true });
    profile = null;
  };
  let page: import('playwright-core').Page;
  let held = 0;
  return {
    engine: 'chromium',
    version: browser.version(),
    emulatesTouch: true,
    requests,
    async open(url, viewport, options = {}) {
      await closeContext();
      const contextOptions = {
        viewport: { width: viewport.width, height: viewport.height },
        hasTouch: !!viewport.touch,
        isMobile: !!viewport.touch,
        deviceScaleFactor: deviceScale(viewport),
        serviceWorkers: options.holdFirst ? ('block' as const) : ('allow' as const),
      };
      if (options.profile) {
        profile = mkdtempSync(join(tmpdir(), 'rhox-chromium-'));
        context = await chromium.launchPersistentContext(profile, { ...launchOptions, ...contextOptions });
      } else context = await browser.newContext(contextOptions);
      held = 0;
      const hold = options.holdFirst;
      if (hold)
        await context.route(hold, (route) => {
          // (the first is left unanswered until the context closes)
          if (held++ > 0) return route.continue();
        });
      page = await context.newPage();
      page.on('request', (r) => requests.push(r.url()));
      page.on('pageerror', (e) => errors.push(String(e)));
      await page.goto(url);
    },
    held: () => held,
    async reload() {
      await page.reload();
    },
    async resize(viewport) {
      await page.setViewportSize({ width: viewport.width, height: viewport.height });
    },
    evaluate: (fn, arg) => page.evaluate(fn as any, arg) as any,
    async addScript(source) {
      await page.evaluate(source);
    },
    click: (selector) => page.click(selector),
    press: (key) => page.keyboard.press(key),
    type: (text) => page.keyboard.type(text),
    async screenshot(path, fullPage) {
      await page.screenshot({ path, fullPage });
    },
    errors: () => errors,
    async installabilityErrors() {
      const cdp = await page.context().newCDPSession(page);
      try {
        const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
        return installabilityErrors.map((e) => [e.errorId, ...e.errorArguments.map((a) => `${a.name}=${a.value}`)].join(' '));
      } finally {
        await cdp.detach();
      }
    },
    async close() {
      await closeContext();
      await browser.close();
    },
  };
}

async function launchFirefox(): Promise<Driver> {
  const puppeteer = (await import('puppeteer-core')).default;
  const executablePath = process.env.FIREFOX ?? '/usr/bin/firefox-esr';
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath, headless: true });
  const requests: string[] = [];
  const errors: string[] = [];
  let page: import('puppeteer-core').Page | null = null;
  const current = () => page!;
  return {
    engine: 'firefox',
    version: execFileSync(executablePath, ['--version'], { encoding: 'utf8' }).trim().replace(/^Mozilla Firefox /, ''),
    // Firefox over BiDi takes no touch emulation: the touch viewports are
    // only their size there.
    emulatesTouch: false,
    requests,
    // One tab, navigated from page to page. (The engine worker that now and
    // then never gets ready in Firefox, see web/src/engine_start.ts, does so
    // in a reused tab as often as in a new one.)
    async open(url, viewport) {
      if (!page) {
        page = await browser.newPage();
        page.on('request', (r) => requests.push(r.url()));
        page.on('pageerror', (e) => errors.push(String(e)));
      }
      await page.setViewport({ width: viewport.width, height: viewport.height, deviceScaleFactor: deviceScale(viewport) });
      await page.goto(url);
    },
    held: () => 0,
    async reload() {
      await current().reload();
    },
    async resize(viewport) {
      await current().setViewport({ width: viewport.width, height: viewport.height, deviceScaleFactor: deviceScale(viewport) });
    },
    evaluate: (fn, arg) => current().evaluate(fn as any, arg) as any,
    async addScript(source) {
      await current().evaluate(source);
    },
    click: (selector) => current().click(selector),
    async press(key) {
      const k = current().keyboard;
      if (key === 'Control+A') {
        await k.down('Control');
        await k.press('a');
        await k.up('Control');
      } else await k.press(key);
    },
    type: (text) => current().keyboard.type(text),
    async screenshot(path, fullPage) {
      await current().screenshot({ path, fullPage });
    },
    errors: () => errors,
    async close() {
      await browser.close();
    },
  };
}

// WebKitGTK's MiniBrowser, driven by WebKitWebDriver on a display of Xvfb.
// RHOX_WEBKIT_DRIVER is the driver's URL (tests/web/run.sh starts both).
async function launchWebKit(): Promise<Driver> {
  const { Builder, By, Key } = await import('selenium-webdriver');
  const server = process.env.RHOX_WEBKIT_DRIVER ?? 'http://127.0.0.1:8496';
  const binary = process.env.MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
  const driver = await new Builder()
    .usingServer(server)
    .withCapabilities({ browserName: 'MiniBrowser', 'webkitgtk:browserOptions': { binary, args: ['--automation'] } })
    .build();
  const caps = await driver.getCapabilities();
  const keys: Record<Exclude<Key, 'Control+A'>, string> = { Tab: Key.TAB, Enter: Key.ENTER, Escape: Key.ESCAPE, Backspace: Key.BACK_SPACE };
  // The window cannot be made narrower than its toolbar (about 450 px), so
  // a narrower viewport is an iframe of that size in a blank page; the
  // checks then act inside the frame, whose document has that viewport.
  let framed = false;
  // The window's toolbar and borders, and the size the window was last given.
  let chrome: [number, number] | null = null;
  let windowSize = { width: 0, height: 0 };
  const errors: string[] = [];
  const collectErrors = async () => {
    try {
      const e = (await driver.executeScript('return window.__pageErrors || []')) as string[];
      errors.push(...e);
    } catch {
      /* the page is gone */
    }
  };
  const recordErrors = () =>
    driver.executeScript(
      `window.__pageErrors = [];
       addEventListener('error', (e) => window.__pageErrors.push(String(e.message)));
       addEventListener('unhandledrejection', (e) => window.__pageErrors.push(String(e.reason)));`,
    );
  return {
    engine: 'webkit',
    version: String(caps.get('browserVersion') ?? ''),
    emulatesTouch: false,
    requests: null,
    async open(url, viewport) {
      await collectErrors();
      await driver.switchTo().defaultContent();
      if (!chrome) {
        await driver.get('about:blank');
        chrome = (await driver.executeScript('return [outerWidth - innerWidth, outerHeight - innerHeight]')) as [number, number];
      }
      const [dw, dh] = chrome;
      framed = viewport.width + dw < 460;
      const size = framed ? { width: 800 + dw, height: viewport.height + 40 + dh } : { width: viewport.width + dw, height: viewport.height + dh };
      if (size.width !== windowSize.width || size.height !== windowSize.height) {
        await driver.manage().window().setRect({ x: 0, y: 0, ...size });
        windowSize = size;
      }
      if (!framed) await driver.get(url);
      else {
        await driver.get('about:blank');
        await driver.executeScript(
          `document.body.style.margin = '0';
           const f = document.createElement('iframe');
           f.id = 'viewport'; f.style.border = '0'; f.style.display = 'block';
           f.width = arguments[1]; f.height = arguments[2]; f.src = arguments[0];
           document.body.appendChild(f);
           return new Promise((r) => f.addEventListener('load', r));`,
          url,
          viewport.width,
          viewport.height,
        );
        await driver.switchTo().frame(await driver.findElement(By.id('viewport')));
      }
      await recordErrors();
    },
    held: () => 0,
    async reload() {
      await collectErrors();
      if (!framed) await driver.navigate().refresh();
      else {
        await driver.switchTo().defaultContent();
        await driver.executeScript(
          `const f = document.getElementById('viewport');
           const loaded = new Promise((r) => f.addEventListener('load', r, { once: true }));
           f.contentWindow.location.reload();
           return loaded;`,
        );
        await driver.switchTo().frame(await driver.findElement(By.id('viewport')));
      }
      await recordErrors();
    },
    // A page in a frame stays in it (its frame and the window resized); one
    // without, in the window resized.
    async resize(viewport) {
      const [dw, dh] = chrome!;
      const size = framed
        ? { width: Math.max(800, viewport.width) + dw, height: viewport.height + 40 + dh }
        : { width: viewport.width + dw, height: viewport.height + dh };
      await driver.manage().window().setRect({ x: 0, y: 0, ...size });
      windowSize = size;
      if (framed) {
        await driver.switchTo().defaultContent();
        await driver.executeScript(
          `const f = document.getElementById('viewport'); f.width = arguments[0]; f.height = arguments[1];`,
          viewport.width,
          viewport.height,
        );
        await driver.switchTo().frame(await driver.findElement(By.id('viewport')));
      }
    },
    evaluate: (fn, arg) => driver.executeScript(`return (${fn.toString()})(arguments[0]);`, arg) as any,
    async addScript(source) {
      await driver.executeScript(source);
    },
    async click(selector) {
      await driver.findElement(By.css(selector)).click();
    },
    async press(key) {
      const a = driver.actions();
      if (key === 'Control+A') await a.keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).perform();
      else await a.sendKeys(keys[key]).perform();
    },
    async type(text) {
      await driver.actions().sendKeys(text).perform();
    },
    // WebDriver's screenshot is of the viewport: the whole page is taken
    // with the viewport made as tall as the page for a moment.
    async screenshot(path, fullPage) {
      const tall = fullPage ? ((await driver.executeScript('return document.documentElement.scrollHeight')) as number) : 0;
      let png = '';
      if (framed) {
        // A frame made as tall as its page comes out blank here: the page is
        // taken a screen at a time instead (PATH-1.png, PATH-2.png, ...).
        const screens = tall ? Math.ceil(tall / ((await driver.executeScript('return innerHeight')) as number)) : 1;
        for (let k = 0; k < screens; k++) {
          if (tall) await driver.executeScript('scrollTo(0, arguments[0] * innerHeight)', k);
          await driver.switchTo().defaultContent();
          const frame = await driver.findElement(By.id('viewport'));
          const shot = await frame.takeScreenshot();
          await driver.switchTo().frame(frame);
          if (tall) writeFileSync(path.replace(/\.png$/, `-${k + 1}.png`), Buffer.from(shot, 'base64'));
          else png = shot;
        }
        if (tall) {
          await driver.executeScript('scrollTo(0, 0)');
          return;
        }
      } else {
        const rect = await driver.manage().window().getRect();
        const inner = (await driver.executeScript('return innerHeight')) as number;
        if (tall > inner) await driver.manage().window().setRect({ ...rect, height: rect.height + tall - inner });
        png = await driver.takeScreenshot();
        if (tall > inner) await driver.manage().window().setRect(rect);
      }
      writeFileSync(path, Buffer.from(png, 'base64'));
    },
    errors: () => errors,
    async close() {
      await collectErrors();
      await driver.quit();
    },
  };
}
