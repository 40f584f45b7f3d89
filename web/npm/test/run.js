#!/usr/bin/env node
// The packed npm package as a user gets it: installed from its tarball into an empty folder outside the
// build folder, then used there by package_test.js (node --test), whose answers must be the console
// programs', and its types checked by tsc on types.ts, with typescript from this folder's lock.
//
//   node run.js --tarball build-test/web/npm/mailcode-1.0.0.tgz --npm npm
//               --decode build-test/mailcode-decode --encode build-test/mailcode-encode [--seed 1]
'use strict';

const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) {
  const m = /^--(tarball|npm|decode|encode|seed)$/.exec(process.argv[i]);
  if (!m || i + 1 >= process.argv.length) quit(`usage: node run.js --tarball FILE --npm NPM --decode FILE --encode FILE [--seed N]`);
  args[m[1]] = process.argv[i + 1];
}
for (const need of ['tarball', 'npm', 'decode', 'encode']) if (!args[need]) quit(`--${need} is missing`);
let tsc;
try {
  tsc = require.resolve('typescript/bin/tsc', {paths: [__dirname]});
} catch {
  quit('typescript is missing: run `npm ci` in web/npm/test (tools/install-deps --all does)');
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'mailcode-npm-'));
try {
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
  console.log('the packed package installs, answers as the programs do, and its types check');
} finally {
  fs.rmSync(scratch, {recursive: true, force: true});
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
