// The page's engine worker, with a watchdog on its start. In Firefox (ESR
// 153) the engine worker now and then never gets ready: it fetches,
// compiles and instantiates the engine, starts its part workers (pool.ts)
// and blocks for good inside one of those `new Worker(...)` calls, which
// never returns (about 1 page load in 40, with or without the service
// worker; never with no part workers, and never in a worker the page starts
// itself). It posts nothing and throws nothing. A worker not ready
// within its time, or one that fails to load, is terminated and a new one
// started, and the messages sent so far are sent to it again (a worker
// queues what comes before its engine is ready, so nothing was answered).
// Only when the last start fails too does the page hear of it ('failed').
import type { FromWorker, ToWorker } from './protocol';

// Each start's time to get ready: the first short (a stalled worker never
// recovers, and a good one is ready in well under a second here), the
// replacement's long enough for a slow network or a slow phone.
export const START_LIMITS_MS = [5000, 30000];

export class EngineWorker {
  private worker: Worker | null = null;
  private early: ToWorker[] = []; // sent before the engine was ready
  private ready = false;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private starts = 0;

  constructor(
    private readonly url: URL,
    private readonly onMessage: (m: FromWorker) => void,
  ) {
    this.start();
  }

  // Workers started so far (2: the first was replaced).
  get started() {
    return this.starts;
  }

  post(m: ToWorker) {
    if (!this.ready) this.early.push(m);
    this.worker?.postMessage(m);
  }

  private start() {
    const attempt = this.starts++;
    const last = attempt === START_LIMITS_MS.length - 1;
    const worker = new Worker(this.url, { type: 'module' });
    this.worker = worker;
    const giveUp = (message: string) => {
      if (worker !== this.worker || this.ready) return;
      clearTimeout(this.timer);
      if (!last) {
        worker.terminate();
        this.start();
      } else this.onMessage({ type: 'failed', message });
    };
    worker.onmessage = (e: MessageEvent<FromWorker>) => {
      if (worker !== this.worker) return;
      const m = e.data;
      if (m.type === 'failed') return giveUp(m.message);
      if (m.type === 'ready') {
        this.ready = true;
        this.early = [];
        clearTimeout(this.timer);
      }
      this.onMessage(m);
    };
    worker.onerror = (e: ErrorEvent) => giveUp(e.message || 'its worker could not be started');
    // The last worker is not given up on: ready late, it still serves.
    this.timer = setTimeout(
      () => giveUp(`it did not start within ${START_LIMITS_MS[attempt] / 1000} s`),
      START_LIMITS_MS[attempt],
    );
    for (const m of this.early) worker.postMessage(m);
  }
}
