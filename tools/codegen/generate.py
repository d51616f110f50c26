#!/usr/bin/env python3
"""Turns the model definitions (packages/kavo_core/defs/*.json) into C++.

Standard library only. Writes a file only when its content changed, so an
unchanged dataset rebuilds nothing. Usage:

    generate.py --defs DIR --out DIR

Dataset, one JSON file per family, one entry a line:
- types: key, name, abstract, mixin, parent (type name or "Core"), mixins
  (applied as copies; never one an ancestor applies), coreTypes and
  idPropertyKeys (checked against parent and mixins when given), declarationOrder (own keys), handWritten and header: once a type's
  own class exists, set handWritten true and header to its include path; until
  then the generator writes a plain class over the base.
- properties: key, owner, name, field, flags (C, R, A, B), runtimeName, group,
  setter (plain, animatable, animatableNoBind, boundOnly, computed, callback,
  view, alias), editorNotified, unjournaled, default, runtime (none, runtime,
  editorOnly, conditional), backup, hook, view (word and mask), aliasOf,
  dataBindPath (a list of ids whose runtime form must keep every id) and
  suppressedWhile (a plain bool of the same class: while it is true the key is
  never exported, written or backed up, even when exporting everything),
  runtimeSuppressedWhile (a plain bool of the same class: while it is true the
  key stays out of runtime files, even when exporting everything; snapshots
  keep it), runtimeNeeds (a plain id of the same class: while it names no
  object the key stays out of runtime files; snapshots keep it), virtualGetter
  and virtualCore (the getter, or the stored-value setter, is one the
  hand-written class replaces).
- A computed key that animates (flag A) keeps its stored, animated and bound
  values in the hand-written class, behind virtual accessors that the plain
  class holds in memory until then; announcesOnly marks a computed double whose
  plain store announces a differing value without storing it.
"""

import sys
sys.dont_write_bytecode = True

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import dataset  # noqa: E402
import emit_tables  # noqa: E402
import emit_classes  # noqa: E402
import emit_access  # noqa: E402


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)
    return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--defs", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()

    model = dataset.load(args.defs)
    files = {}
    files.update(emit_tables.emit(model))
    files.update(emit_classes.emit(model))
    files.update(emit_access.emit(model))

    changed = 0
    for rel, text in sorted(files.items()):
        if write_if_changed(os.path.join(args.out, rel), text):
            changed += 1
    # Drop files a previous dataset produced and this one does not.
    root = os.path.join(args.out, "kavo_core", "generated")
    wanted = {os.path.normpath(os.path.join(args.out, r)) for r in files}
    for dirpath, _, names in os.walk(root):
        for n in names:
            p = os.path.normpath(os.path.join(dirpath, n))
            if p not in wanted:
                os.remove(p)
                changed += 1
    print("kavo codegen: %d files, %d changed" % (len(files), changed))


if __name__ == "__main__":
    try:
        main()
    except dataset.DatasetError as e:
        print("kavo codegen: " + str(e), file=sys.stderr)
        sys.exit(1)
