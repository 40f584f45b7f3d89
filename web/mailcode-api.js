// The mail core for scripts: what MailCore() (mailcode-core.js) gives, wrapped in plain JavaScript. The
// page loads this file as a script of its own, beside the core; the npm package is the core, this file
// and a line that exports what mailcodeApi makes of the core (see npm/module.cmake).
'use strict';

// Why encode() refused a mail: `reason` is mailcode-encode's key (`range`, `unknown_name`, `not_object`)
// and `field` the name that was wrong, if any.
class MailcodeError extends Error {
  constructor(reason, field, message) {
    super(message);
    this.name = 'MailcodeError';
    this.reason = reason;
    this.field = field;
  }
}

function mailcodeApi(m) {
  const fn = (name, ret, args) => m.cwrap(name, ret, args);
  const count = fn('mailcode_field_count', 'number', [])();
  // The core's functions one by one, for the page, which shows more than the package gives.
  const core = {
    count,
    name: fn('mailcode_field_name', 'string', ['number']),
    label: fn('mailcode_field_label', 'string', ['number']),
    width: fn('mailcode_field_width', 'number', ['number']),
    question: fn('mailcode_question', 'string', ['number', 'number']),
    asks: fn('mailcode_asks', 'number', ['number', 'number']),
    encode: fn('mailcode_encode', 'string', Array(count).fill('number')),
    answer: fn('mailcode_answer', 'number', ['number', 'number']),
    read: fn('mailcode_read', 'number', ['number']),
    readField: fn('mailcode_read_field', 'number', ['number']),
    readReason: fn('mailcode_read_reason', 'string', []),
    reasonName: fn('mailcode_read_reason_name', 'string', []),
    reasonNumber: fn('mailcode_read_reason_number', 'number', []),
    reasonField: fn('mailcode_read_reason_field', 'string', []),
    reasonValue: fn('mailcode_read_reason_value', 'number', []),
    reasonExpected: fn('mailcode_read_reason_expected', 'number', []),
    reasonNames: fn('mailcode_reason_names', 'string', []),
    readSuggestions: fn('mailcode_read_suggestions', 'string', []),
    suggestionMarks: fn('mailcode_read_suggestion_marks', 'number', ['number']),
    suggestionCut: fn('mailcode_read_suggestion_cut', 'number', ['number']),
    suggestionsHead: fn('mailcode_suggestions_head', 'string', [])(),
    decodeJson: fn('mailcode_decode_json', 'string', ['number', 'number']),
    capacity: fn('mailcode_input_capacity', 'number', [])(),
  };
  // Texts reach the core only through its input buffer, and no further than it reaches: the size handed
  // over is the bytes written, or one more than fit when the text did not fit. A text that does not fit
  // fills the buffer to its end, as the decoder reads the start of a line too long, to the middle of a
  // character.
  const inputAt = fn('mailcode_input', 'number', [])();
  const utf8 = new TextEncoder();
  core.hand = (text) => {
    const buffer = m.HEAPU8.subarray(inputAt, inputAt + core.capacity);
    const {read: taken, written} = utf8.encodeInto(text, buffer);
    if (taken === text.length) return written;
    const next = utf8.encode(String.fromCodePoint(text.codePointAt(taken)));
    buffer.set(next.subarray(0, core.capacity - written), written);
    return core.capacity + 1;
  };

  // Each field, in the order the dialogue asks them: its name (as the programs' JSON has it), its label,
  // the largest value it holds, its question and, for the purpose, the menu's entries.
  const fields = [];
  for (let i = 0; i < count; ++i) {
    const lines = [];
    for (let n = 0, q; (q = core.question(i, n)) !== ''; ++n) lines.push(q);
    fields.push(Object.freeze({
      index: i, name: core.name(i), label: core.label(i), max: 2 ** core.width(i) - 1, question: lines[0],
      menu: Object.freeze(lines.slice(1)),
    }));
  }
  Object.freeze(fields);
  const byName = new Map(fields.map((f) => [f.name, f]));

  const text = (t) => {
    if (typeof t !== 'string') throw new TypeError(`a code to read is a string, not ${t === null ? 'null' : typeof t}`);
    return t;
  };
  // The text as mailcode-decode --json answers for it, with or without the codes near it.
  const answer = (t, suggest) => JSON.parse(core.decodeJson(core.hand(text(t)), suggest ? 1 : 0));

  // The text (a code, or a chat line with one in it) read as mailcode-decode reads it.
  function decode(t) {
    return answer(t, false);
  }

  // The valid codes one slip away from a rejected text, likeliest first, and how many more there are;
  // none for a valid code.
  function suggest(t) {
    const {suggestions = [], more = 0} = answer(t, true);
    return {suggestions, more};
  }

  // The code of a mail, as mailcode-encode makes it of the same names and values: a field left out is
  // 0, and each value must be a whole number that its field holds. With the fields as the code holds
  // them (the ones the purpose does not ask set as the game sets them).
  function encode(mail) {
    if (typeof mail !== 'object' || mail === null || Array.isArray(mail))
      throw new MailcodeError('not_object', '', 'a mail is an object of field names and values');
    for (const [name, value] of Object.entries(mail)) {
      const f = byName.get(name);
      if (!f) throw new MailcodeError('unknown_name', name, `no field is named ${JSON.stringify(name)}`);
      if (!Number.isInteger(value) || value < 0 || value > f.max)
        throw new MailcodeError('range', name, `${name} is a whole number from 0 to ${f.max}, not ${String(value)}`);
    }
    const code = core.encode(...fields.map((f) => (Object.hasOwn(mail, f.name) ? mail[f.name] : 0)));
    const read = decode(code);
    if (!read.valid) throw new Error(`the core made a code that it does not read: ${code}`);
    return {code, fields: read.fields};
  }

  return {core, fields, encode, decode, suggest};
}
