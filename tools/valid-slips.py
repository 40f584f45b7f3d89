#!/usr/bin/env python3
"""Measures how often a slip of copying turns a code into another valid one, which the decoder then reads
as a different mail: the share that the README gives.

Makes random mails with mailcode-encode (purposes 0 to 4 and the reward types of the menu, every other
field anywhere in its range), copies each code once with one slip of each kind, and counts the copies that
mailcode-decode accepts. A place is drawn among those where the slip can happen: a kana that has a twin
in the other script, a character that has a look-alike, two neighbours that differ.

  tools/valid-slips.py [--build build-test] [--mails 100000] [--seed 30]
"""

import argparse
import os
import random
import subprocess
import sys

SEP = '\u3000'
# Code characters taken for one another by their shape, as the suggestions know them.
LOOK_ALIKE = ['０Ｄ', '０Ｑ', 'ＤＱ', '２Ｚ', '５Ｓ', '６Ｇ', '８Ｂ', 'ＵＶ', '♀♂', '「」', '（）', 'るろ', 'ぬめ', 'ねれ',
              'ねわ', 'れわ', 'はほ', 'さち']
FIELDS = [('purpose', None), ('dungeon', 127), ('floor', 127), ('rescueText', 255), ('mailId', 65535),
          ('client', 511), ('target', 511), ('searchItem', 255), ('rewardType', None), ('rewardItem', 255)]


def twin(x):
    """The kana of the same reading in the other script, or None."""
    o = ord(x)
    if 0x3041 <= o <= 0x3096:
        return chr(o + 0x60)
    if 0x30A1 <= o <= 0x30F6:
        return chr(o - 0x60)
    return None


def look_alikes(x):
    return [y for pair in LOOK_ALIKE if x in pair for y in pair if y != x]


def grouped(chars):
    return SEP.join([''.join(chars[:5]), ''.join(chars[5:12]), ''.join(chars[12:])])


def slipped(rng, code, kind):
    """The code with one slip of `kind`, or None when it has no place for one."""
    c = list(code.replace(SEP, ''))
    if kind == 'swap':
        places = [i for i in range(len(c) - 1) if c[i] != c[i + 1]]
        if not places:
            return None
        i = rng.choice(places)
        c[i], c[i + 1] = c[i + 1], c[i]
        return grouped(c)
    count = 2 if kind.endswith('2') else 1
    change = (lambda x: [twin(x)] if twin(x) else []) if kind.startswith('kana') else look_alikes
    places = [i for i in range(len(c)) if change(c[i])]
    if len(places) < count:
        return None
    for i in rng.sample(places, count):
        c[i] = rng.choice(change(c[i]))
    return grouped(c)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--build', default='build-test')
    parser.add_argument('--mails', type=int, default=100000)
    parser.add_argument('--seed', type=int, default=30)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    env = dict(os.environ, LC_ALL='C.UTF-8')

    def value(name, largest):
        if name == 'purpose':
            return rng.randint(0, 4)
        if name == 'rewardType':
            return rng.choice([0, 1, 2, 3, 9])
        return rng.randint(0, largest)

    mails = [' '.join(f'{n}={value(n, m)}' for n, m in FIELDS) for _ in range(args.mails)]
    made = subprocess.run([os.path.join(args.build, 'mailcode-encode'), '--encoding=utf-8'],
                          input=('\n'.join(mails) + '\n').encode(), capture_output=True, env=env, check=True)
    codes = made.stdout.decode().splitlines()
    if len(codes) != args.mails:
        sys.exit(f'mailcode-encode made {len(codes)} codes of {args.mails}')
    kinds = [('kana1', 'one kana in the other script'), ('look1', 'one look-alike'),
             ('swap', 'two neighbours swapped'), ('kana2', 'two kana in the other script'),
             ('look2', 'two look-alikes')]
    for kind, words in kinds:
        texts = [t for t in (slipped(rng, code, kind) for code in codes) if t is not None]
        read = subprocess.run([os.path.join(args.build, 'mailcode-decode'), '--no-suggest'],
                              input=('\n'.join(texts) + '\n').encode(), capture_output=True, env=env)
        valid = len(read.stdout.splitlines())
        print(f'{words}: {valid} of {len(texts)} copies are another valid code ({100 * valid / len(texts):.2f} %)')


if __name__ == '__main__':
    main()
