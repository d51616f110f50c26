"""Loads and checks the model definitions dataset."""

import glob
import json
import os

FIELDS = ("bool", "bytes", "callback", "color", "double", "fractionalIndex",
          "id", "int", "listId", "string", "uint")
SETTERS = ("plain", "animatable", "animatableNoBind", "boundOnly", "computed",
           "callback", "view", "alias")
RUNTIME = ("none", "runtime", "editorOnly", "conditional")


class DatasetError(Exception):
    pass


class Model:
    def __init__(self):
        self.types = {}        # key -> type dict
        self.type_by_name = {}
        self.props = {}        # key -> property dict
        self.family = {}       # type name -> family file


def _check(cond, msg):
    if not cond:
        raise DatasetError(msg)


def load(defs_dir):
    m = Model()
    files = sorted(glob.glob(os.path.join(defs_dir, "*.json")))
    _check(files, "no definitions in " + defs_dir)
    for path in files:
        fam = os.path.splitext(os.path.basename(path))[0]
        with open(path, encoding="utf-8") as f:
            try:
                data = json.load(f)
            except json.JSONDecodeError as e:
                raise DatasetError("%s: %s" % (path, e))
        for t in data.get("types", []):
            _check(t["key"] not in m.types, "type key %d twice" % t["key"])
            _check(t["name"] not in m.type_by_name, "type name %s twice" % t["name"])
            m.types[t["key"]] = t
            m.type_by_name[t["name"]] = t
            m.family[t["name"]] = fam
        for p in data.get("properties", []):
            _check(p["key"] not in m.props, "property key %d twice" % p["key"])
            _check(p["field"] in FIELDS, "key %d: field %s" % (p["key"], p["field"]))
            _check(p["setter"] in SETTERS, "key %d: setter %s" % (p["key"], p["setter"]))
            _check(p["runtime"] in RUNTIME, "key %d: runtime %s" % (p["key"], p["runtime"]))
            m.props[p["key"]] = p
    _resolve(m)
    return m


def _resolve(m):
    for t in m.types.values():
        par = t.get("parent")
        if t.get("mixin"):
            t["parentType"] = None
        elif par in (None, "Core"):
            t["parentType"] = None
        else:
            _check(par in m.type_by_name, "%s: unknown parent %s" % (t["name"], par))
            t["parentType"] = m.type_by_name[par]
        for mx in t.get("mixins", []):
            _check(mx in m.type_by_name and m.type_by_name[mx].get("mixin"),
                   "%s: unknown mixin %s" % (t["name"], mx))
        t["own"] = []
    for p in m.props.values():
        if p["owner"] is None:
            _check(p["setter"] == "alias", "key %d has no owner" % p["key"])
            continue
        _check(p["owner"] in m.type_by_name, "key %d: unknown owner %s" % (p["key"], p["owner"]))
    for t in m.types.values():
        own = [p for p in m.props.values() if p["owner"] == t["name"]]
        order = t.get("declarationOrder") or []
        keys = {p["key"] for p in own}
        _check(set(order) == keys,
               "%s: declarationOrder %s does not list its keys %s" % (t["name"], order, sorted(keys)))
        t["own"] = [m.props[k] for k in order]
    # A property left out of exports while a bool switch of its class is on.
    for t in m.types.values():
        for p in t["own"]:
            sw = p.get("suppressedWhile")
            if sw is None:
                continue
            cands = [q for q in t["own"] if q["name"] == sw and q["field"] == "bool" and q["setter"] == "plain"]
            _check(cands, "key %d: suppressedWhile %s is no plain bool of %s" % (p["key"], sw, t["name"]))
            p["suppressedBy"] = cands[0]
    # Runtime-only gates: snapshots keep the key whatever the gate says.
    for t in m.types.values():
        for p in t["own"]:
            for attr, field, out in (("runtimeSuppressedWhile", "bool", "runtimeSuppressedBy"),
                                     ("runtimeNeeds", "id", "runtimeNeedsProp")):
                name = p.get(attr)
                if name is None:
                    continue
                cands = [q for q in t["own"] if q["name"] == name and q["field"] == field and q["setter"] == "plain"]
                _check(cands, "key %d: %s %s is no plain %s of %s" % (p["key"], attr, name, field, t["name"]))
                _check(p["runtime"] != "none", "key %d: %s on a key never written to runtime files" % (p["key"], attr))
                p[out] = cands[0]
    # Cycles and chains.
    for t in m.types.values():
        seen = set()
        x = t
        while x is not None:
            _check(x["key"] not in seen, "%s: cycle in parents" % t["name"])
            seen.add(x["key"])
            x = x["parentType"]
    for t in m.types.values():
        t["derivedCoreTypes"] = derived_core_types(m, t)
        stated = t.get("coreTypes")
        _check(not stated or stated == t["derivedCoreTypes"],
               "%s: coreTypes %s, but its parents and mixins give %s" % (t["name"], stated, t["derivedCoreTypes"]))
        for mx in t.get("mixins", []):
            _check(mx not in applied_anywhere_above(m, t),
                   "%s: mixin %s is already applied by an ancestor" % (t["name"], mx))
    for t in m.types.values():
        t["derivedIdKeys"] = derived_id_keys(m, t)
        stated = t.get("idPropertyKeys")
        _check(stated is None or stated == t["derivedIdKeys"],
               "%s: idPropertyKeys %s, but its own, parent and mixin keys give %s"
               % (t["name"], stated, t["derivedIdKeys"]))
    # Views: the stored word of each view, resolved on the type that holds it.
    for p in m.props.values():
        if p["setter"] != "view":
            continue
        w = p["view"]["word"]
        if isinstance(w, str):
            owner = m.type_by_name[p["owner"]]
            if owner.get("mixin"):
                p["viewWord"] = -1  # the host's word of that name
            else:
                cands = [q for q in owner["own"] if q["name"] == w]
                _check(cands, "key %d: no word %s on %s" % (p["key"], w, owner["name"]))
                p["viewWord"] = cands[0]["key"]
        else:
            _check(w in m.props, "key %d: unknown word %d" % (p["key"], w))
            p["viewWord"] = w


def ancestors(t):
    out = []
    x = t["parentType"]
    while x is not None:
        out.append(x)
        x = x["parentType"]
    return out


def derived_core_types(m, t):
    keys = [t["key"]] + [a["key"] for a in ancestors(t)]
    keys += [m.type_by_name[mx]["key"] for mx in t.get("mixins", [])]
    return keys


def applied_anywhere_above(m, t):
    return {mx for a in ancestors(t) for mx in a.get("mixins", [])}


def _own_id_keys(t):
    return [p["key"] for p in t["own"] if p["field"] == "id" and p["setter"] != "computed"]


def derived_id_keys(m, t):
    """A class with id keys of its own or of its own mixins lists its own, then
    the own ones of each ancestor, nearest first, then its mixins'; the id keys
    that an ancestor owes to its mixins are not listed. Any other class answers
    its parent's set."""
    mixin_keys = [k for mx in t.get("mixins", []) for k in _own_id_keys(m.type_by_name[mx])]
    own = _own_id_keys(t)
    if not own and not mixin_keys:
        return derived_id_keys(m, t["parentType"]) if t["parentType"] is not None else []
    return own + [k for a in ancestors(t) for k in _own_id_keys(a)] + mixin_keys


def applied_mixins(m, t):
    """Mixins whose properties the class itself holds (applied as copies)."""
    return [m.type_by_name[mx] for mx in t.get("mixins", [])]


def cpp_name(t):
    return t["name"]
