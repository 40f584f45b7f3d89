// The package's types as a TypeScript user meets them: what must check, and, under @ts-expect-error,
// what must not (tsc fails when such a line has no error).
import {decode, encode, fields, suggest, MailcodeError, type Decoded, type FieldName, type Fields, type Made} from 'mailcode';

const made: Made = encode({purpose: 2, dungeon: 12, floor: 7, target: 150});
const code: string = made.code;
const floor: number = made.fields.floor;

const read: Decoded = decode(`これです ${code} よろしく`);
if (read.valid) {
  const f: Fields = read.fields;
  const found: boolean = read.found_in_text;
  console.log(f.rewardItem, found, read.code.length);
} else {
  const where: number | undefined = read.position ?? read.characters;
  const field: FieldName | undefined = read.field;
  console.log(read.reason === 'checksum', read.message, where, field);
}

for (const s of suggest('0んけ0け 0た「+きLん え0セんマ').suggestions) {
  for (const c of s.changes) console.log(s.code, s.kind === 'other_script', c.type, c.position, c.from ?? '', c.to ?? '');
}
const names: FieldName[] = fields.map((f) => f.name);
const largest: number = fields[0].max;

try {
  encode({floor: 200});
} catch (e) {
  if (e instanceof MailcodeError) console.log(e.reason === 'range', e.field, e.message);
}

// @ts-expect-error: no field is named so
encode({colour: 1});
// @ts-expect-error: a value is a number
encode({floor: '7'});
// @ts-expect-error: a text to read is a string
decode(17);
// @ts-expect-error: a rejected text has no fields until `valid` says it is a code
console.log(read.fields);
// @ts-expect-error: the reasons are the decoder's keys
if (!read.valid && read.reason === 'mismatch') console.log();

console.log(floor, names, largest);
