#!/usr/bin/python3
"""Checks the language files (lngs/*.lng) against the table of string ids.

Usage:
    check-lng.py [-v] LNGDIR TABLE      check every LNGDIR/*.lng; exit status 1 on any problem
    check-lng.py --make-table IDS.md    print the id table (for lngs/string-ids.txt) made from
                                        the Markdown list of string ids

TABLE is either lngs/string-ids.txt or the Markdown list itself. A line of string-ids.txt reads
    <id> <key> <argument count> <argument kinds> <role>
with the kinds one letter per argument ("s" text, "d" integer; "-" for none) and the role one of
    text     plain text
    hint     hint: a bold title and up to five detail lines separated by "|"
    title    title of a tray balloon (cut after 63 characters)
    balloon  text of a tray balloon (cut after 255 characters, with what follows it)
    age      age of a history item; must not contain "/" (only the part after it would show)
    bytes    the word for bytes written directly after a number; starts with a blank
    pattern  number-format pattern of a size text (0 and # placeholders, quoted unit text)

Language file rules checked (UTF-8, one name=value entry a line, split at the first "="):
    - the first two lines are LocaleID=<4 hex digits> and Name=<the language's own name>;
    - every other name is a key of four upper-case hex digits listed in the table, each once,
      in ascending order, and every id of the table has a non-empty entry;
    - values use "_" for every blank (no literal blanks or tabs, no blank at either end, no two
      blanks in a row) and "#$D" as the only escape (a line break);
    - ids with arguments hold Delphi format items (%s, %d, %1:s, %-10s ...) that use exactly the
      listed arguments with fitting kinds; ids without arguments hold no format items and no "%%";
    - the role rules above.
"""

import os
import re
import sys

BLANK = "_"
LINE_BREAK = "#$D"
KEY_RE = re.compile(r"^[0-9A-F]{4}$")
ROLES = ("text", "hint", "title", "balloon", "age", "bytes", "pattern")
TITLE_MAX = 63
BALLOON_MAX = 200  # of 255: leaves room for the reason or message the program appends
HINT_PARTS_MAX = 6  # title and five detail lines
# Sample arguments used to fill format texts (a long hotkey text, a size text, a version text).
SAMPLE_TEXT = "Ctrl + Shift + PrtScr"
SAMPLE_INT = 1234

NUMBER_WORDS = {"one": 1, "two": 2, "three": 3, "four": 4, "five": 5, "six": 6}
# Roles that the wording of the Markdown list does not make plain.
ROLE_OVERRIDES = {96: "balloon", 1027: "balloon"}


class TableEntry:
    def __init__(self, ident, key, argc, kinds, role):
        self.ident = ident
        self.key = key
        self.argc = argc
        self.kinds = kinds
        self.role = role


# ---------------------------------------------------------------------------------------------
# The id table


def role_from_text(ident, used_for):
    if ident in ROLE_OVERRIDES:
        return ROLE_OVERRIDES[ident]
    low = used_for.lower()
    if used_for.startswith("Hint"):
        return "hint"
    if "word for bytes" in low:
        return "bytes"
    if "number-format pattern" in low:
        return "pattern"
    if '"/"' in used_for:
        return "age"
    if "`name`" in low or low.startswith("title of the balloon"):
        return "title"
    if "balloon" in low:
        return "balloon"
    return "text"


def args_from_text(args_text):
    text = args_text.strip()
    if not text or text.lower().startswith("no %-arguments"):
        return 0, "-"
    word = re.match(r"([a-z]+)", text.lower())
    if not word or word.group(1) not in NUMBER_WORDS:
        raise ValueError("cannot read the argument column: %r" % args_text)
    count = NUMBER_WORDS[word.group(1)]
    kind = "d" if "integer" in text.lower() else "s"
    return count, kind * count


def read_markdown_table(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.startswith("|"):
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) < 5 or not cells[0].isdigit():
                continue
            ident = int(cells[0])
            key = cells[1]
            used_for = cells[3]
            argc, kinds = args_from_text(cells[4])
            entries.append(TableEntry(ident, key, argc, kinds, role_from_text(ident, used_for)))
    return entries


def read_text_table(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split()
            if len(parts) != 5:
                raise ValueError("%s:%d: expected 5 columns" % (path, number))
            ident, key, argc, kinds, role = parts
            if role not in ROLES:
                raise ValueError("%s:%d: unknown role %r" % (path, number, role))
            argc = int(argc)
            if (kinds == "-") != (argc == 0) or (argc and len(kinds) != argc):
                raise ValueError("%s:%d: kinds do not match the count" % (path, number))
            entries.append(TableEntry(int(ident), key, argc, kinds, role))
    return entries


def read_table(path):
    entries = read_markdown_table(path) if path.endswith(".md") else read_text_table(path)
    problems = []
    seen = set()
    for e in entries:
        if e.key != "%04X" % e.ident:
            problems.append("table: id %d has the key %s, expected %04X" % (e.ident, e.key, e.ident))
        if e.ident in seen:
            problems.append("table: id %d listed twice" % e.ident)
        seen.add(e.ident)
    if not entries:
        problems.append("table: no ids found in %s" % path)
    return entries, problems


def make_table(md_path):
    entries, problems = read_table(md_path)
    if problems:
        sys.stderr.write("\n".join(problems) + "\n")
        return 1
    print("# String ids of the language files: id, key, argument count, argument kinds, role.")
    print("# Made by: scripts/check-lng.py --make-table <the Markdown list of string ids>")
    print("# Kinds: s text, d integer, - none. Roles: see scripts/check-lng.py.")
    for e in sorted(entries, key=lambda x: x.ident):
        print("%d %s %d %s %s" % (e.ident, e.key, e.argc, e.kinds, e.role))
    return 0


# ---------------------------------------------------------------------------------------------
# Delphi format texts (the notation of Format: "%" [index ":"] ["-"] [width] ["." prec] type)

FORMAT_TYPES = {"d": "d", "u": "d", "x": "d", "s": "s", "f": "f", "e": "f", "g": "f", "n": "f",
                "m": "f"}
ITEM_RE = re.compile(r"%(?:(\d+|\*):)?-?(\d+|\*)?(?:\.(\d+|\*)?)?([A-Za-z%])")


class FormatError(Exception):
    pass


def format_delphi(text, args):
    """Fills text like Delphi's Format; returns (result, used argument indexes)."""
    out = []
    used = set()
    index = 0
    i = 0
    n = len(text)

    def take(position):
        if position < 0 or position >= len(args):
            raise FormatError("no argument number %d for a format item" % position)
        used.add(position)
        return args[position]

    def read_number():
        nonlocal i, index
        if i < n and text[i] == "*":
            i += 1
            value = take(index)
            index += 1
            if not isinstance(value, int):
                raise FormatError("\"*\" needs an integer argument")
            return value
        start = i
        while i < n and text[i].isdigit():
            i += 1
        return int(text[start:i]) if i > start else None

    while i < n:
        c = text[i]
        if c != "%":
            out.append(c)
            i += 1
            continue
        i += 1
        if i >= n:
            raise FormatError("\"%\" at the end of the text")
        if text[i] == "%":
            out.append("%")
            i += 1
            continue
        number = read_number()
        if number is not None and i < n and text[i] == ":":
            index = number
            i += 1
            number = None
        left = False
        if number is None:
            if i < n and text[i] == "-":
                left = True
                i += 1
            number = read_number()
        precision = None
        if i < n and text[i] == ".":
            i += 1
            precision = read_number() or 0
        if i >= n:
            raise FormatError("unfinished format item")
        kind = text[i].lower()
        i += 1
        if kind not in FORMAT_TYPES:
            raise FormatError("unknown format type %r" % text[i - 1])
        value = take(index)
        index += 1
        need = FORMAT_TYPES[kind]
        if need == "d" and not isinstance(value, int):
            raise FormatError("%%%s needs an integer argument, the argument is text" % kind)
        if need == "s" and not isinstance(value, str):
            raise FormatError("%%%s needs a text argument, the argument is an integer" % kind)
        if need == "f":
            raise FormatError("%%%s needs a floating-point argument; none is passed" % kind)
        piece = str(value)
        if precision is not None and need == "s":
            piece = piece[:precision]
        if number:
            piece = piece.ljust(number) if left else piece.rjust(number)
        out.append(piece)
    return "".join(out), used


def sample_args(kinds):
    if kinds == "-":
        return []
    return [SAMPLE_INT if k == "d" else SAMPLE_TEXT for k in kinds]


# ---------------------------------------------------------------------------------------------
# Number-format patterns (placeholders 0 and #, one ".", quoted literal text)


def check_pattern(value):
    """Returns (problems, sample) for a decoded pattern."""
    problems = []
    quote = None
    placeholders = 0
    points = 0
    literal = ""
    for c in value:
        if quote:
            if c == quote:
                quote = None
            else:
                literal += c
            continue
        if c in "\"'":
            quote = c
        elif c in "0#":
            placeholders += 1
        elif c == ".":
            points += 1
        elif c in " ,":
            pass
        else:
            problems.append("character %r outside quotes (unit text belongs in quotes)" % c)
    if quote:
        problems.append("unclosed quote")
    if placeholders == 0:
        problems.append("no digit placeholder (0 or #)")
    if points > 1:
        problems.append("more than one \".\"")
    if not literal.strip():
        problems.append("no quoted unit text")
    if "%" in value:
        problems.append("a number pattern, not a %-format")
    sample = None
    if not problems:
        sample = " / ".join(apply_pattern(value, v) for v in (1.0, 12.345, 999.99))
    return problems, sample


def apply_pattern(pattern, value):
    """Simplified FormatFloat of one section, for showing samples."""
    body_start = body_end = None
    frac_places = frac_zeros = int_zeros = 0
    seen_point = False
    quote = None
    for idx, c in enumerate(pattern):
        if quote:
            if c == quote:
                quote = None
            continue
        if c in "\"'":
            quote = c
        elif c in "0#" or (c == "." and not seen_point):
            if body_start is None:
                body_start = idx
            body_end = idx
            if c == ".":
                seen_point = True
            elif seen_point:
                frac_places += 1
                if c == "0":
                    frac_zeros = frac_places
            elif c == "0":
                int_zeros += 1

    def literal(part):
        result, q = "", None
        for c in part:
            if q:
                if c == q:
                    q = None
                else:
                    result += c
            elif c in "\"'":
                q = c
            elif c != ",":
                result += c
        return result

    number = "%.*f" % (frac_places, value)
    whole, _, frac = number.partition(".")
    while len(frac) > frac_zeros and frac.endswith("0"):
        frac = frac[:-1]
    if whole == "0" and int_zeros == 0:
        whole = ""
    whole = whole.rjust(int_zeros, "0")
    body = whole + ("." + frac if frac else "")
    return literal(pattern[:body_start]) + body + literal(pattern[body_end + 1:])


# ---------------------------------------------------------------------------------------------
# Language files


def decode(value):
    return value.replace(BLANK, " ").replace(LINE_BREAK, "\r\n")


def check_value(entry, raw, problems, where, verbose):
    def bad(message):
        problems.append("%s: %04X (id %d): %s" % (where, entry.ident, entry.ident, message))

    if raw == "":
        bad("empty value")
        return
    if " " in raw or "\t" in raw or "\r" in raw:
        bad("literal blank, tab or carriage return; write blanks as \"_\"")
    text = decode(raw)
    if "#$" in text:
        bad("\"#$\" that is not the line-break escape \"#$D\"")
    for line in text.split("\r\n"):
        if line != line.strip(" ") and not (entry.role == "bytes" and line == " " + line.strip(" ")):
            bad("blank at the start or end of a line")
            break
    if "  " in text:
        bad("two blanks in a row")
    if entry.role == "bytes":
        if not text.startswith(" ") or not text.strip():
            bad("the word for bytes must start with \"_\" (a blank) and hold a word")
        if any(ch.isdigit() or ch == "%" for ch in text):
            bad("the word for bytes holds digits or \"%\"")
        return
    if entry.role == "pattern":
        pattern_problems, sample = check_pattern(text)
        for p in pattern_problems:
            bad(p)
        if verbose and sample:
            print("    %04X pattern sample: %s" % (entry.ident, sample))
        return

    formatted = text
    if entry.argc:
        try:
            formatted, used = format_delphi(text, sample_args(entry.kinds))
        except FormatError as error:
            bad("does not fit its %d argument(s) (%s): %s" % (entry.argc, entry.kinds, error))
            return
        missing = sorted(set(range(entry.argc)) - used)
        if missing:
            bad("argument(s) %s not used; expected %d format item(s) for %s"
                % (", ".join(str(m) for m in missing), entry.argc, entry.kinds))
    else:
        for m in ITEM_RE.finditer(text):
            if m.group(4) == "%":
                bad("\"%%\" in a text without arguments shows as two percent signs")
            elif m.group(4).lower() in FORMAT_TYPES and (m.group(1) or m.group(2) or m.group(3)
                                                         or m.group(4) in "dsuxDSUX"):
                bad("format item %r in a text that takes no arguments" % m.group(0))
    if verbose and entry.argc:
        print("    %04X sample: %s" % (entry.ident, formatted.replace("\r\n", " / ")))

    if entry.role == "hint":
        parts = formatted.split("|")
        if len(parts) > HINT_PARTS_MAX:
            bad("hint with more than a title and five detail lines")
        if any(not p.strip() for p in parts):
            bad("empty hint title or detail line")
        if "\r\n" in formatted:
            bad("line break in a hint (use \"|\" for detail lines)")
    elif "|" in formatted:
        bad("\"|\" outside a hint")
    if entry.role == "title":
        if "\r\n" in formatted or len(formatted) > TITLE_MAX:
            bad("balloon title longer than %d characters or with a line break" % TITLE_MAX)
    if entry.role == "balloon" and len(formatted) > BALLOON_MAX:
        bad("balloon text of %d characters; keep it under %d" % (len(formatted), BALLOON_MAX))
    if entry.role == "age" and "/" in formatted:
        bad("\"/\" in an age text: only the part after the last \"/\" would show")


def check_file(path, table, verbose):
    problems = []
    where = os.path.basename(path)
    try:
        with open(path, "rb") as f:
            data = f.read()
        content = data.decode("utf-8")
    except (OSError, UnicodeDecodeError) as error:
        return ["%s: cannot read as UTF-8: %s" % (where, error)], None
    if content.startswith("\ufeff"):
        problems.append("%s: starts with a byte-order mark" % where)
        content = content[1:]
    if "\r" in content:
        problems.append("%s: carriage returns in the file; use LF line ends" % where)
    lines = content.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    by_id = {e.ident: e for e in table}
    values = {}
    header = {}
    previous = -1
    for number, line in enumerate(lines, 1):
        at = "%s:%d" % (where, number)
        if line.strip() == "":
            problems.append("%s: empty line" % at)
            continue
        if "=" not in line:
            problems.append("%s: no \"=\" (only name=value entries belong in the file)" % at)
            continue
        name, value = line.split("=", 1)
        if name.lower() in ("localeid", "name"):
            if number > 2:
                problems.append("%s: %s must be one of the first two lines" % (at, name))
            if name.lower() in header:
                problems.append("%s: %s given twice" % (at, name))
            header[name.lower()] = value
            continue
        if not KEY_RE.match(name):
            problems.append("%s: name %r is not four upper-case hex digits" % (at, name))
            continue
        ident = int(name, 16)
        if ident not in by_id:
            problems.append("%s: key %s (id %d) is not a known string id" % (at, name, ident))
            continue
        if ident in values:
            problems.append("%s: key %s given twice" % (at, name))
            continue
        if ident < previous:
            problems.append("%s: key %s out of ascending order" % (at, name))
        previous = ident
        values[ident] = value
    locale = header.get("localeid")
    if locale is None:
        problems.append("%s: LocaleID missing" % where)
    elif not re.match(r"^[0-9A-Fa-f]{4}$", locale):
        problems.append("%s: LocaleID %r is not four hex digits" % (where, locale))
    if not header.get("name"):
        problems.append("%s: Name missing or empty" % where)
    if lines and not lines[0].lower().startswith("localeid="):
        problems.append("%s: the first line must be LocaleID=..." % where)
    if len(lines) > 1 and not lines[1].lower().startswith("name="):
        problems.append("%s: the second line must be Name=..." % where)
    for e in sorted(table, key=lambda x: x.ident):
        if e.ident not in values:
            problems.append("%s: %04X (id %d) missing" % (where, e.ident, e.ident))
            continue
        check_value(e, values[e.ident], problems, where, verbose)
    return problems, (locale.upper() if locale else None, header.get("name"))


def main(argv):
    verbose = False
    if argv and argv[0] == "-v":
        verbose = True
        argv = argv[1:]
    if len(argv) == 2 and argv[0] == "--make-table":
        return make_table(argv[1])
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    lng_dir, table_path = argv
    try:
        table, problems = read_table(table_path)
    except (OSError, ValueError) as error:
        sys.stderr.write("cannot read the id table: %s\n" % error)
        return 2
    files = sorted(os.path.join(lng_dir, n) for n in os.listdir(lng_dir) if n.endswith(".lng"))
    if not files:
        problems.append("no .lng files in %s" % lng_dir)
    locales = {}
    names = {}
    for path in files:
        if verbose:
            print(os.path.basename(path))
        file_problems, ident = check_file(path, table, verbose)
        problems += file_problems
        if ident:
            locale, name = ident
            if locale in locales:
                problems.append("%s: LocaleID %s also used by %s" % (path, locale, locales[locale]))
            locales[locale] = os.path.basename(path)
            if name and name.lower() in names:
                problems.append("%s: Name %r also used by %s" % (path, name, names[name.lower()]))
            if name:
                names[name.lower()] = os.path.basename(path)
    for p in problems:
        print("FAIL " + p)
    print("%d language file(s), %d string ids: %s"
          % (len(files), len(table), "%d problem(s)" % len(problems) if problems else "ok"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
