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
    searchItem: 'Item to search for (purposes 3 and 4)',
    rewardType: 'Reward type',
    rewardItem: 'Reward item (none with reward types 0 and 1)',
  };
  const OTHER = 'other';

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

  // Decimal digits, ASCII or full-width, as the program reads them; NaN for anything else.
  const parseNumber = (text) => {
    const t = text.trim().replace(/[０-９]/g, (c) => String.fromCharCode(c.charCodeAt(0) - 0xfee0));
    return /^[0-9]+$/.test(t) ? Number(t) : NaN;
  };

  function wrap(m) {
    const fn = (name, ret, args) => m.cwrap(name, ret, args);
    const count = fn('mailcode_field_count', 'number', [])();
    const name = fn('mailcode_field_name', 'string', ['number']);
    const label = fn('mailcode_field_label', 'string', ['number']);
    const width = fn('mailcode_field_width', 'number', ['number']);
    const question = fn('mailcode_question', 'string', ['number', 'number']);
    const asks = fn('mailcode_asks', 'number', ['number', 'number']);
    const encode = fn('mailcode_encode', 'string', Array(count).fill('number'));
    const read = fn('mailcode_read', 'number', ['string', 'number']);
    const readField = fn('mailcode_read_field', 'number', ['number']);
    const readReason = fn('mailcode_read_reason', 'string', []);
    const fields = [];
    for (let i = 0; i < count; ++i) {
      const lines = [];
      for (let n = 0, q; (q = question(i, n)) !== ''; ++n) lines.push(q);
      fields.push({index: i, name: name(i), label: label(i), max: 2 ** width(i) - 1, question: lines[0], menu: lines.slice(1)});
    }
    return {
      fields,
      asks: (i, purpose) => asks(i, purpose) === 1,
      encode: (values) => encode(...values),
      read(text) {
        const ok = read(text, m.lengthBytesUTF8(text)) === 1;
        return {ok, values: ok ? fields.map((f) => readField(f.index)) : null, reason: readReason()};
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
    const purposeChoices = purposeField.menu.map((text, n) => ({value: String(n), text}));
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
    const setRaw = (c, text) => {
      if (c.input.tagName !== 'SELECT') {
        c.input.value = text;
      } else if ([...c.input.options].some((o) => o.value === text && o.value !== OTHER)) {
        c.input.value = text;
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
    const purposeOf = () => parseNumber(controls.purpose.input.value);
    const asked = (f, purpose) => Number.isInteger(purpose) && core.asks(f.index, purpose);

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
        const max = f === purposeField ? purposeChoices.length - 1 : f.max;
        const v = parseNumber(rawOf(c));
        const ok = Number.isInteger(v) && v <= max;
        setInvalid(c, ok ? '' : f === purposeField ? `0～${max}から選んでください (choose one of 0 to ${max})`
          : `0～${max}の数を入れてください (a whole number from 0 to ${max})`);
        valid &&= ok;
        values.push(ok ? v : 0);
      }
      const code = valid ? core.encode(values) : '';
      $('code').textContent = code;
      $('code-missing').hidden = code !== '';
      $('copy').disabled = code === '';
      $('copy-status').textContent = '';
    }

    function updateReader() {
      const text = $('reader').value;
      const r = text.trim() === '' ? null : core.read(text);
      $('reason').textContent = r && !r.ok ? r.reason : '';
      if (r && !r.ok) $('reader').setAttribute('aria-invalid', 'true');
      else $('reader').removeAttribute('aria-invalid');
      for (const f of core.fields) {
        const v = r && r.ok ? r.values[f.index] : null;
        cells[f.name].value.textContent = v === null ? '' : String(v);
        const choices = f === purposeField ? purposeChoices : f === rewardField ? rewardChoices : [];
        cells[f.name].meaning.textContent = choices.find((ch) => v !== null && ch.value === String(v))?.text ?? '';
      }
    }

    // The fragment of the page as it stands: the answers asked (0s left out but for the purpose) and the
    // reader's text.
    function fragment() {
      const purpose = purposeOf();
      const parts = [];
      for (const f of core.fields) {
        if (f !== purposeField && !asked(f, purpose)) continue;
        const raw = rawOf(controls[f.name]);
        if (f === purposeField || raw !== '0') parts.push(`${f.name}=${encodeURIComponent(raw)}`);
      }
      if ($('reader').value !== '') parts.push(`code=${encodeURIComponent($('reader').value)}`);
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
      const v = parseNumber(e.target.value);
      const next = Number.isInteger(v) ? Math.min(max, Math.max(0, v + (e.key === 'ArrowUp' ? 1 : -1))) : 0;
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

    $('copy').addEventListener('click', async () => {
      const code = $('code').textContent;
      if (code === '') return;
      let copied = false;
      try {
        await navigator.clipboard.writeText(code);
        copied = true;
      } catch {
        // Without the clipboard interface (or its permission): copy the selected code the old way.
        const range = document.createRange();
        range.selectNodeContents($('code'));
        getSelection().removeAllRanges();
        getSelection().addRange(range);
        copied = document.execCommand('copy');
      }
      $('copy-status').textContent = copied ? 'コピーしました (copied)' : 'コピーできません: 選んでコピーしてください (select and copy it)';
    });

    apply(location.hash);
    $('status').hidden = true;
    document.body.setAttribute('data-ready', '');
  }

  function fail(error) {
    $('status').textContent = `読み込めませんでした (could not load): ${error}`;
    $('status').classList.add('failed');
  }

  try {
    MailCore().then((m) => start(wrap(m))).catch(fail);
  } catch (error) {
    fail(error);
  }
})();
