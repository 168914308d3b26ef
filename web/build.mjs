// Bundles the page into OUT (default ../build/web): static files only.
// The engine (rhox_engine.js and .wasm, built by scripts/build-engine.sh)
// is copied beside the worker, which imports it. Then the web app manifest
// (with the icon as PNG too, by rsvg-convert) and, last, the service worker
// (sw.ts), into which the list of the page's files and a hash of their
// contents are written: a new build is a new service worker and cache.
import { build } from 'esbuild';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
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

// Installed as an app: the icon at the sizes launchers ask for, the
// header's colour for the window's bar.
const icons = [192, 512].map((size) => {
  const name = `rhox-${size}.png`;
  execFileSync('rsvg-convert', ['-w', String(size), '-h', String(size), '-o', resolve(out, name), resolve(here, 'src/rhox.svg')]);
  return { src: name, sizes: `${size}x${size}`, type: 'image/png' };
});
const manifest = {
  name: 'RHOX',
  short_name: 'RHOX',
  description: 'How often do sample correlations come out significant? A Monte Carlo study, reproducible from its seed.',
  start_url: './',
  scope: './',
  display: 'standalone',
  theme_color: '#213b5c',
  background_color: '#f5f6f8',
  icons: [{ src: 'rhox.svg', sizes: 'any', type: 'image/svg+xml' }, ...icons],
};
writeFileSync(resolve(out, 'manifest.webmanifest'), JSON.stringify(manifest, null, 2) + '\n');

// What the service worker keeps for use offline ('./' is the page's own
// address, as a server gives index.html for it).
const files = ['index.html', 'main.js', 'worker.js', 'style.css', 'rhox_engine.js', 'rhox_engine.wasm',
  'rhox_engine_simd.wasm', 'manifest.webmanifest', 'rhox.svg', ...icons.map((i) => i.src)];
const hash = createHash('sha256');
for (const f of files) hash.update(f).update('\0').update(readFileSync(resolve(out, f)));
await build({
  ...common,
  sourcemap: false,
  entryPoints: [resolve(here, 'src/sw.ts')],
  outfile: resolve(out, 'sw.js'),
  format: 'iife',
  define: { FILES: JSON.stringify(['./', ...files]), VERSION: JSON.stringify(hash.digest('hex').slice(0, 16)) },
});
console.log(`page built in ${out}`);
