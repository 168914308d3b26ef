// The page's engine worker, with a watchdog on its start, and the part
// workers it asks for. The page starts those itself and gives each a
// channel to the engine worker: in Firefox (ESR 153) a worker that starts a
// worker now and then blocks for good inside that `new Worker(...)` call
// (about 1 page load in 40 when the engine worker started its part workers
// itself; never in a worker the page starts). A worker not ready
// within its time, or one that fails to load, is terminated (with its part
// workers) and a new one started, and the messages sent so far are sent to
// it again (a worker queues what comes before its engine is ready, so
// nothing was answered). Only when the last start fails too does the page
// hear of it ('failed').
import { PART_NAME, type FromWorker, type ToPart, type ToWorker } from './protocol';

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
  // The engine worker's part workers, by the id it asked for them under,
  // and the engine it compiled for them (null: each loads its own).
  private parts = new Map<number, Worker[]>();
  private module: WebAssembly.Module | null = null;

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
    this.module = null;
    const giveUp = (message: string) => {
      if (worker !== this.worker || this.ready) return;
      clearTimeout(this.timer);
      if (!last) {
        worker.terminate();
        for (const id of [...this.parts.keys()]) this.closeParts(id);
        this.start();
      } else this.onMessage({ type: 'failed', message });
    };
    worker.onmessage = (e: MessageEvent<FromWorker>) => {
      if (worker !== this.worker) return;
      const m = e.data;
      if (m.type === 'engine-module') {
        this.module = m.module;
        return;
      }
      if (m.type === 'start-parts') return this.startParts(worker, m.id, m.count);
      if (m.type === 'close-parts') return this.closeParts(m.id, m.index);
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

  // Starts `count` part workers for `worker` (as many as the browser lets
  // the page start) and sends it one end of a channel to each.
  private startParts(worker: Worker, id: number, count: number) {
    const parts: Worker[] = [];
    const ports: MessagePort[] = [];
    for (let index = 0; index < count; index++) {
      let part: Worker;
      try {
        part = new Worker(this.url, { type: 'module', name: PART_NAME });
      } catch {
        break;
      }
      const channel = new MessageChannel();
      part.postMessage({ type: 'part-port' } satisfies ToPart, [channel.port1]);
      try {
        part.postMessage({ type: 'part-engine', module: this.module } satisfies ToPart);
      } catch {
        part.postMessage({ type: 'part-engine', module: null } satisfies ToPart);
      }
      part.onerror = () => worker.postMessage({ type: 'part-error', id, index } satisfies ToWorker);
      parts.push(part);
      ports.push(channel.port2);
    }
    this.parts.set(id, parts);
    worker.postMessage({ type: 'parts', id, ports } satisfies ToWorker, ports);
  }

  // Ends part worker `index` of `id`, or all of them.
  private closeParts(id: number, index?: number) {
    const parts = this.parts.get(id);
    if (!parts) return;
    if (index !== undefined) {
      parts[index]?.terminate();
      return;
    }
    for (const part of parts) part.terminate();
    this.parts.delete(id);
  }
}
