// Runs one run in parts on several workers, each with an engine of its own,
// and hands the parts back to the owner's engine in order.
//
// The run's simulations are cut into consecutive chunks, handed out in
// order to whichever part worker is free, each with the generator as it
// stands before the chunk's first simulation: the owner's engine keeps that
// hand-out cursor and walks it over each chunk handed out, once, drawing
// only the generator's integer stream, while the parts compute. Every chunk
// is so exactly that stretch of the one-worker run, and no part worker
// walks over simulations another one runs. Each part worker holds AHEAD
// chunks, the next waiting while it runs one, so that it does not wait for
// the owner between chunks. Every part worker's engine is instantiated from
// the module the owner compiled (fetched and compiled once). The owner
// merges the chunks in order:
// its counts, r values, procedures and last sample are then those of the
// one-worker run, and a stop keeps the chunks merged so far, a prefix of
// the run's simulations. Only messages pass between the workers (no shared
// memory, which a page needs cross-origin isolation for).
/// <reference lib="webworker" />
import type { FromPart, ToPart } from './protocol';

export const PART_NAME = 'rhox-part';
// Each chunk about this long, so that the merged counts advance smoothly
// and little is thrown away at a stop.
const CHUNK_MS = 120;
const READY_TIMEOUT_MS = 15000;
const AHEAD = 2;

interface PartWorker {
  worker: Worker;
  msPerSim: number; // measured on its last chunk (0 before one)
}

export interface PoolRun {
  start: ArrayBuffer; // the engine's run start (rhox_run_start)
  asked: number;
  // The next chunk's start, of `count` simulations (rhox_hand_out), and the
  // walk of the hand-out cursor over it (rhox_hand_out_pass).
  handOut: (count: number) => ArrayBuffer;
  pass: () => void;
  merge: (bytes: ArrayBuffer) => number; // returns simulations done, -1 on a mismatch
  // After each merged chunk: the part worker (its place in the pool) that
  // ran it, its simulations and the part worker's time on it (ms).
  merged: (part: number, sims: number, ms: number) => void;
  onProgress: () => void;
}

// stopped: a stop ended it; failed: a part worker failed, the owner goes
// on from the merged prefix by itself.
export interface PoolOutcome {
  stopped: boolean;
  failed: boolean;
}

export class Pool {
  private parts: PartWorker[];
  private runId = 0;
  private finish: ((o: PoolOutcome) => void) | null = null;
  // A part worker failed between runs: the next run fails at once.
  private broken = false;

  private constructor(parts: PartWorker[]) {
    this.parts = parts;
    for (const p of parts) this.idle(p);
  }

  // A part worker between runs: its messages are dropped (chunks of a
  // stopped run), an error marks the pool broken.
  private idle(p: PartWorker) {
    p.worker.onmessage = null;
    p.worker.onerror = () => {
      this.broken = true;
    };
  }

  // Starts `count` part workers, each instantiating the compiled `engine`,
  // and resolves with those that loaded it (null when fewer than two did).
  // An abort of `signal` terminates every worker started, ready or not, at
  // once and resolves null.
  static async create(count: number, engine: WebAssembly.Module, signal?: AbortSignal): Promise<Pool | null> {
    const workers: Worker[] = [];
    const settles: ((p: PartWorker | null) => void)[] = [];
    const started: Promise<PartWorker | null>[] = [];
    for (let i = 0; i < count && !signal?.aborted; i++) {
      started.push(
        new Promise((resolve) => {
          let worker: Worker;
          // (in Firefox this call now and then never returns: see
          // engine_start.ts, whose watchdog replaces the whole engine worker)
          try {
            worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module', name: PART_NAME });
          } catch {
            resolve(null);
            return;
          }
          workers.push(worker);
          const settle = (p: PartWorker | null) => {
            clearTimeout(timer);
            worker.onerror = null;
            worker.onmessage = null;
            if (!p) worker.terminate();
            resolve(p);
          };
          const timer = setTimeout(() => settle(null), READY_TIMEOUT_MS);
          settles.push(settle);
          worker.onerror = () => settle(null);
          worker.onmessage = (e: MessageEvent<FromPart>) =>
            settle(e.data.type === 'part-ready' ? { worker, msPerSim: 0 } : null);
          try {
            worker.postMessage({ type: 'part-engine', module: engine } satisfies ToPart);
          } catch {
            worker.postMessage({ type: 'part-engine', module: null } satisfies ToPart);
          }
        }),
      );
    }
    const abandon = () => {
      for (const w of workers) w.terminate();
      for (const settle of settles) settle(null);
    };
    signal?.addEventListener('abort', abandon, { once: true });
    const parts = (await Promise.all(started)).filter((p): p is PartWorker => p !== null);
    signal?.removeEventListener('abort', abandon);
    if (signal?.aborted || parts.length < 2) {
      for (const p of parts) p.worker.terminate();
      return null;
    }
    return new Pool(parts);
  }

  // The part workers.
  get size() {
    return this.parts.length;
  }

  close() {
    this.stop();
    for (const p of this.parts) p.worker.terminate();
    this.parts = [];
  }

  // Ends the run in progress at once: what is merged stays, chunks still
  // running are dropped when they come back.
  stop() {
    const f = this.finish;
    this.finish = null;
    f?.({ stopped: true, failed: false });
  }

  run(r: PoolRun): Promise<PoolOutcome> {
    const run = ++this.runId;
    const parts = this.parts;
    if (this.broken) return Promise.resolve({ stopped: false, failed: true });
    // finished chunks not yet merged: their bytes, part worker and size
    const waiting = new Map<number, { bytes: ArrayBuffer; part: number; count: number; ms: number }>();
    const counts = new Map<number, number>(); // chunks handed out: their sizes
    let nextFirst = 0; // the first simulation not yet handed out
    let nextIndex = 0; // the next chunk's number
    let nextMerge = 0; // the next chunk to merge
    return new Promise<PoolOutcome>((resolve) => {
      let open = true;
      const end = (o: PoolOutcome) => {
        if (!open) return;
        open = false;
        this.finish = null;
        for (const p of parts) this.idle(p);
        resolve(o);
      };
      this.finish = end;

      // The next chunk's size: about CHUNK_MS of this part's work, the
      // first one small, and smaller towards the end so that the parts
      // finish together.
      const chunkFor = (p: PartWorker) => {
        const left = r.asked - nextFirst;
        const byTime = p.msPerSim > 0 ? Math.round(CHUNK_MS / p.msPerSim) : 16;
        const share = Math.ceil(left / (2 * AHEAD * parts.length));
        return Math.max(1, Math.min(left, byTime, Math.max(share, 16)));
      };
      // Hands the next chunk out, then walks the cursor over it while the
      // part computes.
      const handOut = (p: PartWorker) => {
        if (nextFirst >= r.asked) return;
        const count = chunkFor(p);
        const chunk = r.handOut(count);
        if (chunk.byteLength === 0) return fail();
        counts.set(nextIndex, count);
        const m: ToPart = { type: 'part-run', run, index: nextIndex++, chunk };
        p.worker.postMessage(m, [chunk]);
        nextFirst += count;
        if (nextFirst < r.asked) r.pass();
      };
      const fail = () => end({ stopped: false, failed: true });

      parts.forEach((p, part) => {
        p.worker.onerror = fail;
        p.worker.onmessage = (e: MessageEvent<FromPart>) => {
          const m = e.data;
          if (m.type !== 'part-done') return fail();
          if (m.run !== run) return; // a chunk of a stopped run
          if (m.bytes.byteLength === 0) return fail();
          const count = counts.get(m.index) ?? 0;
          counts.delete(m.index);
          if (count > 0 && m.ms > 0) p.msPerSim = m.ms / count;
          waiting.set(m.index, { bytes: m.bytes, part, count, ms: m.ms });
          for (let c = waiting.get(nextMerge); c; c = waiting.get(nextMerge)) {
            waiting.delete(nextMerge++);
            const doneSims = r.merge(c.bytes);
            if (doneSims < 0) return fail();
            r.merged(c.part, c.count, c.ms);
            if (doneSims >= r.asked) return end({ stopped: false, failed: false });
          }
          r.onProgress();
          handOut(p);
        };
        p.worker.postMessage({ type: 'part-begin', run, start: r.start } satisfies ToPart);
      });
      for (let k = 0; k < AHEAD; k++) for (const p of parts) handOut(p);
    });
  }
}
