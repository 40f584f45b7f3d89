#!/usr/bin/env python3
"""Writes src/text/printable_ranges.h, the ranges of characters that a message may show as they are.

Reads the Unicode Character Database (by default where Debian's unicode-data package puts it):
UnicodeData.txt for each code point's General_Category, DerivedCoreProperties.txt for
Default_Ignorable_Code_Point and PropList.txt for Noncharacter_Code_Point. Code page 932's double-byte
characters are taken to Unicode with Python's own cp932 codec and classed the same way.

  tools/unicode-ranges.py > src/text/printable_ranges.h      write the table
  tools/unicode-ranges.py --check src/text/printable_ranges.h  compare it with the committed one

--check compares only when the installed database is the version the header was made from: then it exits
1 with a diff when the two differ. With another version it still makes the table, which must succeed,
and exits 77 (a skipped test) naming both versions; so it does when the database is absent.
"""

import argparse
import difflib
import os
import re
import sys

# The classes of the table. A code point in no row is shown escaped: control, format, surrogate,
# private use, unassigned, a noncharacter, a default-ignorable one, or a separator other than the two
# spaces below.
BASE = "Base"    # letters, numbers, punctuation, symbols: shown as they are
MARK = "Mark"    # combining marks: shown only after a base, whose look they change
SPACE = "Space"  # U+0020 and U+3000: shown, but no base for a mark

SPACES = {0x0020, 0x3000}
MAX_CODE_POINT = 0x10FFFF
SKIPPED = 77


def read_categories(ucd):
    """General_Category of every assigned code point, with UnicodeData.txt's First/Last ranges spread."""
    categories = {}
    first = None
    with open(os.path.join(ucd, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            code, name, category = int(fields[0], 16), fields[1], fields[2]
            if name.endswith(", First>"):
                first = code
                continue
            if name.endswith(", Last>"):
                for c in range(first, code + 1):
                    categories[c] = category
                first = None
                continue
            categories[code] = category
    return categories


def read_property(path, wanted):
    """The code points that a property file (PropList.txt, DerivedCoreProperties.txt) gives `wanted`."""
    points = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            # Some properties carry a value in a third field (DerivedCoreProperties.txt's InCB since
            # 15.1): the name alone is what is looked for.
            fields = line.split(";")
            codes, prop = fields[0].strip(), fields[1].strip()
            if prop != wanted:
                continue
            low, _, high = codes.partition("..")
            points.update(range(int(low, 16), int(high or low, 16) + 1))
    return points


def read_version(ucd):
    with open(os.path.join(ucd, "DerivedCoreProperties.txt"), encoding="utf-8") as f:
        match = re.match(r"# DerivedCoreProperties-(\d+\.\d+\.\d+)\.txt", f.readline())
    if not match:
        sys.exit("DerivedCoreProperties.txt does not open with its version")
    return match.group(1)


def classifier(ucd):
    categories = read_categories(ucd)
    hidden = read_property(os.path.join(ucd, "DerivedCoreProperties.txt"), "Default_Ignorable_Code_Point")
    hidden |= read_property(os.path.join(ucd, "PropList.txt"), "Noncharacter_Code_Point")

    def classify(c):
        if c in hidden:
            return None
        if c in SPACES:
            return SPACE
        major = categories.get(c, "Cn")[0]
        return {"L": BASE, "N": BASE, "P": BASE, "S": BASE, "M": MARK}.get(major)

    return classify


def unicode_rows(classify):
    rows = []
    for c in range(MAX_CODE_POINT + 1):
        cls = classify(c)
        if cls is None:
            continue
        if rows and rows[-1][2] == cls and rows[-1][1] == c - 1:
            rows[-1][1] = c
        else:
            rows.append([c, c, cls])
    return rows


def is_lead(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def is_trail(b):
    return 0x40 <= b <= 0xFC and b != 0x7F


def cp932_rows(classify):
    """Ranges of the double-byte codes (lead << 8 | trail) whose character is shown. A range may span
    pairs that are no double-byte character at all (a trail byte out of range), which are never looked
    up; every real pair inside a range is a shown character."""
    rows = []
    open_row = False
    for code in range(0x8140, 0xFCFD):
        lead, trail = code >> 8, code & 0xFF
        if not (is_lead(lead) and is_trail(trail)):
            continue
        try:
            text = bytes([lead, trail]).decode("cp932")
        except UnicodeDecodeError:
            text = ""
        cls = classify(ord(text)) if len(text) == 1 else None
        if cls == MARK:
            sys.exit("code page 932 %04X is a combining mark, which its reading does not expect" % code)
        shown = cls is not None
        if shown and open_row:
            rows[-1][1] = code
        elif shown:
            rows.append([code, code])
        open_row = shown
    return rows


def check_single_bytes(classify):
    # The single bytes that pass: ASCII's printable ones and the half-width katakana.
    for b in list(range(0x21, 0x7F)) + list(range(0xA1, 0xE0)):
        c = ord(bytes([b]).decode("cp932"))
        if classify(c) != BASE:
            sys.exit("code page 932 byte %02X is no base character (U+%04X)" % (b, c))


def render(ucd):
    classify = classifier(ucd)
    check_single_bytes(classify)
    version = read_version(ucd)
    rows = unicode_rows(classify)
    cp_rows = cp932_rows(classify)
    out = []
    w = out.append
    w("// The characters that a message shows as they are, by Unicode's own classes, and the double-byte")
    w("// characters of code page 932 that it shows.")
    w("//")
    w("// Generated by tools/unicode-ranges.py from the Unicode Character Database %s, and for code page 932" % version)
    w("// through Python's cp932 codec: do not edit.")
    w("#pragma once")
    w("")
    w("#include <cstdint>")
    w("")
    w("namespace printable {")
    w("")
    w("// What a code point is for display.")
    w("enum class Class : std::uint8_t {")
    w("  Escaped,  // in no row of kRanges: a control, format, surrogate, private-use, unassigned or")
    w("            // default-ignorable code point, a noncharacter, or a separator other than the two spaces")
    w("  Base,     // a letter, number, punctuation or symbol")
    w("  Mark,     // a combining mark, shown only after a base")
    w("  Space,    // U+0020 or U+3000: shown, but no base for a mark")
    w("};")
    w("")
    w("struct Range {")
    w("  char32_t first;")
    w("  char32_t last;")
    w("  Class kind;")
    w("};")
    w("")
    w("inline constexpr char UNICODE_VERSION[] = \"%s\";" % version)
    w("")
    w("// Sorted, not overlapping, and adjacent rows differ in class or leave a gap between them.")
    # Laid out as a table, three rows a line; clang-format would pack them otherwise.
    w("// clang-format off")
    w("inline constexpr Range kRanges[] = {")
    cells = ["{0x%06X, 0x%06X, %s}," % (first, last, "Class::" + cls) for first, last, cls in rows]
    for i in range(0, len(cells), 3):
        w("    " + " ".join(c.ljust(31) for c in cells[i:i + 3]).rstrip())
    w("};")
    w("// clang-format on")
    w("")
    w("// The double-byte codes (lead byte << 8 | trail byte) whose character is shown, as ranges; a range")
    w("// may take in pairs that are no double-byte character (a trail byte out of range), never looked up.")
    w("// None is a combining mark. The user-defined area F040-F9FC is private use and in no range.")
    w("struct DoubleByteRange {")
    w("  std::uint16_t first;")
    w("  std::uint16_t last;")
    w("};")
    w("")
    w("inline constexpr DoubleByteRange kCp932Ranges[] = {")
    cells = ["{0x%04X, 0x%04X}," % (first, last) for first, last in cp_rows]
    for i in range(0, len(cells), 6):
        w("    " + " ".join(cells[i:i + 6]))
    w("};")
    w("")
    w("}  // namespace printable")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ucd", default="/usr/share/unicode", help="the database's folder")
    parser.add_argument("--check", metavar="HEADER", help="compare with this header instead of printing")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.ucd, "UnicodeData.txt")):
        message = "%s/UnicodeData.txt is absent (Debian: apt-get install unicode-data)" % args.ucd
        if args.check:
            print("skipped: " + message)
            return SKIPPED
        sys.exit(message)
    text = render(args.ucd)
    if not args.check:
        sys.stdout.write(text)
        return 0
    with open(args.check, encoding="utf-8") as f:
        committed = f.read()
    made_from = re.search(r'UNICODE_VERSION\[\] = "([^"]*)"', committed)
    if not made_from:
        sys.exit("%s does not say which version of Unicode it was made from" % args.check)
    installed = read_version(args.ucd)
    if installed != made_from.group(1):
        # Another version's data makes another table, which says nothing of this one: the generator
        # has to run on it, and that is all that can be checked.
        print("skipped: %s was made from the Unicode Character Database %s, and %s holds %s; the generator "
              "ran on it" % (args.check, made_from.group(1), args.ucd, installed))
        return SKIPPED
    if committed == text:
        return 0
    sys.stdout.writelines(difflib.unified_diff(committed.splitlines(True), text.splitlines(True),
                                               args.check, "generated from " + args.ucd))
    print("%s differs from what tools/unicode-ranges.py makes of %s: run it to write the table again"
          % (args.check, args.ucd))
    return 1


if __name__ == "__main__":
    sys.exit(main())
