#!/usr/bin/env python3
"""Checks the shipped help documents with Python's own readers, apart from the application's.

usage: check_help_documents.py RESOURCES TOPIC_NAME... -- DOCUMENT_NAME...

Every document RESOURCES/<name>.json must be a JSON object whose "tableOfContents" maps topic
names (of those given) to keys of its sections, whose items have a known "type", whose titles and
texts are keys of en.lproj/LocalizableHelp.strings, and whose media names are relative paths of
files under RESOURCES/help/v1.2.5/. Prints one line per problem and exits with 1 when there is
any; prints a summary otherwise.
"""
import json
import os
import re
import sys
import urllib.parse

KEYS_OF = {"text": {"text"}, "image": {"image", "title"}, "video": {"video", "title"},
           "slideshow": {"images", "title", "transition", "stillDuration", "transitionDuration"}}


def strings_table(path):
    # The .strings format: "key" = "value"; with C comments and escaped quotes.
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"/\*.*?\*/", "", f.read(), flags=re.S)
    pair = re.compile(r'"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;')
    return {m.group(1): m.group(2) for m in pair.finditer(text)}


def main():
    args = sys.argv[1:]
    split = args.index("--")
    resources, topics, documents = args[0], set(args[1:split]), args[split + 1:]
    media_root = os.path.join(resources, "help", "v1.2.5")
    table = strings_table(os.path.join(resources, "en.lproj", "LocalizableHelp.strings"))
    problems, media, items = [], set(), 0

    def localized(where, key):
        if not isinstance(key, str) or key not in table:
            problems.append(f"{where}: {key!r} is not a LocalizableHelp key")

    def medium(where, name):
        parts = urllib.parse.urlsplit(name) if isinstance(name, str) else None
        if not parts or parts.scheme or parts.netloc or not parts.path or name.startswith("/") or ".." in name.split("/"):
            problems.append(f"{where}: {name!r} is not a relative media name")
            return
        if not os.path.isfile(os.path.join(media_root, urllib.parse.unquote(parts.path))):
            problems.append(f"{where}: {name!r} is not in the shipped media")
        media.add(name)

    for name in documents:
        path = os.path.join(resources, name + ".json")
        try:
            with open(path, encoding="utf-8") as f:
                document = json.load(f)
        except (OSError, ValueError) as error:
            problems.append(f"{name}: {error}")
            continue
        sections = document.get("sections", [])
        keys = [s.get("key") for s in sections]
        if not sections:
            problems.append(f"{name}: no sections")
        for topic, key in document.get("tableOfContents", {}).items():
            if topic not in topics:
                problems.append(f"{name}: tableOfContents: {topic!r} is no help topic")
            if key not in keys:
                problems.append(f"{name}: tableOfContents.{topic}: {key!r} names no section")
        if "QVHelpTopicOverview" not in document.get("tableOfContents", {}):
            problems.append(f"{name}: the overview topic is not in the table of contents")
        for s, section in enumerate(sections):
            where = f"{name}: sections[{s}]"
            localized(where + ".title", section.get("title"))
            for i, item in enumerate(section.get("items", [])):
                at = f"{where}.items[{i}]"
                items += 1
                kind = item.get("type")
                if kind not in KEYS_OF:
                    problems.append(f"{at}: unknown type {kind!r}")
                    continue
                unknown = set(item) - KEYS_OF[kind] - {"type"}
                if unknown:
                    problems.append(f"{at}: members {sorted(unknown)} do not belong to a {kind} item")
                if kind == "text":
                    localized(at + ".text", item.get("text"))
                    continue
                localized(at + ".title", item.get("title"))
                if kind in ("image", "video"):
                    medium(f"{at}.{kind}", item.get(kind))
                else:
                    if item.get("transition", "curtain") not in ("curtain", "fade"):
                        problems.append(f"{at}: unknown transition {item.get('transition')!r}")
                    images = item.get("images")
                    if not isinstance(images, list) or not images:
                        problems.append(f"{at}: a slideshow without images")
                    for n, image in enumerate(images or []):
                        medium(f"{at}.images[{n}]", image)
    for line in problems:
        print(line)
    if problems:
        return 1
    print(f"{len(documents)} documents, {items} items, {len(media)} media")
    return 0


if __name__ == "__main__":
    sys.exit(main())
