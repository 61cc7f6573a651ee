"""The text of a PDF as Qt's PDF writer makes it, without a PDF library:
the fonts' ToUnicode maps applied to the pages' shown strings. Qt places
every glyph on its own and draws no space glyph, so the text comes without
its spaces: compare with `compact`. Enough to check what a printed
conversation says; not a general PDF reader."""

import re
import zlib

_OBJECT = re.compile(rb"(\d+)\s+0\s+obj\b(.*?)\bendobj", re.S)
_STREAM = re.compile(rb"stream\r?\n(.*?)\r?\nendstream", re.S)


def _objects(data):
    out = {}
    for match in _OBJECT.finditer(data):
        body = match.group(2)
        stream = _STREAM.search(body)
        head = body[:stream.start()] if stream else body
        content = None
        if stream:
            content = stream.group(1)
            if b"/FlateDecode" in head:
                try:
                    content = zlib.decompress(content)
                except zlib.error:
                    content = None
        out[int(match.group(1))] = (head, content)
    return out


def _hex_text(text):
    return bytes.fromhex(text.decode("ascii")).decode("utf-16-be", "replace") if text else ""


def _cmap(content):
    """Code (as a hex text) to its text, from a ToUnicode stream."""
    mapping = {}
    for block in re.findall(rb"beginbfchar(.*?)endbfchar", content, re.S):
        for code, text in re.findall(rb"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]*)>", block):
            mapping[code.lower()] = _hex_text(text)
    for block in re.findall(rb"beginbfrange(.*?)endbfrange", content, re.S):
        for low, high, rest in re.findall(rb"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*(\[[^\]]*\]|<[0-9A-Fa-f]*>)",
                                          block):
            width = len(low)
            first, last = int(low, 16), int(high, 16)
            if rest.startswith(b"["):
                texts = re.findall(rb"<([0-9A-Fa-f]*)>", rest)
                for i, text in enumerate(texts):
                    mapping[(b"%0*x" % (width, first + i))] = _hex_text(text)
            else:
                start = int(rest[1:-1], 16)
                for i in range(last - first + 1):
                    mapping[(b"%0*x" % (width, first + i))] = chr(start + i)
    return mapping


def pdf_text(path):
    with open(path, "rb") as f:
        data = f.read()
    objects = _objects(data)
    fonts = {}  # font object -> cmap
    for number, (head, _) in objects.items():
        found = re.search(rb"/ToUnicode\s+(\d+)\s+0\s+R", head)
        if found and int(found.group(1)) in objects:
            content = objects[int(found.group(1))][1]
            if content:
                fonts[number] = _cmap(content)
    names = {}  # resource name -> cmap
    for head, _ in objects.values():
        for block in re.findall(rb"/Font\s*<<(.*?)>>", head, re.S):
            for name, number in re.findall(rb"/([^\s/<>\[\]()]+)\s+(\d+)\s+0\s+R", block):
                if int(number) in fonts:
                    names[name] = fonts[int(number)]
    parts = []
    for head, content in objects.values():
        if not content or b"Tf" not in content or (b"Tj" not in content and b"TJ" not in content):
            continue
        current = {}
        for token in re.finditer(rb"/([^\s/<>\[\]()]+)\s+[\d.]+\s+Tf|<([0-9A-Fa-f]*)>|\b(ET)\b", content):
            if token.group(1) is not None:
                current = names.get(token.group(1), {})
            elif token.group(2) is not None:
                code = token.group(2).lower()
                width = 4 if current and len(next(iter(current))) == 4 else 2
                parts.append("".join(current.get(code[i:i + width], "") for i in range(0, len(code), width)))
            else:
                parts.append(" ")
    return "".join(parts)


def compact(text):
    """`text` without any white space."""
    return "".join(text.split())
