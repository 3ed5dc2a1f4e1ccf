#!/usr/bin/env python3
"""Lists the texts the program translates and the ones a language file lacks.

The program looks every shown or logged text up by its English wording (qv::tr and the helpers
built on it). This tool reads the C++ sources, finds every English text that reaches such a
lookup - directly, through local helpers like t("...") or hint("..."), or through tables and
functions that hand a text on - and compares that list with translations/<id>.tsv.

  transl_gaps.py --list                 every English text, one per line (escaped)
  transl_gaps.py [--lang de ...]        the texts each language lacks; exit 1 on any gap
  transl_gaps.py --missing de           de's gaps as ready-to-fill "English<TAB>" lines
  transl_gaps.py --sort                 rewrite the .tsv files in the listed order
  transl_gaps.py --unresolved           lookups whose text the tool could not follow
  transl_gaps.py --untranslated         literals shown to the user without a lookup

Language file format (UTF-8): "#!name=<name>" and "#!id=<id>" first; then one
"English<TAB>Translation" per line; escapes \\t, \\n and \\\\; "#" starts a comment line.
"""
import argparse
import os
import re
import sys

LANGUAGES = ["de", "fr", "es", "it", "pt_BR", "ru"]
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Calls whose argument `index` is an English key looked up in the table.
BASE_TRANSLATORS = {"tr": {0}, "trFilled": {0}}
# Calls that only change a literal's type; the text inside is what counts.
LITERAL_WRAPPERS = {
    "QStringLiteral", "QLatin1String", "QLatin1StringView", "QString", "QStringView",
    "QString::fromUtf8", "QString::fromLatin1", "QString::fromLocal8Bit", "QByteArrayLiteral",
    "QByteArray", "QLatin1Literal", "std::string", "QString::fromStdString",
}
KEYWORDS = {
    "if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof", "static_assert",
    "noexcept", "requires", "co_return", "throw", "new", "delete", "case", "do", "else",
}
# Calls that put a text on screen; a literal handed straight to one bypasses translation.
SHOWN_SINKS = {
    "setText", "setWindowTitle", "setToolTip", "setPlaceholderText", "setStatusTip", "setTitle",
    "QLabel", "QPushButton", "QCheckBox", "QRadioButton", "QGroupBox", "QAction", "QToolButton",
    "addAction", "addTab", "setTabText", "setItemText", "addItem", "addMenu", "showMessage",
    "logLine", "log", "warn", "inform", "showError", "confirm", "setHeaderText", "addRow",
    "QMessageBox", "information", "warning", "critical", "question", "showBalloon", "reportError",
}


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            out.append({"t": "\t", "n": "\n", "\\": "\\"}.get(n, "\\" + n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def sort_key(text):
    return (text.casefold(), text)


# ---------------------------------------------------------------------------------------------
# C++ tokens

class Tok:
    __slots__ = ("kind", "value", "line")

    def __init__(self, kind, value, line):
        self.kind, self.value, self.line = kind, value, line

    def __repr__(self):
        return "%s:%r" % (self.kind, self.value)


_SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "a": "\a", "b": "\b", "f": "\f",
                   "v": "\v", "\\": "\\", "'": "'", '"': '"', "?": "?"}


def decode_c_string(body, prefix):
    """The text of a C++ string literal's body (between the quotes)."""
    out = bytearray()
    chars = []  # for u/U/L literals escapes are code points; for narrow ones bytes of UTF-8

    def flush():
        if out:
            chars.append(out.decode("utf-8", "replace"))
            out.clear()

    i = 0
    wide = prefix in ("u", "U", "L")
    while i < len(body):
        c = body[i]
        if c != "\\":
            flush()
            chars.append(c)
            i += 1
            continue
        n = body[i + 1] if i + 1 < len(body) else ""
        if n == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            value = int(m.group(0), 16) if m else 0
            i += 2 + (len(m.group(0)) if m else 0)
        elif n in "01234567" and n:
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            value = int(m.group(0), 8)
            i += 1 + len(m.group(0))
        elif n in ("u", "U"):
            size = 4 if n == "u" else 8
            flush()
            chars.append(chr(int(body[i + 2:i + 2 + size], 16)))
            i += 2 + size
            continue
        else:
            flush()
            chars.append(_SIMPLE_ESCAPES.get(n, n))
            i += 2
            continue
        if wide:
            flush()
            chars.append(chr(value))
        else:
            out.append(value & 0xFF)
    flush()
    return "".join(chars)


_TOKEN_RE = re.compile(r"""
    (?P<ws>[ \t\r\f\v]+)
  | (?P<nl>\n)
  | (?P<lcomment>//[^\n]*)
  | (?P<bcomment>/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^ ()\\\t\n]{0,16})\()
  | (?P<str>(?P<sprefix>u8|u|U|L)?"(?P<sbody>(?:[^"\\\n]|\\.)*)"(?P<ssuffix>[A-Za-z_]\w*)?)
  | (?P<chr>(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*')
  | (?P<num>\.?[0-9](?:[0-9A-Za-z_.]|'[0-9A-Za-z_]|[eEpP][+-])*)
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<punct>::|->|.)
""", re.S | re.X)


def tokenize(source):
    toks = []
    line = 1
    pos = 0
    at_line_start = True
    n = len(source)
    while pos < n:
        if at_line_start:
            m = re.match(r"[ \t]*#", source[pos:pos + 200])
            if m:  # preprocessor line, with continuations
                end = pos
                while True:
                    nl = source.find("\n", end)
                    if nl < 0:
                        end = n
                        break
                    if source[nl - 1:nl] == "\\" or source[nl - 2:nl] == "\\\r":
                        end = nl + 1
                        line += 1
                        continue
                    end = nl
                    break
                pos = end
                continue
        m = _TOKEN_RE.match(source, pos)
        kind = m.lastgroup
        text = m.group(0)
        if m.group("raw") is not None:
            delim = m.group("delim")
            close = ")" + delim + '"'
            end = source.find(close, m.end())
            end = n if end < 0 else end
            body = source[m.end():end]
            toks.append(Tok("str", body, line))
            line += body.count("\n")
            pos = end + len(close)
            at_line_start = False
            continue
        pos = m.end()
        if kind == "nl":
            line += 1
            at_line_start = True
            continue
        if kind in ("ws",):
            continue
        if kind == "bcomment" or kind == "lcomment":
            line += text.count("\n")
            continue
        at_line_start = False
        if kind == "str":
            toks.append(Tok("str", decode_c_string(m.group("sbody"), m.group("sprefix") or ""), line))
        elif kind == "ident":
            toks.append(Tok("id", text, line))
        elif kind in ("num", "chr"):
            toks.append(Tok("num", text, line))
        else:
            toks.append(Tok("p", text, line))
    return toks


OPEN = {"(": ")", "[": "]", "{": "}"}


def match_forward(toks, i):
    """Index of the bracket closing toks[i]."""
    depth = 0
    for j in range(i, len(toks)):
        v = toks[j].value if toks[j].kind == "p" else None
        if v in ("(", "[", "{"):
            depth += 1
        elif v in (")", "]", "}"):
            depth -= 1
            if depth == 0:
                return j
    return len(toks) - 1


def match_backward(toks, i):
    depth = 0
    for j in range(i, -1, -1):
        v = toks[j].value if toks[j].kind == "p" else None
        if v in (")", "]", "}"):
            depth += 1
        elif v in ("(", "[", "{"):
            depth -= 1
            if depth == 0:
                return j
    return 0


def split_args(toks):
    """Top-level comma-separated pieces of a token list."""
    args, cur, depth = [], [], 0
    angle = 0
    for t in toks:
        v = t.value if t.kind == "p" else None
        if v in ("(", "[", "{"):
            depth += 1
        elif v in (")", "]", "}"):
            depth -= 1
        if v == "," and depth == 0:
            args.append(cur)
            cur = []
            continue
        cur.append(t)
    if cur or args:
        args.append(cur)
    return args


def qualified_name_before(toks, i):
    """The (possibly qualified) name ending at toks[i], and its first index."""
    if i < 0 or toks[i].kind != "id":
        return None, i
    parts = [toks[i].value]
    j = i
    while j >= 2 and toks[j - 1].kind == "p" and toks[j - 1].value == "::" and toks[j - 2].kind == "id":
        parts.insert(0, toks[j - 2].value)
        j -= 2
    return "::".join(parts), j


def split_ternary(toks):
    """(condition, a, b) for a top-level `c ? a : b`, else None."""
    depth = 0
    q = None
    nested = 0
    for k, t in enumerate(toks):
        v = t.value if t.kind == "p" else None
        if v in ("(", "[", "{"):
            depth += 1
        elif v in (")", "]", "}"):
            depth -= 1
        elif depth == 0 and v == "?":
            if q is None:
                q = k
            else:
                nested += 1
        elif depth == 0 and v == ":" and q is not None:
            if nested:
                nested -= 1
            else:
                return toks[:q], toks[q + 1:k], toks[k + 1:]
    return None


def literal_value(toks):
    """The text of a pure literal expression (adjacent literals, type wrappers), else None."""
    if not toks:
        return None
    if all(t.kind == "str" for t in toks):
        return "".join(t.value for t in toks)
    if toks[-1].kind == "p" and toks[-1].value == ")":
        open_i = match_backward(toks, len(toks) - 1)
        name, start = qualified_name_before(toks, open_i - 1)
        if start == 0 and name in LITERAL_WRAPPERS:
            inner = split_args(toks[open_i + 1:-1])
            if inner:
                return literal_value(inner[0])
    if len(toks) >= 2 and toks[0].kind == "p" and toks[0].value == "(" and \
            match_forward(toks, 0) == len(toks) - 1:
        return literal_value(toks[1:-1])
    return None


def strip_wrappers(toks):
    """The expression inside type wrappers such as QString::fromLatin1(x)."""
    while toks and toks[-1].kind == "p" and toks[-1].value == ")":
        open_i = match_backward(toks, len(toks) - 1)
        name, start = qualified_name_before(toks, open_i - 1)
        if start == 0 and name in LITERAL_WRAPPERS:
            inner = split_args(toks[open_i + 1:-1])
            if not inner:
                return toks
            toks = inner[0]
            continue
        if open_i == 0:
            toks = toks[1:-1]
            continue
        break
    return toks


# ---------------------------------------------------------------------------------------------
# Functions and calls

class Function:
    def __init__(self, path, name, params, body_start, body_end, toks):
        self.path, self.name, self.params = path, name, params
        self.body_start, self.body_end = body_start, body_end
        self.toks = toks


def param_names(toks):
    names = []
    for arg in split_args(toks):
        k = 0
        while k < len(arg) and not (arg[k].kind == "p" and arg[k].value == "="):
            k += 1
        ids = [t.value for t in arg[:k] if t.kind == "id"]
        names.append(ids[-1] if ids else None)
    return names


TRAILER_OK = {"const", "noexcept", "override", "final", "mutable", "volatile"}


def find_functions(path, toks):
    funcs = []
    for i, t in enumerate(toks):
        if not (t.kind == "p" and t.value == "{"):
            continue
        j = i - 1
        steps = 0
        # Walk back over "const", "noexcept", "-> Type" and the like to the parameter list.
        while j >= 0 and steps < 16:
            tj = toks[j]
            if tj.kind == "p" and tj.value == ")":
                break
            if tj.kind == "id" or (tj.kind == "p" and tj.value in ("::", "<", ">", "&", "*", "->", ",")):
                j -= 1
                steps += 1
                continue
            j = -1
        if j < 0 or toks[j].value != ")":
            continue
        open_i = match_backward(toks, j)
        before = open_i - 1
        if before < 0:
            continue
        name = None
        if toks[before].kind == "p" and toks[before].value == "]":
            lb = match_backward(toks, before)
            if lb >= 2 and toks[lb - 1].value == "=" and toks[lb - 2].kind == "id":
                name = toks[lb - 2].value
            else:
                name = "<lambda>"
        elif toks[before].kind == "id" and toks[before].value not in KEYWORDS:
            name = toks[before].value
            # A constructor's member initialisers m(x), n{y} { ... }: walk back to the constructor.
            k = before - 1
            guard = 0
            while k >= 1 and toks[k].kind == "p" and toks[k].value in (":", ",") and \
                    toks[k - 1].value in (")", "}") and guard < 200:
                guard += 1
                ob = match_backward(toks, k - 1)
                if toks[k].value == ":":
                    open_i, j = ob, k - 1
                    before = open_i - 1
                    name = toks[before].value if toks[before].kind == "id" else None
                    break
                # an earlier initialiser: its name, then what precedes it
                before = ob - 1
                k = before - 1
            else:
                if k >= 0 and toks[k].kind == "p" and toks[k].value in (":", ",") and \
                        toks[k - 1].value not in (")", "}"):
                    pass
        if not name:
            continue
        end = match_forward(toks, i)
        f = Function(path, name, param_names(toks[open_i + 1:j]), i, end, toks)
        # Class::name(...) or a definition inside a header's class: callable as obj.name(...)
        f.member = (before >= 1 and toks[before - 1].value == "::") or path.endswith((".h", ".hpp"))
        funcs.append(f)
    return funcs


def calls_in(toks, start, end, members=None):
    """(name, open-paren index, close index) of every call in toks[start:end]. With `members`,
    obj.name(...) and obj->name(...) count only for names in it (a free helper named like a
    Qt method must not claim the method's calls)."""
    for i in range(max(start, 1), end):
        t = toks[i]
        if t.kind == "p" and t.value == "(" and toks[i - 1].kind == "id":
            if members is not None and i >= 2 and toks[i - 2].value in (".", "->") and \
                    toks[i - 1].value not in members:
                continue
            yield toks[i - 1].value, i, match_forward(toks, i)


def enclosing_function(funcs, i):
    best = None
    for f in funcs:
        if f.body_start < i < f.body_end and (best is None or f.body_start > best.body_start):
            best = f
    return best


class Source:
    def __init__(self, path, text):
        self.path = path
        self.toks = tokenize(text)
        self.funcs = find_functions(path, self.toks)


class Extractor:
    def __init__(self, root):
        self.root = root
        self.sources = []
        for base in ("src",):
            for folder, dirs, files in os.walk(os.path.join(root, base)):
                dirs.sort()
                for name in sorted(files):
                    if name.endswith((".cpp", ".h", ".hpp", ".cc")):
                        path = os.path.join(folder, name)
                        with open(path, encoding="utf-8", errors="replace") as f:
                            self.sources.append(Source(os.path.relpath(path, root), f.read()))
        self.header_names = {}  # header path -> names it mentions
        for s in self.sources:
            if s.path.endswith((".h", ".hpp")):
                self.header_names[s.path] = {t.value for t in s.toks if t.kind == "id"}
        # name -> key argument index; global (declared in a header) or per file
        self.global_tr = {k: set(v) for k, v in BASE_TRANSLATORS.items()}
        self.local_tr = {s.path: {} for s in self.sources}
        self.member_names = set()
        self.keys = {}          # text -> set of "path:line"
        self.unresolved = []    # (path, line, expression)
        self.built = []         # (path, line, expression): a key glued together at run time
        self._find_wrappers()

    def translators_for(self, src):
        d = {k: set(v) for k, v in self.global_tr.items()}
        for k, v in self.local_tr[src.path].items():
            d[k] = d.get(k, set()) | v
        return d

    def _add_translator(self, src, func, index):
        if func.name == "<lambda>":
            return False
        own_header = os.path.splitext(src.path)[0] + ".h"
        table = self.global_tr if (src.path.endswith((".h", ".hpp")) or
                                   func.name in self.header_names.get(own_header, ())) else \
            self.local_tr[src.path]
        if index in table.get(func.name, set()) or func.name in BASE_TRANSLATORS:
            return False
        table[func.name] = table.get(func.name, set()) | {index}
        if func.member:
            self.member_names.add(func.name)
        return True

    def _param_index(self, func, arg):
        arg = strip_wrappers(arg)
        if func and len(arg) == 1 and arg[0].kind == "id" and arg[0].value in func.params:
            return func.params.index(arg[0].value)
        return None

    def _find_wrappers(self):
        """Functions that hand one of their parameters to a lookup become lookups themselves."""
        changed = True
        rounds = 0
        while changed and rounds < 20:
            changed = False
            rounds += 1
            for src in self.sources:
                trs = self.translators_for(src)
                for name, o, c in calls_in(src.toks, 0, len(src.toks), self.member_names):
                    if name not in trs:
                        continue
                    args = split_args(src.toks[o + 1:c])
                    func = enclosing_function(src.funcs, o)
                    for idx in trs[name]:
                        if idx >= len(args):
                            continue
                        if self._note_source(src, func, args[idx]):
                            changed = True

    def _note_source(self, src, func, arg):
        """Makes `func` a lookup when the looked-up argument comes from one of its parameters."""
        p = self._param_index(func, arg)
        if p is not None:
            return self._add_translator(src, func, p)
        arg = strip_wrappers(arg)
        if len(arg) != 1 or arg[0].kind != "id":
            return False
        changed = False
        # A member set from a parameter and looked up later: the setter is a lookup.
        for setter, sp in self._setters_of(src, arg[0].value):
            if self._add_translator(src, setter, sp):
                changed = True
        # for (const char* item : items) t(item): each element of the parameter is looked up.
        if func:
            toks = src.toks
            for i in range(func.body_start, func.body_end):
                if toks[i].kind == "id" and toks[i].value == "for" and toks[i + 1].value == "(":
                    close = match_forward(toks, i + 1)
                    inner = toks[i + 2:close]
                    colon = [k for k, t in enumerate(inner) if t.value == ":"]
                    if colon and any(t.value == arg[0].value for t in inner[:colon[0]]):
                        rng = inner[colon[0] + 1:]
                        if len(rng) == 1 and rng[0].value in func.params:
                            if self._add_translator(src, func, func.params.index(rng[0].value)):
                                changed = True
        return changed

    def _setters_of(self, src, member, depth=0):
        """(function, parameter index) for each `member = param` / `member(param)` in src,
        following copies through other variables (english = m_title; m_title = param)."""
        toks = src.toks
        for i, t in enumerate(toks):
            if t.kind != "id" or t.value != member or i + 2 >= len(toks):
                continue
            nxt = toks[i + 1]
            if nxt.kind == "p" and nxt.value == "=" and i + 3 < len(toks) and toks[i + 3].value == ";":
                func = enclosing_function(src.funcs, i)
                other = toks[i + 2]
                if func and other.kind == "id" and other.value in func.params:
                    yield func, func.params.index(other.value)
                elif other.kind == "id" and other.value != member and depth < 3:
                    yield from self._setters_of(src, other.value, depth + 1)
            elif nxt.kind == "p" and nxt.value in ("(", "{"):
                close = match_forward(toks, i + 1)
                inner = strip_wrappers(toks[i + 2:close])
                # constructor initialiser list: find the function whose body follows
                if len(inner) == 1 and inner[0].kind == "id":
                    for f in src.funcs:
                        if f.body_start > close and inner[0].value in f.params and \
                                all(tt.value != ";" for tt in toks[close:f.body_start]):
                            yield f, f.params.index(inner[0].value)
                            break

    # -- resolving an expression to the literal texts it can take --------------------------

    def resolve(self, src, toks, at, depth=0):
        """Texts the expression can evaluate to; None when it cannot be followed."""
        if depth > 4 or not toks:
            return None
        value = literal_value(toks)
        if value is not None:
            return [value]
        if len(toks) == 1 and toks[0].value in ("nullptr", "NULL"):
            return []  # no text, nothing looked up
        if toks[0].kind == "p" and toks[0].value == "{" and match_forward(toks, 0) == len(toks) - 1:
            texts = []  # a braced list handed to a helper that looks up each element
            for element in split_args(toks[1:-1]):
                got = self.resolve(src, element, at, depth + 1)
                if got is None:
                    return None
                texts.extend(got)
            return texts
        tern = split_ternary(toks)
        if tern:
            a = self.resolve(src, tern[1], at, depth + 1)
            b = self.resolve(src, tern[2], at, depth + 1)
            if a is None or b is None:
                return None
            return a + b
        toks = strip_wrappers(toks)
        value = literal_value(toks)
        if value is not None:
            return [value]
        last = toks[-1]
        if len(toks) >= 3 and last.kind == "id" and toks[-2].value in (".", "->") and \
                toks[-3].value == "]":
            toks = toks[:-2]  # table[i].member: the literal members of the table's rows
            last = toks[-1]
        if last.kind == "p" and last.value == "]":
            open_i = match_backward(toks, len(toks) - 1)
            if open_i >= 1 and toks[open_i - 1].kind == "id":
                return self._array_texts(src, toks[open_i - 1].value)
            return None
        if last.kind == "p" and last.value == ")":
            open_i = match_backward(toks, len(toks) - 1)
            if open_i >= 1 and toks[open_i - 1].kind == "id":
                return self._function_returns(toks[open_i - 1].value, depth)
            return None
        if len(toks) == 1 and last.kind == "id":
            return self._variable_texts(src, last.value, at, depth)
        return None

    def _array_texts(self, src, name):
        toks = src.toks
        for i, t in enumerate(toks):
            if t.kind == "id" and t.value == name and i + 1 < len(toks) and toks[i + 1].value == "[":
                close = match_forward(toks, i + 1)
                k = close + 1
                if k < len(toks) and toks[k].value == "=":
                    k += 1
                if k < len(toks) and toks[k].value == "{":
                    end = match_forward(toks, k)
                    texts = []
                    for element in split_args(toks[k + 1:end]):
                        v = literal_value(element)
                        if not element or (len(element) == 1 and element[0].value in ("nullptr", "NULL")):
                            continue
                        if v is None:
                            # rows of a table: take the literal members
                            vals = [tt.value for tt in element if tt.kind == "str"]
                            if not vals:
                                return None
                            texts.extend(vals)
                        else:
                            texts.append(v)
                    return texts
        return None

    def _function_returns(self, name, depth):
        texts = []
        found = False
        for src in self.sources:
            for f in src.funcs:
                if f.name != name:
                    continue
                toks = src.toks
                for i in range(f.body_start, f.body_end):
                    if toks[i].kind == "id" and toks[i].value == "return":
                        end = i + 1
                        while end < f.body_end and toks[end].value != ";":
                            end = match_forward(toks, end) + 1 if toks[end].value in OPEN else end + 1
                        expr = toks[i + 1:end]
                        if len(expr) == 2 and expr[0].value == "{" and expr[1].value == "}":
                            continue  # an empty text is never looked up
                        got = self.resolve(src, expr, i, depth + 1)
                        if got is None:
                            return None
                        found = True
                        texts.extend(got)
        return texts if found else None

    def _siblings(self, src):
        stem = os.path.splitext(src.path)[0]
        return [s for s in self.sources if os.path.splitext(s.path)[0] == stem]

    def _range_for_over_param(self, src, name, at):
        """True when `name` is the variable of a range-for over a parameter of the function."""
        func = enclosing_function(src.funcs, at)
        if not func:
            return False
        toks = src.toks
        for i in range(func.body_start, min(at, func.body_end)):
            if toks[i].kind == "id" and toks[i].value == "for" and toks[i + 1].value == "(":
                close = match_forward(toks, i + 1)
                inner = toks[i + 2:close]
                colon = [k for k, t in enumerate(inner) if t.value == ":"]
                if colon and any(t.value == name for t in inner[:colon[0]]):
                    rng = inner[colon[0] + 1:]
                    return len(rng) == 1 and rng[0].value in func.params
        return False

    def _variable_texts(self, src, name, at, depth):
        func = enclosing_function(src.funcs, at)
        if func and name in func.params:
            return []  # handed in by the caller; the caller's literal is collected there
        if self._range_for_over_param(src, name, at):
            return []  # each element was handed in by the caller
        texts, found = [], False
        # A member is set in its class's own files.
        places = self._siblings(src) if name.startswith("m_") else [src]
        for place in places:
            toks = place.toks
            for i, t in enumerate(toks):
                if t.kind != "id" or t.value != name or i + 1 >= len(toks):
                    continue
                if place is src and not name.startswith("m_"):
                    f = enclosing_function(place.funcs, i)
                    if f is not func:
                        continue  # a local of another function
                nxt = toks[i + 1]
                if nxt.kind == "p" and nxt.value == "=" and (i + 2 >= len(toks) or toks[i + 2].value != "="):
                    if i > 0 and toks[i - 1].value in ("[", ".", "->"):
                        continue
                    end = i + 2
                    while end < len(toks) and toks[end].value not in (";", ","):
                        end = match_forward(toks, end) + 1 if toks[end].value in OPEN else end + 1
                    expr = strip_wrappers(toks[i + 2:end])
                    f = enclosing_function(place.funcs, i)
                    if f and len(expr) == 1 and expr[0].value in f.params:
                        found = True
                        continue  # set from a parameter: the setter is a lookup of its own
                    got = self.resolve(place, toks[i + 2:end], i, depth + 1)
                    if got is None:
                        return None
                    found = True
                    texts.extend(got)
        if not found and name.startswith("m_"):
            for place in places:
                if any(True for _ in self._setters_of(place, name)):
                    found = True
        return texts if found else None

    # -- the extraction ------------------------------------------------------------------------

    def extract(self):
        for src in self.sources:
            trs = self.translators_for(src)
            toks = src.toks
            for name, o, c in calls_in(toks, 0, len(toks), self.member_names):
                if name not in trs:
                    continue
                # A declaration or definition of the lookup itself is no use of it.
                if o >= 2 and toks[o - 2].kind == "id" and toks[o - 2].value in (
                        "QString", "auto", "void") and name in trs:
                    continue
                func_here = [f for f in src.funcs if f.body_start > c and f.name == name and
                             all(tt.value not in (";",) for tt in toks[c:f.body_start])]
                if func_here:
                    continue
                args = split_args(toks[o + 1:c])
                for idx in sorted(trs[name]):
                    if idx < len(args):
                        self._collect(src, args[idx], o)
        return self.keys

    def _collect(self, src, arg, o):
        toks = src.toks
        if any(t.value == "const" for t in arg) or (len(arg) >= 3 and arg[-2].value == "&"):
            return  # a declaration of the helper, not a call
        func = enclosing_function(src.funcs, o)
        if self._param_index(func, arg) is not None:
            return  # a pass-through inside a helper
        texts = self.resolve(src, arg, o)
        where = "%s:%d" % (src.path, toks[o].line)
        if texts is None:
            expr = " ".join(t.value if t.kind != "str" else '"%s"' % escape(t.value) for t in arg)
            if any(t.kind == "str" for t in arg):
                self.built.append((src.path, toks[o].line, expr))
            else:
                self.unresolved.append((src.path, toks[o].line, expr))
            return
        for text in texts:
            if text:
                self.keys.setdefault(text, set()).add(where)

    def untranslated(self):
        """Literals handed to something that shows them, without a lookup on the way."""
        found = []
        for src in self.sources:
            toks = src.toks
            trs = self.translators_for(src)
            for name, o, c in calls_in(toks, 0, len(toks)):
                if name not in SHOWN_SINKS or name in trs:
                    continue
                skip_until = -1
                for k in range(o + 1, c):
                    if k < skip_until:
                        continue
                    t = toks[k]
                    if t.kind == "id" and k + 1 < c and toks[k + 1].value == "(" and (
                            t.value in trs or t.value in SHOWN_SINKS):
                        skip_until = match_forward(toks, k + 1) + 1  # looked up, or its own sink
                        continue
                    if t.kind == "str" and re.search(r"[A-Za-z]{2,}", t.value) and \
                            not re.match(r"^\s*<|^[a-z][A-Za-z0-9_.]*$|://", t.value):
                        found.append((src.path, t.line, t.value))
        return found


# ---------------------------------------------------------------------------------------------
# Language files

class LanguageFile:
    def __init__(self, path):
        self.path = path
        self.name = None
        self.id = None
        self.entries = {}     # English -> translation
        self.errors = []
        self.header = []      # leading "#" lines
        self.comments = {}    # English -> comment lines just above it
        if not os.path.exists(path):
            self.errors.append("%s: missing" % path)
            return
        with open(path, encoding="utf-8") as f:
            raw = f.read()
        if raw.startswith("\ufeff"):
            raw = raw[1:]
        pending = []
        seen_entry = False
        for number, line in enumerate(raw.split("\n"), 1):
            line = line.rstrip("\r")
            if line.startswith("#!name="):
                self.name = line[len("#!name="):]
                self.header.append(line)
                continue
            if line.startswith("#!id="):
                self.id = line[len("#!id="):]
                self.header.append(line)
                continue
            if line.startswith("#"):
                (pending if seen_entry else self.header).append(line)
                continue
            if not line.strip():
                continue
            if "\t" not in line:
                self.errors.append("%s:%d: no tab between the English text and its translation" %
                                   (path, number))
                continue
            english, translated = line.split("\t", 1)
            english, translated = unescape(english), unescape(translated)
            if english in self.entries:
                self.errors.append("%s:%d: \"%s\" appears twice" % (path, number, escape(english)))
                continue
            self.entries[english] = translated
            seen_entry = True
            if pending:
                self.comments[english] = pending
                pending = []
        if not self.name:
            self.errors.append("%s: no #!name= line" % path)
        if not self.id:
            self.errors.append("%s: no #!id= line" % path)

    def write_sorted(self):
        lines = list(self.header)
        if lines and lines[-1] != "":
            lines.append("")
        for english in sorted(self.entries, key=sort_key):
            lines.extend(self.comments.get(english, []))
            lines.append("%s\t%s" % (escape(english), escape(self.entries[english])))
        with open(self.path, "w", encoding="utf-8", newline="\n") as f:
            f.write("\n".join(lines) + "\n")


def placeholder_count(text):
    return text.count("%s")


def numbered_placeholders(text):
    """The %1..%99 markers QString::arg() fills; each must survive translation."""
    return sorted(set(re.findall(r"%([1-9][0-9]?)", text)), key=int)


def check_language(lang, keys, tdir):
    """Problem lines for one language: gaps, empty entries, placeholder mismatches."""
    lf = LanguageFile(os.path.join(tdir, lang + ".tsv"))
    problems = list(lf.errors)
    if lf.id is not None and lf.id != lang:
        problems.append("%s: #!id=%s does not match the file name" % (lf.path, lf.id))
    missing = [k for k in keys if k not in lf.entries]
    for english in sorted(lf.entries, key=sort_key):
        translated = lf.entries[english]
        if not translated:
            problems.append("%s: empty translation for \"%s\"" % (lang, escape(english)))
        elif placeholder_count(translated) != placeholder_count(english):
            problems.append("%s: %%s count differs (%d in English, %d translated) for \"%s\"" % (
                lang, placeholder_count(english), placeholder_count(translated), escape(english)))
        elif numbered_placeholders(translated) != numbered_placeholders(english):
            problems.append("%s: %%1..%%9 markers differ (%s in English, %s translated) for \"%s\"" % (
                lang, ",".join(numbered_placeholders(english)) or "none",
                ",".join(numbered_placeholders(translated)) or "none", escape(english)))
        if "\n" in translated or "\r" in translated:
            problems.append("%s: translation of \"%s\" holds a line break, which the table cannot"
                            " store" % (lang, escape(english)))
    stale = [k for k in lf.entries if k not in keys]
    return lf, missing, problems, stale


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--root", default=ROOT, help="source tree (default: this checkout)")
    ap.add_argument("--translations", help="folder of the .tsv files (default: ROOT/translations)")
    ap.add_argument("--lang", action="append", help="only these languages (repeatable)")
    ap.add_argument("--list", action="store_true", help="print every English text")
    ap.add_argument("--where", action="store_true", help="with --list: add where each text is used")
    ap.add_argument("--missing", metavar="LANG", help="print LANG's gaps as 'English<TAB>' lines")
    ap.add_argument("--sort", action="store_true", help="rewrite the .tsv files sorted")
    ap.add_argument("--unresolved", action="store_true", help="print lookups the tool cannot follow")
    ap.add_argument("--untranslated", action="store_true", help="print literals shown without a lookup")
    ap.add_argument("--stale", action="store_true", help="also list entries no code uses any more")
    a = ap.parse_args(argv)
    tdir = a.translations or os.path.join(a.root, "translations")

    ex = Extractor(a.root)
    keys = ex.extract()
    # The table is line based: a text with a line break can never be found in it.
    unstorable = sorted((k for k in keys if "\n" in k or "\r" in k), key=sort_key)
    ordered = sorted((k for k in keys if k not in unstorable), key=sort_key)

    if a.list:
        for k in ordered:
            if a.where:
                print("%s\t%s" % (escape(k), " ".join(sorted(keys[k]))))
            else:
                print(escape(k))
        return 0
    if a.unresolved:
        for path, line, expr in ex.unresolved:
            print("%s:%d: lookup of an expression the tool cannot follow: %s" % (path, line, expr))
        for path, line, expr in ex.built:
            print("%s:%d: lookup of a text built at run time: %s" % (path, line, expr))
        for k in unstorable:
            print("%s: text with a line break cannot be translated: %s" % (
                " ".join(sorted(keys[k])), escape(k)))
        return 0
    if a.untranslated:
        for path, line, text in ex.untranslated():
            print("%s:%d: %s" % (path, line, escape(text)))
        return 0
    if a.missing:
        lf, missing, _, _ = check_language(a.missing, ordered, tdir)
        for k in missing:
            print("%s\t" % escape(k))
        return 0
    langs = a.lang or LANGUAGES
    if a.sort:
        for lang in langs:
            lf = LanguageFile(os.path.join(tdir, lang + ".tsv"))
            if lf.errors:
                print("\n".join(lf.errors), file=sys.stderr)
                if not lf.entries:
                    continue
            lf.write_sorted()
        return 0

    failed = False
    for lang in langs:
        lf, missing, problems, stale = check_language(lang, ordered, tdir)
        for p in problems:
            print(p)
        if missing:
            print("%s: %d text(s) without a translation:" % (lang, len(missing)))
            for k in missing:
                print("  %s" % escape(k))
        if stale and a.stale:
            print("%s: %d entr(ies) no code uses:" % (lang, len(stale)))
            for k in sorted(stale, key=sort_key):
                print("  %s" % escape(k))
        if missing or problems:
            failed = True
    if ex.unresolved or ex.built or unstorable:
        print("note: %d lookup(s) the tool cannot follow, %d text(s) with a line break; see "
              "--unresolved" % (len(ex.unresolved) + len(ex.built), len(unstorable)), file=sys.stderr)
    if not failed:
        print("%d texts, all translated in: %s" % (len(ordered), ", ".join(langs)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
