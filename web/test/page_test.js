#!/usr/bin/env node
// The built web page in headless Chromium against the console programs: random mails typed into the
// form must give the codes that `mailcode` prints for the same answers, with the questions that it asks;
// codes pasted into the reader must show the fields that `mailcode-decode` prints, or its reason for
// rejecting them; links with a fragment and the back button must bring back what they stand for; texts
// of megabytes must leave the core whole; on a phone the code must keep its groups whole and cover
// nothing. The page is opened from disk and from a server on 127.0.0.1 that this test starts and stops.
//
//   node page_test.js --page build-test/web/index.html --mailcode build-test/mailcode
//                     --decode build-test/mailcode-decode --encode build-test/mailcode-encode
//                     [--mails 300] [--seed 1] [--screenshot FILE] [--screenshots DIR] [--cmake cmake]
//
// The browser is $MAILCODE_CHROMIUM, or chromium on the PATH.
'use strict';

const {spawn} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {pathToFileURL} = require('node:url');

const {findChromium: chromiumOnThisMachine} = require('./chromium.js');

const started = Date.now();
const args = parseArgs(process.argv.slice(2));
let chromium;
let axeFile;
try {
  ({chromium} = require('playwright-core'));
  axeFile = require.resolve('axe-core/axe.min.js');
} catch {
  quit('playwright-core or axe-core is missing: run `npm ci` in web/test (tools/install-deps --all does)');
}
// Everything here is bounded; this is the bound of the whole.
setTimeout(() => quit('took longer than 240 s'), 240_000).unref();

// The fields as the format has them: the decoder's names in its order and each one's largest value (the
// purpose's menu ends at 4, and its field holds up to 7). The reward type's question lists 0, 1, 2, 3 and
// 9; others are "other".
const FIELDS = [
  ['purpose', 7], ['dungeon', 127], ['floor', 127], ['rescueText', 255], ['mailId', 65535],
  ['client', 511], ['target', 511], ['searchItem', 255], ['rewardType', 15], ['rewardItem', 255],
].map(([name, max]) => ({name, max}));
const MAX = Object.fromEntries(FIELDS.map((f) => [f.name, f.max]));
const LISTED_REWARD_TYPES = ['0', '1', '2', '3', '9'];
// The 128 code characters in value order, and the separator between the groups of 5, 7 and 5.
const ALPHABET = [...'０１２３４５６７８９！＃＄％＆（）＊？＠「」＋＝＞♀♂ＡＢＣＤＥＦＧＨＪＫＬＭＮＰＱＲＳＴＵＶＷ' +
  'ＸＹＺあアいイウえエおオかカきキけケこコさサすスせセそたタちチつてテとトなナにニぬヌねネのノはハひヒふフほホまマ' +
  'みミむムめメもモやヤゆユよヨらるルれろロわをヲん'];
const SEP = '　';
const CODE_LINE = /^\S{5}　\S{7}　\S{5}$/u;

main().then(
  () => {},
  (error) => quit(error.stack ?? String(error)),
);

async function main() {
  if (ALPHABET.length !== 128) throw new Error('the alphabet must have 128 characters');
  const pageFile = path.resolve(args.page);
  const rng = randomGenerator(Number(args.seed ?? 1));
  const mailCount = Number(args.mails ?? 300);

  const browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run'],
  });
  const server = await serve(path.dirname(pageFile));
  const counts = {mails: 0, invalid: 0, keyboard: 0, read: 0, rejected: 0, slipped: 0, suggested: 0};
  try {
    const origins = [
      {name: 'file', url: pathToFileURL(pageFile).href, share: 2},
      {name: 'http', url: `${server.url}/${path.basename(pageFile)}`, share: 1},
    ];
    let done = 0;
    for (const [k, origin] of origins.entries()) {
      const n = k === origins.length - 1 ? mailCount - done : Math.round(mailCount * origin.share / 3);
      done += n;
      await checkOrigin(browser, origin, server, n, rng, counts);
    }
    if (args.screenshot) await screenshot(browser, origins[0].url, args.screenshot);
    if (args.screenshots) await screenshots(browser, origins[0].url, args.screenshots);
  } finally {
    await browser.close();
    await server.close();
  }
  const seconds = ((Date.now() - started) / 1000).toFixed(1);
  console.log(`web_page: ${counts.mails} mails typed (${counts.keyboard} by keyboard alone, ${counts.invalid} with ` +
    `an answer out of range), ${counts.read} codes read (${counts.rejected} rejected), suggestions for ` +
    `${counts.suggested} of ${counts.slipped} slipped codes, from file:// and http; ` +
    `all as the programs give them, in ${seconds} s`);
}

// ---------------------------------------------------------------------------------------------------------
// One origin: a fresh browser context, the page loaded, every check run in it.

async function checkOrigin(browser, origin, server, mailCount, rng, counts) {
  const context = await browser.newContext({viewport: {width: 1000, height: 900}});
  const problems = [];
  // The page must need nothing but its own files.
  await context.route('**/*', (route) => {
    const url = route.request().url();
    const own = origin.name === 'file' ? url.startsWith(new URL('.', origin.url).href) : url.startsWith(server.url + '/');
    if (own) return route.continue();
    problems.push(`requested ${url}`);
    return route.abort();
  });
  context.setDefaultTimeout(5_000);
  await context.addInitScript(pageHelpers);
  const page = await context.newPage();
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console error: ${m.text()}`); });
  const where = (what) => `${origin.name}: ${what}`;

  try {
    await open(page, origin.url);
    await checkLabelsAndLayout(page, where);
    await checkLiveRegions(page, origin.url, where);
    const typed = await typeMails(page, mailCount, rng, counts, where);
    await checkAgainstMailcode(typed, where);
    await checkReader(page, typed.filter((m) => m.code !== '').map((m) => m.code), rng, counts, where);
    await checkFragments(page, origin.url, where);
    await checkAnswers(page, origin.url, where);
    await checkHistory(page, origin.url, where);
    await checkReasons(page, origin.url, where);
    await checkSuggestions(page, origin.url, typed.filter((m) => m.code !== '').map((m) => m.code), rng, counts, where);
    await checkChatLines(page, origin.url, typed.filter((m) => m.code !== '').map((m) => m.code), rng, counts, where);
    await checkLongTexts(page, origin.url, where);
    await checkToForm(page, origin.url, where);
    // The layout is the same whichever way the page came.
    if (origin.name === 'file') await checkPhones(page, origin.url, typed.slice(0, 40), where);
    if (origin.name === 'http') await checkCopy(context, page, server.url, where);
    await checkEachSuggestion(page, origin.url, where);
    await checkRanges(page, origin.url, where);
    await checkPaddedAnswers(page, origin.url, where);
    await checkReadCode(page, origin.url, typed.filter((m) => m.code !== '').map((m) => m.code), rng, where);
    if (origin.name === 'file') {
      await checkCodeInView(page, origin.url, where);
      await checkReaderBox(page, origin.url, where);
      await checkKeyboard(page, origin.url, where);
      await checkAxe(page, origin.url, where);
    }
    if (origin.name === 'http') await checkCopyAndShare(context, page, origin.url, where);
  } catch (error) {
    // What the page said before a check failed often tells why.
    if (problems.length) error.message += `\n${where(problems.join('\n'))}`;
    throw error;
  }
  if (problems.length) throw new Error(where(problems.join('\n')));
  await context.close();
  if (origin.name === 'http') await checkServed(browser, origin.url, server, where);
  if (origin.name === 'http') await checkOffline(browser, origin.url, server, where);
  if (origin.name === 'http') await checkWorkerVersion(where);
}

// Over HTTP the browser asks for nothing that the server lacks: not even the icon that it looks for
// after the page has loaded, when the page names none. (Intercepting requests, as checkOrigin does,
// stops the browser from asking for an icon at all: this context intercepts nothing.)
async function checkServed(browser, url, server, where) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await open(page, url + fragmentOf(README_MAIL));
  await page.waitForTimeout(1000);
  await context.close();
  const unanswered = server.requests.filter((r) => r.status !== 200);
  if (unanswered.length) throw new Error(where(`the server answered ${unanswered.map((r) => `${r.url} with ${r.status}`)}`));
}

// A new document each time, as a link opens it (not a jump within the page already open).
async function open(page, url, timeout = 5_000) {
  await page.goto('about:blank');
  await page.goto(url, {timeout});
  await page.waitForSelector('body[data-ready], .status.failed', {timeout: timeout + 5_000});
  const failed = await page.$('.status.failed');
  if (failed) throw new Error(`the page did not start: ${await failed.textContent()}`);
}

// Helpers that run inside the page (added to every document the test opens), so that reading the page
// or entering a whole mail is one round trip.
function pageHelpers() {
  const visible = (e) => e.checkVisibility();
  const row = (name) => document.querySelector(`[data-question="${name}"]`);
  // A box's value set and its input event fired, as typing leaves it.
  const set = (e, text) => {
    e.value = text;
    e.dispatchEvent(new Event('input', {bubbles: true}));
  };
  const enter = (name, text, listed) => {
    const select = row(name).querySelector('select');
    if (!select) return set(row(name).querySelector('input'), text);
    if (name !== 'rewardType' || listed.includes(text)) return set(select, text);
    set(select, select.options[select.options.length - 1].value);  // "other"
    return set(row(name).querySelector('input'), text);
  };
  // The page's state: the code, the reader's fields and reason, and the questions shown, in order.
  const state = () => ({
    code: document.getElementById('code').textContent,
    reason: document.getElementById('reason').textContent,
    reasonHint: document.getElementById('reason-hint').textContent,
    reasonName: document.getElementById('reason').dataset.reason,
    suggestions: suggestions(),
    fields: [...document.querySelectorAll('[data-field]')].map((e) => [e.dataset.field, e.textContent]),
    questions: [...document.querySelectorAll('[data-question]')].filter(visible).map((r) => ({
      name: r.dataset.question,
      label: r.querySelector('label').textContent,
      invalid: [...r.querySelectorAll('[aria-invalid="true"]')].some(visible),
      options: [...r.querySelectorAll('option')].map((o) => o.textContent),
    })),
  });
  // The suggestions shown: each one's code and change, the places of its code's marked characters and
  // of its cut (-1 for none), and the line of how many more.
  const suggestions = () => {
    if (!document.getElementById('suggestions').checkVisibility()) return null;
    const list = [...document.querySelectorAll('#suggestion-list button')].map((b) => {
      const marks = [];
      let cut = -1;
      let n = 0;
      const walk = (node) => {
        for (const c of node.childNodes) {
          if (c.nodeType === Node.TEXT_NODE) {
            n += [...c.data.replaceAll('　', '')].length;
          } else if (c.classList.contains('cut')) {
            cut = n;
          } else if (c.tagName === 'MARK') {
            marks.push(n);
            walk(c);
          } else {
            walk(c);
          }
        }
      };
      const code = b.querySelector('.suggested-code');
      walk(code);
      return {code: code.textContent, change: b.querySelector('.change').textContent, marks, cut};
    });
    const more = document.getElementById('suggest-more');
    return {list, more: more.checkVisibility() ? more.firstChild.data : ''};
  };
  window.pageTest = {
    state,
    // A whole mail: the junk answers, the purpose, then every question shown then. Returns the answers.
    enterMail({purpose, values, junk, listed}) {
      for (const [name, text] of junk ?? []) enter(name, text, listed);
      enter('purpose', purpose, listed);
      const answers = [['purpose', purpose]];
      for (const r of document.querySelectorAll('[data-question]')) {
        const name = r.dataset.question;
        if (name === 'purpose' || !visible(r)) continue;
        enter(name, values[name], listed);
        answers.push([name, values[name]]);
      }
      return {answers, state: state()};
    },
    paste(text) {
      set(document.getElementById('reader'), text);
      return state();
    },
  };
}

const state = (page) => page.evaluate(() => window.pageTest.state());

// ---------------------------------------------------------------------------------------------------------
// The form: random mails typed in, each compared with what `mailcode` makes of the same answers.

function randomValue(rng, max) {
  const r = rng();
  if (r < 0.15) return 0;
  if (r < 0.3) return max;
  return Math.floor(rng() * (max + 1));
}

// A text that is no answer for a field of this size.
function badText(rng, max) {
  const options = [String(max + 1), String(max + 1 + Math.floor(rng() * 1000)), '-1', '1.5', 'x', ''];
  return options[Math.floor(rng() * options.length)];
}

const control = (name) => `[data-question="${name}"] select, [data-question="${name}"] input[name="${name}"]`;
const otherControl = '[data-question="rewardType"] input';

// One answer through Playwright: a choice from the menu, or text filled into the box. Its waits for a
// still page would take most of the test's time; the rows typed into are the shown ones, so nothing is
// lost by skipping them.
const now = {force: true};
async function typeInto(page, name, text) {
  if (name === 'purpose') return page.selectOption(control(name), text, now);
  if (name === 'rewardType') {
    if (LISTED_REWARD_TYPES.includes(text)) return page.selectOption(control(name), text, now);
    const other = await page.locator('[data-question="rewardType"] option').count() - 1;
    await page.selectOption(control(name), {index: other}, now);
    return page.fill(otherControl, text, now);
  }
  return page.fill(control(name), text, now);
}

// A whole mail inside the page in one step (see pageHelpers), and the page's state after it. No box is
// left, so to the page's history all the mails so entered are one step.
const enterInPage = (page, plan) => page.evaluate((p) => window.pageTest.enterMail(p), {...plan, listed: LISTED_REWARD_TYPES});

// Types `mailCount` random mails. Each answers the questions that the page shows for its purpose; about
// half first put other answers into the target and the search item, which must not count where they are
// not asked. One in 40 is typed by keyboard alone, taking the purposes in turn and every other one a
// reward type of "other"; one in 50 goes through Playwright's fill; the rest are entered inside the page
// (enterInPage). Some have one answer out of range.
async function typeMails(page, mailCount, rng, counts, where) {
  const mails = [];
  for (let n = 0; n < mailCount; ++n) {
    const values = Object.fromEntries(FIELDS.map((f) => [f.name, String(randomValue(rng, f.max))]));
    const how = n % 40 === 5 ? 'keyboard' : n % 50 === 2 ? 'fill' : 'script';
    if (how === 'keyboard') {
      const k = (n - 5) / 40;
      values.purpose = String(k % 8);
      values.rewardType = k % 2 ? String(4 + Math.floor(rng() * 5)) : pick(rng, LISTED_REWARD_TYPES);
    }
    const purpose = values.purpose;
    const spoiled = how !== 'keyboard' && rng() < 0.08;
    const junk = how !== 'keyboard' && rng() < 0.5
      ? [['purpose', '3'], ['target', String(randomValue(rng, MAX.target))], ['searchItem', String(randomValue(rng, MAX.searchItem))]]
      : null;

    let answers = [];  // [name, text] in the order typed
    let s = null;  // the page's state, if known after the last answer
    if (how === 'keyboard') {
      await typeByKeyboard(page, values, answers, where);
    } else if (how === 'script') {
      ({answers, state: s} = await enterInPage(page, {purpose, values, junk}));
    } else {
      for (const [name, text] of junk ?? []) await typeInto(page, name, text);
      await typeInto(page, 'purpose', purpose);
      answers.push(['purpose', purpose]);
      const shown = (await state(page)).questions.map((q) => q.name).filter((name) => name !== 'purpose');
      for (const name of shown) {
        await typeInto(page, name, values[name]);
        answers.push([name, values[name]]);
      }
    }
    let spoilt = null;
    if (spoiled) {
      const [name] = answers[1 + Math.floor(rng() * (answers.length - 1))];
      spoilt = {name, text: badText(rng, MAX[name])};
      await typeInto(page, name, spoilt.text);
      s = null;
    }
    s ??= await state(page);
    if (spoilt) {
      const marked = s.questions.filter((q) => q.invalid).map((q) => q.name);
      if (s.code !== '' || marked.join() !== spoilt.name)
        throw new Error(where(`mail ${n} with ${spoilt.name}=${JSON.stringify(spoilt.text)}: code ${JSON.stringify(s.code)}, ` +
          `marked invalid: [${marked}]`));
      ++counts.invalid;
    } else {
      if (s.questions.some((q) => q.invalid) || !CODE_LINE.test(s.code))
        throw new Error(where(`mail ${n} ${JSON.stringify(answers)}: no code (${JSON.stringify(s.code)}) or a field marked invalid`));
      mails.push({n, answers, code: s.code, questions: s.questions});
    }
    ++counts.mails;
    if (how === 'keyboard') ++counts.keyboard;
  }
  return mails;
}

// The whole mail with the keyboard: the purpose chosen by its digit, then Tab from question to question,
// typing into whatever has the focus.
async function typeByKeyboard(page, values, answers, where) {
  await page.focus(control('purpose'));
  await page.keyboard.press(values.purpose);
  answers.push(['purpose', values.purpose]);
  for (;;) {
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => {
      const e = document.activeElement;
      return {name: e.name ?? '', tag: e.tagName, inForm: Boolean(e.closest('#mail'))};
    });
    if (!focused.inForm) break;
    if (focused.name === 'rewardType') {
      const text = values.rewardType;
      if (LISTED_REWARD_TYPES.includes(text)) {
        await page.keyboard.press(text);
        answers.push(['rewardType', text]);
      } else {
        await page.keyboard.press('End');  // "other", the last entry
        await page.keyboard.press('Tab');
        const other = await page.evaluate(() => document.activeElement.name);
        if (other !== 'rewardTypeOther') throw new Error(where(`Tab after "other" went to ${other}`));
        await page.keyboard.press('Control+A');
        await page.keyboard.type(text);
        answers.push(['rewardType', text]);
      }
    } else if (focused.tag === 'INPUT' && values[focused.name] !== undefined) {
      await page.keyboard.press('Control+A');
      await page.keyboard.type(values[focused.name]);
      answers.push([focused.name, values[focused.name]]);
    } else {
      throw new Error(where(`Tab went to ${focused.tag} ${focused.name}`));
    }
  }
}

// Each mail's answers go to `mailcode`, a process of its own per mail, as a new record, just as the page
// makes each code. The program must ask exactly the questions the page showed, in the same order, and
// print the same code.
async function checkAgainstMailcode(mails, where) {
  const outputs = await inPool(mails, 8, (m) => run(args.mailcode, [], m.answers.map((a) => a[1]).concat('0').join('\n') + '\n'));
  const texts = await fromCp932(outputs.map((o) => o.stdout));
  for (const [k, m] of mails.entries()) {
    const o = outputs[k];
    const {questions, menu, code} = transcript(texts[k]);
    const shown = m.questions;
    const problem =
      shown.length !== questions.length || shown.some((q, i) => !q.label.startsWith(questions[i]))
        ? `the page asked [${shown.map((q) => q.label)}] but mailcode [${questions}]`
        : shown[0].options.slice(0, menu.length).join() !== menu.join()
          ? `the purpose menu is [${shown[0].options}], mailcode's [${menu}]`
          : m.code !== code ? `code ${m.code}, mailcode's ${code}` : '';
    if (problem) throw new Error(where(`mail ${m.n} ${JSON.stringify(m.answers)}: ${problem}`));
    if (o.status !== 0) throw new Error(where(`mailcode exited with ${o.status}: ${(await fromCp932([o.stderr]))[0]}`));
  }
}

// The questions `mailcode` asked (the purpose's menu apart) and the code it printed.
function transcript(text) {
  const questions = [];
  const menu = [];
  let code = null;
  for (const line of text.split('\n')) {
    if (line === '' || line.startsWith('*')) continue;  // the banner
    if (CODE_LINE.test(line)) code = line;
    else if (code !== null) continue;  // the question whether to go on
    else if (/^[0-9]:/.test(line)) menu.push(line);
    else questions.push(line);
  }
  return {questions, menu, code};
}

// ---------------------------------------------------------------------------------------------------------
// The reader: codes in the forms a person may paste them, and damaged ones, against `mailcode-decode`.

const ASCII_FORMS = new Map([...'0123456789ABCDEFGHJKLMNPQRSTUVWXYZ!#$%&()*?@+=>'].map((c) =>
  [String.fromCharCode(c.charCodeAt(0) + 0xfee0), c]));

function pick(rng, list) { return list[Math.floor(rng() * list.length)]; }

// The code as someone might copy it.
function variant(rng, code) {
  switch (Math.floor(rng() * 5)) {
    case 0: return code;
    case 1: return code.replaceAll(SEP, '');
    case 2: return [...code].map((c) => ASCII_FORMS.get(c) ?? c).join('').replaceAll(SEP, ' ');
    case 3: return `  ${code.replaceAll(SEP, '\t')} `;
    default: return [...code].map((c) => (rng() < 0.5 ? ASCII_FORMS.get(c) ?? c : c)).join('');
  }
}

// Codes damaged as copying damages them: a character lost or added, a character outside the alphabet,
// one character changed, and a slip between a hiragana and its katakana in two places.
function damaged(rng, codes) {
  const out = [];
  const chars = (code) => [...code.replaceAll(SEP, '')];
  for (const code of codes.slice(0, 40)) {
    const c = chars(code);
    const at = Math.floor(rng() * c.length);
    out.push(c.filter((_, i) => i !== at).join(''));
    out.push([...c.slice(0, at), pick(rng, ALPHABET), ...c.slice(at)].join(''));
    out.push(c.map((x, i) => (i === at ? pick(rng, ['a', 'I', 'O', 'Ｉ', 'ぁ', '漢', '-', '♪']) : x)).join(''));
    out.push(c.map((x, i) => (i === at ? ALPHABET[(ALPHABET.indexOf(x) + 1 + Math.floor(rng() * 127)) % 128] : x)).join(''));
  }
  const partner = (x) => {
    const p = x >= 'ぁ' && x <= 'ゖ' ? String.fromCharCode(x.charCodeAt(0) + 0x60)
      : x >= 'ァ' && x <= 'ヶ' ? String.fromCharCode(x.charCodeAt(0) - 0x60) : null;
    return p !== null && ALPHABET.includes(p) ? p : null;
  };
  const slips = [];
  for (const code of codes) {
    const c = chars(code);
    for (let i = 0; i < c.length; ++i) {
      for (let j = i + 1; j < c.length; ++j) {
        if (partner(c[i]) && partner(c[j])) slips.push(c.map((x, k) => (k === i || k === j ? partner(x) : x)).join(''));
      }
    }
  }
  return {out, slips};
}

async function checkReader(page, codes, rng, counts, where) {
  const pasted = codes.map((code) => variant(rng, code));
  const {out, slips} = damaged(rng, codes);
  // All slips go through the decoder, and those that it rejects for their content rather than their
  // checksum are pasted, with a few of the rest.
  const all = [...pasted, ...out, ...slips];
  const results = await decodeAll(all, where);
  const slipResults = results.slice(pasted.length + out.length);
  const isContent = (r) => r.reason !== null && !r.reason.startsWith('チェックサム');
  const chosenSlips = slips.map((text, k) => ({text, r: slipResults[k]}))
    .filter(({r}, k) => isContent(r) || r.reason === null || k % 97 === 0).slice(0, 60);
  if (!chosenSlips.some(({r}) => r.reason?.includes('のはずです')))
    throw new Error(where('no slip made a code whose fields no encoder writes; the codes need more kana'));
  const cases = [
    ...pasted.map((text, k) => ({text, r: results[k]})),
    ...out.map((text, k) => ({text, r: results[pasted.length + k]})),
    ...chosenSlips,
  ];
  const kinds = new Set(cases.filter((c) => c.r.reason !== null).map((c) => c.r.reason.replace(/[0-9]+/g, 'N')));
  if (kinds.size < 4) throw new Error(where(`the damaged codes gave only these reasons: ${[...kinds]}`));

  for (const [k, {text, r}] of cases.entries()) {
    let s;
    if (k % 10 === 0) {
      await page.fill('#reader', text, now);
      s = await state(page);
    } else {
      s = await page.evaluate((t) => window.pageTest.paste(t), text);
    }
    const shown = s.fields.map(([name, v]) => `${name}=${v}`).join(' ');
    const expected = r.fields ?? FIELDS.map((f) => `${f.name}=`).join(' ');
    if (shown !== expected || s.reason !== (r.reason ?? ''))
      throw new Error(where(`read ${JSON.stringify(text)}: the page shows "${shown}" / "${s.reason}", ` +
        `mailcode-decode "${expected}" / "${r.reason ?? ''}"`));
    ++counts.read;
    if (r.reason !== null) ++counts.rejected;
  }
}

// `mailcode-decode` on each text, one a line: {fields: 'purpose=2 dungeon=...'} for a valid code, or
// {reason} as its message gives it for a rejected one.
async function decodeAll(texts, where) {
  const o = await run(args.decode, ['--no-suggest'], texts.join('\n') + '\n');
  const fieldLines = o.stdout.toString('utf8').split('\n').filter((l) => l !== '');
  const [messages] = await fromCp932([o.stderr]);
  const reasons = new Map();
  for (const line of messages.split('\n').filter((l) => l !== '')) {
    const m = /^(?:mailcode-decode: )?([0-9]+)行目: (.*)$/.exec(line);
    const end = m ? m[2].lastIndexOf(':「') : -1;
    if (end < 0) throw new Error(where(`unexpected message from mailcode-decode: ${line}`));
    reasons.set(Number(m[1]) - 1, m[2].slice(0, end));
  }
  let next = 0;
  const results = texts.map((_, k) => (reasons.has(k) ? {fields: null, reason: reasons.get(k)}
    : {fields: fieldLines[next++], reason: null}));
  if (next !== fieldLines.length || results.some((r) => r.reason === null && !r.fields))
    throw new Error(where(`mailcode-decode printed ${fieldLines.length} lines for ${next} valid codes`));
  if (o.status !== (reasons.size ? 1 : 0)) throw new Error(where(`mailcode-decode exited with ${o.status}`));
  return results;
}

// ---------------------------------------------------------------------------------------------------------
// The codes near a rejected one, against mailcode-decode's "もしかして" lines.

// `mailcode-decode` (suggesting) on each text, one a line: the codes it suggests, each with its change
// in words, and its line of how many more, or ''.
async function suggestAll(texts, where) {
  const o = await run(args.decode, [], texts.join('\n') + '\n');
  const [messages] = await fromCp932([o.stderr]);
  const results = texts.map(() => ({list: [], more: ''}));
  for (const line of messages.split('\n').filter((l) => l !== '')) {
    const m = /^mailcode-decode: ([0-9]+)行目: (.*)$/.exec(line);
    const maybe = m && /^もしかして (\S{5}　\S{7}　\S{5}) \((.*)\)$/u.exec(m[2]);
    if (maybe) results[Number(m[1]) - 1].list.push({code: maybe[1], change: maybe[2]});
    else if (m && /^ほかに [0-9]+ 件$/.test(m[2])) results[Number(m[1]) - 1].more = m[2];
    else if (!m || !m[2].includes(':「')) throw new Error(where(`unexpected message from mailcode-decode: ${line}`));
  }
  return results;
}

// The places that a change in words names in the suggested code: the characters put in or changed
// (checked against the code), and where a character was cut.
function changedPlaces(change, code) {
  const c = [...code.replaceAll(SEP, '')];
  const marks = [];
  let cut = -1;
  for (const part of change.split('、')) {
    let m;
    if ((m = /^([0-9]+)文字目 (.+)→(.)$/u.exec(part)) || (m = /^([0-9]+)文字目に (.) を挿入$/u.exec(part))) {
      const to = m[3] ?? m[2];
      if (c[m[1] - 1] !== to) throw new Error(`"${change}" puts ${to} at ${m[1]}, but ${code} has ${c[m[1] - 1]}`);
      marks.push(m[1] - 1);
    } else if ((m = /^([0-9]+)文字目と([0-9]+)文字目を入れ替え$/.exec(part))) {
      marks.push(m[1] - 1, m[2] - 1);
    } else if ((m = /^([0-9]+)文字目の (.+) を削除$/u.exec(part))) {
      cut = m[1] - 1;
    } else {
      throw new Error(`no change in words: "${part}" of "${change}"`);
    }
  }
  return {marks: marks.sort((a, b) => a - b), cut};
}

// What the page should show for a text that mailcode-decode answers so: null when it suggests nothing.
function expectedSuggestions(r) {
  if (r.list.length === 0 && r.more === '') return null;
  return {list: r.list.map((s) => ({...s, ...changedPlaces(s.change, s.code)})), more: r.more};
}

// A kana's twin in the other script, which need not be a code character (ソ for そ).
function twin(x) {
  if (x >= 'ぁ' && x <= 'ゖ') return String.fromCharCode(x.charCodeAt(0) + 0x60);
  if (x >= 'ァ' && x <= 'ヶ') return String.fromCharCode(x.charCodeAt(0) - 0x60);
  return null;
}
// Code characters that are taken for one another by their shape.
const LOOK_ALIKE = ['０Ｄ', '０Ｑ', 'ＤＱ', '２Ｚ', '５Ｓ', '６Ｇ', '８Ｂ', 'ＵＶ', '♀♂', '「」', '（）', 'るろ', 'ぬめ', 'ねれ',
  'ねわ', 'れわ', 'はほ', 'さち'].map((pair) => [...pair]);
const lookAlike = (x, rng) => {
  const others = LOOK_ALIKE.filter((p) => p.includes(x)).map((p) => p.find((y) => y !== x));
  return others.length ? pick(rng, others) : null;
};
const SLIP_KINDS = ['otherScript', 'lookAlike', 'swap', 'leftOut', 'oneTooMany'];

// The code copied with one slip of this kind, or null when the code has no place for it.
function slipped(rng, code, kind) {
  const c = [...code.replaceAll(SEP, '')];
  const places = (ok) => c.map((_, i) => i).filter(ok);
  const one = (list) => (list.length ? pick(rng, list) : null);
  let i;
  switch (kind) {
    case 'otherScript':
      if ((i = one(places((k) => twin(c[k])))) === null) return null;
      c[i] = twin(c[i]);
      break;
    case 'lookAlike':
      if ((i = one(places((k) => lookAlike(c[k], rng)))) === null) return null;
      c[i] = lookAlike(c[i], rng);
      break;
    case 'swap':
      if ((i = one(places((k) => k + 1 < c.length && c[k] !== c[k + 1]))) === null) return null;
      [c[i], c[i + 1]] = [c[i + 1], c[i]];
      break;
    case 'leftOut':
      c.splice(Math.floor(rng() * c.length), 1);
      break;
    default:
      c.splice(Math.floor(rng() * (c.length + 1)), 0, pick(rng, ALPHABET));
  }
  return c.join('');
}

// The README's code with its third kana in the other script.
const README_SLIP = '０んケ０ケ　０た「＋きＬん　え０セんマ';

// Codes with one slip of each kind: the page suggests what mailcode-decode suggests, with the changed
// characters marked where its words put them. Then one suggestion end to end by keyboard: Tab from the
// reader to it, Enter reads it, Back brings the slip back, and its fields open in the form.
async function checkSuggestions(page, url, codes, rng, counts, where) {
  const texts = [README_SLIP];
  for (let k = 0; texts.length < 11 && k < codes.length; ++k) {
    const text = slipped(rng, codes[k], SLIP_KINDS[texts.length % SLIP_KINDS.length]);
    if (text !== null) texts.push(text);
  }
  const [decoded, suggested] = await Promise.all([decodeAll(texts, where), suggestAll(texts, where)]);
  await open(page, url);
  let shown = 0;
  for (const [k, text] of texts.entries()) {
    const s = await page.evaluate((t) => window.pageTest.paste(t), text);
    const expected = expectedSuggestions(suggested[k]);
    if (JSON.stringify(s.suggestions) !== JSON.stringify(expected))
      throw new Error(where(`read ${JSON.stringify(text)}: the page suggests ${JSON.stringify(s.suggestions)}, ` +
        `mailcode-decode ${JSON.stringify(expected)}`));
    // A code one slip away is always found.
    if (decoded[k].reason !== null && expected === null)
      throw new Error(where(`nothing suggested for ${JSON.stringify(text)}, ${decoded[k].reason}`));
    if (expected) ++shown;
  }
  if (shown < texts.length - 2) throw new Error(where(`only ${shown} of ${texts.length} slipped codes got suggestions`));
  counts.slipped += texts.length;
  counts.suggested += shown;

  await open(page, url);
  const before = await page.evaluate((t) => window.pageTest.paste(t), README_SLIP);
  const first = before.suggestions?.list[0];
  if (first?.code !== README_CODE || first.marks.join() !== '2' || first.cut !== -1)
    throw new Error(where(`the first suggestion for ${README_SLIP} is ${JSON.stringify(first)}`));
  await page.focus('#reader');
  await page.keyboard.press('Tab');
  if ((await page.evaluate(() => document.activeElement.dataset.suggestion)) !== '0')
    throw new Error(where('Tab from the reader does not reach the first suggestion'));
  await page.keyboard.press('Enter');
  const [readme] = await decodeAll([README_CODE], where);
  const after = await state(page);
  const fields = after.fields.map(([name, v]) => `${name}=${v}`).join(' ');
  const reader = await page.inputValue('#reader');
  const focused = await page.evaluate(() => document.activeElement.id);
  if (reader !== README_CODE || fields !== readme.fields || after.reason !== '' || after.suggestions !== null || focused !== 'to-form')
    throw new Error(where(`after the first suggestion: reader ${reader}, fields "${fields}", reason "${after.reason}", ` +
      `focus on ${focused}; mailcode-decode "${readme.fields}"`));
  await page.goBack();
  if (JSON.stringify(await state(page)) !== JSON.stringify(before)) throw new Error(where('back from a suggestion: the slip is not shown again'));
  await page.goForward();
  await page.focus('#to-form');
  await page.keyboard.press('Enter');
  const made = await state(page);
  if (made.code !== README_CODE) throw new Error(where(`the suggestion opened in the form makes ${made.code}`));
}

// ---------------------------------------------------------------------------------------------------------
// Codes pasted among the words of a chat line, and two kana slips anywhere in them.

// The code among a few words, its groups apart by ideographic or by ASCII spaces.
function chatLine(rng, code) {
  const c = rng() < 0.5 ? code : code.replaceAll(SEP, ' ');
  return pick(rng, [`救助お願いします！ ${c} よろしく`, `これです　${c}`, `${c} で助けてください`]);
}

// The code with two of its kana in the other script, at two places drawn among them; null when it has
// fewer than two kana.
function twoKanaSlips(rng, code) {
  const c = [...code.replaceAll(SEP, '')];
  const kana = c.map((_, i) => i).filter((k) => twin(c[k]));
  if (kana.length < 2) return null;
  const i = pick(rng, kana);
  const j = pick(rng, kana.filter((k) => k !== i));
  c[i] = twin(c[i]);
  c[j] = twin(c[j]);
  return [c.slice(0, 5), c.slice(5, 12), c.slice(12)].map((g) => g.join('')).join(SEP);
}

// The README's code as a katakana input method gives it: both ん as ン, which is no code character.
const README_KANA_SLIPS = '０ンけ０ケ　０た「＋きＬン　え０セんマ';

// A chat line with a code in it reads as the code alone; one with a code that has two kana slips gets
// the decoder's reason and suggestions for the code, the code meant among them unless five rank before.
async function checkChatLines(page, url, codes, rng, counts, where) {
  const alone = codes.slice(0, 30);
  const lines = alone.map((code) => chatLine(rng, code));
  const slips = [{meant: README_CODE, text: README_KANA_SLIPS}];
  for (const code of codes) {
    const text = slips.length < 20 ? twoKanaSlips(rng, code) : null;
    if (text !== null) slips.push({meant: code, text});
  }
  const slipLines = slips.map(({text}) => chatLine(rng, text));
  const [decoded, decodedAlone, slipDecoded, suggested] = await Promise.all([decodeAll(lines, where),
    decodeAll(alone, where), decodeAll(slipLines, where), suggestAll(slipLines, where)]);
  await open(page, url);
  for (const [k, line] of lines.entries()) {
    const s = await page.evaluate((t) => window.pageTest.paste(t), line);
    const shown = s.fields.map(([name, v]) => `${name}=${v}`).join(' ');
    if (decoded[k].fields !== decodedAlone[k].fields || shown !== decodedAlone[k].fields || s.reason !== '')
      throw new Error(where(`read ${JSON.stringify(line)}: the page shows "${shown}" / "${s.reason}", ` +
        `mailcode-decode "${decoded[k].fields}", and for the code alone "${decodedAlone[k].fields}"`));
    ++counts.read;
  }
  for (const [k, line] of slipLines.entries()) {
    const s = await page.evaluate((t) => window.pageTest.paste(t), line);
    const expected = expectedSuggestions(suggested[k]);
    if (s.reason !== (slipDecoded[k].reason ?? '') || JSON.stringify(s.suggestions) !== JSON.stringify(expected))
      throw new Error(where(`read ${JSON.stringify(line)}: the page says "${s.reason}" and suggests ` +
        `${JSON.stringify(s.suggestions)}, mailcode-decode "${slipDecoded[k].reason}" and ${JSON.stringify(expected)}`));
    if (slipDecoded[k].reason === null) continue;  // two slips that made another valid code
    const list = s.suggestions?.list ?? [];
    if (!list.some((x) => x.code === slips[k].meant) && (list.length < 5 || k === 0))
      throw new Error(where(`read ${JSON.stringify(line)}: ${slips[k].meant} is not suggested`));
    ++counts.slipped;
    ++counts.suggested;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Links and history.

const README_MAIL = [['purpose', '2'], ['dungeon', '12'], ['floor', '7'], ['rescueText', '255'], ['mailId', '65535'],
  ['client', '30'], ['target', '150'], ['rewardType', '9'], ['rewardItem', '20']];
const fragmentOf = (pairs) => '#' + pairs.map(([k, v]) => `${k}=${encodeURIComponent(v)}`).join('&');

async function mailcodeCode(answers) {
  const o = await run(args.mailcode, [], answers.concat('0').join('\n') + '\n');
  const [text] = await fromCp932([o.stdout]);
  return transcript(text).code;
}

async function checkFragments(page, url, where) {
  const cases = [
    // A link to a mail, and the answers mailcode gets for it.
    {hash: fragmentOf(README_MAIL), answers: README_MAIL.map((a) => a[1])},
    // Missing answers are 0, and the ones the purpose does not ask are left out whatever they say.
    {hash: '#purpose=0&target=77&searchItem=5&dungeon=3', answers: ['0', '3', '0', '0', '0', '0', '0', '0']},
    {hash: '#purpose=1&target=300&rewardType=12&rewardItem=8', answers: ['1', '0', '0', '0', '0', '0', '12', '8']},
    {hash: '#purpose=4&target=9&searchItem=%EF%BC%91%EF%BC%92&client=5', answers: ['4', '0', '0', '0', '0', '5', '１２', '0', '0']},
    {hash: '#mailId=77&purpose=3&searchItem=0&target=511', answers: ['3', '0', '0', '0', '77', '0', '511', '0', '0', '0']},
  ];
  for (const c of cases) {
    await open(page, url + c.hash);
    const expected = await mailcodeCode(c.answers);
    const s = await state(page);
    if (s.code !== expected) throw new Error(where(`link ${c.hash}: code ${s.code}, mailcode's ${expected}`));
  }
  for (const hash of ['#purpose=2&dungeon=128', '#purpose=8', '#purpose=3&searchItem=x', '#purpose=1&rewardType=16']) {
    await open(page, url + hash);
    const s = await state(page);
    if (s.code !== '' || !s.questions.some((q) => q.invalid)) throw new Error(where(`link ${hash}: code ${s.code} from a bad answer`));
  }
  // A link to a code, in the ASCII forms with a plain '+' (a plus sign, not a space) and %20 between the
  // groups; and the same code percent-encoded whole.
  const code = await mailcodeCode(README_MAIL.map((a) => a[1]));
  const ascii = [...code].map((c) => ASCII_FORMS.get(c) ?? c).join('').replaceAll(SEP, ' ');
  if (!ascii.includes('+')) throw new Error('the example code has no ＋');
  const [expected] = await decodeAll([ascii], where);
  for (const hash of [`#code=${ascii.split(' ').map(encodeURIComponent).join('%20').replaceAll('%2B', '+')}`,
    `#code=${encodeURIComponent(code)}`]) {
    await open(page, url + hash);
    const s = await state(page);
    const shown = s.fields.map(([name, v]) => `${name}=${v}`).join(' ');
    if (shown !== expected.fields || s.reason !== '') throw new Error(where(`link ${hash}: shows "${shown}" / "${s.reason}"`));
  }
}

// A text cut short for a message: the long ones here run to megabytes.
const short = (text) => (text.length > 60 ? `${JSON.stringify(text.slice(0, 60))}… (${text.length} characters)` : JSON.stringify(text));

// A new fragment for the page already open, once the page has taken it.
const jump = (page, hash) => page.evaluate((h) => new Promise((done) => {
  addEventListener('hashchange', () => setTimeout(done), {once: true});
  location.hash = h;
}), hash);

async function encoderCode(words) {
  const o = await run(args.encode, [], words.join(' ') + '\n');
  const [text] = await fromCp932([o.stdout]);
  if (o.status !== 0) throw new Error(`mailcode-encode ${words.join(' ')} exited with ${o.status}`);
  return text.trim();
}

// Answers as `mailcode` reads them, through a link: the white space that it skips around a word and the
// full-width digits and signs that it takes; and the words it rejects, which the page must reject too.
// Each is the dungeon's answer of a purpose-0 mail, and mailcode gets the same text.
async function checkAnswers(page, url, where) {
  const cases = [
    {text: '12', valid: true},
    {text: '　12　', valid: true},  // U+3000, the white space of Japanese text
    {text: '\t012 ', valid: true},
    {text: '１２', valid: true},
    {text: '＋１２', valid: true},
    {text: '+12', valid: true},
    {text: '-0', valid: true},
    {text: '\u00a012\u2003', valid: false},  // no-break space and em space: no white space to mailcode
    {text: '\u00a012', valid: false},
    {text: '12\u2003', valid: false},
    {text: '\ufeff12', valid: false},  // a byte order mark is no white space after the first line
    {text: '12a', valid: false},
    {text: '1.5', valid: false},
    {text: '１２ｘ', valid: false},
    // mailcode takes these as two answers or as none; the page's box is one answer.
    {text: '1 2', valid: false, ownRule: true},
    {text: '　', valid: false, ownRule: true},
  ];
  const answers = (text) => ['0', text, '0', '0', '0', '0', '0', '0'];
  await open(page, url + '#purpose=0');
  for (const c of cases) {
    await jump(page, `#purpose=0&dungeon=${encodeURIComponent(c.text)}`);
    const s = await state(page);
    const marked = s.questions.filter((q) => q.invalid).map((q) => q.name);
    const o = await run(args.mailcode, [], answers(c.text).concat('0').join('\n') + '\n');
    const [out, err] = await fromCp932([o.stdout, o.stderr]);
    const expected = transcript(out).code;
    const problem = c.valid
      ? (s.code !== expected || marked.length ? `code ${s.code} (marked: [${marked}]), mailcode's ${expected}` : '')
        || (err !== '' ? `mailcode complained: ${err}` : '')
      : (s.code !== '' || marked.join() !== 'dungeon' ? `code ${JSON.stringify(s.code)}, marked: [${marked}]` : '')
        || (!c.ownRule && !err.startsWith('mailcode: 2行目: ダンジョン番号') ? `mailcode took it: ${err}` : '');
    if (problem) throw new Error(where(`dungeon=${JSON.stringify(c.text)}: ${problem}`));
  }
  // The link the purpose that the menu lacks but the field holds: as mailcode-encode writes it, and
  // mailcode with the same answers. Purposes past 4 ask the search item and not the target.
  for (const purpose of ['5', '6', '7']) {
    const mail = [['purpose', purpose], ['dungeon', '3'], ['floor', '4'], ['rescueText', '5'], ['mailId', '600'],
      ['client', '9'], ['searchItem', '70'], ['rewardType', '2'], ['rewardItem', '30']];
    await open(page, url + fragmentOf(mail) + '&target=44');
    const s = await state(page);
    const byEncoder = await encoderCode(mail.map(([k, v]) => `${k}=${v}`));
    const byDialogue = await mailcodeCode(mail.map((a) => a[1]));
    const shown = s.questions.map((q) => q.name).join();
    if (s.code !== byEncoder || s.code !== byDialogue || shown !== mail.map((a) => a[0]).join())
      throw new Error(where(`purpose ${purpose}: code ${s.code} with [${shown}]; mailcode-encode's ${byEncoder}, mailcode's ${byDialogue}`));
  }
}

// Each reason the core can give, in mailcode-decode's words and with an English hint of its own. The page
// lists the reasons that it may give; these cases must cover them all.
const README_CODE = '０んけ０ケ　０た「＋きＬん　え０セんマ';  // README_SLIP is this one slipped
const REASON_CASES = [
  {name: 'tooLong', text: 'A'.repeat(1025)},
  {name: 'wrongLength', text: 'ABC'},
  {name: 'notACodeCharacter', text: '０んけ０ケ　０た「＋きＬん　え０セんa'},
  {name: 'checksumMismatch', text: '０んＫ０ケ０た「＋きＬんえ０セんマ'},
  {name: 'notEncoded', text: '０んけ０ケなた「＋きＬんＪ０セんマ'},  // kind is not 5, yet the checksum holds
  {name: 'notWritten', text: '０んけ０ケ０たＮ＋きＭんえ０セまマ'},  // a client that the purpose overrides
];

async function checkReasons(page, url, where) {
  await open(page, url);
  const listed = (await page.getAttribute('#reason', 'data-reasons')).split(' ');
  const covered = REASON_CASES.map((c) => c.name);
  if (listed.sort().join() !== [...covered].sort().join())
    throw new Error(where(`the page gives the reasons [${listed}], the cases cover [${covered}]`));
  const decoded = await decodeAll(REASON_CASES.map((c) => c.text), where);
  const hints = new Set();
  for (const [k, c] of REASON_CASES.entries()) {
    const s = await page.evaluate((t) => window.pageTest.paste(t), c.text);
    if (s.reason !== decoded[k].reason || s.reasonName !== c.name || !/^[ -~]+$/.test(s.reasonHint) || hints.has(s.reasonHint))
      throw new Error(where(`read ${short(c.text)}: the page gives ${c.name === s.reasonName ? '' : s.reasonName} ` +
        `"${s.reason}" / "${s.reasonHint}", mailcode-decode "${decoded[k].reason}"`));
    hints.add(s.reasonHint);
  }
}

// Texts longer than the core reads: the decoder's limit on a line, on the very bytes of its edge; then
// megabytes, through a link and by pasting, which leave the core whole: the code made next is the one
// mailcode makes. (A link can hold a little less than 2 MiB: Chromium follows no longer one, and opens
// nothing at all for a link of 3 MB.)
async function checkLongTexts(page, url, where) {
  await open(page, url);
  const bytes = (t) => Buffer.byteLength(t, 'utf8');
  const padded = (n, pad) => README_CODE + pad.repeat(Math.ceil((n - bytes(README_CODE)) / bytes(pad)));
  const edges = [padded(1024, ' '), padded(1025, ' '), padded(1024, ' ').slice(0, -2) + '　'];
  if (edges.map(bytes).join() !== '1024,1025,1025') throw new Error(`the texts at the edge have ${edges.map(bytes)} bytes`);
  const decoded = await decodeAll(edges, where);
  for (const [k, text] of edges.entries()) {
    const s = await page.evaluate((t) => window.pageTest.paste(t), text);
    const shown = s.fields.map(([name, v]) => `${name}=${v}`).join(' ');
    const expected = decoded[k].fields ?? FIELDS.map((f) => `${f.name}=`).join(' ');
    if (shown !== expected || s.reason !== (decoded[k].reason ?? ''))
      throw new Error(where(`read ${bytes(text)} bytes: the page shows "${shown}" / "${s.reason}", mailcode-decode "${expected}" / "${decoded[k].reason ?? ''}"`));
  }

  const after = await mailcodeCode(['2', '13', '7', '255', '65535', '30', '150', '9', '20']);
  const tooLong = (await decodeAll(['A'.repeat(1025)], where))[0].reason;
  // 2 MB of ASCII in a link; 3 MB of UTF-8 (a million full-width zeros) pasted. Chromium takes a while to
  // follow a link of megabytes, even to an empty document, and longer on a busy machine: the page is given
  // ten times what the browser takes, in this run, to follow the same link to about:blank (the page takes
  // two to five times that, idle or busy).
  for (const [how, long] of [['link', 'A'.repeat(2_000_000)], ['paste', '０'.repeat(1_000_000)]]) {
    if (how === 'link') {
      const link = fragmentOf(README_MAIL) + '&code=' + long;
      const start = Date.now();
      await page.goto('about:blank' + link, {timeout: 60_000});
      await open(page, url + link, Math.max(5_000, 10 * (Date.now() - start)));
    } else {
      await open(page, url + fragmentOf(README_MAIL));
      await page.evaluate((t) => window.pageTest.paste(t), long);
    }
    const before = await state(page);
    await typeInto(page, 'dungeon', '13');
    await page.evaluate(() => document.activeElement?.blur());
    const s = await state(page);
    const copyOff = await page.isDisabled('#copy');
    const hashSize = await page.evaluate(() => location.hash.length);
    if (before.reason !== tooLong || s.code !== after || copyOff || hashSize > 1000)
      throw new Error(where(`${how} of ${Buffer.byteLength(long)} bytes: reason "${before.reason}", then code ${s.code} ` +
        `(copy ${copyOff ? 'off' : 'on'}, fragment of ${hashSize}); mailcode's ${after}`));
  }
}

// The code read, taken into the form: the form shows its fields and makes the same code. A code that
// only a second mail of one run makes (purpose 1 keeps the first mail's target, which its questions do
// not ask) comes out as another code, and the page says so.
async function checkToForm(page, url, where) {
  const runOfTwo = await run(args.mailcode, [], ['2', '1', '1', '1', '1', '5', '150', '2', '3', '1',
    '1', '2', '2', '2', '2', '7', '2', '3', '0'].join('\n') + '\n');
  const second = (await fromCp932([runOfTwo.stdout]))[0].split('\n').filter((l) => CODE_LINE.test(l))[1];
  await open(page, url);
  await page.fill('#reader', second);
  await page.click('#to-form');
  const said = await page.textContent('#to-form-status');
  const made = (await state(page)).code;
  if (!said || made === '' || made === second) throw new Error(where(`${second} opened in the form: code ${made}, "${said}"`));

  await open(page, url);
  if (!(await page.isDisabled('#to-form'))) throw new Error(where('"open in the form" is on with nothing read'));
  await page.fill('#reader', README_CODE);
  await page.click('#to-form');
  const s = await state(page);
  const values = await page.evaluate(() => [...document.querySelectorAll('[data-question]')].filter((r) => r.checkVisibility())
    .map((r) => [r.dataset.question, r.querySelector('select')?.value === 'other' ? r.querySelector('input').value
      : (r.querySelector('select') ?? r.querySelector('input')).value]));
  const [decoded] = await decodeAll([README_CODE], where);
  const shownFields = new Map(s.fields);
  const wrong = values.filter(([name, v]) => shownFields.get(name) !== v);
  if (s.code !== README_CODE || wrong.length || !decoded.fields.includes(`dungeon=${shownFields.get('dungeon')} `))
    throw new Error(where(`opened in the form: code ${s.code}, fields ${JSON.stringify(values)} against ${decoded.fields}`));
}

// On a phone and on a desktop: each group of the code on one line, for the codes of `mails` (a line
// has room for fewer characters than a code has, and their signs and brackets are where a browser
// likes to break); and the code's box over no question, no box and no button, with the page scrolled
// to the top and to the end.
async function checkPhones(page, url, mails, where) {
  const code = await mailcodeCode(README_MAIL.map((a) => a[1]));
  for (const [width, height] of [[360, 740], [390, 844], [1000, 900]]) {
    await page.setViewportSize({width, height});
    await open(page, url);
    for (const m of mails) {
      await jump(page, fragmentOf(m.answers));
      const lines = await page.evaluate(() => [...document.querySelectorAll('#code .group')].map((group) => {
        const tops = new Set();
        for (let i = 0; i < group.firstChild.length; ++i) {
          const r = document.createRange();
          r.setStart(group.firstChild, i);
          r.setEnd(group.firstChild, i + 1);
          tops.add(Math.round(r.getBoundingClientRect().top));
        }
        return tops.size;
      }));
      if (lines.join() !== '1,1,1') throw new Error(where(`${width}×${height}: the groups of ${m.code} take ${lines} lines`));
    }
    for (const hash of [fragmentOf(README_MAIL) + '&code=' + encodeURIComponent(code), '#purpose=3&dungeon=128',
      fragmentOf(README_MAIL) + '&code=' + encodeURIComponent(README_SLIP)]) {
      await open(page, url + hash);
      for (const end of [false, true]) {
        const problems = await page.evaluate((toEnd) => {
          scrollTo(0, toEnd ? document.documentElement.scrollHeight : 0);
          const out = [];
          const box = document.querySelector('.result').getBoundingClientRect();
          // Held at the top of a phone's screen, the bar covers what scrolls under it, as it must; that
          // it never covers the answer being typed is checkCodeInView's.
          if (getComputedStyle(document.querySelector('.result')).position === 'sticky' && Math.abs(box.top) < 0.5) return out;
          const meets = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
          for (const e of document.querySelectorAll('.question, input, select, button, #reader, .fields')) {
            if (!e.checkVisibility() || e.closest('.result')) continue;
            if (meets(box, e.getBoundingClientRect())) out.push(`the code's box covers ${e.dataset.question ?? e.id ?? e.name ?? e.tagName}`);
          }
          return out;
        }, end);
        if (problems.length) throw new Error(where(`${width}×${height}, ${hash.slice(0, 30)}…, scrolled to the ${end ? 'end' : 'top'}: ${problems.join('; ')}`));
      }
    }
  }
  // The suggestions too, down to the narrowest phones, where a button holds less than a whole code:
  // each one's groups on one line, and every button inside the screen.
  for (const [width, height] of [[320, 640], [360, 740], [390, 844], [1000, 900]]) {
    await page.setViewportSize({width, height});
    await open(page, url + fragmentOf(README_MAIL) + '&code=' + encodeURIComponent(README_SLIP));
    const suggestions = await page.evaluate(() => [...document.querySelectorAll('#suggestion-list button')].map((b) => {
      const r = b.getBoundingClientRect();
      const lines = [...b.querySelectorAll('.group')].map((g) => new Set([...g.getClientRects()].map((x) => Math.round(x.top))).size);
      return {left: r.left, right: r.right, lines: lines.join(), width: document.documentElement.scrollWidth};
    }));
    const misfit = suggestions.filter((b) => b.left < 0 || b.right > width || b.lines !== '1,1,1' || b.width > width);
    if (suggestions.length !== 5 || misfit.length)
      throw new Error(where(`${width}×${height}: of ${suggestions.length} suggestions these do not fit: ${JSON.stringify(misfit)}`));
  }
  await page.setViewportSize({width: 1000, height: 900});
}

// Every box changed and left is a step back; going back brings the answers, the shown questions and
// the code back, and forward again.
async function checkHistory(page, url, where) {
  await open(page, url + fragmentOf(README_MAIL));
  const steps = [await state(page)];
  const change = async (f) => {
    await f();
    await page.evaluate(() => document.activeElement?.blur());
    steps.push(await state(page));
  };
  await change(() => typeInto(page, 'dungeon', '13'));
  await change(() => typeInto(page, 'floor', '99'));
  await change(() => typeInto(page, 'purpose', '4'));
  await change(() => typeInto(page, 'searchItem', '200'));
  await change(() => page.fill('#reader', steps[0].code));
  const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
  for (let k = steps.length - 2; k >= 0; --k) {
    await page.goBack();
    if (!page.url().startsWith(url)) throw new Error(where(`going back to step ${k} left the page for ${page.url()}`));
    if (!same(await state(page), steps[k])) throw new Error(where(`back to step ${k}: ${JSON.stringify(await state(page))}`));
  }
  await page.goForward();
  if (!same(await state(page), steps[1])) throw new Error(where('forward to step 1: the page differs'));
  const again = await mailcodeCode(['2', '13', '7', '255', '65535', '30', '150', '9', '20']);
  if (steps[1].code !== again) throw new Error(where(`after one change the code is ${steps[1].code}, mailcode's ${again}`));
}

async function checkCopy(context, page, origin, where) {
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], {origin});
  await open(page, page.url().replace(/#.*/, '') + fragmentOf(README_MAIL));
  await page.click('#copy');
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  if (copied !== (await state(page)).code) throw new Error(where(`the copy button copied ${JSON.stringify(copied)}`));
}

// What changes as answers are typed or a code is pasted is told to a screen reader politely: the code (or
// the word that there is none) and the reader's reason are each inside a polite live region, which stays
// on the page whether or not it has something to say, so that what comes into it is announced.
async function checkLiveRegions(page, url, where) {
  await open(page, url + fragmentOf(README_MAIL));
  const look = () => page.evaluate(() => Object.fromEntries(['code', 'reason'].map((id) => {
    const region = document.getElementById(id).closest('[aria-live]');
    if (region && !region.dataset.region) region.dataset.region = id;
    return [id, {region: region?.dataset.region, live: region?.getAttribute('aria-live'), shown: Boolean(region?.checkVisibility()),
      text: region?.innerText.trim() ?? ''}];
  })));
  const steps = [['a code', () => {}, (s) => s.code.text === README_CODE],
    ['no code', () => typeInto(page, 'dungeon', '128'), (s) => s.code.text !== '' && !s.code.text.includes('０')],
    ['a code again', () => typeInto(page, 'dungeon', '12'), (s) => s.code.text === README_CODE],
    ['a slip read', () => page.fill('#reader', README_SLIP), (s) => s.reason.text !== ''],
    ['a code read', () => page.fill('#reader', README_CODE), (s) => true],
    ['a slip again', () => page.fill('#reader', README_SLIP), (s) => s.reason.text !== '']];
  for (const [what, act, says] of steps) {
    await act();
    const s = await look();
    const wrong = Object.entries(s).filter(([id, r]) => r.region !== id || r.live !== 'polite' || !r.shown);
    if (wrong.length || !says(s)) throw new Error(where(`with ${what}, the live regions are ${JSON.stringify(s)}`));
  }
}

// Every question labelled, and a phone's width shown without sideways scrolling.
async function checkLabelsAndLayout(page, where) {
  const unlabelled = await page.evaluate(() => [...document.querySelectorAll('input, select, button, textarea')]
    .filter((e) => e.checkVisibility() && !(e.labels?.[0]?.textContent.trim() || e.textContent.trim()))
    .map((e) => e.name || e.id));
  if (unlabelled.length) throw new Error(where(`controls without a label: ${unlabelled}`));
  await page.setViewportSize({width: 360, height: 740});
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  await page.setViewportSize({width: 1000, height: 900});
  if (width > 360) throw new Error(where(`on a 360 px wide screen the page is ${width} px wide`));
}

// ---------------------------------------------------------------------------------------------------------
// The page on a phone, the buttons that each do their own thing, the answers at their edges, the page kept
// offline and read by a screen reader.

// On a phone, the code stays on screen while the answers are typed: after an answer to the first question
// and to the last, the bar with the code is inside the screen, on one line with its copy button, clear of
// the field typed into, and shows mailcode's code; every field that Tab or Shift+Tab reaches is clear
// of it too.
async function checkCodeInView(page, url, where) {
  for (const [width, height] of [[320, 640], [360, 740]]) {
    await page.setViewportSize({width, height});
    await open(page, url);
    const look = () => page.evaluate(() => {
      const bar = document.querySelector('.result').getBoundingClientRect();
      const field = document.activeElement.getBoundingClientRect();
      const code = document.getElementById('code');
      const copy = document.getElementById('copy').getBoundingClientRect();
      const tops = new Set();
      for (const group of code.querySelectorAll('.group')) {
        for (const r of group.getClientRects()) tops.add(Math.round(r.top));
      }
      return {
        code: code.textContent,
        inside: bar.top >= 0 && bar.bottom <= innerHeight && bar.left >= 0 && bar.right <= innerWidth,
        covers: bar.top < field.bottom && field.top < bar.bottom,
        lines: tops.size,
        copyBeside: copy.top < bar.bottom && copy.bottom > bar.top && copy.right <= innerWidth,
        focused: document.activeElement.id,
      };
    });
    const answers = README_MAIL.map((a) => a[1]);
    await page.focus(control('purpose'));
    await page.keyboard.press('2');
    const first = await look();
    await jump(page, fragmentOf(README_MAIL.slice(0, -1)));
    await page.focus(control('rewardItem'));
    await page.keyboard.press('Control+A');
    await page.keyboard.type('20');
    const last = await look();
    const [afterFirst, afterLast] = await Promise.all([mailcodeCode(['2', '0', '0', '0', '0', '0', '0', '0', '0']), mailcodeCode(answers)]);
    for (const [what, s, expected] of [['the first answer', first, afterFirst], ['the last answer', last, afterLast]]) {
      if (!s.inside || s.covers || s.lines !== 1 || !s.copyBeside || s.code !== expected)
        throw new Error(where(`${width}×${height}, after ${what} (focus on ${s.focused}): ${JSON.stringify(s)}; mailcode's ${expected}`));
    }
    // Down the form and back up it: going up, each field comes into sight at the top, where the bar is.
    for (const [start, key] of [['purpose', 'Tab'], ['rewardItem', 'Shift+Tab']]) {
      await page.focus(control(start));
      for (;;) {
        const s = await look();
        if (s.covers) throw new Error(where(`${width}×${height}, by ${key}: the code's bar covers ${s.focused}, which has the focus`));
        await page.keyboard.press(key);
        if (!(await page.evaluate(() => Boolean(document.activeElement.closest('#mail'))))) break;
      }
    }
  }
  await page.setViewportSize({width: 1000, height: 900});
}

// On the narrowest phone the reader's box shows the whole of what is pasted into it, a code or a line of
// chat around one, with nothing to scroll; and the whole text reaches the core, which reads it as
// mailcode-decode reads the same line.
async function checkReaderBox(page, url, where) {
  await page.setViewportSize({width: 320, height: 640});
  await open(page, url);
  const ascii = [...README_CODE].map((c) => ASCII_FORMS.get(c) ?? c).join('').replaceAll(SEP, ' ');
  const texts = [README_CODE, README_CODE.replaceAll(SEP, ''), ascii, `  ${README_CODE.replaceAll(SEP, '\t')} `,
    `今日のメールです。コード: ${README_CODE} よろしくお願いします！`, `救助お願いします→${ascii}（地下7階）`, README_SLIP];
  const decoded = await decodeAll(texts.map((t) => t.replaceAll('\n', ' ')), where);
  for (const [k, text] of texts.entries()) {
    const s = await page.evaluate((t) => window.pageTest.paste(t), text);
    const box = await page.evaluate(() => {
      const e = document.getElementById('reader');
      const r = e.getBoundingClientRect();
      return {scroll: [e.scrollWidth - e.clientWidth, e.scrollHeight - e.clientHeight], left: r.left, right: r.right, value: e.value};
    });
    const shown = s.fields.map(([name, v]) => `${name}=${v}`).join(' ');
    const expected = decoded[k].fields ?? FIELDS.map((f) => `${f.name}=`).join(' ');
    if (box.scroll.some((n) => n > 0) || box.left < 0 || box.right > 320 || box.value !== text)
      throw new Error(where(`320 px: the reader does not show all of ${JSON.stringify(text)}: ${JSON.stringify(box)}`));
    if (shown !== expected || s.reason !== (decoded[k].reason ?? ''))
      throw new Error(where(`read ${JSON.stringify(text)}: the page shows "${shown}" / "${s.reason}", mailcode-decode "${expected}" / "${decoded[k].reason ?? ''}"`));
  }
  await page.setViewportSize({width: 1000, height: 900});
}

// The code read, as the page shows it beside its copy button, is the code as mailcode prints it, however
// it was pasted: for codes the form makes and for the one that only a second mail of a run makes.
async function checkReadCode(page, url, codes, rng, where) {
  const runOfTwo = await run(args.mailcode, [], ['2', '1', '1', '1', '1', '5', '150', '2', '3', '1',
    '1', '2', '2', '2', '2', '7', '2', '3', '0'].join('\n') + '\n');
  const second = (await fromCp932([runOfTwo.stdout]))[0].split('\n').filter((l) => CODE_LINE.test(l))[1];
  await open(page, url);
  for (const code of [second, ...codes.slice(0, 60)]) {
    const text = variant(rng, code);
    const shown = await page.evaluate((t) => {
      window.pageTest.paste(t);
      return document.getElementById('read-result').checkVisibility() ? document.getElementById('read-code').textContent : null;
    }, text);
    if (shown !== code) throw new Error(where(`read ${JSON.stringify(text)}: the page shows the code ${JSON.stringify(shown)}, not ${code}`));
  }
  const shown = await page.evaluate(() => {
    window.pageTest.paste('ABC');
    return document.getElementById('read-result').checkVisibility();
  });
  if (shown) throw new Error(where('a code read is shown for a text that is none'));
}

// Each suggestion button reads its own code: the fields that mailcode-decode reads from it.
async function checkEachSuggestion(page, url, where) {
  await open(page, url);
  const {list} = (await page.evaluate((t) => window.pageTest.paste(t), README_SLIP)).suggestions;
  const decoded = await decodeAll(list.map((s) => s.code), where);
  if (list.length < 2 || new Set(list.map((s) => s.code)).size !== list.length)
    throw new Error(where(`the suggestions for ${README_SLIP} are ${JSON.stringify(list)}`));
  for (const [k, s] of list.entries()) {
    await page.evaluate((t) => window.pageTest.paste(t), README_SLIP);
    await page.click(`#suggestion-list button[data-suggestion="${k}"]`);
    const after = await state(page);
    const reader = await page.inputValue('#reader');
    const fields = after.fields.map(([name, v]) => `${name}=${v}`).join(' ');
    if (reader !== s.code || fields !== decoded[k].fields)
      throw new Error(where(`suggestion ${k} (${s.code}) read ${reader}, fields "${fields}"; mailcode-decode "${decoded[k].fields}"`));
  }
}

// Each number's range is its field's, and Up and Down step within it: Up from the largest value stays
// there, Down from 0 stays at 0. The purpose's menu holds every purpose the field does.
async function checkRanges(page, url, where) {
  await open(page, url + '#purpose=3&rewardType=12');
  const boxes = await page.evaluate(() => [...document.querySelectorAll('#mail input')].filter((e) => e.checkVisibility())
    .map((e) => ({id: e.id, name: e.name.replace(/Other$/, ''), range: document.getElementById(e.getAttribute('aria-describedby').split(' ')[0]).textContent})));
  const names = boxes.map((b) => b.name).sort().join();
  const expectedNames = FIELDS.map((f) => f.name).filter((n) => n !== 'purpose').sort().join();
  if (names !== expectedNames) throw new Error(where(`the boxes for purpose 3 and another reward type are [${names}]`));
  const purposes = await page.evaluate(() => [...document.querySelectorAll('[data-question="purpose"] option')].map((o) => o.value));
  if (purposes.join() !== Array.from({length: MAX.purpose + 1}, (_, n) => n).join()) throw new Error(where(`the purposes are [${purposes}]`));
  for (const b of boxes) {
    const max = MAX[b.name];
    if (b.range !== `0–${max}`) throw new Error(where(`the range of ${b.name} reads ${b.range}, its field's is 0–${max}`));
    for (const [from, key, to] of [[max, 'ArrowUp', max], [max - 1, 'ArrowUp', max], [0, 'ArrowDown', 0], [1, 'ArrowDown', 0], [0, 'ArrowUp', 1]]) {
      await page.fill(`#${b.id}`, String(from));
      await page.press(`#${b.id}`, key);
      const value = await page.inputValue(`#${b.id}`);
      const invalid = await page.getAttribute(`#${b.id}`, 'aria-invalid');
      if (value !== String(to) || invalid) throw new Error(where(`${b.name} at ${from}, ${key}: ${value}${invalid ? ' (marked invalid)' : ''}, not ${to}`));
    }
  }
}

// An answer padded with zeros or white space past what the page hands the core: mailcode reads it as the
// number, so the page must not call it out of range; it says, in the reader's words for a text too long,
// that it is too long. The same answer within the bound is mailcode's number.
async function checkPaddedAnswers(page, url, where) {
  await open(page, url);
  const tooLong = (await page.evaluate(() => window.pageTest.paste('A'.repeat(1025)))).reason;
  const fits = (pad) => pad.repeat(1024 - 1) + '1';
  const cases = [['0'.repeat(1100) + '1', false], [' '.repeat(1100) + '1', false], ['　'.repeat(400) + '1', false],
    [fits('0'), true], [fits(' '), true]];
  for (const [text, valid] of cases) {
    await jump(page, `#purpose=0&dungeon=${encodeURIComponent(text)}`);
    const said = await page.textContent('[data-question="dungeon"] .error');
    const s = await state(page);
    const expected = await mailcodeCode(['0', text, '0', '0', '0', '0', '0', '0']);
    const one = await mailcodeCode(['0', '1', '0', '0', '0', '0', '0', '0']);
    const what = `dungeon of ${Buffer.byteLength(text)} bytes (${JSON.stringify(text.slice(0, 3))}… 1)`;
    if (expected !== one) throw new Error(where(`mailcode does not read the ${what} as 1`));
    if (valid ? s.code !== expected : s.code !== '' || !tooLong || !said.startsWith(tooLong) || !/too long/.test(said))
      throw new Error(where(`${what}: code ${JSON.stringify(s.code)}, "${said}"; mailcode's ${expected}, the reader's "${tooLong}"`));
  }
  await page.fill(control('dungeon'), '0'.repeat(2000) + '5', now);
  const said = await page.textContent('[data-question="dungeon"] .error');
  if (!said.startsWith(tooLong)) throw new Error(where(`2001 bytes typed into the dungeon: "${said}"`));
}

// The link down to the reader and the whole page by keyboard: Tab from the top reaches every control on
// the page, the first being the link, which takes the focus to the reader and leaves the fragment as it was.
async function checkKeyboard(page, url, where) {
  await page.setViewportSize({width: 360, height: 740});
  const hash = fragmentOf(README_MAIL) + '&code=' + encodeURIComponent(README_SLIP);
  await open(page, url + hash);
  const controls = await page.evaluate(() => [...document.querySelectorAll('a[href], button, input, select, textarea')]
    .filter((e) => e.checkVisibility() && !e.disabled).map((e, k) => (e.dataset.key = String(k))));
  const reached = new Set();
  await page.evaluate(() => document.activeElement?.blur());
  for (let n = 0; n < controls.length + 5; ++n) {
    await page.keyboard.press('Tab');
    const key = await page.evaluate(() => document.activeElement?.dataset.key);
    if (n === 0 && key !== '0') throw new Error(where(`the first Tab goes to ${key}, not to the link to the reader`));
    if (key !== undefined) reached.add(key);
  }
  const missed = controls.filter((k) => !reached.has(k));
  if (missed.length) throw new Error(where(`Tab never reaches these controls: ${missed.join()}`));
  await page.focus('.jump');
  await page.keyboard.press('Enter');
  const after = await page.evaluate(() => {
    const r = document.getElementById('reader').getBoundingClientRect();
    return {focused: document.activeElement.id, hash: location.hash, inside: r.top >= 0 && r.bottom <= innerHeight};
  });
  if (after.focused !== 'reader' || after.hash !== hash || !after.inside)
    throw new Error(where(`the link to the reader: focus on ${after.focused}, in sight ${after.inside}, fragment ${short(after.hash)}`));
  await page.setViewportSize({width: 1000, height: 900});
}

// No violation that axe-core finds, at a phone's width and a desktop's, in light and dark, with the
// reader's suggestions shown, with a code read, and with an answer marked wrong.
async function checkAxe(page, url, where) {
  // (Without its preload, which fetches the style sheets anew: a page from disk may not.)
  const hashes = [fragmentOf(README_MAIL) + '&code=' + encodeURIComponent(README_SLIP),
    fragmentOf(README_MAIL) + '&code=' + encodeURIComponent(README_CODE), '#purpose=3&dungeon=128&rewardType=12'];
  for (const [width, height] of [[360, 740], [1280, 800]]) {
    await page.setViewportSize({width, height});
    for (const colorScheme of ['light', 'dark']) {
      await page.emulateMedia({colorScheme});
      for (const hash of hashes) {
        await open(page, url + hash);
        await page.addScriptTag({path: axeFile});
        const violations = await page.evaluate(async () => (await window.axe.run(document, {resultTypes: ['violations'], preload: false}))
          .violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}` +
            `${v.nodes.length > 3 ? ` and ${v.nodes.length - 3} more` : ''}`));
        if (violations.length) throw new Error(where(`axe-core at ${width} px, ${colorScheme}, ${hash.slice(0, 40)}…: ${violations.join('; ')}`));
      }
    }
  }
  await page.emulateMedia({colorScheme: null});
  await page.setViewportSize({width: 1000, height: 900});
}

// The code read copied as it is printed; the link shared through the system's share sheet where there is
// one, and copied where there is none; either link opens the same mail, without the reader's text.
async function checkCopyAndShare(context, page, url, where) {
  const ascii = [...README_CODE].map((c) => ASCII_FORMS.get(c) ?? c).join('').replaceAll(SEP, '');
  await open(page, url + fragmentOf(README_MAIL) + '&code=' + encodeURIComponent(ascii));
  await page.click('#copy-read');
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  const said = await page.textContent('#copy-read-status');
  if (copied !== README_CODE || !said) throw new Error(where(`the code read was copied as ${JSON.stringify(copied)} ("${said}")`));

  const expected = await mailcodeCode(README_MAIL.map((a) => a[1]));
  for (const how of ['share', 'clipboard']) {
    await open(page, url + fragmentOf(README_MAIL) + '&code=' + encodeURIComponent(ascii));
    await typeInto(page, 'floor', '8');  // a change not yet written to the fragment when the button is pressed
    await page.evaluate((withShare) => {
      window.shared = null;
      Object.defineProperty(navigator, 'share', {configurable: true,
        value: withShare ? async (data) => { window.shared = data; } : undefined});
    }, how === 'share');
    await page.evaluate(() => navigator.clipboard.writeText(''));
    await page.click('#share');
    await page.waitForFunction(() => document.getElementById('share-status').textContent !== '');
    const link = await page.evaluate((h) => (h === 'share' ? window.shared?.url : navigator.clipboard.readText()), how);
    const other = await page.evaluate((h) => (h === 'share' ? navigator.clipboard.readText() : window.shared), how);
    if (!link?.startsWith(url) || link.includes('code=') || other) throw new Error(where(`${how}: the link is ${short(link ?? '')}, and ${JSON.stringify(other)} went the other way`));
    await open(page, link);
    const s = await state(page);
    const changed = await mailcodeCode(README_MAIL.map(([k, v]) => (k === 'floor' ? '8' : v)));
    if (s.code !== changed || s.code === expected) throw new Error(where(`${how}: the link opens the code ${s.code}, not ${changed}`));
  }
}

// Served over HTTP: the page can be installed, its service worker is ready and keeps every file of the
// build under the build's version, and with the network off a reload still makes codes. A new build's
// worker (another version) replaces the old cache.
async function checkOffline(browser, url, server, where) {
  const context = await browser.newContext();
  await context.addInitScript(pageHelpers);
  const problems = [];
  const page = await context.newPage();
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  const worker = fs.readFileSync(path.join(path.dirname(path.resolve(args.page)), 'service-worker.js'), 'utf8');
  const version = /const VERSION = '([0-9a-f]{16})';/.exec(worker)?.[1];
  const files = /const FILES = '([^']*)'/.exec(worker)?.[1].split(' ') ?? [];
  // The page's files, not the npm package's folder beside them.
  const built = fs.readdirSync(path.dirname(path.resolve(args.page)), {withFileTypes: true})
    .filter((f) => f.isFile() && f.name !== 'service-worker.js').map((f) => f.name).sort();
  if (!version || files.slice().sort().join() !== built.join())
    throw new Error(where(`the service worker has version ${version} and keeps [${files}]; the build has [${built}]`));
  try {
    await open(page, url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await context.newCDPSession(page);
    // A test's browser context is a private window, where nothing installs: that says nothing of the page.
    const installabilityErrors = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors
      .filter((e) => e.errorId !== 'in-incognito');
    const manifest = await cdp.send('Page.getAppManifest');
    if (installabilityErrors.length || manifest.errors.length)
      throw new Error(where(`not installable: ${JSON.stringify(installabilityErrors)} ${JSON.stringify(manifest.errors)}`));
    await checkManifest(page, url, where);
    const kept = await page.evaluate(async () => Promise.all((await caches.keys()).map(async (key) =>
      [key, (await (await caches.open(key)).keys()).map((r) => r.url.replace(/^.*\//, '')).sort()])));
    if (kept.length !== 1 || kept[0][0] !== `mailcode-web-${version}` || kept[0][1].join() !== built.join())
      throw new Error(where(`the caches are ${JSON.stringify(kept)}`));

    await context.setOffline(true);
    for (const target of [url, url.replace(/index\.html$/, '') + fragmentOf(README_MAIL)]) {
      await open(page, target);
      const controlled = await page.evaluate(() => Boolean(navigator.serviceWorker.controller));
      const s = await enterInPage(page, {purpose: '2', values: Object.fromEntries(README_MAIL)});
      const expected = await mailcodeCode(README_MAIL.map((a) => a[1]));
      if (!controlled || s.state.code !== expected) throw new Error(where(`offline, ${target}: code ${s.state.code}, mailcode's ${expected}`));
    }
    // And the same document reloaded, as a player does with the network gone.
    await page.reload();
    await page.waitForSelector('body[data-ready], .status.failed');
    const reloaded = await enterInPage(page, {purpose: '2', values: Object.fromEntries(README_MAIL.map(([k, v]) => [k, k === 'floor' ? '8' : v]))});
    const afterReload = await mailcodeCode(README_MAIL.map(([k, v]) => (k === 'floor' ? '8' : v)));
    if (reloaded.state.code !== afterReload) throw new Error(where(`offline, reloaded: code ${reloaded.state.code}, mailcode's ${afterReload}`));
    await context.setOffline(false);

    // The next build, as far as the browser can tell: another version of the worker.
    server.override('/service-worker.js', worker.replace(version, 'f'.repeat(16)));
    const after = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
      for (let n = 0; n < 100 && (await caches.keys()).join() !== 'mailcode-web-ffffffffffffffff'; ++n) await new Promise((done) => setTimeout(done, 50));
      return caches.keys();
    });
    if (after.join() !== 'mailcode-web-ffffffffffffffff') throw new Error(where(`after a new build the caches are [${after}]`));
  } finally {
    server.override('/service-worker.js', null);
    await context.close();
  }
  if (problems.length) throw new Error(where(problems.join('\n')));
}

// The manifest names the page, starts at it and has its colour; its icons are what they say they are: each
// of its size, a square one of 192 and of 512 pixels, and a maskable one that fills its square and keeps
// the envelope inside the circle that every mask leaves (40 % of the side from the centre).
async function checkManifest(page, url, where) {
  const found = await page.evaluate(async () => {
    const manifestUrl = document.querySelector('link[rel="manifest"]').href;
    const manifest = await (await fetch(manifestUrl)).json();
    const icons = [...manifest.icons, {src: document.querySelector('link[rel="apple-touch-icon"]').href, sizes: '180x180', type: 'image/png'}];
    const drawn = [];
    for (const icon of icons) {
      const image = new Image();
      image.src = new URL(icon.src, manifestUrl).href;
      await image.decode();
      const side = 256;
      const canvas = Object.assign(document.createElement('canvas'), {width: side, height: side});
      const g = canvas.getContext('2d');
      g.drawImage(image, 0, 0, side, side);
      const {data} = g.getImageData(0, 0, side, side);
      const corner = [...data.subarray(0, 3)];
      let seeThrough = 0;
      let outside = 0;
      let drawnInside = 0;
      for (let y = 0; y < side; ++y) {
        for (let x = 0; x < side; ++x) {
          const o = (y * side + x) * 4;
          if (data[o + 3] < 255) ++seeThrough;
          const differs = corner.some((c, k) => Math.abs(data[o + k] - c) > 8);
          const r = Math.hypot(x + 0.5 - side / 2, y + 0.5 - side / 2);
          if (differs && r > 0.4 * side) ++outside;
          if (differs && r <= 0.4 * side) ++drawnInside;
        }
      }
      drawn.push({src: icon.src, sizes: icon.sizes, type: icon.type, purpose: icon.purpose ?? 'any',
        natural: `${image.naturalWidth}x${image.naturalHeight}`, seeThrough, outside, drawnInside: drawnInside / side ** 2});
    }
    const theme = document.querySelector('meta[name="theme-color"]').content;
    return {manifest, drawn, theme, start: new URL(manifest.start_url, manifestUrl).href};
  });
  const {manifest: m, drawn} = found;
  const wrong = [];
  if (!m.name || !m.short_name || m.display !== 'standalone') wrong.push(`named ${m.name} / ${m.short_name}, shown ${m.display}`);
  if (found.start !== url.replace(/#.*/, '')) wrong.push(`starts at ${found.start}`);
  if (!m.theme_color || m.theme_color !== found.theme) wrong.push(`theme colour ${m.theme_color}, the page's ${found.theme}`);
  for (const d of drawn) {
    if (d.type === 'image/png' && d.natural !== d.sizes) wrong.push(`${d.src} is ${d.natural}, said to be ${d.sizes}`);
    if (d.type !== (d.src.endsWith('.svg') ? 'image/svg+xml' : 'image/png')) wrong.push(`${d.src} is said to be ${d.type}`);
    if (d.purpose.includes('maskable') && (d.seeThrough || d.outside || d.drawnInside < 0.05))
      wrong.push(`the maskable ${d.src} has ${d.seeThrough} pixels to see through, ${d.outside} drawn outside the mask's circle, ` +
        `${(100 * d.drawnInside).toFixed(1)} % drawn inside`);
  }
  const pngs = drawn.filter((d) => d.type === 'image/png' && d.purpose.includes('any')).map((d) => d.sizes);
  if (!pngs.includes('192x192') || !pngs.includes('512x512') || !drawn.some((d) => d.purpose.includes('maskable')))
    wrong.push(`the icons are ${drawn.map((d) => `${d.src} (${d.sizes}, ${d.purpose})`).join(', ')}`);
  if (wrong.length) throw new Error(where(`the manifest: ${wrong.join('; ')}`));
}

// The worker's version is the build's: the same files give the same version, and a change to any one of
// them (a byte of the script, of the core, of an icon) another, so that a new build replaces the old cache.
async function checkWorkerVersion(where) {
  const built = path.dirname(path.resolve(args.page));
  const source = path.join(__dirname, '..');
  const versionOf = (text) => /const VERSION = '([0-9a-f]{16})';/.exec(text)?.[1];
  const version = versionOf(fs.readFileSync(path.join(built, 'service-worker.js'), 'utf8'));
  const files = /const FILES = '([^']*)'/.exec(fs.readFileSync(path.join(built, 'service-worker.js'), 'utf8'))[1].split(' ');
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'mailcode-web-'));
  try {
    const versions = [];
    for (const changed of [null, 'page.js', 'mailcode-core.js', 'icon-maskable-512.png']) {
      for (const file of files) fs.copyFileSync(path.join(built, file), path.join(scratch, file));
      if (changed) {
        const bytes = fs.readFileSync(path.join(scratch, changed));
        bytes[bytes.length >> 1] ^= 1;
        fs.writeFileSync(path.join(scratch, changed), bytes);
      }
      const output = path.join(scratch, 'service-worker.js');
      const r = await run(args.cmake ?? 'cmake', [`-DSOURCE=${path.join(source, 'service-worker.js')}`, `-DOUTPUT=${output}`,
        `-DDIR=${scratch}`, `-DFILES=${files.join(';')}`, '-P', path.join(source, 'service-worker.cmake')]);
      if (r.status !== 0) throw new Error(where(`versioning the worker failed: ${r.stderr.toString().slice(0, 300)}`));
      versions.push([changed ?? 'nothing', versionOf(fs.readFileSync(output, 'utf8'))]);
    }
    if (versions[0][1] !== version || new Set(versions.map((v) => v[1])).size !== versions.length)
      throw new Error(where(`the build's worker has version ${version}; with a byte changed in: ${versions.map((v) => v.join(' → ')).join(', ')}`));
  } finally {
    fs.rmSync(scratch, {recursive: true, force: true});
  }
}

// The page at the widths of a small phone, a common one and a desktop, for a person to look at.
async function screenshots(browser, url, dir) {
  fs.mkdirSync(dir, {recursive: true});
  const hash = fragmentOf(README_MAIL) + '&code=' + encodeURIComponent(README_SLIP);
  for (const [width, height] of [[320, 640], [360, 740], [1280, 800]]) {
    const page = await browser.newPage({viewport: {width, height}});
    await open(page, url + hash);
    await page.screenshot({path: path.join(dir, `page-${width}.png`), fullPage: true});
    // Scrolled to the last answer, with the code's bar over the questions.
    await page.focus(control('rewardItem'));
    await page.screenshot({path: path.join(dir, `page-${width}-last-answer.png`)});
    await page.close();
  }
}

async function screenshot(browser, url, file) {
  const page = await browser.newPage({viewport: {width: 980, height: 600}});
  await open(page, url + fragmentOf(README_MAIL) + '&code=' + encodeURIComponent(await mailcodeCode(README_MAIL.map((a) => a[1]))));
  await page.screenshot({path: file, fullPage: true});
  await page.close();
}

// ---------------------------------------------------------------------------------------------------------
// Plumbing.

function parseArgs(list) {
  const out = {};
  for (let i = 0; i < list.length; i += 2) {
    if (!list[i].startsWith('--') || list[i + 1] === undefined) quit(`bad arguments: ${list.join(' ')}`);
    out[list[i].slice(2)] = list[i + 1];
  }
  for (const need of ['page', 'mailcode', 'decode', 'encode']) if (!out[need]) quit(`--${need} is needed`);
  return out;
}

function quit(message) {
  console.error(`web_page: ${message}`);
  process.exit(1);
}

function findChromium() {
  return chromiumOnThisMachine() ??
         quit('no chromium on the PATH; install it (tools/install-deps --all does) or set MAILCODE_CHROMIUM');
}

// A small generator with a seed, so that a failure can be run again (mulberry32).
function randomGenerator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Runs a program with `input` on standard input; its output and status, or an error after 20 s.
function run(file, argv, input) {
  return new Promise((resolve, reject) => {
    const child = spawn(file, argv, {stdio: ['pipe', 'pipe', 'pipe']});
    const stdout = [];
    const stderr = [];
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error(`${file} took too long`)); }, 20_000);
    child.stdout.on('data', (d) => stdout.push(d));
    child.stderr.on('data', (d) => stderr.push(d));
    child.on('error', (e) => { clearTimeout(timer); reject(e); });
    child.on('close', (status) => {
      clearTimeout(timer);
      resolve({status, stdout: Buffer.concat(stdout), stderr: Buffer.concat(stderr)});
    });
    child.stdin.on('error', () => {});  // a program that stops reading early shows in its status
    child.stdin.end(input);
  });
}

// The programs write code page 932 to pipes; glibc's iconv reads it exactly (～ included).
async function fromCp932(buffers) {
  const mark = Buffer.from('\n\x01\n');
  const joined = Buffer.concat(buffers.flatMap((b, k) => (k ? [mark, b] : [b])));
  const o = await run('iconv', ['-f', 'CP932', '-t', 'UTF-8'], joined);
  if (o.status !== 0) throw new Error(`iconv: ${o.stderr}`);
  return o.stdout.toString('utf8').split('\n\x01\n');
}

async function inPool(items, size, f) {
  const results = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const k = next++;
      results[k] = await f(items[k]);
    }
  };
  await Promise.all(Array.from({length: Math.min(size, items.length)}, worker));
  return results;
}

// A static server for the page's folder on 127.0.0.1, on a free port, for GET only. It keeps each
// request's path and the status it answered.
function serve(root) {
  const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
    '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png'};
  const requests = [];
  const overrides = new Map();
  const server = http.createServer((req, res) => {
    res.on('finish', () => requests.push({url: req.url.slice(0, 80), status: res.statusCode}));
    if (req.method === 'GET' && overrides.has(req.url)) {
      res.writeHead(200, {'content-type': types[path.extname(req.url)]}).end(overrides.get(req.url));
      return;
    }
    let file = '';
    try {
      file = path.join(root, decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, ''));
    } catch { /* a malformed path: not found */ }
    if (req.method !== 'GET' || !file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {'content-type': types[path.extname(file)] ?? 'application/octet-stream'});
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}`,
      requests,
      // Serves `text` for this path instead of the file, or the file again for null.
      override: (where, text) => (text === null ? overrides.delete(where) : overrides.set(where, text)),
      close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
    }));
  });
}
