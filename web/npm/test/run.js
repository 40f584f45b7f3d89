#!/usr/bin/env node
// The packed npm package as a user gets it: installed from its tarball into an empty folder outside the
// build folder, then used there by package_test.js (node --test), whose answers must be the console
// programs', and its types checked by tsc on types.ts, with typescript from this folder's lock; then
// imported by a page in headless Chromium (playwright-core from web/test's lock; the browser is
// $MAILCODE_CHROMIUM, or chromium on the PATH), served from that folder, where it must answer as in Node.
//
//   node run.js --tarball build-test/web/npm/mailcode-1.0.0.tgz --npm npm
//               --decode build-test/mailcode-decode --encode build-test/mailcode-encode [--seed 1]
'use strict';

const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {pathToFileURL} = require('node:url');

const {findChromium: chromiumOnThisMachine} = require('../../test/chromium.js');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) {
  const m = /^--(tarball|npm|decode|encode|seed)$/.exec(process.argv[i]);
  if (!m || i + 1 >= process.argv.length) quit(`usage: node run.js --tarball FILE --npm NPM --decode FILE --encode FILE [--seed N]`);
  args[m[1]] = process.argv[i + 1];
}
for (const need of ['tarball', 'npm', 'decode', 'encode']) if (!args[need]) quit(`--${need} is missing`);
let tsc;
let chromium;
try {
  tsc = require.resolve('typescript/bin/tsc', {paths: [__dirname]});
} catch {
  quit('typescript is missing: run `npm ci` in web/npm/test (tools/install-deps --all does)');
}
try {
  ({chromium} = require(require.resolve('playwright-core', {paths: [path.join(__dirname, '..', '..', 'test')]})));
} catch {
  quit('playwright-core is missing: run `npm ci` in web/test (tools/install-deps --all does)');
}
setTimeout(() => quit('took longer than 240 s'), 240_000).unref();

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'mailcode-npm-'));
process.on('exit', () => fs.rmSync(scratch, {recursive: true, force: true}));
main().catch((error) => quit(error.stack ?? String(error)));

async function main() {
  fs.writeFileSync(path.join(scratch, 'package.json'),
    JSON.stringify({name: 'mailcode-npm-use', private: true, type: 'module'}, null, 2) + '\n');
  // The package needs nothing else, so nothing is fetched.
  run(args.npm, ['install', '--offline', '--no-audit', '--no-fund', '--progress=false', path.resolve(args.tarball)]);

  // What the tarball holds: the module, its types, the package's README and the project's licence.
  const installed = path.join(scratch, 'node_modules', 'mailcode');
  const files = fs.readdirSync(installed).sort();
  const expected = ['LICENSE', 'README.md', 'index.d.ts', 'index.js', 'package.json'];
  if (files.join() !== expected.join()) quit(`the package holds [${files}], not [${expected}]`);
  const licence = path.join(__dirname, '..', '..', '..', 'LICENSE');
  if (!fs.readFileSync(path.join(installed, 'LICENSE')).equals(fs.readFileSync(licence))) quit("the package's LICENSE is not the project's");

  for (const file of ['package_test.js', 'types.ts', 'tsconfig.json']) fs.copyFileSync(path.join(__dirname, file), path.join(scratch, file));
  const env = {
    ...process.env,
    MAILCODE_DECODE: path.resolve(args.decode),
    MAILCODE_ENCODE: path.resolve(args.encode),
    MAILCODE_SEED: args.seed ?? String(Date.now() % 1_000_000),
  };
  run(process.execPath, ['--test', 'package_test.js'], env);
  run(process.execPath, [tsc, '--noEmit', '-p', 'tsconfig.json']);
  await inBrowser(path.join(installed, 'index.js'));
  console.log('the packed package installs, answers as the programs do, its types check, and it works in a browser');
}

// The installed module imported by a page over HTTP, as a browser without a bundler would: its answers for a
// few texts must be those it gives in Node.
async function inBrowser(module) {
  const node = await import(pathToFileURL(module).href);
  const made = node.encode({purpose: 2, dungeon: 12, floor: 7, rescueText: 255, mailId: 65535, client: 150, rewardType: 9});
  const slipped = [...made.code];
  [slipped[2], slipped[3]] = [slipped[3], slipped[2]];
  const texts = [made.code, `これです ${slipped.join('')} よろしく`, made.code.slice(1), 'x'.repeat(2000)];
  const answer = (m) => ({fields: m.fields.map((f) => f.name), made: m.encode({purpose: 2, floor: 7}),
    read: texts.map((t) => [m.decode(t), m.suggest(t)])});
  const want = answer(node);
  if (!want.read.some(([d, s]) => !d.valid && s.suggestions.length)) throw new Error('no text has suggestions');

  const page = `<!doctype html><meta charset="utf-8"><title>mailcode</title><script type="module">
    import * as m from './node_modules/mailcode/index.js';
    const texts = ${JSON.stringify(texts)};
    window.answer = (${answer.toString()})(m);
  </script>`;
  const server = http.createServer((req, res) => {
    if (req.url === '/') return res.writeHead(200, {'content-type': 'text/html; charset=utf-8'}).end(page);
    const file = path.join(scratch, decodeURIComponent(req.url));
    if (!file.startsWith(path.join(scratch, 'node_modules') + path.sep) || !fs.existsSync(file)) return res.writeHead(404).end();
    res.writeHead(200, {'content-type': 'text/javascript; charset=utf-8'});
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const browser = await chromium.launch({executablePath: findChromium(), args: ['--disable-gpu', '--no-first-run']});
  try {
    const tab = await browser.newPage();
    const errors = [];
    tab.on('pageerror', (e) => errors.push(e.message));
    await tab.goto(`http://127.0.0.1:${server.address().port}/`);
    await tab.waitForFunction(() => window.answer, null, {timeout: 60_000}).catch(() => {
      throw new Error(`the module did not load in the browser: ${errors.join('; ') || 'no answer'}`);
    });
    const got = await tab.evaluate(() => window.answer);
    if (JSON.stringify(got) !== JSON.stringify(want))
      throw new Error(`in the browser: ${JSON.stringify(got)}\nin Node: ${JSON.stringify(want)}`);
  } finally {
    await browser.close();
    server.closeAllConnections?.();
    server.close();
  }
}

function findChromium() {
  return chromiumOnThisMachine() ??
         quit('no chromium on the PATH; install it (tools/install-deps --all does) or set MAILCODE_CHROMIUM');
}

function run(command, argv, env = process.env) {
  const r = spawnSync(command, argv, {cwd: scratch, env, stdio: 'inherit', timeout: 240_000});
  if (r.error) quit(`${path.basename(command)} ${argv[0]}: ${r.error.message}`);
  if (r.status !== 0) quit(`${path.basename(command)} ${argv.join(' ')} failed (status ${r.status ?? r.signal})`);
}

function quit(message) {
  console.error(`npm package: ${message}`);
  process.exit(1);
}
