#!/usr/bin/env python3
"""Drives the built mailcode program the way a person or another program would.

Over a pseudo-terminal (in a UTF-8 locale and in the C locale) and over pipes, each question is answered
only once its whole text has arrived, so a program that waits for input before it has shown the question
fails here on a deadline instead of hanging.

Usage: terminal_test.py [--run-with WORD]... PATH/TO/mailcode [unittest options]

mailcode-decode and mailcode-encode are taken from beside mailcode.

The words given with --run-with, in order, come before the program: an emulator, such as Wine for a
Windows build. The program then runs over pipes and from files only, since a pseudo-terminal is no
terminal of the emulated system.
"""

import os
import select
import subprocess
import sys
import termios
import time
import unittest

PROGRAM = ""
RUN_WITH = []  # the emulator's words, if any
DEADLINE = 10.0  # seconds for any one expected piece of output; generous, a healthy run needs milliseconds

BANNER = (
    "*" * 49 + "\n"
    "*\t\t\t\t\t\t*\n"
    "*\tザルモリクトヴァンセルピオ\t\t*\n"
    "*\t\t\t\t\t\t*\n"
    + "*" * 49 + "\n\n"
)
PURPOSE = (
    "目的を入力してください\n"
    "0:私を助けて\n"
    "1:～を助けて\n"
    "2:～まで連れてって\n"
    "3:～が欲しい\n"
    "4:～を届けて\n"
)
DUNGEON = "ダンジョン番号を入力して下さい\n"
FLOOR = "階層を入力して下さい\n"
RESCUE_TEXT = "救助の文面を入力して下さい(0-255)\n"
MAIL_ID = "メールの識別IDを入力して下さい(0-65535)\n"
CLIENT = "依頼主を入力して下さい\n"
TARGET = "対象ポケモンを入力して下さい\n"
REWARD_TYPE = "お礼の種類入力して下さい(0:ポケ、1:ポケ他、2:アイテム、3:アイテム他、9:ともだちエリア等)\n"
REWARD_ITEM = "お礼アイテムを入力して下さい(ポケの場合無効)\n"
GO_ON = "続ける？(0で終了)\n"

INPUT_ENDED = "mailcode: メールが完成する前に入力が終わりました\n"

# What the decoder and the encoder say at a terminal before they read.
DECODE_HINT = "mailcode-decode: コードを1行に1つ入力してください(Ctrl-Dで終了)\n"
ENCODE_HINT = "mailcode-encode: メールを1行に1つ、名前=値 の形で入力してください(Ctrl-Dで終了)\n"

# The README's mail: its code and its fields as the decoder prints them.
README_CODE = "０んけ０ケ　０た「＋きＬん　え０セんマ"
README_FIELDS = ("purpose=2 dungeon=12 floor=7 rescueText=255 mailId=65535 client=150 target=150 searchItem=48 "
                 "rewardType=9 rewardItem=20\n")
# A code with a right checksum that no encoder writes: "take me to" with a client that is not the
# target (purpose 2, target 150, client 22, the rest 0).
UNWRITTEN_CODE = "００け０ケ０そＸ＋％５０００１００"
SWAPPED_CODE = "ん０け０ケ　０た「＋きＬん　え０セんマ"  # README_CODE with its first two characters swapped
UNWRITTEN_FIELDS = ("purpose=2 dungeon=0 floor=0 rescueText=0 mailId=0 client=22 target=150 searchItem=48 "
                    "rewardType=0 rewardItem=48\n")


def sibling(name):
    """The path of another of the programs, built beside mailcode."""
    return os.path.join(os.path.dirname(PROGRAM), name + os.path.splitext(PROGRAM)[1])


def not_a_number(line, label, shown):
    return f"mailcode: {line}行目: {label}: 入力が数値ではありません:「{shown}」\n"


def out_of_range(line, label, shown):
    return f"mailcode: {line}行目: {label}: 入力が範囲外です(-2147483648～2147483647):「{shown}」\n"

# Events of a session: ("out", text) and ("err", text) must arrive next on standard output or error;
# ("in", answer) is typed once everything before it has arrived. A str answer is typed in the
# terminal's encoding, bytes go as they are.
def out(text):
    return ("out", text)


def err(text):
    return ("err", text)


def answer(a):
    return ("in", a)


def question(text, reply):
    return [out(text), answer(reply)]


# Purpose 0, dungeon 5, floor 3, rescue text 10, mail ID 1234, client 25, reward type 2, reward item 100,
# with three bad answers on the way: control bytes, a long line that opens a terminal title sequence,
# and a number beyond 32 bits. Each is reported, escaped, and asked again; the answers before it stay.
FIRST_MAIL = (
    question(PURPOSE, b"x\x1b[31m\x07\x01\\\n")
    + [err(not_a_number(1, "目的", r"x\x1B[31m\x07\x01\\"))]
    + question(PURPOSE, "0\n")
    + question(DUNGEON, b"\x1b]2;title\x07" + b"Z" * 60 + b"\n")
    + [err(not_a_number(3, "ダンジョン番号", r"\x1B]2;title\x07" + "Z" * 54 + "...(ほか6文字)"))]
    + question(DUNGEON, "5\n")
    + question(FLOOR, "99999999999\n")
    + [err(out_of_range(5, "階層", "99999999999"))]
    + question(FLOOR, "3\n")
    + question(RESCUE_TEXT, "10\n")
    + question(MAIL_ID, "1234\n")
    + question(CLIENT, "25\n")
    + question(REWARD_TYPE, "2\n")
    + question(REWARD_ITEM, "100\n")
    + [out("０＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ\n")]
    + question(GO_ON, "1\n")
)

# Purpose 2, dungeon 12, floor 7, rescue text 255, mail ID 65535, client 30, target 150, reward type 9,
# reward item 20, typed in full-width digits and signs as a Japanese input method gives them.
SECOND_MAIL = (
    question(PURPOSE, "２\n")
    + question(DUNGEON, "　１２\n")
    + question(FLOOR, "７\n")
    + question(RESCUE_TEXT, "２５５\n")
    + question(MAIL_ID, "６5５３５\n")
    + question(CLIENT, "３０\n")
    + question(TARGET, "＋１５０\n")
    + question(REWARD_TYPE, "９\n")
    + question(REWARD_ITEM, "２０\n")
    + [out("０んけ０ケ　０た「＋きＬん　え０セんマ\n"), out(GO_ON)]
)

TWO_MAILS = [out(BANNER)] + FIRST_MAIL + SECOND_MAIL


def utf8_locale():
    """A UTF-8 locale this machine has, or None."""
    try:
        names = subprocess.run(["locale", "-a"], capture_output=True, text=True, check=True).stdout.split()
    except (OSError, subprocess.CalledProcessError):
        return None
    utf8 = [n for n in names if n.lower().replace("-", "").endswith(".utf8")]
    for preferred in ("C.utf8", "C.UTF-8", "en_US.utf8", "en_US.UTF-8"):
        if preferred in utf8:
            return preferred
    return utf8[0] if utf8 else None


def environment(locale):
    env = {k: v for k, v in os.environ.items() if not (k.startswith("LC_") or k in ("LANG", "LANGUAGE"))}
    if locale is not None:
        env["LC_ALL"] = env["LANG"] = locale
    return env


def shift_jis(locale):
    return locale is not None and any(n in locale.lower() for n in ("sjis", "shift_jis", "cp932"))


def open_terminal():
    """A pseudo-terminal (master, slave) in line mode with neither echo nor newline translation, so the
    master reads exactly the bytes the program wrote."""
    master, slave = os.openpty()
    attrs = termios.tcgetattr(slave)
    attrs[1] &= ~termios.ONLCR
    attrs[3] &= ~(termios.ECHO | termios.ECHONL)
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    return master, slave


class Incoming:
    """Bytes arriving on one descriptor; `taken` counts those already matched against the session."""

    def __init__(self, fd):
        self.fd = fd
        self.data = bytearray()
        self.taken = 0
        self.open = True


class Session:
    """The program under test on the given standard streams ("pty" or "pipe" each), in `locale`."""

    def __init__(self, test, locale, stdin="pipe", stdout="pipe", stderr="pipe", args=(), nonblocking=False,
                 program=None):
        self.test = test
        kinds = {"stdin": stdin, "stdout": stdout, "stderr": stderr}
        master = slave = None
        if "pty" in kinds.values():
            master, slave = open_terminal()
        # A terminal gets UTF-8 in every locale but a Shift_JIS one.
        terminal_utf8 = not shift_jis(locale)
        files, ours, theirs = {}, {}, []
        for name, kind in kinds.items():
            if kind == "pty":
                files[name] = slave
                ours[name] = master
            else:
                r, w = os.pipe()
                files[name], ours[name] = (r, w) if name == "stdin" else (w, r)
                theirs.append(files[name])
        self.encodings = {
            "out": "utf-8" if stdout == "pty" and terminal_utf8 else "cp932",
            "err": "utf-8" if stderr == "pty" and terminal_utf8 else "cp932",
            "in": "utf-8" if stdin == "pty" and terminal_utf8 else "cp932",
        }
        self.terminal = stdin == "pty"
        if nonblocking:  # as a parent may leave them: the descriptions are shared with the program
            for name in ("stdin", "stdout"):
                os.set_blocking(files[name], False)
        try:
            self.process = subprocess.Popen(
                RUN_WITH + [program or PROGRAM, *args], stdin=files["stdin"], stdout=files["stdout"], stderr=files["stderr"],
                env=environment(locale), start_new_session=True)
        finally:
            for fd in theirs:
                os.close(fd)
            if slave is not None:
                os.close(slave)
        self.stdin = ours["stdin"]
        self.master = master
        # With both on the terminal, standard output and error arrive as one stream, in order.
        self.streams = {fd: Incoming(fd) for fd in {ours["stdout"], ours["stderr"]}}
        self.incoming = {"out": self.streams[ours["stdout"]], "err": self.streams[ours["stderr"]]}
        test.addCleanup(self.close)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for fd in {self.stdin, *self.streams}:
            try:
                os.close(fd)
            except OSError:
                pass

    def pump(self, timeout):
        """Reads whatever arrives within `timeout` seconds on the open streams."""
        fds = [s.fd for s in self.streams.values() if s.open]
        if not fds:
            time.sleep(min(timeout, 0.05))
            return
        ready, _, _ = select.select(fds, [], [], timeout)
        for fd in ready:
            stream = self.streams[fd]
            try:
                chunk = os.read(fd, 65536)
            except OSError:  # a terminal whose other side has closed reports EIO
                chunk = b""
            if chunk:
                stream.data += chunk
            else:
                stream.open = False

    def expect(self, where, text):
        stream = self.incoming[where]
        want = text.encode(self.encodings[where])
        deadline = time.monotonic() + DEADLINE
        while len(stream.data) - stream.taken < len(want):
            left = deadline - time.monotonic()
            if left <= 0 or (not stream.open and self.process.poll() is not None):
                self.test.fail(f"waited in vain on std{where} for {want!r}; "
                               f"got {bytes(stream.data[stream.taken:])!r}")
            self.pump(left)
        got = bytes(stream.data[stream.taken:stream.taken + len(want)])
        self.test.assertEqual(got, want, f"on std{where}")
        stream.taken += len(want)

    def type(self, reply):
        data = reply if isinstance(reply, bytes) else reply.encode(self.encodings["in"])
        os.write(self.stdin, data)

    def play(self, events):
        for kind, value in events:
            if kind == "in":
                self.type(value)
            else:
                self.expect(kind, value)

    def end_input(self):
        """End of input as the user gives it: Ctrl-D at the start of a line, or the pipe closed."""
        if self.terminal:
            os.write(self.stdin, b"\x04")
        else:
            os.close(self.stdin)
            self.stdin = -1

    def finish(self, check_all_taken=True):
        """Waits for the program to end and checks it wrote nothing beyond what was expected; returns the
        exit status."""
        deadline = time.monotonic() + DEADLINE
        while self.process.poll() is None or any(s.open for s in self.streams.values()):
            left = deadline - time.monotonic()
            if left <= 0:
                self.test.fail("the program did not end")
            self.pump(min(left, 0.2))
        for where, stream in self.incoming.items():
            if check_all_taken:
                self.test.assertEqual(bytes(stream.data[stream.taken:]), b"", f"unexpected further std{where}")
        return self.process.returncode

    def transcript(self, where):
        return bytes(self.incoming[where].data)


def assert_no_raw_control_bytes(test, data):
    bad = sorted({b for b in data if (b < 0x20 and b not in b"\t\n") or b == 0x7F})
    test.assertEqual(bad, [], "control bytes reached the terminal")


UTF8_LOCALE = utf8_locale()
EMULATED = ("the program runs under an emulator, to which a pseudo-terminal is a console of its own: it draws "
            "the screen in escape sequences of its own instead of passing the program's bytes on")


@unittest.skipIf(UTF8_LOCALE is None, "no UTF-8 locale installed")
class TerminalTest(unittest.TestCase):
    def setUp(self):
        if RUN_WITH:
            self.skipTest(EMULATED)

    def test_session_in_every_kind_of_locale(self):
        # A terminal is UTF-8 in a UTF-8 locale, in the C locale, with no locale at all and in one that is
        # not installed; a Shift_JIS locale, installed or not, gets code page 932.
        transcripts = {}
        for locale, encoding in ((UTF8_LOCALE, "utf-8"), ("C", "utf-8"), (None, "utf-8"),
                                 ("ja_JP.UTF-8", "utf-8"), ("ja_JP.SJIS", "cp932")):
            with self.subTest(locale=locale):
                s = Session(self, locale, stdin="pty", stdout="pty", stderr="pty")
                self.assertEqual(s.encodings["out"], encoding)
                s.play(TWO_MAILS)
                s.end_input()
                self.assertEqual(s.finish(), 1, "three answers were rejected")
                transcripts[encoding] = s.transcript("out")
                assert_no_raw_control_bytes(self, transcripts[encoding])
        # The same session, character for character, only encoded differently.
        self.assertEqual(transcripts["utf-8"].decode("utf-8"), transcripts["cp932"].decode("cp932"))
        self.assertIn("０＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ".encode("cp932"), transcripts["cp932"])

    def test_encoding_option(self):
        s = Session(self, UTF8_LOCALE, stdin="pty", stdout="pty", stderr="pty", args=["--encoding=cp932"])
        s.encodings = {k: "cp932" for k in s.encodings}
        s.play([out(BANNER), out(PURPOSE)])
        s.end_input()
        self.assertEqual(s.finish(), 0)

    def test_each_stream_chooses_its_own_encoding(self):
        # Japanese typed in UTF-8 shows as itself in a UTF-8 message and, converted, in a code page 932 one.
        for stdout, stderr in (("pty", "pipe"), ("pipe", "pty")):
            with self.subTest(stdout=stdout, stderr=stderr):
                s = Session(self, UTF8_LOCALE, stdin="pty", stdout=stdout, stderr=stderr)
                self.assertEqual((s.encodings["out"], s.encodings["err"]),
                                 ("utf-8", "cp932") if stdout == "pty" else ("cp932", "utf-8"))
                shown = r"\x1B[2J?あ"
                s.play([out(BANNER), out(PURPOSE), answer("\x1b[2J?あ\n"), err(not_a_number(1, "目的", shown)),
                        out(PURPOSE)])
                s.end_input()
                self.assertEqual(s.finish(), 1)

    def test_end_of_input_on_terminal(self):
        # Ctrl-D where a mail begins ends the run quietly; in the middle of a mail it is reported, and the
        # program must not sit waiting for a second Ctrl-D.
        cases = {
            "first question": ([out(BANNER), out(PURPOSE)], 0),
            "go-on question": ([out(BANNER)] + FIRST_MAIL[:-1], 1),  # its answers had three bad ones
            "mid-mail": ([out(BANNER)] + question(PURPOSE, "0\n") + question(DUNGEON, "5\n") + [out(FLOOR)], 1),
            # "abc" sent by Ctrl-D without a line end, then Ctrl-D on the empty line: the bad answer is
            # reported and the question shown again, but the input has ended.
            "bad answer, then end": ([out(BANNER), out(PURPOSE), answer(b"abc\x04")], 1),
        }
        for name, (events, status) in cases.items():
            with self.subTest(name):
                s = Session(self, UTF8_LOCALE, stdin="pty", stdout="pty", stderr="pty")
                s.play(events)
                s.end_input()
                if name == "bad answer, then end":
                    s.play([err(not_a_number(1, "目的", "abc")), out(PURPOSE)])
                elif name == "mid-mail":
                    s.expect("err", INPUT_ENDED)
                self.assertEqual(s.finish(), status)

    def test_decoder_and_encoder_say_what_to_type_at_a_terminal(self):
        # One line on standard error, in its own encoding, before anything is read; nothing when standard
        # input is a pipe, and nothing with arguments to work on.
        programs = (("mailcode-decode", DECODE_HINT, README_CODE + "\n", README_FIELDS),
                    ("mailcode-encode", ENCODE_HINT,
                     "purpose=2 dungeon=12 floor=7 rescueText=255 mailId=65535 client=150 target=150 rewardType=9 "
                     "rewardItem=20\n", README_CODE + "\n"))
        for name, hint, line, output in programs:
            for stdin, stderr in (("pty", "pty"), ("pty", "pipe"), ("pipe", "pty")):
                with self.subTest(name, stdin=stdin, stderr=stderr):
                    s = Session(self, UTF8_LOCALE, stdin=stdin, stdout="pty", stderr=stderr, program=sibling(name))
                    if stdin == "pty":
                        s.expect("err", hint)
                    s.type(line)
                    s.expect("out", output)
                    s.end_input()
                    self.assertEqual(s.finish(), 0)
        s = Session(self, UTF8_LOCALE, stdin="pty", stdout="pty", stderr="pty", program=sibling("mailcode-decode"),
                    args=[README_CODE])
        s.expect("out", README_FIELDS)
        self.assertEqual(s.finish(), 0, "with arguments, no hint")


class PipeTest(unittest.TestCase):
    # Pipes get code page 932 whatever the locale says.
    LOCALE = UTF8_LOCALE or "C"

    def test_two_mails_then_end_at_go_on_question(self):
        s = Session(self, self.LOCALE)
        s.play(TWO_MAILS)
        s.end_input()
        self.assertEqual(s.finish(), 1, "three answers were rejected")

    def test_mails_sent_at_once_then_one_after_its_question(self):
        # A peer that sends the answers of several mails at once, the last of them the answer to go on,
        # and the next mail only once its purpose has been asked: the program may take the mails it has
        # read at once, but must write every question of them before it reads again, or both would wait.
        mail = "2 12 7 255 65535 30 150 9 20 1\n"
        rest = DUNGEON + FLOOR + RESCUE_TEXT + MAIL_ID + CLIENT + TARGET + REWARD_TYPE + REWARD_ITEM
        s = Session(self, self.LOCALE)
        s.play([out(BANNER), out(PURPOSE)])
        for held in (1, 3, 40, 2):
            s.type(mail * held)
            for _ in range(held):
                s.play([out(rest), out(README_CODE + "\n"), out(GO_ON), out(PURPOSE)])
        s.end_input()
        self.assertEqual(s.finish(), 0)

    def test_non_blocking_streams_with_a_slow_peer(self):
        if RUN_WITH:
            self.skipTest("non-blocking descriptors are a POSIX matter; " + EMULATED)
        # Descriptors left non-blocking by a parent: the program waits for them instead of taking "not
        # now" for the end of the input or a failed write. The answers come slowly, and the output is
        # read slowly, after the program has filled the pipe.
        s = Session(self, self.LOCALE, nonblocking=True)
        s.play([out(BANNER), out(PURPOSE)])
        time.sleep(0.2)
        s.type("2 12 7 255 65535 30 150 9 20 1\n" * 2000 + "2 12 7 255 65535 30 150 9 20 0\n")
        s.end_input()
        time.sleep(0.5)
        self.assertEqual(s.finish(check_all_taken=False), 0)
        code = "０んけ０ケ　０た「＋きＬん　え０セんマ\n".encode("cp932")
        self.assertEqual(s.transcript("out").count(code), 2001)
        self.assertEqual(s.transcript("err"), b"")

    def test_unreadable_input_is_reported(self):
        if RUN_WITH:
            self.skipTest("the reasons are POSIX's; " + EMULATED)
        # A directory, and a closed descriptor: the reason, and status 1, not a quiet end.
        for name, stdin, reason in (("directory", "/", "Is a directory"), ("closed", None, "Bad file descriptor")):
            with self.subTest(name):
                if stdin is None:
                    done = subprocess.run(f'exec "{PROGRAM}" <&-', shell=True, capture_output=True, timeout=30)
                else:
                    directory = os.open(stdin, os.O_RDONLY)
                    try:
                        done = subprocess.run([PROGRAM], stdin=directory, capture_output=True, timeout=30)
                    finally:
                        os.close(directory)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr, f"mailcode: 入力を読めませんでした: {reason}\n".encode("cp932"))
                self.assertEqual(done.stdout, (BANNER + PURPOSE).encode("cp932"))

    def test_options(self):
        cases = (
            (["--help"], 0, "Usage: mailcode", ""),
            (["-V"], 0, "mailcode 1.0.0\n", ""),
            (["--bogus"], 2, "", "mailcode: unknown option '--bogus'\nTry 'mailcode --help'.\n"),
            (["--encoding=latin1"], 2, "", "mailcode: invalid value 'latin1' for '--encoding': use auto, utf-8 or cp932\n"
                                            "Try 'mailcode --help'.\n"),
            (["--encoding"], 2, "", "mailcode: option '--encoding' needs a value: auto, utf-8 or cp932\n"
                                    "Try 'mailcode --help'.\n"),
            (["--", "x"], 2, "", "mailcode: unexpected argument 'x'\nTry 'mailcode --help'.\n"),
            (["\x1b[2J"], 2, "", "mailcode: unexpected argument '\\x1B[2J'\nTry 'mailcode --help'.\n"),
            (["--help", "x"], 2, "", "mailcode: unexpected argument 'x'\nTry 'mailcode --help'.\n"),
            (["--help=x"], 2, "", "mailcode: option '--help' takes no value\nTry 'mailcode --help'.\n"),
            (["--version=x"], 2, "", "mailcode: option '--version' takes no value\nTry 'mailcode --help'.\n"),
            (["--codes=1"], 2, "", "mailcode: option '--codes' takes no value\nTry 'mailcode --help'.\n"),
            (["--encoding=UTF8", "--version"], 0, "mailcode 1.0.0\n", ""),
            (["--encoding", "Cp-932", "-V"], 0, "mailcode 1.0.0\n", ""),
        )
        for args, status, stdout, stderr in cases:
            with self.subTest(args=args):
                done = subprocess.run(RUN_WITH + [PROGRAM, *args], input=b"", capture_output=True, timeout=60)
                self.assertEqual(done.returncode, status)
                self.assertTrue(done.stdout.decode("ascii").startswith(stdout), done.stdout)
                if not stdout:
                    self.assertEqual(done.stdout, b"")
                self.assertEqual(done.stderr.decode("ascii"), stderr)

    def test_decoder_and_encoder_command_lines(self):
        # The messages in code page 932, as a pipe gets them.
        decode, encode = "mailcode-decode", "mailcode-encode"
        cases = (
            # A lone "-" is a code to read (and no code), not an option.
            (decode, ["-"], "", 1, "", "mailcode-decode: 1番目の引数: 1文字目がコードの文字ではありません:「-」\n"),
            (decode, ["--", "-"], "", 1, "",
             "mailcode-decode: 1番目の引数: 1文字目がコードの文字ではありません:「-」\n"),
            # A code that no encoder writes, on standard input, where a pipe brings code page 932.
            (decode, [], UNWRITTEN_CODE + "\n", 1, "",
             "mailcode-decode: 1行目: 依頼主が 22 ですが、このメールでは 150 のはずです(どこかの文字が写し間違っています):「"
             + UNWRITTEN_CODE + "」\n"),
            # A swap: its message and the one code near it, or the message alone with --no-suggest.
            (decode, [SWAPPED_CODE], "", 1, "",
             "mailcode-decode: 1番目の引数: チェックサムが合いません(どこかの文字が写し間違っています):「" + SWAPPED_CODE
             + "」\nmailcode-decode: 1番目の引数: もしかして " + README_CODE + " (1文字目と2文字目を入れ替え)\n"),
            (decode, ["--no-suggest", SWAPPED_CODE], "", 1, "",
             "mailcode-decode: 1番目の引数: チェックサムが合いません(どこかの文字が写し間違っています):「" + SWAPPED_CODE
             + "」\n"),
            (decode, ["--no-suggest"], SWAPPED_CODE + "\n", 1, "",
             "mailcode-decode: 1行目: チェックサムが合いません(どこかの文字が写し間違っています):「" + SWAPPED_CODE + "」\n"),
            (decode, ["--any"], UNWRITTEN_CODE + "\n", 0, UNWRITTEN_FIELDS, ""),
            (decode, ["--any", UNWRITTEN_CODE], "", 0, UNWRITTEN_FIELDS, ""),
            (decode, [UNWRITTEN_CODE, "--any"], "", 0, UNWRITTEN_FIELDS, ""),
            (decode, ["--any", README_CODE], "", 0, README_FIELDS, ""),
            (decode, ["--any=yes", README_CODE], "", 2, "",
             "mailcode-decode: option '--any' takes no value\nTry 'mailcode-decode --help'.\n"),
            (decode, ["--help=x"], "", 2, "",
             "mailcode-decode: option '--help' takes no value\nTry 'mailcode-decode --help'.\n"),
            (decode, ["--codes"], "", 2, "",
             "mailcode-decode: unknown option '--codes'\nTry 'mailcode-decode --help'.\n"),
            (encode, ["--version=2"], "", 2, "",
             "mailcode-encode: option '--version' takes no value\nTry 'mailcode-encode --help'.\n"),
            (encode, ["--encoding=CP932", "purpose=2", "dungeon=12", "floor=7", "rescueText=255", "mailId=65535",
                      "client=150", "target=150", "rewardType=9", "rewardItem=20"], "", 0, README_CODE + "\n", ""),
        )
        for name, args, stdin, status, stdout, stderr in cases:
            with self.subTest(name, args=args, stdin=stdin):
                done = subprocess.run(RUN_WITH + [sibling(name), *args], input=stdin.encode("cp932"),
                                      capture_output=True, timeout=60)
                self.assertEqual((done.returncode, done.stdout.decode("cp932"), done.stderr.decode("cp932")),
                                 (status, stdout, stderr))

    def test_help_or_version_that_cannot_be_written(self):
        if RUN_WITH:
            self.skipTest("/dev/full and a closed descriptor are POSIX's; " + EMULATED)
        for name in ("mailcode", "mailcode-decode", "mailcode-encode"):
            for args, redirect, reason in ((["--help"], ">/dev/full", "No space left on device"),
                                           (["--version"], ">&-", "Bad file descriptor"),
                                           (["-h", "--encoding=utf-8"], ">&-", "Bad file descriptor")):
                with self.subTest(name, args=args, redirect=redirect):
                    command = f'exec "{sibling(name)}" {" ".join(args)} {redirect}'
                    done = subprocess.run(command, shell=True, capture_output=True, timeout=30)
                    self.assertEqual(done.returncode, 1)
                    # The error stream is a pipe: code page 932 unless UTF-8 is asked for.
                    encoding = "utf-8" if "--encoding=utf-8" in args else "cp932"
                    self.assertEqual(done.stderr, f"{name}: 出力を書き込めませんでした: {reason}\n".encode(encoding))

    def test_end_where_a_mail_begins_is_quiet(self):
        s = Session(self, self.LOCALE)
        s.play([out(BANNER), out(PURPOSE)])
        s.end_input()
        self.assertEqual(s.finish(), 0)
        self.assertEqual(s.transcript("out"), (BANNER + PURPOSE).encode("cp932"))
        self.assertEqual(s.transcript("err"), b"")

    def test_end_in_mid_mail_is_reported(self):
        s = Session(self, self.LOCALE)
        s.play([out(BANNER)] + question(PURPOSE, "3\n") + question(DUNGEON, "5\n") + question(FLOOR, "3\n")
               + question(RESCUE_TEXT, "10\n") + question(MAIL_ID, "1234\n") + question(CLIENT, "25\n")
               + [out(TARGET)])
        s.end_input()
        s.expect("err", INPUT_ENDED)
        self.assertEqual(s.finish(), 1)

    def test_ctrl_z_is_an_answer_like_any_other(self):
        # A Ctrl-Z byte in a pipe is no end of the input: it is reported as a bad answer.
        s = Session(self, self.LOCALE)
        s.play([out(BANNER)] + question(PURPOSE, b"\x1a\n") + [err(not_a_number(1, "目的", r"\x1A"))]
               + question(PURPOSE, "0\n") + [out(DUNGEON)])
        s.end_input()
        s.expect("err", INPUT_ENDED)
        self.assertEqual(s.finish(), 1)


# The README's example mail, answered all at once, and the whole output it gives: code page 932 with
# LF line ends, on every system.
README_ANSWERS = b"2\n12\n7\n255\n65535\n30\n150\n9\n20\n0\n"
README_OUTPUT = (BANNER + PURPOSE + DUNGEON + FLOOR + RESCUE_TEXT + MAIL_ID + CLIENT + TARGET + REWARD_TYPE
                 + REWARD_ITEM + "０んけ０ケ　０た「＋きＬん　え０セんマ\n" + GO_ON).encode("cp932")


class ReadmeExampleTest(unittest.TestCase):
    def check(self, done):
        self.assertEqual(done.stderr, b"")
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stdout, README_OUTPUT)

    def test_answers_through_a_pipe(self):
        self.check(subprocess.run(RUN_WITH + [PROGRAM], input=README_ANSWERS, capture_output=True, timeout=60))

    def test_only_the_codes(self):
        # Nothing but the code on standard output; a bad answer still gets its message and status 1.
        code = (README_CODE + "\n").encode("cp932")
        for option in ("--codes", "-c"):
            with self.subTest(option):
                done = subprocess.run(RUN_WITH + [PROGRAM, option], input=README_ANSWERS, capture_output=True,
                                      timeout=60)
                self.assertEqual((done.returncode, done.stdout, done.stderr), (0, code, b""))
                done = subprocess.run(RUN_WITH + [PROGRAM, option], input=b"x\n" + README_ANSWERS,
                                      capture_output=True, timeout=60)
                self.assertEqual((done.returncode, done.stdout), (1, code))
                self.assertEqual(done.stderr, not_a_number(1, "目的", "x").encode("cp932"))

    def test_answers_from_a_file(self):
        # No read from a file waits, so the output goes out in whole blocks, from a second thread.
        import tempfile

        with tempfile.TemporaryFile() as answers:
            answers.write(README_ANSWERS)
            answers.seek(0)
            self.check(subprocess.run(RUN_WITH + [PROGRAM], stdin=answers, capture_output=True, timeout=60))


class BatchMessagesTest(unittest.TestCase):
    """A batch's messages: right after their output where one file takes both streams, all there (written
    in blocks, at the latest at the end) where each stream has a file or pipe of its own."""

    ANSWERS = b"x\n" + README_ANSWERS
    MESSAGE = not_a_number(1, "目的", "x").encode("cp932")
    OUTPUT = (BANNER + PURPOSE).encode("cp932")
    REST = README_OUTPUT[len(OUTPUT):]

    def run_batch(self, stdout, stderr):
        import tempfile

        with tempfile.TemporaryFile() as answers:
            answers.write(self.ANSWERS)
            answers.seek(0)
            return subprocess.run(RUN_WITH + [PROGRAM], stdin=answers, stdout=stdout, stderr=stderr, timeout=60)

    def test_one_file_for_both_keeps_each_message_after_its_output(self):
        import tempfile

        with tempfile.TemporaryFile() as both:
            done = self.run_batch(both, subprocess.STDOUT)
            both.seek(0)
            self.assertEqual(done.returncode, 1)
            self.assertEqual(both.read(), self.OUTPUT + self.MESSAGE + self.OUTPUT[-len(PURPOSE.encode("cp932")):]
                             + self.REST)

    def test_a_stream_each(self):
        import tempfile

        for kind in ("files", "pipes"):
            with self.subTest(kind=kind), tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
                if kind == "files":
                    done = self.run_batch(out, err)
                    out.seek(0)
                    err.seek(0)
                    stdout, stderr = out.read(), err.read()
                else:
                    done = self.run_batch(subprocess.PIPE, subprocess.PIPE)
                    stdout, stderr = done.stdout, done.stderr
                self.assertEqual(done.returncode, 1)
                self.assertEqual(stdout, self.OUTPUT + PURPOSE.encode("cp932") + self.REST)
                self.assertEqual(stderr, self.MESSAGE)


class StreamPairingTest(unittest.TestCase):
    """What the programs do with the files their standard streams are: a message that cannot be written
    fails the run, and a file that is both the input and the output is refused before it is read."""

    # The README's mail with a rescue text of 256, written as 0 with a warning: status 0 otherwise.
    WARNED = b"2 12 7 256 65535 30 150 9 20 0\n"

    def run_shell(self, command, stdin=None):
        return subprocess.run(["bash", "-o", "pipefail", "-c", command, "bash", PROGRAM, sibling("mailcode-decode"),
                               sibling("mailcode-encode")], input=stdin, capture_output=True, timeout=60)

    def test_a_message_that_cannot_be_written_fails_the_run(self):
        import tempfile

        if RUN_WITH:
            self.skipTest("/dev/full is POSIX's; " + EMULATED)
        many = self.WARNED.replace(b" 0\n", b" 1\n")
        # The code the warning's mail gets: the same as with the 0 that was written, which needs none.
        done = subprocess.run([PROGRAM, "-c"], input=self.WARNED.replace(b" 256 ", b" 0 "), capture_output=True,
                              timeout=60)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        code = done.stdout
        with tempfile.TemporaryDirectory() as scratch:
            answers = os.path.join(scratch, "answers")
            # One mail, and 20,000 mails: a quarter of a megabyte of warnings and more, so that the
            # collected messages go out in blocks from a thread of their own before the end.
            for name, body in (("one mail", self.WARNED), ("20,000 mails", many * 19999 + self.WARNED)):
                with open(answers, "wb") as f:
                    f.write(body)
                for output in ("> out", "| cat > out", "> /dev/null"):
                    with self.subTest(name, output=output):
                        done = self.run_shell(f'cd "{scratch}" && "$1" -c < answers 2>/dev/full {output}')
                        self.assertEqual(done.returncode, 1)
                        if output != "> /dev/null":
                            with open(os.path.join(scratch, "out"), "rb") as f:
                                self.assertEqual(f.read(), code * body.count(b"\n"))
                        # Written where it can be, the same run succeeds.
                        done = self.run_shell(f'cd "{scratch}" && "$1" -c < answers 2>/dev/null {output}')
                        self.assertEqual(done.returncode, 0)

    def test_the_input_file_as_the_output_file_is_refused(self):
        import tempfile

        if RUN_WITH:
            self.skipTest("the shell's redirections of one file are POSIX's; " + EMULATED)
        contents = {"mailcode": README_ANSWERS, "mailcode-decode": (README_CODE + "\n").encode("cp932"),
                    "mailcode-encode": README_FIELDS.encode("cp932")}
        programs = {"mailcode": "$1", "mailcode-decode": "$2", "mailcode-encode": "$3"}
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "both")
            for name, program in programs.items():
                for redirect in ("< both >> both", "1<> both <&1", "< both 1<> both"):
                    with self.subTest(name, redirect=redirect):
                        with open(path, "wb") as f:
                            f.write(contents[name])
                        done = self.run_shell(f'cd "{scratch}" && "{program}" {redirect}')
                        self.assertEqual((done.returncode, done.stdout, done.stderr),
                                         (1, b"", f"{name}: 入力と出力が同じファイルです\n".encode("cp932")))
                        with open(path, "rb") as f:
                            self.assertEqual(f.read(), contents[name], "the file was changed")
            # Codes given as arguments leave standard input unread: nothing to refuse.
            with open(path, "wb") as f:
                f.write(b"")
            done = self.run_shell(f'cd "{scratch}" && "$2" "{README_CODE}" < both >> both')
            self.assertEqual((done.returncode, done.stderr), (0, b""))
            with open(path, "rb") as f:
                self.assertEqual(f.read(), README_FIELDS.encode("cp932"))


class WriterThreadTest(unittest.TestCase):
    """A batch of each program into a regular file has its blocks written by a thread of their own, where
    a second processor is there for it: the programs share that wiring, and none may go without it."""

    def test_each_programs_batch_into_a_file_starts_the_writer_thread(self):
        import shutil
        import tempfile

        if RUN_WITH:
            self.skipTest("strace follows Linux processes; " + EMULATED)
        if shutil.which("strace") is None:
            self.skipTest("strace is not installed (tools/install-deps --all installs it)")
        if len(os.sched_getaffinity(0)) < 2:
            self.skipTest("one processor: the blocks are rightly written without a thread")
        # Enough for several blocks of output from each.
        mails = 40000
        inputs = {PROGRAM: README_ANSWERS.replace(b"\n0\n", b"\n1\n") * (mails - 1) + README_ANSWERS,
                  sibling("mailcode-decode"): (README_CODE + "\n").encode("cp932") * mails,
                  sibling("mailcode-encode"): README_FIELDS.encode("cp932") * mails}
        with tempfile.TemporaryDirectory() as scratch:
            for program, body in inputs.items():
                with self.subTest(os.path.basename(program)):
                    answers, out, trace = (os.path.join(scratch, n) for n in ("in", "out", "trace"))
                    with open(answers, "wb") as f:
                        f.write(body)
                    # LeakSanitizer, in a sanitized build, cannot work under ptrace.
                    env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
                    with open(answers, "rb") as stdin, open(out, "wb") as stdout:
                        done = subprocess.run(["strace", "-f", "-qq", "-e", "trace=clone,clone3", "-o", trace,
                                               program], stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                                              env=env, timeout=120)
                    self.assertEqual((done.returncode, done.stderr), (0, b""))
                    self.assertGreater(os.path.getsize(out), 4 * 256 * 1024)
                    with open(trace, encoding="utf-8", errors="replace") as f:
                        self.assertIn("CLONE_THREAD", f.read(), "no thread was started")


class SmallStackTest(unittest.TestCase):
    def test_batch_from_a_file_on_a_64_KiB_stack(self):
        import resource
        import tempfile

        if RUN_WITH:
            self.skipTest("the program runs under an emulator, whose stack this process's limit does not set")
        mails = 2000
        with tempfile.TemporaryFile() as answers:
            answers.write(b"2 12 7 255 65535 30 150 9 20 1\n" * (mails - 1) + b"2 12 7 255 65535 30 150 9 20 0\n")
            answers.seek(0)
            limit = 64 * 1024
            done = subprocess.run(
                [PROGRAM], stdin=answers, capture_output=True, timeout=60,
                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_STACK, (limit, limit)))
        self.assertEqual(done.returncode, 0, done.stderr)
        code = "０んけ０ケ　０た「＋きＬん　え０セんマ\n".encode("cp932")
        self.assertEqual(done.stdout.count(code), mails)
        self.assertEqual(done.stderr, b"")


if __name__ == "__main__":
    while len(sys.argv) > 2 and sys.argv[1] == "--run-with":
        RUN_WITH.append(sys.argv.pop(2))
        sys.argv.pop(1)
    if len(sys.argv) < 2:
        sys.exit("usage: terminal_test.py [--run-with WORD]... PATH/TO/mailcode [unittest options]")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
