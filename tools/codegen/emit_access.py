"""Emits the table of accessors by property key: one entry per key, in nine
shards of 128 keys, and the pre-order ranks of the class tree that the
entries' class test uses."""

import dataset
from emit_classes import HEADER, FIELD_ENUM, base_header_path, cap, ident

CHUNK = 128
CHUNKS = 9

VALUE = {
    "bool": "bool", "color": "int64_t", "uint": "int64_t", "int": "int64_t",
    "double": "double", "string": "std::string", "id": "core::Id",
    "fractionalIndex": "fractional::FractionalIndex", "listId": "core::IdList",
    "bytes": "core::Bytes",
}


def holders(model, p):
    """The non-mixin types whose generated base holds the property."""
    owner = model.type_by_name[p["owner"]]
    if not owner.get("mixin"):
        return [owner]
    return [t for k, t in sorted(model.types.items())
            if not t.get("mixin") and owner["name"] in t.get("mixins", [])]


def ops_name(p, t):
    return "ops%d%s" % (p["key"], t["name"])


def entry_flags(p):
    if p["field"] == "callback":
        return "0"
    if p["setter"] in ("view", "computed"):
        return "madeFlag"
    return "madeFlag | appliedFlag"


def emit_ops(p, t):
    n = ident(p)
    access = "access%d%s" % (p["key"], t["name"])
    base = t["name"] + "Base"
    if p["field"] == "callback":
        return ("KAVO_CALLBACK_ACCESS(%s, %d, %s, %s)\nconstexpr auto %s = %s<%s>();\n"
                % (access, p["key"], n, cap(n), ops_name(p, t), access, base))
    plain_is_core = "true" if p["setter"] in ("plain", "view") else "false"
    return ("KAVO_PROPERTY_ACCESS(%s, %s, %s, %s, %s, %s)\nconstexpr auto %s = %s<%s>();\n"
            % (access, FIELD_ENUM[p["field"]], VALUE[p["field"]], n, cap(n), plain_is_core,
               ops_name(p, t), access, base))


def emit_chunk(model, chunk):
    keys = [k for k in sorted(model.props) if chunk * CHUNK <= k < (chunk + 1) * CHUNK]
    headers = set()
    defs = []
    entries = {}
    for k in keys:
        p = model.props[k]
        if p["setter"] == "alias":
            continue
        ts = holders(model, p)
        for t in ts:
            headers.add(base_header_path(t))
            defs.append(emit_ops(p, t))
        others = ""
        if len(ts) > 1:
            defs.append("constexpr Candidate others%d[] = {%s};\n" % (
                k, ", ".join("{%d, &%s}" % (t["key"], ops_name(p, t)) for t in ts[1:])))
            others = ", others%d" % k
        entries[k] = "{&%s, %d, FieldKind::%s, %s%s}" % (
            ops_name(p, ts[0]), ts[0]["key"], FIELD_ENUM[p["field"]], entry_flags(p), others)
    for k in keys:
        p = model.props[k]
        if p["setter"] == "alias":
            target = model.props[p["aliasOf"]]
            t = holders(model, target)[0]
            _check_same_chunk(k, target["key"])
            defs.append("constexpr auto %s = withoutOverrides(%s);\n" % (ops_name(p, t), ops_name(target, t)))
            entries[k] = "{&%s, %d, FieldKind::%s, %s}" % (
                ops_name(p, t), t["key"], FIELD_ENUM[p["field"]], entry_flags(p))
    o = [HEADER, '#include "kavo_core/context/property_access.hpp"\n\n']
    for h in sorted(headers):
        o.append('#include "%s"\n' % h)
    o.append("\nnamespace kavo::model::access {\nnamespace {\n\n")
    o.extend(defs)
    o.append("\n}  // namespace\n\nconst KeyEntry accessChunk%d[accessChunkSize] = {\n" % chunk)
    for i in range(CHUNK):
        k = chunk * CHUNK + i
        o.append("    %s,  // %d\n" % (entries.get(k, "{}"), k))
    o.append("};\n\n}  // namespace kavo::model::access\n")
    return "".join(o)


def _check_same_chunk(key, target):
    if key // CHUNK != target // CHUNK:
        raise dataset.DatasetError("alias %d and its key %d lie in different chunks" % (key, target))


def emit_ranks(model):
    children = {}
    roots = []
    for k, t in sorted(model.types.items()):
        if t.get("mixin"):
            continue
        par = t["parentType"]
        if par is None:
            roots.append(t)
        else:
            children.setdefault(par["key"], []).append(t)
    ranks = {}
    counter = [0]

    def walk(t):
        counter[0] += 1
        first = counter[0]
        for c in children.get(t["key"], []):
            walk(c)
        ranks[t["key"]] = (first, counter[0])

    for r in roots:
        walk(r)
    top = max(model.types)
    o = [HEADER, '#include "kavo_core/context/property_access.hpp"\n\n'
         "namespace kavo::model::access {\n\n"
         "static_assert(maxTypeKey == %d);\n\n"
         "const TypeRank typeRanks[maxTypeKey + 1] = {\n" % top]
    for k in range(top + 1):
        first, last = ranks.get(k, (0, 0))
        o.append("    {%d, %d},\n" % (first, last))
    o.append("};\n\n}  // namespace kavo::model::access\n")
    return "".join(o)


def emit(model):
    if max(model.props) >= CHUNK * CHUNKS:
        raise dataset.DatasetError("property keys past %d need another chunk" % (CHUNK * CHUNKS - 1))
    files = {"kavo_core/generated/property_access_%d.cpp" % c: emit_chunk(model, c)
             for c in range(CHUNKS)}
    files["kavo_core/generated/property_access_ranks.cpp"] = emit_ranks(model)
    return files
