#!/usr/bin/env python3
"""Writes the C++ tables of the tag catalog from forms.txt.

    gen_catalog.py forms.txt catalog_data.cpp

The format of forms.txt is described at its top. Any fault in the file (an unknown shape or
family, a form written twice, a malformed placeholder) stops the build with the line number.
"""
import re
import sys

KINDS = {"digit": "kDigit", "number": "kNumber", "id": "kId", "file": "kFile", "text": "kText",
         "script": "kScript", "words": "kWords"}
FAMILIES = {"scope": "kScope", "surface": "kSurface", "balloon": "kBalloon", "font": "kFont",
            "wait": "kWait", "choice": "kChoice", "marker": "kMarker", "event": "kEvent",
            "sound": "kSound", "open": "kOpen", "property": "kProperty", "system": "kSystem",
            "meta": "kMeta"}
PLACEHOLDER = re.compile(r"^<([A-Za-z0-9]+)(?::([a-z]+))?>(\.\.\.)?$")


class Fault(Exception):
    pass


def split_fields(content):
    return content.split(",")


def parse_field(text, shapes, attached=False):
    """A field: (text, shape name or None, repeats)."""
    if text.startswith("<"):
        m = PLACEHOLDER.match(text)
        if not m:
            raise Fault(f"malformed placeholder {text!r}")
        label, shape, repeats = m.group(1), m.group(2) or m.group(1), bool(m.group(3))
        if shape not in shapes:
            raise Fault(f"unknown shape {shape!r}")
        if attached and (repeats or shapes[shape]["kind"] not in ("digit", "id", "number")):
            raise Fault("a placeholder after the tag name is one digit or a number")
        return (label, shape, repeats)
    if not text or "<" in text or ">" in text or "..." in text:
        raise Fault(f"malformed literal {text!r}")
    return (text, None, False)


def parse_form(syntax, shapes):
    """(tag, attached field or None, [bracket fields])."""
    if syntax.startswith("%"):
        m = re.match(r"^(%[^\[<]+)(.*)$", syntax)
    else:
        m = re.match(r"^(\\_{0,2}[^\[<_\\])(.*)$", syntax)
    if not m:
        raise Fault(f"cannot read the tag name of {syntax!r}")
    tag, rest = m.group(1), m.group(2)
    attached = None
    if rest.startswith("<"):
        end = rest.index(">") + 1
        attached = parse_field(rest[:end], shapes, attached=True)
        rest = rest[end:]
    brackets = []
    while rest:
        if not rest.startswith("[") or "]" not in rest:
            raise Fault(f"expected a bracket in {syntax!r}")
        end = rest.index("]")
        fields = [parse_field(f, shapes) for f in split_fields(rest[1:end])]
        for f in fields[:-1]:
            if f[2]:
                raise Fault("only the last field of a bracket may repeat")
        brackets.append(fields)
        rest = rest[end + 1:]
    return tag, attached, brackets


def leading_words(brackets):
    words = []
    if brackets:
        for text, shape, _ in brackets[0]:
            if shape is not None:
                break
            words.append(text)
    return words


def read(path):
    shapes, forms, mistakes, keywords = {}, [], [], []
    family = None
    seen = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            try:
                head, _, rest = line.partition(" ")
                rest = rest.strip()
                if head == "shape":
                    name, kind, sample, noun = rest.split(None, 3)
                    if kind not in KINDS:
                        raise Fault(f"unknown kind {kind!r}")
                    words = sample.split(",") if kind == "words" else []
                    shapes[name] = {"kind": kind, "sample": words[0] if words else sample,
                                    "noun": noun, "words": words, "index": len(shapes)}
                elif head == "family":
                    key, _, title = rest.partition(" ")
                    if key not in FAMILIES:
                        raise Fault(f"unknown family {key!r}")
                    family = key
                elif head == "keyword":
                    path_, noun = rest.split(None, 1)
                    keywords.append((path_, noun))
                elif head == "mistake":
                    syntax, message = rest.split(None, 1)
                    mistakes.append({"syntax": syntax, "summary": message, "family": "scope",
                                     "parsed": parse_form(syntax, shapes)})
                else:
                    if family is None:
                        raise Fault("a form before the first family line")
                    syntax, summary = head, rest
                    if not summary:
                        raise Fault("a form without a summary")
                    if syntax in seen:
                        raise Fault(f"{syntax} is written twice (first on line {seen[syntax]})")
                    seen[syntax] = number
                    forms.append({"syntax": syntax, "summary": summary, "family": family,
                                  "parsed": parse_form(syntax, shapes)})
            except (Fault, ValueError) as e:
                sys.exit(f"{path}:{number}: {e}")
    return shapes, forms, mistakes, keywords


def cpp(s):
    out = []
    for ch in s:
        if ch in "\\\"":
            out.append("\\" + ch)
        elif 32 <= ord(ch) < 127:
            out.append(ch)
        else:
            out.append("\\x%02x" % ord(ch))
    return '"' + "".join(out) + '"'


def write(shapes, forms, mistakes, keywords, out):
    for form in forms + mistakes:
        tag, attached, brackets = form["parsed"]
        form["tag"] = tag
        form["words"] = leading_words(brackets)
    # Sorted by tag, then by leading words, so that the forms of one tag, and of any leading
    # words, lie side by side; the file's order decides within.
    order = sorted(range(len(forms)), key=lambda i: (forms[i]["tag"], forms[i]["words"], i))
    forms = [forms[i] for i in order]

    lines = ["// Generated by gen_catalog.py from forms.txt; do not edit.",
             '#include "catalog_data.h"', "", "namespace ssp::catalog::detail {", "namespace {", ""]
    for name, s in shapes.items():
        if s["words"]:
            words = ", ".join(cpp(w) for w in s["words"])
            lines.append(f"constexpr std::string_view kWords_{name}[] = {{{words}}};")
    lines.append("constexpr Shape kShapeArray[] = {")
    for name, s in shapes.items():
        words = f"kWords_{name}" if s["words"] else "{}"
        lines.append(f"    {{{cpp(name)}, ShapeKind::{KINDS[s['kind']]}, {cpp(s['sample'])}, "
                     f"{cpp(s['noun'])}, {words}}},")
    lines.append("};")

    fields, brackets = [], []

    def field_init(f):
        text, shape, repeats = f
        ptr = f"&kShapeArray[{shapes[shape]['index']}]" if shape else "nullptr"
        return f"{{{cpp(text)}, {ptr}, {'true' if repeats else 'false'}}}"

    def lay_out(form):
        tag, attached, bl = form["parsed"]
        form["attached"] = None
        if attached:
            form["attached"] = len(fields)
            fields.append(attached)
        form["brackets"] = (len(brackets), len(bl))
        for b in bl:
            brackets.append((len(fields), len(b)))
            fields.extend(b)

    for form in forms + mistakes:
        lay_out(form)
    lines.append("constexpr Field kFieldArray[] = {")
    lines += [f"    {field_init(f)}," for f in fields]
    lines.append("};")
    lines.append("constexpr Bracket kBracketArray[] = {")
    # Counts as std::size_t: a bare 0 would also be a null pointer, and std::span has a
    # constructor from two pointers.
    lines += [f"    {{{{kFieldArray + {a}, std::size_t{{{n}}}}}}}," for a, n in brackets]
    lines.append("};")

    def form_init(form):
        key = form["tag"] + ("[" + form["words"][0] if form["words"] else "")
        attached = f"&kFieldArray[{form['attached']}]" if form["attached"] is not None else "nullptr"
        a, n = form["brackets"]
        return (f"    {{{cpp(form['tag'])}, {cpp(key)}, {cpp(form['syntax'])}, "
                f"{cpp(form['summary'])}, Family::{FAMILIES[form['family']]}, {attached}, "
                f"{{kBracketArray + {a}, std::size_t{{{n}}}}}, {len(form['words'])}}},")

    lines.append("constexpr Form kFormArray[] = {")
    lines += [form_init(f) for f in forms]
    lines.append("};")
    lines.append("constexpr Form kMistakeArray[] = {")
    lines += [form_init(f) for f in mistakes]
    lines.append("};")

    # The words that may follow each run of leading words: "\!" gives the commands of \![...].
    after = {}
    for form in forms:
        words = form["words"]
        for depth in range(len(words)):
            path = form["tag"] + ("[" + ",".join(words[:depth]) if depth else "")
            after.setdefault(path, [])
            if words[depth] not in after[path]:
                after[path].append(words[depth])
    for i, (path, words) in enumerate(sorted(after.items())):
        lines.append(f"constexpr std::string_view kAfter{i}[] = {{{', '.join(cpp(w) for w in words)}}};")
    lines.append("constexpr WordList kWordListArray[] = {")
    for i, (path, words) in enumerate(sorted(after.items())):
        lines.append(f"    {{{cpp(path)}, kAfter{i}, {{}}}},")
    lines.append("};")

    lines.append("constexpr WordList kKeywordArray[] = {")
    for path, noun in sorted(keywords):
        lines.append(f"    {{{cpp(path)}, {{}}, {cpp(noun)}}},")
    lines.append("};")

    names = set()
    for form in forms:
        names.add(form["tag"])
        if form["words"]:
            names.add(form["tag"] + "[" + form["words"][0])
    lines.append("constexpr std::string_view kNameArray[] = {")
    lines += [f"    {cpp(n)}," for n in sorted(names)]
    lines.append("};")

    tags = sorted({form["tag"] for form in forms})
    lines.append("constexpr std::string_view kTagArray[] = {")
    lines += [f"    {cpp(t)}," for t in tags]
    lines.append("};")

    lines += ["", "}  // namespace", "",
              "const std::span<const Shape> kShapes = kShapeArray;",
              "const std::span<const Form> kForms = kFormArray;",
              "const std::span<const Form> kMistakes = kMistakeArray;",
              "const std::span<const WordList> kWordLists = kWordListArray;",
              "const std::span<const WordList> kKeywords = kKeywordArray;",
              "const std::span<const std::string_view> kNames = kNameArray;",
              "const std::span<const std::string_view> kTags = kTagArray;",
              "", "}  // namespace ssp::catalog::detail", ""]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: gen_catalog.py forms.txt catalog_data.cpp")
    write(*read(sys.argv[1]), sys.argv[2])


if __name__ == "__main__":
    main()
