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
// memory, which a page needs cross-origin isolation for). The page starts
// the part workers (PartHost) and gives the owner a channel to each.
/// <reference lib="webworker" />
import type { FromPart, ToPart } from './protocol';

// Each chunk about this long, so that the merged counts advance smoothly
// and little is thrown away at a stop.
const CHUNK_MS = 120;
const READY_TIMEOUT_MS = 15000;
const AHEAD = 2;

interface PartWorker {
  port: MessagePort; // the channel to it
  index: number; // its place among the part workers the host started
  msPerSim: number; // measured on its last chunk (0 before one)
}

// Where the part workers come from: `open` has `count` of them started (by
// the page: in Firefox a worker started from a worker now and then never
// starts) and resolves with a channel to each, under an id; `onError` hears
// of a part worker's error by its index. `close` ends one of them, or all.
export interface PartHost {
  open(count: number, onError: (index: number) => void): Promise<{ id: number; ports: MessagePort[] }>;
  close(id: number, index?: number): void;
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
  // Ends the run in progress as failed (null between runs).
  private failRun: (() => void) | null = null;
  // A part worker failed between runs: the next run fails at once.
  private broken = false;

  private constructor(
    parts: PartWorker[],
    private readonly host: PartHost,
    private readonly id: number,
  ) {
    this.parts = parts;
    for (const p of parts) this.idle(p);
  }

  // A part worker between runs: its messages are dropped (chunks of a
  // stopped run).
  private idle(p: PartWorker) {
    p.port.onmessage = null;
  }

  // A part worker's error: the run in progress fails, or else the next.
  private partError(index: number) {
    if (!this.parts.some((p) => p.index === index)) return;
    if (this.failRun) this.failRun();
    else this.broken = true;
  }

  // Has `count` part workers started, each instantiating the engine the
  // owner compiled, and resolves with those that loaded it (null when fewer
  // than two did). An abort of `signal` ends every worker started, ready or
  // not, at once and resolves null.
  static async create(count: number, host: PartHost, signal?: AbortSignal): Promise<Pool | null> {
    const settles: ((p: PartWorker | null) => void)[] = [];
    let onError = (index: number) => settles[index]?.(null);
    const { id, ports } = await host.open(count, (index) => onError(index));
    if (signal?.aborted) {
      host.close(id);
      return null;
    }
    const started = ports.map(
      (port, index) =>
        new Promise<PartWorker | null>((resolve) => {
          let open = true;
          const settle = (p: PartWorker | null) => {
            if (!open) return;
            open = false;
            clearTimeout(timer);
            port.onmessage = null;
            if (!p) host.close(id, index);
            resolve(p);
          };
          const timer = setTimeout(() => settle(null), READY_TIMEOUT_MS);
          settles[index] = settle;
          port.onmessage = (e: MessageEvent<FromPart>) =>
            settle(e.data.type === 'part-ready' ? { port, index, msPerSim: 0 } : null);
        }),
    );
    const abandon = () => {
      host.close(id);
      for (const settle of settles) settle(null);
    };
    signal?.addEventListener('abort', abandon, { once: true });
    const parts = (await Promise.all(started)).filter((p): p is PartWorker => p !== null);
    signal?.removeEventListener('abort', abandon);
    if (signal?.aborted || parts.length < 2) {
      host.close(id);
      return null;
    }
    const pool = new Pool(parts, host, id);
    onError = (index) => pool.partError(index);
    return pool;
  }

  // The part workers.
  get size() {
    return this.parts.length;
  }

  close() {
    this.stop();
    this.host.close(this.id);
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
        this.failRun = null;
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
        p.port.postMessage(m, [chunk]);
        nextFirst += count;
        if (nextFirst < r.asked) r.pass();
      };
      const fail = () => end({ stopped: false, failed: true });
      this.failRun = fail;

      parts.forEach((p, part) => {
        p.port.onmessage = (e: MessageEvent<FromPart>) => {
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
        p.port.postMessage({ type: 'part-begin', run, start: r.start } satisfies ToPart);
      });
      for (let k = 0; k < AHEAD; k++) for (const p of parts) handOut(p);
    });
  }
}
