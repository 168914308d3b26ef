// Bundles the page into OUT (default ../build/web): static files only.
// The engine (rhox_engine.js and .wasm, built by scripts/build-engine.sh)
// is copied beside the worker, which imports it.
import { build } from 'esbuild';
import { copyFileSync, mkdirSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] ?? resolve(here, '../build/web'));
const engine = resolve(process.argv[3] ?? resolve(here, '../build/web-engine'));
mkdirSync(out, { recursive: true });
const common = { bundle: true, format: 'esm', target: 'es2022', minify: true, sourcemap: true, logLevel: 'warning' };
await build({ ...common, entryPoints: [resolve(here, 'src/main.ts')], outfile: resolve(out, 'main.js') });
await build({
  ...common,
  entryPoints: [resolve(here, 'src/worker.ts')],
  outfile: resolve(out, 'worker.js'),
  external: ['./rhox_engine.js'],
});
copyFileSync(resolve(here, 'index.html'), resolve(out, 'index.html'));
copyFileSync(resolve(here, 'src/style.css'), resolve(out, 'style.css'));
copyFileSync(resolve(here, 'src/rhox.svg'), resolve(out, 'rhox.svg'));
for (const f of ['rhox_engine.js', 'rhox_engine.wasm', 'rhox_engine_simd.wasm'])
  copyFileSync(resolve(engine, f), resolve(out, f));
console.log(`page built in ${out}`);
