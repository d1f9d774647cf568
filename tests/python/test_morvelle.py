"""The Python module as its users call it: conversion, marks, errors and threads."""

import ctypes
import os
import subprocess
import sys
import threading
import unittest

import morvelle


class ConversionTest(unittest.TestCase):
    def test_converts_with_each_kind_of_conversion(self):
        cases = [
            ("s2t", "汉字转换，头发", "漢字轉換，頭髮"),
            ("t2s", "漢字轉換", "汉字转换"),
            ("s2twp", "软件和鼠标", "軟體和滑鼠"),
            ("S2TWP.json", "软件", "軟體"),
            ("jf", "汉字", "漢字"),
        ]
        for conversion, text, expected in cases:
            with self.subTest(conversion=conversion):
                self.assertEqual(morvelle.Converter(conversion).convert(text), expected)
                self.assertEqual(morvelle.convert(text, conversion), expected)

    def test_keeps_every_other_character(self):
        text = "a\0b\r\n\t汉 😀\U0010FFFF"
        self.assertEqual(morvelle.convert(text), "a\0b\r\n\t漢 😀\U0010FFFF")
        self.assertEqual(morvelle.convert(""), "")

    def test_converts_a_long_text_as_its_lines(self):
        line = "我们的软件在内存里，鼠标和打印机也是。\n"
        converter = morvelle.Converter("s2twp")
        self.assertEqual(converter.convert(line * 20000), converter.convert(line) * 20000)

    def test_converts_long_texts_on_threads_as_on_one(self):
        # Long enough to be shared out: Latin-1, two-byte and four-byte strings, the last with
        # characters of every UTF-8 length around each share's end.
        one, many = morvelle.Converter("s2t"), morvelle.Converter("s2t", parallel=True)
        for text in ["é干了头发，后面的台风\n" * 300000, "café " * 900000,
                     "a\u00e9\u4e2d\U0001F600头发" * 400000]:
            with self.subTest(start=text[:8]):
                plain = plain_str_path(lambda: one.convert(text))
                self.assertEqual(many.convert(text), plain)
                self.assertEqual(one.convert(text), plain)
                self.assertEqual(many.convert(text + "!"), plain + "!")
        with self.assertRaises(UnicodeEncodeError):
            many.convert("头发" * 1000000 + "\udc80")

    def test_lists_the_conversions_and_versions(self):
        listed = {conversion.id: conversion for conversion in morvelle.conversions()}
        self.assertEqual(listed["s2t"].reverse_id, "t2s")
        self.assertTrue(listed["s2t"].phrase_level)
        self.assertFalse(listed["jf"].phrase_level)
        for conversion in listed:
            self.assertEqual(morvelle.Converter(conversion).name, conversion)
        self.assertEqual(morvelle.__version__, morvelle.version())
        self.assertEqual(morvelle.data_version(), "1.4.2")


    def test_opens_configurations_by_path_and_in_search_folders(self):
        fixtures = os.path.join(os.path.dirname(__file__), "..", "library")
        own = morvelle.Converter(os.path.join(fixtures, "own-configuration.json"))
        self.assertEqual(own.convert("莫维尔的汉字"), "墨薇爾的漢字")
        found = morvelle.Converter("own-configuration", search_folders=[fixtures])
        self.assertEqual(found.convert("莫维尔的汉字"), "墨薇爾的漢字")
        with self.assertRaises(ValueError):
            morvelle.Converter("own-configuration")


def plain_str_path(call):
    """What `call` gives with strs made UTF-8 and back by CPython alone."""
    morvelle._morvelle._use_plain_str_path(True)
    try:
        return call()
    finally:
        morvelle._morvelle._use_plain_str_path(False)


def with_cached_utf8(text):
    """The text, with the UTF-8 CPython keeps once asked for it."""
    ask = ctypes.pythonapi.PyUnicode_AsUTF8
    ask.argtypes, ask.restype = [ctypes.py_object], ctypes.c_char_p
    ask(text)
    return text


class StrPathTest(unittest.TestCase):
    # Long strs of each kind become UTF-8, and results strs, without CPython's encoder and
    # decoder: exactly as CPython makes them, of the kind CPython would choose (a str of
    # another kind never compares equal).
    cases = [
        ("s2t", "ASCII", "text, and more text\n" * 60, "text, and more text\n" * 60),
        ("s2t", "Latin-1", "café, naïve\n" * 120, "café, naïve\n" * 120),
        ("s2t", "two-byte", "é头发ß，" * 300 + "头", "é頭髮ß，" * 300 + "頭"),
        ("s2t", "four-byte", "😀头发\U0010FFFFa" * 300, "😀頭髮\U0010FFFFa" * 300),
        ("s2t", "four-byte to two-byte", "\U0002B410头" * 600, "輗頭" * 600),
        ("t2s", "two-byte to four-byte", "輗頭" * 600, "\U0002B410头" * 600),
        # An output longer than the guess of its size, which is converted again.
        ("s2twp", "an output much longer", "内存" * 1000, "記憶體" * 1000),
    ]

    def test_strs_of_each_kind_convert_as_on_the_plain_path(self):
        for conversion, kind, text, expected in self.cases:
            converter = morvelle.Converter(conversion)
            for length in [1023, 1024, len(text)]:  # around the shortest taken here
                part, expected_part = text[:length], converter.convert(text[:length])
                with self.subTest(kind=kind, length=length):
                    plain = plain_str_path(lambda: converter.convert(part))
                    self.assertEqual(converter.convert(part), plain)
                    self.assertEqual(converter.convert(with_cached_utf8(part + "")), plain)
                    self.assertEqual(expected_part, plain)
            self.assertEqual(converter.convert(text), expected)

    def test_marks_and_records_of_long_strs_as_on_the_plain_path(self):
        converter = morvelle.Converter("s2t")
        text = "😀干了头发，" * 400
        self.assertEqual(converter.ambiguities(text),
                         plain_str_path(lambda: converter.ambiguities(text)))
        self.assertEqual(converter.ambiguity_records(text),
                         plain_str_path(lambda: converter.ambiguity_records(text)))

    def test_lone_surrogates_are_refused_in_every_kind(self):
        converter = morvelle.Converter("s2t", parallel=True)
        # Two surrogates in a str stand alone: no pair to join into 😀.
        for text in ["头发" * 1000 + "\udc80", "\ud83d\ude00" + "头发" * 1000,
                     "😀头发" * 1000 + "\ud800", "头发" * 600000 + "\udfff"]:
            with self.subTest(start=ascii(text[:4]), length=len(text)):
                with self.assertRaises(UnicodeEncodeError):
                    converter.convert(text)
                with self.assertRaises(UnicodeEncodeError):
                    plain_str_path(lambda: converter.convert(text))


class MarksTest(unittest.TestCase):
    def test_marks_index_the_converted_text(self):
        converted, marks = morvelle.Converter("s2t").ambiguities("😀干了头发")
        self.assertEqual(converted, "😀幹了頭髮")
        self.assertEqual(marks, [(1, 3, ("幹了", "乾了"))])
        self.assertIsInstance(marks[0], morvelle.Mark)
        for mark in marks:
            self.assertEqual(converted[mark.start : mark.end], mark.candidates[0])

    def test_character_tables_have_no_marks(self):
        self.assertEqual(morvelle.Converter("jf").ambiguities("干了"), ("幹了", []))

    def test_records_are_the_command_lines(self):
        records = morvelle.Converter("s2t").ambiguity_records("干了头发")
        self.assertEqual(
            records.splitlines(),
            [
                '{"def":"干了"}',
                '{"amb":{"t":"幹了","s":0}}',
                '{"lit":"頭髮"}',
                '{"end":{"output_bytes":12,"ambiguities":1,"sources":1}}',
            ],
        )


class ErrorTest(unittest.TestCase):
    def test_bad_configurations_raise_value_error(self):
        for name in ["no-such-conversion", "", "/no/such/file.json"]:
            with self.subTest(name=name), self.assertRaises(ValueError):
                morvelle.Converter(name)
        with self.assertRaisesRegex(ValueError, "no-such-conversion"):
            morvelle.convert("汉", "no-such-conversion")

    def test_text_that_is_no_unicode_is_refused(self):
        converter = morvelle.Converter()
        with self.assertRaises(UnicodeEncodeError):  # a lone surrogate has no UTF-8
            converter.convert("汉\udc80")
        with self.assertRaises(TypeError):
            converter.convert(b"bytes")

    def test_records_need_a_phrase_level_conversion(self):
        with self.assertRaises(ValueError):
            morvelle.Converter("fj").ambiguity_records("漢")

    def test_a_kernel_setting_it_cannot_follow_is_an_error_not_an_exit(self):
        program = "import morvelle\ntry:\n    morvelle.Converter()\nexcept ValueError as e:\n    print(e)"
        environment = dict(os.environ, MORVELLE_KERNELS="no-such-kernels")
        run = subprocess.run([sys.executable, "-c", program], env=environment,
                             capture_output=True, text=True, check=False)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("MORVELLE_KERNELS", run.stdout)

    def test_an_uninitialized_converter_refuses_work(self):
        converter = morvelle.Converter.__new__(morvelle.Converter)
        with self.assertRaises(ValueError):
            converter.convert("汉")


class ThreadTest(unittest.TestCase):
    def test_threads_share_one_converter(self):
        converter = morvelle.Converter("s2twp")
        texts = ["软件%d和鼠标，干了头发" % k * 200 for k in range(8)]
        expected = [converter.convert(text) for text in texts]
        results = [None] * len(texts)

        def convert(k):
            for _ in range(20):
                results[k] = (converter.convert(texts[k]), converter.ambiguities(texts[k])[0])

        threads = [threading.Thread(target=convert, args=(k,)) for k in range(len(texts))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(results, [(text, text) for text in expected])


if __name__ == "__main__":
    unittest.main()
