"""The translation tools on small source trees: what the extraction finds (and must not find),
the gap check's verdict, and the table make_transl.py writes."""
import io
import os
import sys
import tempfile
import textwrap
import unittest
from contextlib import redirect_stdout, redirect_stderr

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import make_transl  # noqa: E402
import transl_gaps  # noqa: E402

# Every way the program hands a text to the lookup, and texts that must stay out.
FIXTURE = {
    "src/core/Translation.h": """
        namespace qv { QString tr(const QString& english); }
    """,
    "src/a/Direct.cpp": r'''
        #include "x.h"   // "Not a key" in a comment or an #include is no text
        void f(bool on) {
          qv::tr(QStringLiteral("Plain"));
          tr(QStringLiteral("Two "
                           "parts"));
          qv::tr(u"Wide"_s);
          trFilled(QStringLiteral("%s started"), {title});
          tr(on ? QStringLiteral("Stop Monitoring") : QStringLiteral("Start Monitoring"));
          tr(QStringLiteral("Tab\there, quote \" and back\\slash"));
          setObjectName(QStringLiteral("notShown"));
          /* tr(QStringLiteral("Commented out")); */
        }
    ''',
    "src/a/Helpers.cpp": r'''
        namespace {
        QString t(const char* english) { return qv::tr(QString::fromUtf8(english)); }
        QString withDots(const char* english, const char* tail) { return t(english) + tail; }
        QComboBox* combo(QWidget* parent, std::initializer_list<const char*> items) {
          for (const char* item : items) c->addItem(t(item));
        }
        const char* ranges[] = {"All time", "Today", nullptr, };
        struct Row { int n; const char* caption; };
        constexpr Row kRows[] = {{1, "Right Now"}, {30, "After 30 seconds"},};
        QString keyOf(int i) { if (i < 0) return {}; return QString::fromLatin1(kKeys[i]); }
        constexpr const char* kKeys[] = {"Every day", "One time"};
        }
        void Form::build() {
          t("Helper text");
          withDots("Dotted", "...");
          combo(this, {"Sirene 1", "Sirene 2"});
          for (int i = 0; i < 2; ++i) t(ranges[i]);
          t(kRows[0].caption);
          qv::tr(keyOf(1));
          auto addRow = [&](const char* label, QWidget* w, const char* unit) {
            form->addWidget(t(label));
            if (unit) form->addWidget(t(unit));
          };
          addRow("Volume", w, nullptr);
          addRow("Play for", w, "seconds");
          layout->addRow(label, widget);   // QFormLayout's addRow, not the helper above
        }
    ''',
    "src/b/Page.h": """
        class Page { public: void setTitle(const QString& english); Page(const QString& caption);
          QString m_title; QString m_caption; };
    """,
    "src/b/Page.cpp": r'''
        Page::Page(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption) {}
        void Page::setTitle(const QString& english) { m_title = english; }
        QString Page::text() const { QString english = m_title; return qv::tr(english); }
        QString Page::caption() const { return qv::tr(m_caption); }
    ''',
    "src/c/User.cpp": r'''
        void g(Page& page) {
          page.setTitle(QStringLiteral("Member title"));
          auto* p = new Page(QStringLiteral("Ctor caption"), nullptr);
          t("Not a helper in this file");
        }
    ''',
}

EXPECTED = {
    "Plain", "Two parts", "Wide", "%s started", "Stop Monitoring", "Start Monitoring",
    "Tab\there, quote \" and back\\slash", "Helper text", "Dotted", "Sirene 1", "Sirene 2",
    "All time", "Today", "Right Now", "After 30 seconds", "Every day", "One time",
    "Member title", "Ctor caption", "Volume", "Play for", "seconds",
}


def write_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text))


def run(args):
    out, err = io.StringIO(), io.StringIO()
    with redirect_stdout(out), redirect_stderr(err):
        code = transl_gaps.main(args)
    return code, out.getvalue(), err.getvalue()


def tsv(lang, name, entries, extra=""):
    lines = ["#!name=" + name, "#!id=" + lang]
    lines += ["%s\t%s" % (transl_gaps.escape(e), transl_gaps.escape(t)) for e, t in entries.items()]
    return "\n".join(lines) + "\n" + extra


class Extraction(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        write_tree(cls.tmp.name, FIXTURE)
        code, out, _ = run(["--root", cls.tmp.name, "--list"])
        assert code == 0
        cls.listed = [transl_gaps.unescape(line) for line in out.splitlines()]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_finds_every_call_form_and_nothing_else(self):
        self.assertEqual(set(self.listed), EXPECTED)

    def test_list_is_sorted_unique_and_escaped(self):
        self.assertEqual(self.listed, sorted(set(self.listed), key=transl_gaps.sort_key))
        code, out, _ = run(["--root", self.tmp.name, "--list"])
        self.assertIn("Tab\\there, quote \" and back\\\\slash", out.splitlines())

    def test_nothing_left_unresolved_in_the_fixture(self):
        code, out, _ = run(["--root", self.tmp.name, "--unresolved"])
        self.assertEqual(out, "")


class UnresolvedAndUnstorable(unittest.TestCase):
    def test_reports_lookups_it_cannot_follow_and_line_breaks(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"src/x.cpp": r'''
                void f(Server* s) {
                  qv::tr(s->lastReply());
                  qv::tr(QStringLiteral("Glued ") + name);
                  qv::tr(QStringLiteral("Two\nlines"));
                }
            '''})
            code, out, _ = run(["--root", root, "--unresolved"])
            self.assertIn("src/x.cpp:3: lookup of an expression the tool cannot follow", out)
            self.assertIn("src/x.cpp:4: lookup of a text built at run time", out)
            self.assertIn("text with a line break cannot be translated: Two\\nlines", out)
            code, out, _ = run(["--root", root, "--list"])
            self.assertEqual(out, "")  # the table cannot hold it, so it is not offered


class GapCheck(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        write_tree(self.root, {"src/x.cpp": r'''
            void f() { qv::tr(QStringLiteral("Open")); trFilled(QStringLiteral("%s is here"), {a});
                       qv::tr(QStringLiteral("Close")); tr(QStringLiteral("Option %1 needs %2")); }
        '''})
        self.tdir = os.path.join(self.root, "translations")
        os.makedirs(self.tdir)

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, lang, text):
        with open(os.path.join(self.tdir, lang + ".tsv"), "w", encoding="utf-8") as f:
            f.write(text)

    def check(self, lang="de"):
        return run(["--root", self.root, "--lang", lang])

    def test_verdicts(self):
        full = {"Open": "Öffnen", "%s is here": "%s ist da", "Close": "Schließen",
                "Option %1 needs %2": "%2 fehlt bei Option %1"}
        cases = [
            ("complete", tsv("de", "Deutsch", full), 0, []),
            ("one gap", tsv("de", "Deutsch", {k: v for k, v in full.items() if k != "Close"}), 1,
             ["de: 1 text(s) without a translation:", "  Close"]),
            ("lost %s", tsv("de", "Deutsch", dict(full, **{"%s is here": "ist da"})), 1,
             ["%s count differs (1 in English, 0 translated)"]),
            ("lost %2", tsv("de", "Deutsch", dict(full, **{"Option %1 needs %2": "Option %1 fehlt"})), 1,
             ["%1..%9 markers differ (1,2 in English, 1 translated)"]),
            ("empty entry", tsv("de", "Deutsch", dict(full, Open="")), 1, ["empty translation for \"Open\""]),
            ("duplicate", tsv("de", "Deutsch", full, "Open\tAuf\n"), 1, ["\"Open\" appears twice"]),
            ("no tab", tsv("de", "Deutsch", full, "Open Auf\n"), 1, ["no tab between"]),
            ("no header", "Open\tÖffnen\n%s is here\t%s ist da\nClose\tZu\n", 1, ["no #!name= line"]),
            ("wrong id", tsv("fr", "Deutsch", full), 1, ["#!id=fr does not match"]),
            ("stale entry is fine", tsv("de", "Deutsch", dict(full, Gone="Weg")), 0, []),
        ]
        for name, text, code, expected in cases:
            with self.subTest(name):
                self.write("de", text)
                got, out, _ = self.check()
                self.assertEqual(got, code, out)
                for e in expected:
                    self.assertIn(e, out)

    def test_missing_language_file_is_a_gap(self):
        got, out, _ = self.check("fr")
        self.assertEqual(got, 1)
        self.assertIn("fr.tsv: missing", out)
        self.assertIn("fr: 4 text(s) without a translation", out)

    def test_missing_lists_fillable_lines_and_sort_keeps_comments(self):
        self.write("de", "#!name=Deutsch\n#!id=de\n# greeting\nOpen\tÖffnen\n")
        got, out, _ = run(["--root", self.root, "--missing", "de"])
        self.assertEqual(out.splitlines(), ["%s is here\t", "Close\t", "Option %1 needs %2\t"])
        self.write("de", "#!name=Deutsch\n#!id=de\n\nOpen\tÖffnen\n# the window\nClose\tZu\n"
                         "%s is here\t%s ist da\n")
        run(["--root", self.root, "--sort", "--lang", "de"])
        with open(os.path.join(self.tdir, "de.tsv"), encoding="utf-8") as f:
            self.assertEqual(f.read(), "#!name=Deutsch\n#!id=de\n\n%s is here\t%s ist da\n"
                                       "# the window\nClose\tZu\nOpen\tÖffnen\n")


class Table(unittest.TestCase):
    def test_columns_follow_the_fixed_order_whatever_the_files(self):
        with tempfile.TemporaryDirectory() as tdir:
            for lang, name, word in [("ru", "Русский", "Открыть"), ("de", "Deutsch", "Öffnen"),
                                     ("fr", "Français", "Ouvrir")]:
                with open(os.path.join(tdir, lang + ".tsv"), "w", encoding="utf-8") as f:
                    f.write(tsv(lang, name, {"Open": word, "Tab\tin": word + "\\t"}))
            text, errors, warnings = make_transl.build(tdir)
            self.assertEqual(errors, [])
            self.assertEqual(len(warnings), 3)  # es, it, pt_BR absent
            lines = text.split("\n")
            self.assertEqual(lines[:9], ["4", "English", "Deutsch", "Français", "Русский",
                                         "en", "de", "fr", "ru"])
            self.assertEqual(lines[9:13], ["Open", "Öffnen", "Ouvrir", "Открыть"])
            self.assertEqual(lines[13:17], ["Tab\tin", "Öffnen\\t", "Ouvrir\\t", "Открыть\\t"])
            _, errors, _ = make_transl.build(tdir, strict=True)
            self.assertEqual(len(errors), 3)

    def test_refuses_what_the_table_cannot_hold(self):
        cases = [
            ("line break", {"Two\nlines": "Zwei"}, "cannot hold a line break"),
            ("header clash", {"English": "Englisch"}, "language header rows"),
        ]
        for name, entries, message in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as tdir:
                with open(os.path.join(tdir, "de.tsv"), "w", encoding="utf-8") as f:
                    f.write(tsv("de", "Deutsch", entries))
                out = os.path.join(tdir, "transl.dt")
                err = io.StringIO()
                with redirect_stderr(err):
                    self.assertEqual(make_transl.main(["--translations", tdir, out]), 1)
                self.assertIn(message, err.getvalue())
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
