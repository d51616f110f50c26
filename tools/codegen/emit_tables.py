"""Emits the constant property and type tables of the model."""

GROUPS = ("scale", "position", "layoutmin", "layoutmax", "layoutgap", "layoutborder",
          "layoutmargin", "layoutpadding", "layoutposition", "flexbasis", "origin",
          "start", "end", "texture", "bezier_in", "bezier_out", "axisposition")

FIELD_ENUM = {
    "bool": "boolean", "bytes": "bytes", "callback": "callback", "color": "color",
    "double": "doubleValue", "fractionalIndex": "fractionalIndex", "id": "id",
    "int": "intValue", "listId": "listId", "string": "string", "uint": "uint",
}

HEADER = "// Generated from packages/kavo_core/defs by tools/codegen. Do not edit.\n"


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def flags_of(p):
    f = p["flags"]
    bits = []
    for ch, name in (("C", "coopFlag"), ("R", "runtimeFlag"), ("A", "animatesFlag"), ("B", "bindsFlag")):
        if ch in f:
            bits.append(name)
    return " | ".join(bits) if bits else "0"


def default_of(p):
    d = p.get("default")
    f = p["field"]
    if f in ("double", "uint", "int"):
        return repr(float(d if d is not None else 0)), '""'
    if f == "color":
        return repr(float(int(d, 16) if d else 0)), '""'
    if f == "bool":
        return ("1.0" if d else "0.0"), '""'
    if f == "string":
        return "0.0", cstr(d or "")
    return "0.0", '""'


def emit(model):
    props = [model.props[k] for k in sorted(model.props)]
    types = [model.types[k] for k in sorted(model.types)]
    out = [HEADER, '#include "kavo_core/definitions/model_tables.hpp"\n\n#include <array>\n\n',
           "namespace kavo::model {\nnamespace {\n\n"]
    # Spans of each type: own keys, mixins, coreTypes.
    for t in types:
        n = t["name"]
        own = [str(p["key"]) for p in t["own"]]
        out.append("constexpr int own%s[] = {%s};\n" % (n, ", ".join(own) if own else "0"))
        mix = [str(model.type_by_name[x]["key"]) for x in t.get("mixins", [])]
        out.append("constexpr int mixins%s[] = {%s};\n" % (n, ", ".join(mix) if mix else "0"))
        ct = t["derivedCoreTypes"]
        out.append("constexpr int coreTypes%s[] = {%s};\n" % (n, ", ".join(str(x) for x in ct)))
        ids = t["derivedIdKeys"]
        out.append("constexpr int idKeys%s[] = {%s};\n" % (n, ", ".join(str(x) for x in ids) if ids else "0"))
    out.append("\nconstexpr PropertyDefinition properties[] = {\n")
    for p in props:
        num, text = default_of(p)
        owner = model.type_by_name[p["owner"]]["key"] if p["owner"] else 0
        out.append(
            "    {%d, FieldKind::%s, %s, %d, SetterKind::%s, RuntimeMode::%s, %s, %s, %s, %s, %d, %d, 0x%Xu, %d, %s, %s, %s, %s, %d, %d, %d},\n"
            % (p["key"], FIELD_ENUM[p["field"]], flags_of(p), p.get("group") or 0, p["setter"], p["runtime"],
               "true" if p["backup"] else "false", "true" if p.get("hook") else "false",
               "true" if p.get("editorNotified") else "false", "true" if p.get("unjournaled") else "false",
               owner, p.get("viewWord", 0), p.get("view", {}).get("mask", 0) if p.get("view") else 0,
               p.get("aliasOf", 0), num, text, cstr(p["name"] or ""), cstr(p["runtimeName"]),
               p["suppressedBy"]["key"] if p.get("suppressedBy") else 0,
               p["runtimeSuppressedBy"]["key"] if p.get("runtimeSuppressedBy") else 0,
               p["runtimeNeedsProp"]["key"] if p.get("runtimeNeedsProp") else 0))
    out.append("};\n\nconstexpr TypeDefinition types[] = {\n")
    for t in types:
        n = t["name"]
        par = t["parentType"]["key"] if t["parentType"] else 0
        out.append("    {%d, %s, %s, %s, %d, {mixins%s, %d}, {own%s, %d}, {coreTypes%s, %d}, {idKeys%s, %d}},\n"
                   % (t["key"], cstr(n), "true" if t["abstract"] else "false",
                      "true" if t.get("mixin") else "false", par, n, len(t.get("mixins", [])),
                      n, len(t["own"]), n, len(t["derivedCoreTypes"]), n, len(t["derivedIdKeys"])))
    out.append("};\n\n")
    # Dense indices by key: one load per lookup, no search.
    pidx = [-1] * 1103
    for i, p in enumerate(props):
        pidx[p["key"]] = i
    tidx = [-1] * 1089
    for i, t in enumerate(types):
        tidx[t["key"]] = i
    out.append("constexpr std::array<short, %d> propertyIndex = {%s};\n" % (len(pidx), ", ".join(map(str, pidx))))
    out.append("constexpr std::array<short, %d> typeIndex = {%s};\n" % (len(tidx), ", ".join(map(str, tidx))))
    out.append("constexpr std::string_view groupNames[] = {%s};\n" % ", ".join(cstr(g) for g in GROUPS))
    out.append("\n}  // namespace\n\n")
    out.append("""std::span<const PropertyDefinition> propertyDefinitions() { return properties; }
std::span<const TypeDefinition> typeDefinitions() { return types; }

const PropertyDefinition* findPropertyDefinition(int propertyKey) {
    if (propertyKey < 0 || propertyKey > maxPropertyKey) {
        return nullptr;
    }
    const int index = propertyIndex[static_cast<size_t>(propertyKey)];
    return index < 0 ? nullptr : &properties[index];
}

const TypeDefinition* findTypeDefinition(int typeKey) {
    if (typeKey < 0 || typeKey > maxTypeKey) {
        return nullptr;
    }
    const int index = typeIndex[static_cast<size_t>(typeKey)];
    return index < 0 ? nullptr : &types[index];
}

std::string_view propertyGroupName(int group) {
    if (group < 1 || group > propertyGroupCount) {
        return "unknown";
    }
    return groupNames[group - 1];
}

}  // namespace kavo::model
""")
    return {"kavo_core/generated/model_tables.cpp": "".join(out)}
