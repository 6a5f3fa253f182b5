#!/usr/bin/env python3
"""Reads the shipped tool tip models with Python's json, as an independent reader.

    check_tool_tips.py RESOURCES EVENT_CLASS... 

Checks that every signal's "type" is one of the seven signal classes, every class list names bus
event classes (given on the command line), every tip's texts are keys of LocalizableToolTips with
well-formed <b> markup, and every icon is a shipped PNG. Prints one line per problem and a count.
"""
import json
import os
import re
import sys

SIGNAL_TYPES = {"QVSignalEvent", "QVSignalValueChange", "QVSignalValueDistance", "QVSignalValueTranslation",
                "QVSignalGate", "QVSignalTimeout", "QVSignalAggregator"}
CLASS_LISTS = {"triggers", "resetters", "starters", "pausers", "stoppers"}
CHILDREN = {"trigger", "opener", "closer", "disabler"}


def strings(path):
    table = {}
    with open(path, encoding="utf-8") as f:
        for key, value in re.findall(r'^"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)";', f.read(), re.M):
            table[key] = value
    return table


def check_signal(signal, where, events, problems):
    if not isinstance(signal, dict):
        problems.append(where + ": not an object")
        return
    kind = signal.get("type")
    if kind not in SIGNAL_TYPES:
        problems.append("%s: type %r is not a signal class" % (where, kind))
    for key, value in signal.items():
        if key in CLASS_LISTS:
            names = [value] if isinstance(value, str) else value
            for name in names:
                if name not in events:
                    problems.append("%s.%s: %r is not a bus event class" % (where, key, name))
        elif key in CHILDREN:
            check_signal(value, where + "." + key, events, problems)
        elif key == "signals":
            for i, child in enumerate(value):
                check_signal(child, "%s.signals[%d]" % (where, i), events, problems)


def well_formed(text):
    depth = 0
    for marker in re.findall(r"</?b>", text):
        depth += 1 if marker == "<b>" else -1
        if depth not in (0, 1):
            return False
    return depth == 0


def main():
    resources, events = sys.argv[1], set(sys.argv[2:])
    table = strings(os.path.join(resources, "en.lproj", "LocalizableToolTips.strings"))
    problems = []
    with open(os.path.join(resources, "QVToolTips.json"), encoding="utf-8") as f:
        tips = json.load(f)["toolTips"]
    keys = set()
    for tip in tips:
        key = tip.get("key")
        where = "toolTips[%s]" % key
        if not key or key in keys:
            problems.append(where + ": missing or repeated key")
        keys.add(key)
        for part in ("show", "hide"):
            check_signal(tip.get(part), where + "." + part, events, problems)
        model = tip.get("tip", {})
        for field in ("text", "dismissText", "followText"):
            if field in model:
                if model[field] not in table:
                    problems.append("%s.tip.%s: %r is not in LocalizableToolTips" % (where, field, model[field]))
                elif not well_formed(table[model[field]]):
                    problems.append("%s.tip.%s: malformed <b> markup" % (where, field))
        if "icon" in model and not os.path.isfile(os.path.join(resources, model["icon"] + ".png")):
            problems.append("%s.tip.icon: no %s.png" % (where, model["icon"]))
        if model.get("position", "QVToolTipPositionTop") not in ("QVToolTipPositionTop", "QVToolTipPositionCenter"):
            problems.append(where + ".tip.position: not a position")
    with open(os.path.join(resources, "QVToolTipsCommon.json"), encoding="utf-8") as f:
        check_signal(json.load(f).get("hide"), "QVToolTipsCommon.hide", events, problems)
    for problem in problems:
        print(problem)
    print("%d tips, %d problems" % (len(tips), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
