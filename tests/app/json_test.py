#!/usr/bin/env python3
"""mailcode-decode --json and mailcode-encode's JSON against their plain output, read by Python's json.

Random codes and slipped copies of them, as lines (UTF-8 and code page 932) and as arguments, go through
the decoder twice: plainly, and with --json. Every JSON line must parse, say what the plain run said of
the same input (the fields, the message, each suggestion with its change written out from the JSON's data
as the plain line writes it), and be exactly what Python's own writer makes of the parsed object, so
that every string is escaped as JSON wants. The encoder's JSON lines must make what the same mails as
name=value words make, codes and messages alike, and its --json output must hold the code and the
fields that the decoder reads from it.

Usage: json_test.py [--run-with WORD]... PATH/TO/mailcode-decode [unittest options]

mailcode-encode is taken from beside mailcode-decode. The words given with --run-with, in order, come
before the program: an emulator, such as Wine for a Windows build.
"""

import json
import os
import random
import re
import subprocess
import sys
import unittest

DECODE = ""
RUN_WITH = []  # the emulator's words, if any
SEED = 34  # the random cases are the same in every run; a failure names its input

README_CODE = "０んけ０ケ　０た「＋きＬん　え０セんマ"
SLIP_KINDS = ["other_script", "look_alike", "swap", "two_slips", "left_out_or_extra", "any_one"]
DECODE_REASONS = ["length", "character", "checksum", "fields", "unused_bits", "record", "too_long"]
IDEOGRAPHIC_SPACE = "\u3000"


def sibling(name):
    return os.path.join(os.path.dirname(DECODE), name + os.path.splitext(DECODE)[1])


def run(program, args=(), stdin=b""):
    """(status, standard output, standard error) of `program`, its streams as bytes."""
    done = subprocess.run(RUN_WITH + [program, *args], input=stdin, capture_output=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


def json_lines(test, out):
    """The objects of `out`, one a line; each line must be what Python writes of it, byte for byte."""
    objects = []
    for line in out.decode("utf-8").split("\n")[:-1]:
        value = json.loads(line)
        test.assertIsInstance(value, dict, line)
        test.assertEqual(json.dumps(value, ensure_ascii=False, separators=(",", ":")), line)
        objects.append(value)
    test.assertTrue(out.endswith(b"\n") or out == b"", out[-80:])
    return objects


def field_ranges():
    """Each field's name and largest value, in the order the decoder prints them, from the encoder's help."""
    status, out, _ = run(sibling("mailcode-encode"), ["--help"])
    assert status == 0
    return [(name, int(largest)) for name, largest in re.findall(r"(\w+) 0-(\d+)", out.decode())]


def random_mail(rng, ranges):
    # Small values often, so that the purposes' fix-ups are met, and anything up to the largest.
    return {name: rng.choice([rng.randint(0, min(largest, 9)), rng.randint(0, largest)])
            for name, largest in ranges}


def words_of(mail):
    return " ".join(f"{name}={value}" for name, value in mail.items())


def make_codes(rng, ranges, count):
    """`count` valid codes in UTF-8, made by the encoder from random mails."""
    mails = "".join(words_of(random_mail(rng, ranges)) + "\n" for _ in range(count))
    status, out, err = run(sibling("mailcode-encode"), ["--encoding=utf-8"], mails.encode())
    assert status == 0, err
    return out.decode().split("\n")[:-1]


# What a slip puts in for a code character: another one, a look-alike that is none, ASCII and half-width
# forms, and a character outside every table.
STRANGERS = ["O", "o", "ｹ", "ｿ", "あ", "〇", "Ｏ", "ン", "ソ", "\\", '"', "\x07"]


def slipped(rng, code, alphabet):
    """`code` as a person might have copied or pasted it."""
    chars = [c for c in code if c != IDEOGRAPHIC_SPACE]
    kind = rng.randrange(10)
    i = rng.randrange(len(chars))
    if kind == 0:
        chars[i] = rng.choice(alphabet)
    elif kind == 1:
        chars[i] = rng.choice(STRANGERS)
    elif kind == 2 and i + 1 < len(chars):
        chars[i], chars[i + 1] = chars[i + 1], chars[i]
    elif kind == 3:
        del chars[i]
    elif kind == 4:
        chars.insert(i, rng.choice(alphabet))
    elif kind == 5:
        chars[i] = rng.choice(alphabet)
        chars[rng.randrange(len(chars))] = rng.choice(alphabet)
    elif kind == 6:
        # Pasted among other words, in the printed groups, right or with a slip.
        if rng.randrange(2):
            chars[i] = rng.choice(alphabet)
        groups = "".join(chars[:5]) + " " + "".join(chars[5:12]) + " " + "".join(chars[12:])
        return rng.choice(["コードは ", "code: ", "\"quote\" "]) + groups + rng.choice([" です", " thanks", ""])
    elif kind == 7:
        return "".join(chars) + "x" * rng.randint(1, 3)
    # Else the code as it was, spaced or not.
    text = "".join(chars)
    return text if rng.randrange(2) else text[:5] + " " + text[5:12] + " " + text[12:]


def change_words(change):
    """A suggestion's change as the plain output writes it."""
    p = change["position"]
    if change["type"] == "replace":
        return f"{p}文字目 {change['from']}→{change['to']}"
    if change["type"] == "swap":
        return f"{p}文字目と{p + 1}文字目を入れ替え"
    if change["type"] == "insert":
        return f"{p}文字目に {change['to']} を挿入"
    return f"{p}文字目の {change['from']} を削除"


class Decoder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rng = random.Random(SEED)
        cls.ranges = field_ranges()
        codes = make_codes(cls.rng, cls.ranges, 120)
        cls.alphabet = sorted({c for code in codes for c in code if c != IDEOGRAPHIC_SPACE})
        cls.codes = codes

    def inputs(self, count):
        texts = [README_CODE]
        for code in self.codes[:count]:
            texts.append(code if self.rng.randrange(4) == 0 else slipped(self.rng, code, self.alphabet))
        return texts

    def compare(self, texts, place, args, plain_out, plain_err, json_out):
        """Each input's JSON object against what the plain run printed for it."""
        fields_lines = plain_out.decode("utf-8").split("\n")[:-1]
        messages = {}
        head = "mailcode-decode: "
        at = "行目: " if place == "line" else "番目の引数: "
        for line in plain_err.decode("utf-8").split("\n")[:-1]:
            self.assertTrue(line.startswith(head), line)
            number = int(line[len(head):].split(at)[0])
            messages.setdefault(number, []).append(line[len(head):])
        objects = json_lines(self, json_out)
        numbers = [n for n, t in enumerate(texts, 1) if place == "argument" or t.strip(" \t" + IDEOGRAPHIC_SPACE)]
        self.assertEqual([o["number"] for o in objects], numbers)
        valid = iter(fields_lines)
        for o in objects:
            text = texts[o["number"] - 1]
            self.assertEqual(o["place"], place, text)
            if o["valid"]:
                self.assertEqual(" ".join(f"{k}={v}" for k, v in o["fields"].items()), next(valid), text)
                self.assertEqual([k for k, _ in self.ranges], list(o["fields"]), text)
                self.assertNotIn(o["number"], messages, text)
                # The code read is printed, and reads back to the same fields.
                status, out, _ = run(DECODE, args + [o["code"]])
                fields = " ".join(f"{k}={v}" for k, v in o["fields"].items())
                self.assertEqual((status, out.decode().strip()), (0, fields))
                continue
            expected = messages.get(o["number"], [])
            self.assertTrue(expected, text)
            got = [o["message"]]
            for s in o.get("suggestions", []):
                changes = "、".join(change_words(c) for c in s["changes"])
                got.append(f"{o['number']}{at}もしかして {s['code']} ({changes})")
                self.assertIn(s["kind"], SLIP_KINDS)
            if o.get("more"):
                got.append(f"{o['number']}{at}ほかに {o['more']} 件")
            self.assertEqual(got, expected, text)
            reason = o["reason"]
            self.assertIn(reason, DECODE_REASONS, text)
            self.assertEqual("position" in o, reason == "character", text)
            self.assertEqual("characters" in o, reason == "length", text)
            if "--no-suggest" in args or reason == "too_long":
                self.assertNotIn("suggestions", o)
            else:
                self.assertLessEqual(len(o["suggestions"]), 5)
        self.assertIsNone(next(valid, None), "a line of fields that no JSON object has")

    def lines_both_ways(self, texts, args, encoding):
        stdin = "".join(t + "\n" for t in texts).encode(encoding)
        status, out, err = run(DECODE, ["--encoding=utf-8"] + args, stdin)
        json_status, json_out, json_err = run(DECODE, ["--json"] + args, stdin)
        self.assertEqual(json_err, b"")
        self.assertEqual(json_status, status)
        self.compare(texts, "line", args, out, err, json_out)
        return json_out

    def test_random_codes_and_slips_as_lines(self):
        for encoding in ("utf-8", "cp932"):
            for args in ([], ["--any"], ["--no-suggest"]):
                texts = [t for t in self.inputs(100) if encoding == "utf-8" or "\x07" not in t]
                with self.subTest(encoding=encoding, args=args):
                    self.lines_both_ways(texts, args, encoding)

    def test_random_codes_and_slips_as_arguments(self):
        # The arguments in code page 932 go as bytes through POSIX only: an emulated Windows reads its
        # command line in its own code page.
        for encoding in ("utf-8",) if RUN_WITH else ("utf-8", "cp932"):
            texts = self.inputs(40)
            args = [t.encode(encoding) for t in texts]
            status, out, err = run(DECODE, ["--encoding=utf-8", "--"] + args)
            json_status, json_out, json_err = run(DECODE, ["--json", "--"] + args)
            with self.subTest(encoding=encoding):
                self.assertEqual(json_err, b"")
                self.assertEqual(json_status, status)
                self.compare(texts, "argument", [], out, err, json_out)

    def test_found_in_text_and_what_no_line_holds(self):
        texts = [
            "これです 0んけ0ケ 0た「+きLん え0セんマ よろしく",
            "これです 0んけ0ケ 0た「+きLん え0セんO よろしく",
            "",
            "   \t",
            "x" * 3000,  # longer than a line is read
            "\x1b[2J\"\\\x7f",
            README_CODE,
        ]
        objects = json_lines(self, self.lines_both_ways(texts, [], "utf-8"))
        self.assertEqual([(o["number"], o["valid"], o["found_in_text"]) for o in objects], [
            (1, True, True), (2, False, True), (5, False, False), (6, False, False), (7, True, False)])
        self.assertEqual(objects[0]["code"], README_CODE)
        self.assertEqual((objects[1]["reason"], objects[1]["position"]), ("character", 17))
        self.assertEqual(objects[1]["suggestions"][0]["changes"],
                         [{"type": "replace", "position": 17, "from": "O", "to": "マ"}])
        self.assertEqual(objects[2]["reason"], "too_long")
        self.assertIn(r"\x1B[2J", objects[3]["message"])  # shown safely, as the plain message shows it

    def test_any_bytes_give_json_in_utf8(self):
        # Bytes that are no code and often no text: each line must still give a JSON object whose strings
        # are UTF-8, the input shown safely, and the message the plain run prints.
        lines = []
        for _ in range(200):
            any_byte = [b for b in range(256) if b not in b"\n\r"]
            line = bytes(self.rng.choice(any_byte) for _ in range(self.rng.randint(1, 40)))
            lines.append(line + bytes([self.rng.randint(0x21, 0x7E)]))
        stdin = b"".join(line + b"\n" for line in lines)
        status, out, err = run(DECODE, ["--encoding=utf-8"], stdin)
        json_status, json_out, json_err = run(DECODE, ["--json"], stdin)
        self.assertEqual((json_status, json_err), (status, b""))
        self.compare([line.decode("latin-1") for line in lines], "line", [], out, err, json_out)

    def test_a_field_that_no_encoder_writes(self):
        # "take me to" with a client that is not the target.
        status, out, err = run(DECODE, ["--json", "００け０ケ０そＸ＋％５０００１００"])
        self.assertEqual((status, err), (1, b""))
        [o] = json_lines(self, out)
        self.assertEqual({k: o[k] for k in ("reason", "field", "value", "expected")},
                         {"reason": "fields", "field": "client", "value": 22, "expected": 150})


def member_slip(rng, ranges):
    """A member that rejects its mail, as (name, value as JSON writes it); no name holds white space, which
    would split a name=value word."""
    name, largest = rng.choice(ranges)
    return rng.choice([
        (name, str(largest + rng.randint(1, 100000))),
        (name, str(-rng.randint(1, 9))),
        (name, json.dumps(str(rng.randint(0, largest)))),
        (name, f"{rng.randint(0, largest)}.5"),
        (name, '{"a":[1,null]}'),
        ("colour", "3"),
        ('q"uo\\te\x1b[2J\x7f\u2028', "1"),
        ("ダンジョン", "1"),
    ])


def both_forms(rng, ranges, count):
    """Random mails as name=value lines and as JSON lines, the same members in the same order: some with a
    member no field takes, some naming a field twice, a blank line between some."""
    words, objects = [], []
    for _ in range(count):
        members = [(k, str(v)) for k, v in random_mail(rng, ranges).items() if rng.randrange(3)]
        rng.shuffle(members)
        kind = rng.randrange(4)
        if kind == 0:
            members.insert(rng.randint(0, len(members)), member_slip(rng, ranges))
        elif kind == 1 and members:
            name, _ = rng.choice(members)
            members.insert(rng.randint(0, len(members)), (name, "1"))
        words.append(" ".join(f"{k}={v}" for k, v in members) if members else "purpose=0")
        objects.append("{" + ", ".join(f"{json.dumps(k, ensure_ascii=False)}: {v}" for k, v in members) + "}")
        if rng.randrange(10) == 0:
            words.append("")
            objects.append("   ")
    return words, objects


class Encoder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rng = random.Random(SEED + 1)
        cls.ranges = field_ranges()
        cls.encode = sibling("mailcode-encode")

    def test_json_lines_make_what_name_value_lines_make(self):
        words, objects = both_forms(self.rng, self.ranges, 150)
        for encoding in ([], ["--encoding=utf-8"]):
            with self.subTest(encoding=encoding):
                plain = run(self.encode, encoding, "".join(w + "\n" for w in words).encode())
                from_json = run(self.encode, encoding, "".join(o + "\n" for o in objects).encode())
                self.assertEqual(from_json, plain)
                self.assertEqual(plain[0], 1)
                self.assertGreater(plain[1].count(b"\n"), 50)

    def compare(self, place, plain, answers):
        """--json's `answers` against the plain run of the same mails."""
        status, out, err = plain
        json_status, json_out, json_err = answers
        self.assertEqual((json_status, json_err), (status, b""))
        codes = iter(out.decode().split("\n")[:-1])
        messages = err.decode().split("\n")[:-1]
        objects = json_lines(self, json_out)
        self.assertEqual(["mailcode-encode: " + o["message"] for o in objects if not o["valid"]], messages)
        made = [o for o in objects if o["valid"]]
        for o in objects:
            self.assertEqual(o["place"], place)
        for o in made:
            self.assertEqual(o["code"], next(codes))
            self.assertEqual([k for k, _ in self.ranges], list(o["fields"]))
        self.assertIsNone(next(codes, None), "a code that no JSON object has")
        # The fields are the code's, as the decoder reads them.
        if made:
            status, fields, _ = run(DECODE, [o["code"] for o in made])
            self.assertEqual(status, 0)
            self.assertEqual(fields.decode().split("\n")[:-1],
                             [" ".join(f"{k}={v}" for k, v in o["fields"].items()) for o in made])
        return objects

    def test_json_output_against_the_plain_output(self):
        words, objects = both_forms(self.rng, self.ranges, 150)
        lines = words + objects + ["{bad", '{"purpose": 1} x', '["purpose", 1]', "x" * 2000, '{"floor": 1}']
        stdin = "".join(line + "\n" for line in lines).encode()
        plain = run(self.encode, ["--encoding=utf-8"], stdin)
        answers = self.compare("line", plain, run(self.encode, ["--json"], stdin))
        self.assertEqual([o["number"] for o in answers], [n for n, t in enumerate(lines, 1) if t.strip()])
        reasons = {o.get("reason") for o in answers}
        self.assertEqual(reasons, {None, "range", "unknown_name", "repeated_name", "not_name_value", "not_json",
                                   "too_long"})
        # In code page 932 a JSON line is no JSON, as JSON is UTF-8; the line says so, shown safely.
        self.compare("line", run(self.encode, ["--encoding=utf-8"], '{"ダンジョン": 1}\n'.encode("cp932")),
                     run(self.encode, ["--json"], '{"ダンジョン": 1}\n'.encode("cp932")))

    def test_arguments(self):
        for args in (["purpose=2", "dungeon=12", "floor=7"], ["purpose=2", "dungeon=1222", "colour=3"]):
            with self.subTest(args=args):
                [o] = self.compare("argument", run(self.encode, ["--encoding=utf-8", "--"] + args),
                                   run(self.encode, ["--json", "--"] + args))
                self.assertEqual("number" in o, not o["valid"])


if __name__ == "__main__":
    while len(sys.argv) > 2 and sys.argv[1] == "--run-with":
        RUN_WITH.append(sys.argv.pop(2))
        sys.argv.pop(1)
    if len(sys.argv) < 2:
        sys.exit("usage: json_test.py [--run-with WORD]... PATH/TO/mailcode-decode [unittest options]")
    DECODE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
