// The mail code page: a form that makes a mail's code and a box that reads one, both through the C++
// core (mailcode-core.js, WebAssembly inside). The page's state lives in the URL's fragment:
// #purpose=2&dungeon=12&... for the form, and &code=... for the reader's text when there is any.
'use strict';

(() => {
  // A short English hint beside each question; the questions themselves come from the core.
  const HINTS = {
    purpose: 'Purpose',
    dungeon: 'Dungeon number',
    floor: 'Floor',
    rescueText: 'Rescue message text',
    mailId: 'Mail ID',
    client: 'Client',
    target: 'Target (purposes 2 and 3)',
    searchItem: 'Item to search for (purposes 3 to 7)',
    rewardType: 'Reward type',
    rewardItem: 'Reward item (none with reward types 0 and 1)',
  };
  const OTHER = 'other';
  // The decoder's reasons in English, by the names the core gives them: each one's number (the length
  // found or the place of the bad character), the field's name, the longest text the core reads, and
  // the value the code holds in the field and the value the rest of the mail gives it.
  const MISTYPED = 'a character is likely mistyped';
  const REASON_HINTS = {
    tooLong: (n, field, most) => `line too long: a code to read is at most ${most} bytes`,
    wrongLength: (n) => `a code has 17 characters; this has ${n}`,
    notACodeCharacter: (n) => `character ${n} is not one of the code's characters`,
    checksumMismatch: () => `the checksum does not match: ${MISTYPED}`,
    notEncoded: () => `no mail has a code like this: ${MISTYPED}`,
    notWritten: (n, field, most, value, expected) => (field
      ? `the ${(HINTS[field] ?? field).replace(/ \(.*\)$/, '')} is ${value}, but in this mail it would be ${expected}: ${MISTYPED}`
      : `a part of the code that no question sets holds a value: ${MISTYPED}`),
  };

  const $ = (id) => document.getElementById(id);
  const el = (tag, props = {}, ...children) => {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(props)) {
      if (k === 'text') e.textContent = v;
      else if (k === 'class') e.className = v;
      else e.setAttribute(k, v);
    }
    e.append(...children);
    return e;
  };
  const hint = (text) => el('span', {class: 'hint', lang: 'en', text});
  // Between the groups of a code.
  const SEP = '　';

  // The core's functions, through the same wrapper as the npm package's (mailcode-api.js).
  function wrap(api) {
    const {asks, encode, answer, read, readField, readReason, reasonName, reasonNumber,
      reasonField, reasonValue, reasonExpected, readSuggestions, suggestionMarks, suggestionCut, suggestionsHead,
      hand, capacity} = api.core;
    const fields = api.fields;
    // The decoder's words for a text longer than it reads: those for an answer too long for the buffer.
    read(capacity + 1);
    const tooLong = readReason();
    const reasons = api.core.reasonNames().split(' ');
    const unhinted = reasons.filter((name) => !REASON_HINTS[name]);
    if (unhinted.length) throw new Error(`no English for the reasons ${unhinted}`);
    // The codes near the text last read, each with its change in words and the places of the change
    // among the code's characters; and the words for how many more were found, or ''.
    const suggestions = () => {
      const list = [];
      let more = '';
      for (const line of readSuggestions().split('\n')) {
        const tab = line.indexOf('\t');
        if (tab < 0) continue;
        if (tab === 0) {
          more = line.slice(1);
          continue;
        }
        const bits = suggestionMarks(list.length);
        list.push({
          code: line.slice(0, tab),
          change: line.slice(tab + 1),
          marks: Array.from({length: 17}, (_, n) => n).filter((n) => bits & (1 << n)),
          cut: suggestionCut(list.length),
        });
      }
      return {list, more};
    };
    return {
      fields,
      reasons,
      suggestionsHead,
      tooLong,
      capacity,
      // Whether the core can be given this text at all.
      fits: (text) => hand(text) <= capacity,
      asks: (i, purpose) => asks(i, purpose) === 1,
      encode: (values) => encode(...values),
      // The value that `mailcode` reads from this answer to field i, when it is one the field holds; or null.
      answer(i, text) {
        const v = answer(i, hand(text));
        return v < 0 ? null : v;
      },
      // The text as mailcode-decode reads it: its fields when it is a code, its reason when it is
      // rejected, or neither when it is blank.
      read(text) {
        const ok = read(hand(text)) === 1;
        const name = reasonName();
        return {
          ok,
          values: ok ? fields.map((f) => readField(f.index)) : null,
          reason: readReason(),
          reasonName: name,
          hint: name ? REASON_HINTS[name](reasonNumber(), reasonField(), capacity, reasonValue(), reasonExpected()) : '',
          suggestions: ok ? {list: [], more: ''} : suggestions(),
        };
      },
    };
  }

  // "label(0:a、1:b、9:c)" → [{value: '0', text: '0:a'}, ...]: the kinds a question lists.
  function listedChoices(question) {
    const list = /\(([^()]*)\)$/.exec(question);
    if (!list) throw new Error(`no list of choices in ${question}`);
    return list[1].split('、').map((entry) => {
      const m = /^([0-9]+):/.exec(entry);
      if (!m) throw new Error(`not a numbered choice: ${entry}`);
      return {value: m[1], text: entry};
    });
  }

  function start(core) {
    const form = $('mail');
    const byName = Object.fromEntries(core.fields.map((f) => [f.name, f]));
    const purposeField = byName.purpose;
    const rewardField = byName.rewardType;
    // The menu, and the purposes past its end that the field holds too; they take the way of the last.
    const purposeChoices = Array.from({length: purposeField.max + 1},
      (_, n) => ({value: String(n), text: purposeField.menu[n] ?? String(n)}));
    const rewardChoices = listedChoices(rewardField.question);

    // The form: one .question per field, in the order the program asks them.
    const controls = {};  // name → {row, input (text or select), other (text, for the reward type), error}
    for (const f of core.fields) {
      const id = `q-${f.name}`;
      const row = el('div', {class: 'question', 'data-question': f.name});
      const error = el('p', {class: 'error', id: `${id}-error`, hidden: ''});
      const range = el('span', {class: 'range', id: `${id}-range`, text: `0–${f.max}`});
      row.append(el('label', {for: id}, el('span', {class: 'ask', text: f.question}), ' ', hint(HINTS[f.name] ?? f.name)));
      const c = {row, error, field: f};
      if (f === purposeField || f === rewardField) {
        const choices = f === purposeField ? purposeChoices : rewardChoices;
        c.input = el('select', {id, name: f.name, 'aria-describedby': error.id},
          ...choices.map((ch) => el('option', {value: ch.value, text: ch.text})));
        row.append(c.input);
        if (f === rewardField) {
          c.input.append(el('option', {value: OTHER, text: 'その他 (other)'}));
          c.other = el('input', {id: `${id}-other`, name: `${f.name}Other`, type: 'text', inputmode: 'numeric',
            autocomplete: 'off', 'aria-describedby': `${range.id} ${error.id}`});
          c.otherLine = el('span', {class: 'other', hidden: ''},
            el('label', {for: c.other.id, text: 'その他の種類 '}, hint('other type'), ' '), c.other, ' ', range);
          row.append(' ', c.otherLine);
        }
      } else {
        c.input = el('input', {id, name: f.name, type: 'text', inputmode: 'numeric', autocomplete: 'off',
          'aria-describedby': `${range.id} ${error.id}`});
        row.append(c.input, ' ', range);
      }
      row.append(error);
      controls[f.name] = c;
      form.append(row);
    }

    // The reasons the reader may give, for whoever checks that each has its English.
    $('reason').dataset.reasons = core.reasons.join(' ');

    // The reader's table, one row per field.
    const cells = {};
    for (const f of core.fields) {
      const value = el('td', {'data-field': f.name});
      const meaning = el('td', {class: 'meaning'});
      $('fields').append(el('tr', {}, el('th', {scope: 'row'}, f.label, ' ', hint(f.name)), value, meaning));
      cells[f.name] = {value, meaning};
    }

    // The text a control stands for, as the fragment carries it.
    const rawOf = (c) => {
      if (c.input.tagName !== 'SELECT') return c.input.value;
      if (c.other && c.input.value === OTHER) return c.other.value;
      if (c.input.value === '') return c.input.dataset.raw ?? '';  // a fragment's purpose that the menu lacks
      return c.input.value;
    };
    const answerOf = (f, text) => core.answer(f.index, text);
    const hasOption = (c, value) => [...c.input.options].some((o) => o.value === value && o.value !== OTHER);
    const setRaw = (c, text) => {
      const v = c.input.tagName === 'SELECT' ? answerOf(c.field, text) : null;
      if (c.input.tagName !== 'SELECT') {
        c.input.value = text;
      } else if (hasOption(c, text) || (v !== null && hasOption(c, String(v)))) {
        c.input.value = hasOption(c, text) ? text : String(v);  // a menu entry however it was written
        if (c.other) c.other.value = '';
      } else if (c.other) {
        c.input.value = OTHER;
        c.other.value = text;
      } else {
        c.input.value = '';  // no such entry: nothing chosen, and the text kept for the fragment
        c.input.dataset.raw = text;
      }
      if (c.input.value !== '') delete c.input.dataset.raw;
    };
    const purposeOf = () => answerOf(purposeField, rawOf(controls.purpose));
    const asked = (f, purpose) => purpose !== null && core.asks(f.index, purpose);

    const setInvalid = (c, message) => {
      const target = c.other && c.input.value === OTHER ? c.other : c.input;
      for (const e of [c.input, c.other]) if (e) e.removeAttribute('aria-invalid');
      c.row.classList.toggle('invalid', message !== '');
      c.error.hidden = message === '';
      c.error.textContent = message;
      if (message) target.setAttribute('aria-invalid', 'true');
    };

    // Shows the questions the purpose asks, checks every answer and shows the code or nothing.
    function update() {
      const purpose = purposeOf();
      const values = [];
      let valid = true;
      for (const f of core.fields) {
        const c = controls[f.name];
        const isAsked = f === purposeField || asked(f, purpose);
        c.row.hidden = !isAsked;
        if (c.otherLine) c.otherLine.hidden = c.input.value !== OTHER;
        if (!isAsked) {
          values.push(0);  // a question not asked leaves a new record's 0
          setInvalid(c, '');
          continue;
        }
        const max = f.max;
        const v = answerOf(f, rawOf(c));
        const ok = v !== null;
        // An answer padded past what the core is given may still be a number to mailcode: not one out of
        // range, then, but too long for this page.
        setInvalid(c, ok ? '' : !core.fits(rawOf(c)) ? `${core.tooLong} (too long: the page reads at most ${core.capacity} bytes of an answer)`
          : f === purposeField ? `0～${max}から選んでください (choose one of 0 to ${max})`
          : `0～${max}の数を入れてください (a whole number from 0 to ${max})`);
        valid &&= ok;
        values.push(ok ? v : 0);
      }
      const code = valid ? core.encode(values) : '';
      showCode(code);
      $('code-missing').hidden = code !== '';
      $('copy').disabled = code === '';
      $('copy-status').textContent = '';
      $('share-status').textContent = '';
    }

    // The code in its groups, each kept on one line; the separators between them stay in its text.
    function showCode(code, where = $('code')) {
      const parts = code === '' ? [] : code.split(SEP);
      where.replaceChildren(
        ...parts.flatMap((group, k) => [...(k ? [SEP] : []), el('span', {class: 'group', text: group})]));
    }

    // The reader's last result, for the button that takes it into the form and for the fragment.
    let lastRead = null;
    function updateReader() {
      const r = core.read($('reader').value);
      lastRead = r;
      $('reason').textContent = r.reason;
      $('reason-hint').textContent = r.hint;
      $('reason').dataset.reason = r.reasonName;
      if (r.reasonName) $('reader').setAttribute('aria-invalid', 'true');
      else $('reader').removeAttribute('aria-invalid');
      $('to-form').disabled = !r.ok;
      $('to-form-status').textContent = '';
      // The code found, as the programs print it: a valid code is one that the encoder makes of its fields.
      const found = r.ok ? core.encode(r.values) : '';
      showCode(found, $('read-code'));
      $('read-result').hidden = found === '';
      $('copy-read-status').textContent = '';
      fitReader();
      showSuggestions(r.suggestions);
      for (const f of core.fields) {
        const v = r.ok ? r.values[f.index] : null;
        cells[f.name].value.textContent = v === null ? '' : String(v);
        // A purpose past the menu has no words of its own.
        const choices = f === purposeField ? purposeChoices.slice(0, purposeField.menu.length)
          : f === rewardField ? rewardChoices : [];
        cells[f.name].meaning.textContent = choices.find((ch) => v !== null && ch.value === String(v))?.text ?? '';
      }
    }

    // The codes near a rejected text, each a button that reads it, with the characters changed marked.
    $('suggest-word').textContent = core.suggestionsHead;
    function showSuggestions({list, more}) {
      $('suggestions').hidden = list.length === 0;
      $('suggestion-list').replaceChildren(...list.map((s, k) => {
        const groups = [];
        let n = 0;
        for (const group of s.code.split(SEP)) {
          const g = el('span', {class: 'group'});
          for (const c of group) {
            if (n === s.cut) g.append(el('span', {class: 'cut'}));
            g.append(s.marks.includes(n) ? el('mark', {text: c}) : c);
            ++n;
          }
          groups.push(g);
        }
        if (s.cut === n) groups[groups.length - 1].append(el('span', {class: 'cut'}));
        const code = el('span', {class: 'suggested-code'}, ...groups.flatMap((g, i) => [...(i ? [SEP] : []), g]));
        const button = el('button', {type: 'button', class: 'suggestion', 'data-suggestion': String(k)},
          code, ' ', el('span', {class: 'change', text: s.change}));
        button.addEventListener('click', () => readSuggestion(s.code));
        return el('li', {}, button);
      }));
      const count = /[0-9]+/.exec(more)?.[0];
      $('suggest-more').replaceChildren(...(more ? [more, ' ', hint(`${count} more`)] : []));
      $('suggest-more').hidden = more === '';
    }
    // A suggestion taken is a step of its own; the focus goes on to the button that opens it in the form.
    function readSuggestion(code) {
      endStep();
      $('reader').value = code;
      updateReader();
      write(true);
      $('to-form').focus();
    }

    // The reader's box grows with its text, as far as the style lets it. A text longer than the core reads
    // takes the most at once, in lines that are not wrapped: wrapping megabytes takes a browser minutes.
    function fitReader() {
      const box = $('reader');
      const long = box.value.length > core.capacity;
      box.classList.toggle('long', long);
      box.style.height = '';
      box.style.height = long ? '100em' : `${box.scrollHeight + box.offsetHeight - box.clientHeight}px`;
    }

    // The fragment of the page as it stands: the answers asked (0s left out but for the purpose) and the
    // reader's text, unless left out.
    function fragment(withReader = true) {
      const purpose = purposeOf();
      const parts = [];
      for (const f of core.fields) {
        if (f !== purposeField && !asked(f, purpose)) continue;
        const raw = rawOf(controls[f.name]);
        if (f === purposeField || raw !== '0') parts.push(`${f.name}=${encodeURIComponent(raw)}`);
      }
      // A text too long to read is left out: it would only make the link too long to follow.
      if (withReader && $('reader').value !== '' && lastRead?.reasonName !== 'tooLong')
        parts.push(`code=${encodeURIComponent($('reader').value)}`);
      return `#${parts.join('&')}`;
    }

    // Sets the page from a fragment: a field it does not give is 0, one its purpose does not ask is 0
    // whatever it gives, and the reader gets its code or nothing. Values are percent-encoded; a '+' is
    // a plus sign.
    let shownHash = null;
    function apply(hash) {
      const given = new Map();
      for (const part of hash.replace(/^#/, '').split('&')) {
        if (part === '') continue;
        const eq = part.indexOf('=');
        const key = eq < 0 ? part : part.slice(0, eq);
        const raw = eq < 0 ? '' : part.slice(eq + 1);
        let value = raw;
        try { value = decodeURIComponent(raw); } catch { /* a stray '%': taken as it stands */ }
        given.set(key, value);
      }
      setRaw(controls.purpose, given.get('purpose') ?? '0');
      const purpose = purposeOf();
      for (const f of core.fields) {
        if (f === purposeField) continue;
        setRaw(controls[f.name], asked(f, purpose) ? given.get(f.name) ?? '0' : '0');
      }
      $('reader').value = given.get('code') ?? '';
      shownHash = hash;
      update();
      updateReader();
    }

    // The fragment follows every change, and each box changed is a step of the history: its first change
    // makes a new history entry, and the rest replace that entry until the box is left (or a choice is
    // made from a menu), which ends the step. Replacements wait for a pause in typing, since a browser
    // takes only so many history changes a second.
    let inStep = false;  // whether the current history entry belongs to the step under way
    let waiting = false;  // whether a replacement waits for the pause
    let timer = 0;
    function write(push) {
      clearTimeout(timer);
      waiting = false;
      const hash = fragment();
      if (hash === location.hash) return false;
      if (push) history.pushState(null, '', hash);
      else history.replaceState(null, '', hash);
      shownHash = location.hash;
      return true;
    }
    function changed() {
      if (!inStep) {
        inStep = write(true);
        return;
      }
      waiting = true;
      clearTimeout(timer);
      timer = setTimeout(() => write(false), 250);
    }
    function endStep() {
      if (waiting) write(false);
      inStep = false;
    }

    form.addEventListener('submit', (e) => e.preventDefault());
    form.addEventListener('input', (e) => {
      if (e.target.tagName === 'SELECT') delete e.target.dataset.raw;
      update();
      changed();
    });
    for (const box of [form, $('reader')]) {
      box.addEventListener('change', endStep);
      box.addEventListener('focusout', endStep);
    }
    form.addEventListener('keydown', (e) => {
      // Up and down step a number within its range.
      const c = Object.values(controls).find((x) => x.input === e.target || x.other === e.target);
      if (!c || e.target.tagName !== 'INPUT' || (e.key !== 'ArrowUp' && e.key !== 'ArrowDown')) return;
      const max = c.field.max;
      const v = answerOf(c.field, e.target.value);
      const next = v !== null ? Math.min(max, Math.max(0, v + (e.key === 'ArrowUp' ? 1 : -1))) : 0;
      e.preventDefault();
      e.target.value = String(next);
      e.target.dispatchEvent(new Event('input', {bubbles: true}));
    });
    $('reader').addEventListener('input', () => { updateReader(); changed(); });
    // Back, forward or a fragment typed into the address bar: changes not yet written are dropped.
    const onNavigate = () => {
      if (location.hash === shownHash) return;
      clearTimeout(timer);
      waiting = false;
      inStep = false;
      apply(location.hash);
    };
    window.addEventListener('popstate', onNavigate);
    window.addEventListener('hashchange', onNavigate);
    window.addEventListener('pagehide', () => { if (waiting) write(false); });

    // The code read, opened in the form as a step of its own. A code whose fields the form's questions
    // cannot all set (a help-someone mail that names a target) comes out as another code; the page says so.
    $('to-form').addEventListener('click', () => {
      if (!lastRead?.ok) return;
      const values = lastRead.values;
      endStep();
      const purpose = values[purposeField.index];
      for (const f of core.fields)
        setRaw(controls[f.name], f === purposeField || asked(f, purpose) ? String(values[f.index]) : '0');
      update();
      write(true);
      const made = core.read($('code').textContent);
      const same = made.ok && made.values.every((v, i) => v === values[i]);
      $('to-form-status').textContent = same ? ''
        : 'フォームではこれと同じコードは作れません ' +
          '(the form cannot make this very code: the questions of one mail do not set all it holds)';
      controls.purpose.input.focus();
    });

    // Copies a text through the clipboard interface; without it (or its permission), selects the text as
    // the page shows it in `shown`, or in a box of its own, and copies that the old way.
    async function copyText(text, shown) {
      try {
        await navigator.clipboard.writeText(text);
        return true;
      } catch {
        const focused = document.activeElement;
        const box = shown ? null : document.body.appendChild(el('textarea', {class: 'offscreen', readonly: ''}));
        if (box) {
          box.value = text;
          box.select();
        } else {
          const range = document.createRange();
          range.selectNodeContents(shown);
          getSelection().removeAllRanges();
          getSelection().addRange(range);
        }
        const copied = document.execCommand('copy');
        box?.remove();
        focused?.focus();  // back on the button, which a selected box would have taken it from
        return copied;
      }
    }
    // A short word on what a button did, gone after a few seconds.
    const timers = new Map();
    function say(status, text) {
      clearTimeout(timers.get(status));
      status.textContent = text;
      timers.set(status, setTimeout(() => { status.textContent = ''; }, 4000));
    }
    for (const [button, shown, status] of [['copy', 'code', 'copy-status'], ['copy-read', 'read-code', 'copy-read-status']]) {
      $(button).addEventListener('click', async () => {
        const code = $(shown).textContent;
        if (code === '') return;
        const copied = await copyText(code, $(shown));
        say($(status), copied ? 'コピーしました (copied)' : 'コピーできません: 選んでコピーしてください (select and copy it)');
      });
    }

    // The link to the mail in the form (the reader's text left out), through the system's share sheet
    // where the browser has one, else to the clipboard.
    $('share').disabled = false;
    $('share').addEventListener('click', async () => {
      endStep();
      const url = location.href.replace(/#.*/, '') + fragment(false);
      if (navigator.share) {
        try {
          await navigator.share({title: document.title, url});
          say($('share-status'), '共有しました (shared)');
          return;
        } catch (e) {
          if (e.name === 'AbortError') return;  // the share sheet was closed
        }
      }
      const copied = await copyText(url);
      say($('share-status'), copied ? 'リンクをコピーしました (link copied)'
        : 'コピーできません: アドレス欄からコピーしてください (copy it from the address bar)');
    });

    // The way down to the reader on a phone, which leaves the fragment (the page's state) alone.
    document.querySelector('.jump').addEventListener('click', (e) => {
      e.preventDefault();
      $('read-title').scrollIntoView({block: 'start'});
      $('reader').focus({preventScroll: true});
    });
    addEventListener('resize', fitReader);

    apply(location.hash);
    $('status').hidden = true;
    document.body.setAttribute('data-ready', '');
  }

  function fail(error) {
    $('status').textContent = `読み込めませんでした (could not load): ${error}`;
    $('status').classList.add('failed');
  }

  try {
    MailCore().then((m) => start(wrap(mailcodeApi(m)))).catch(fail);
  } catch (error) {
    fail(error);
  }

  // Served from a host, the page keeps its files for use offline (service-worker.js); opened from disk, it
  // has them already, and browsers run no service worker there.
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    navigator.serviceWorker.register('service-worker.js').catch(() => { /* the page works without it */ });
  }
})();
