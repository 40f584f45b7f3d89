// The installed package against the console programs (run by run.js in the folder it installed the
// package into): random mails through encode() and mailcode-encode --json, and the codes made of them,
// slipped, left among other words or mangled, through decode() and suggest() and mailcode-decode --json,
// must give the same answers. $MAILCODE_DECODE and $MAILCODE_ENCODE are the programs; $MAILCODE_SEED
// the random texts' seed, printed with any failure.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {test} from 'node:test';

import {decode, encode, fields, suggest, MailcodeError} from 'mailcode';

const SEED = Number(process.env.MAILCODE_SEED ?? 1);
const DECODE = process.env.MAILCODE_DECODE;
const ENCODE = process.env.MAILCODE_ENCODE;
const SEP = '　';

// mulberry32: the same texts for the same seed.
function randomGenerator(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {below: (n) => Math.floor(next() * n), chance: (p) => next() < p, pick: (list) => list[Math.floor(next() * list.length)]};
}
const rng = randomGenerator(SEED);
const seeded = (message) => `${message} (seed ${SEED})`;

// The programs' lines of JSON for these inputs, one a line on standard input, or as arguments.
const jsonLines = (program, argv, input) => execFileSync(program, ['--json', ...argv], {input, encoding: 'utf8', maxBuffer: 1 << 28})
  .split('\n').filter((line) => line !== '').map((line) => JSON.parse(line));
const run = (program, argv, input = '') => {
  try {
    return jsonLines(program, argv, input);
  } catch (e) {
    if (e.status === 1 && e.stdout) return e.stdout.split('\n').filter((line) => line !== '').map((line) => JSON.parse(line));
    throw e;
  }
};

// A decoder's line as the package gives it: without where the text came from, the message without the
// words that name the line or argument, and the suggestions apart.
function asPackage(line) {
  const {place, number, suggestions, more, ...rest} = line;
  if (rest.message !== undefined) {
    const where = `${number}${place === 'line' ? '行目: ' : '番目の引数: '}`;
    assert.ok(rest.message.startsWith(where), `${rest.message} starts with ${where}`);
    rest.message = rest.message.slice(where.length);
  }
  return {decoded: rest, suggested: {suggestions: suggestions ?? [], more: more ?? 0}};
}

// Random mails: each field given or left out, each value anything its field holds.
const mails = Array.from({length: 150}, () => Object.fromEntries(
  fields.filter(() => rng.chance(0.7)).map((f) => [f.name, rng.chance(0.2) ? f.max : rng.below(f.max + 1)])));
const made = run(ENCODE, [], mails.map((m) => JSON.stringify(m) + '\n').join(''));
const codes = made.map((line) => line.code);

test('the fields are the programs\' own, in their order', () => {
  assert.deepEqual(fields.map((f) => f.name), Object.keys(made[0].fields));
  for (const f of fields) assert.ok(Number.isInteger(f.max) && f.max > 0 && f.question !== '', f.name);
  assert.equal(fields[0].menu.length > 0, true);
});

test('encode() makes what mailcode-encode --json makes of the same mails', () => {
  assert.equal(made.length, mails.length);
  mails.forEach((mail, i) => {
    assert.equal(made[i].valid, true, seeded(JSON.stringify(made[i])));
    assert.deepEqual(encode(mail), {code: made[i].code, fields: made[i].fields}, seeded(JSON.stringify(mail)));
  });
});

test('encode() refuses the mails that mailcode-encode refuses, for the same reason', () => {
  const bad = [{floor: 128}, {mailId: 65536}, {purpose: -1}, {floor: 7.5}, {floor: '7'}, {floor: true}, {floor: null},
    {floor: [7]}, {floor: 1e20}, {colour: 1}, {purpose: 2, Floor: 3}, {'': 0}];
  const said = run(ENCODE, [], bad.map((m) => JSON.stringify(m) + '\n').join(''));
  assert.equal(said.length, bad.length);
  bad.forEach((mail, i) => {
    assert.equal(said[i].valid, false, JSON.stringify(mail));
    assert.throws(() => encode(mail), (e) => e instanceof MailcodeError && e.reason === said[i].reason &&
      Object.keys(mail).includes(e.field), JSON.stringify(mail));
  });
  for (const notAMail of [null, 7, 'purpose=2', [2]])
    assert.throws(() => encode(notAMail), (e) => e instanceof MailcodeError && e.reason === 'not_object');
});

// Texts near the codes: the code slipped once or twice (a character changed, two swapped, one left out or
// typed twice, the other kana), with its spaces moved, among other words, or no code at all.
const ALPHABET = [...new Set(codes.join('').replaceAll(SEP, ''))];
function slipped(code) {
  let chars = [...code.replaceAll(SEP, '')];
  for (let n = 1 + rng.below(2); n > 0; --n) {
    const k = rng.below(chars.length);
    switch (rng.below(5)) {
      case 0: chars[k] = rng.pick(ALPHABET); break;
      case 1: if (k + 1 < chars.length) [chars[k], chars[k + 1]] = [chars[k + 1], chars[k]]; break;
      case 2: chars.splice(k, 1); break;
      case 3: chars.splice(k, 0, chars[k]); break;
      default: {
        const c = chars[k].codePointAt(0);
        if (c >= 0x3041 && c <= 0x3096) chars[k] = String.fromCodePoint(c + 0x60);
        else if (c >= 0x30a1 && c <= 0x30f6) chars[k] = String.fromCodePoint(c - 0x60);
      }
    }
  }
  const spaced = rng.below(3);
  if (spaced === 0) return chars.join('');
  if (spaced === 1) return [chars.slice(0, 5), chars.slice(5, 12), chars.slice(12)].map((g) => g.join('')).join(' ');
  return chars.join(SEP);
}
const inChat = (code) => rng.pick([`これです ${code} よろしく`, `code: ${code}!`, `${code} を頼みます`, `please read ${code} thanks`]);
const texts = [];
for (const code of codes) {
  texts.push(code, code.replaceAll(SEP, ''), slipped(code), slipped(code), inChat(code), inChat(slipped(code)));
}
texts.push('x', 'これはコードではありません', '０１２３４', 'ａ'.repeat(17), '0んけ0け 0た「+きLん え0セんマ', 'ＡＡＡＡＡ\u0007\u001b[31m',
  '\u{1f600}'.repeat(17), '\ud800 lone', 'x'.repeat(5000), 'ん'.repeat(400));

test('decode() and suggest() answer as mailcode-decode --json for lines', () => {
  const lines = run(DECODE, [], texts.map((t) => t + '\n').join(''));
  assert.equal(lines.length, texts.length);
  let rejected = 0;
  let suggested = 0;
  let found = 0;
  texts.forEach((text, i) => {
    const want = asPackage(lines[i]);
    assert.deepEqual(decode(text), want.decoded, seeded(`decode(${JSON.stringify(text)})`));
    assert.deepEqual(suggest(text), want.suggested, seeded(`suggest(${JSON.stringify(text)})`));
    if (!want.decoded.valid) ++rejected;
    if (want.suggested.suggestions.length) ++suggested;
    if (want.decoded.found_in_text) ++found;
  });
  // The texts reach the interesting answers, not only valid codes.
  assert.ok(rejected > texts.length / 4 && suggested > texts.length / 8 && found > texts.length / 8,
    seeded(`${rejected} rejected, ${suggested} with suggestions, ${found} found in text of ${texts.length}`));
});

test('decode() and suggest() answer as mailcode-decode --json for arguments', () => {
  // Arguments have no line limit, where the package has the decoder's line limit.
  const some = texts.filter((t) => !t.includes('\ud800') && Buffer.byteLength(t) < 1000).filter(() => rng.chance(0.3));
  const lines = run(DECODE, some);
  assert.equal(lines.length, some.length);
  some.forEach((text, i) => {
    const want = asPackage(lines[i]);
    assert.deepEqual(decode(text), want.decoded, seeded(`decode(${JSON.stringify(text)})`));
    assert.deepEqual(suggest(text), want.suggested, seeded(`suggest(${JSON.stringify(text)})`));
  });
});

test('a round trip through the package keeps every mail', () => {
  for (const [i, mail] of mails.entries()) {
    const {code, fields: held} = encode(mail);
    const read = decode(code);
    assert.equal(read.valid, true);
    assert.deepEqual(read.fields, held);
    assert.deepEqual(encode(held), {code, fields: held}, seeded(`mail ${i}`));
    assert.deepEqual(suggest(code), {suggestions: [], more: 0});
  }
});

test('what is no text is refused plainly', () => {
  for (const notAText of [undefined, null, 17, ['a'], {}]) assert.throws(() => decode(notAText), TypeError);
  assert.throws(() => suggest(17), TypeError);
});
