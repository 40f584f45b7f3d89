// Types of the mailcode package: the mail core's answers as mailcode-decode --json and mailcode-encode
// --json give them, under the same keys.

/** A mail's fields, in the order the dialogue asks them. */
export interface Fields {
  purpose: number;
  dungeon: number;
  floor: number;
  rescueText: number;
  mailId: number;
  client: number;
  target: number;
  searchItem: number;
  rewardType: number;
  rewardItem: number;
}

export type FieldName = keyof Fields;

/** A field as the dialogue asks it. */
export interface FieldInfo {
  /** Its place in the dialogue's order, from 0. */
  readonly index: number;
  readonly name: FieldName;
  /** Its label, in Japanese. */
  readonly label: string;
  /** The largest value it holds; the smallest is 0. */
  readonly max: number;
  /** The dialogue's question for it. */
  readonly question: string;
  /** The purpose's menu entries ("0:…"); empty for the other fields. */
  readonly menu: readonly string[];
}

/** Every field, in the dialogue's order. */
export const fields: readonly FieldInfo[];

/** A mail made by encode(). */
export interface Made {
  /** The code in its printed form: 17 characters in groups of 5, 7 and 5, apart by U+3000. */
  code: string;
  /** The fields as the code holds them. */
  fields: Fields;
}

/**
 * The code of a mail, as mailcode-encode makes it: a field left out is 0. Throws a MailcodeError for a
 * name that no field has or a value that is no whole number the field holds.
 */
export function encode(mail: Partial<Fields>): Made;

/** Why encode() refused a mail. */
export class MailcodeError extends Error {
  readonly name: 'MailcodeError';
  /** mailcode-encode's key: `range` or `unknown_name`; `not_object` when no object was given. */
  readonly reason: 'range' | 'unknown_name' | 'not_object';
  /** The name that was wrong, or ''. */
  readonly field: string;
}

/** A valid code, as decode() reads it. */
export interface Valid {
  valid: true;
  /** Whether the code was found among other words (a chat line) and read alone. */
  found_in_text: boolean;
  code: string;
  fields: Fields;
}

/** A stable key for each reason a text is no code. */
export type Reason = 'length' | 'character' | 'checksum' | 'record' | 'fields' | 'unused_bits' | 'too_long';

/** A rejected text, as decode() reads it. */
export interface Rejected {
  valid: false;
  found_in_text: boolean;
  reason: Reason;
  /** mailcode-decode's message, after the words that say which argument it was. */
  message: string;
  /** `character`: the place, from 1, of the first character that is no code character. */
  position?: number;
  /** `length`: how many code characters there are instead of 17. */
  characters?: number;
  /** `fields`: the field, the value the code holds and the value the rest of the mail gives it. */
  field?: FieldName;
  value?: number;
  expected?: number;
}

export type Decoded = Valid | Rejected;

/** A text (a code, or a chat line with one in it) read as mailcode-decode reads it. */
export function decode(text: string): Decoded;

export type SlipKind = 'other_script' | 'look_alike' | 'swap' | 'two_slips' | 'left_out_or_extra' | 'any_one';

/** One change from the text to a suggested code; positions count from 1 among the characters other than white space. */
export interface Change {
  type: 'replace' | 'swap' | 'insert' | 'delete';
  /** A swap's first character. */
  position: number;
  /** The character as typed, shown safely (`replace`, `delete`). */
  from?: string;
  /** The code character (`replace`, `insert`). */
  to?: string;
}

export interface Suggestion {
  code: string;
  kind: SlipKind;
  changes: Change[];
}

export interface Suggested {
  /** The valid codes one slip away, likeliest first, at most five. */
  suggestions: Suggestion[];
  /** How many more were found than are given. */
  more: number;
}

/** The codes that a rejected text probably meant; none for a valid code or a text too long to read. */
export function suggest(text: string): Suggested;
