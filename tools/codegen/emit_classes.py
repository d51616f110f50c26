"""Emits the generated base of every type, the placeholder classes of types
whose hand-written class does not exist yet, and the object factory."""

import re

import dataset

HEADER = "// Generated from packages/kavo_core/defs by tools/codegen. Do not edit.\n"
SHARDS = 6
KEYWORDS = {"public", "export", "private", "protected", "default", "delete", "new", "operator",
            "class", "union", "template", "this", "register", "auto"}

# Getters that hand-written classes override (Artboard x, y and childOrder,
# Image scale, Component name, Joystick size, nested layout instance size),
# and the asset name that a library artboard takes over (794 over 203).
VIRTUAL_GETTERS = {4, 6, 13, 14, 16, 17, 203, 305, 306, 663, 664, 794}

VALUE = {
    "bool": "bool", "bytes": "BytesRef", "callback": "int64_t", "color": "int64_t",
    "double": "double", "fractionalIndex": "fractional::FractionalIndex", "id": "core::Id",
    "int": "int64_t", "listId": "IdListRef", "string": "std::string", "uint": "int64_t",
}
PLAIN_VALUE = dict(VALUE, bytes="core::Bytes", listId="core::IdList")
FIELD_ENUM = {
    "bool": "boolean", "bytes": "bytes", "callback": "callback", "color": "color",
    "double": "doubleValue", "fractionalIndex": "fractionalIndex", "id": "id",
    "int": "intValue", "listId": "listId", "string": "string", "uint": "uint",
}
SCALAR = {"bool", "callback", "color", "double", "int", "uint"}
# The model's codec of each kind that runtime files carry.
RUNTIME_TYPE = {
    "bool": "KavoBoolType", "bytes": "KavoBytesType", "color": "KavoColorType",
    "double": "KavoDoubleType", "int": "KavoIntType", "string": "KavoStringType", "uint": "KavoUintType",
}


def snake(name):
    s = re.sub(r"([A-Z]+)([A-Z][a-z])", r"\1_\2", name)
    s = re.sub(r"([a-z0-9])([A-Z])", r"\1_\2", s)
    return s.lower()


def ident(p):
    n = p["name"]
    return n + "Value" if n in KEYWORDS else n


def cap(n):
    return n[0].upper() + n[1:]


def param(p):
    """Type of a hook argument or getter result."""
    v = PLAIN_VALUE[p["field"]]
    return v if p["field"] in SCALAR else "const %s&" % v


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def default_expr(p):
    f = p["field"]
    d = p.get("default")
    if f == "double":
        v = float(d or 0)
        return repr(v) if v == v else "std::numeric_limits<double>::quiet_NaN()"
    if f in ("uint", "int", "callback"):
        return "int64_t{%d}" % int(d or 0)
    if f == "color":
        return "int64_t{%s}" % (d or "0")
    if f == "bool":
        return "true" if d else "false"
    if f == "string":
        return "std::string(%s)" % cstr(d or "")
    if f == "id":
        return "core::Id()"
    if f == "fractionalIndex":
        return "fractional::FractionalIndex::invalid()"
    if f == "listId":
        return "defaultIdList()"
    if f == "bytes":
        return "defaultBytes()"
    raise dataset.DatasetError("no default for key %d" % p["key"])


def is_packed(c, p):
    return p["key"] in c.packed


def view_const(c, p):
    return "k%s%sView" % (c.name, cap(ident(p)))


def stores(p):
    return p["setter"] in ("plain", "animatable", "animatableNoBind", "boundOnly")


def slot_type(p):
    v = VALUE[p["field"]]
    return {"animatable": "AnimatableSlot<%s>", "animatableNoBind": "AnimatableNoBindSlot<%s>",
            "boundOnly": "BoundOnlySlot<%s>"}.get(p["setter"], "%s") % v


PACKED_KEYS = set()


def stored_expr(p):
    n = ident(p) + "_"
    return n if p["setter"] == "plain" and p["key"] not in PACKED_KEYS else n + ".stored"


def has_animated(p):
    return p["setter"] in ("animatable", "animatableNoBind")


def layered_computed(p):
    """A computed key that animates and binds: its stored, animated and bound
    values are the hand-written class's, reached through virtual accessors."""
    return p["setter"] == "computed" and "A" in p["flags"]


def computed_store(p):
    """A computed key with a plain store of its own."""
    return layered_computed(p) or (p["setter"] == "computed" and p.get("announcesOnly"))


def has_bound(p):
    return p["setter"] in ("animatable", "boundOnly")


def options(p):
    o = []
    if p.get("editorNotified"):
        o.append("detail::editorNotified")
    if p.get("unjournaled"):
        o.append("detail::unjournaled")
    return " | ".join(o) if o else "0u"


class Cls:
    def __init__(self, model, t):
        self.m = model
        self.t = t
        self.name = t["name"]
        self.base = t["name"] + "Base"
        par = t["parentType"]
        self.parent = par["name"] if par else "ModelObject"
        self.mixin_props = [p for mx in dataset.applied_mixins(model, t) for p in mx["own"]]
        # Writers run the mixin copies between the parent and the own keys.
        self.props = self.mixin_props + t["own"]
        # Plain uint words that views read: they keep an overlay for the views'
        # animated and bound bits.
        self.views_of = {}
        for p in self.props:
            if p["setter"] == "view":
                w = self.word_of(p)
                self.views_of.setdefault(w["key"], []).append(p)
        self.packed = {k for k in self.views_of
                       if self.m.props[k]["field"] == "uint" and self.m.props[k]["setter"] in ("plain", "animatable")}
        names = [ident(p) for p in self.props]
        if len(set(names)) != len(names):
            raise dataset.DatasetError("%s: two properties named alike in %s" % (self.name, names))

    def word_of(self, p):
        w = p["viewWord"]
        if w == -1:
            cands = [q for q in self.props if q["name"] == p["view"]["word"]]
            if not cands:
                raise dataset.DatasetError("%s: no word %s for key %d" % (self.name, p["view"]["word"], p["key"]))
            return cands[0]
        return self.m.props[w]


def header_path(t):
    if t.get("handWritten"):
        return t["header"]
    return "kavo_core/generated/%s.hpp" % snake(t["name"])


def base_header_path(t):
    return "kavo_core/generated/%s_base.hpp" % snake(t["name"])


def emit_header(c):
    t = c.t
    par = t["parentType"]
    inc = header_path(par) if par else "kavo_core/base/model_object.hpp"
    o = [HEADER, "#pragma once\n\n#include <cstdint>\n#include <optional>\n#include <string>\n\n"]
    o.append('#include "%s"\n#include "kavo_core/base/property_slots.hpp"\n' % inc)
    if c.packed:
        o.append('#include "kavo_core/base/packed_word.hpp"\n')
    if any(p["setter"] == "callback" for p in c.props):
        o.append('#include "kavo_core/base/callback_data.hpp"\n')
    o.append("\nnamespace kavo::native {\nclass BinaryWriter;\n}\nnamespace kavo::core {\nclass RuntimeIdConverter;\n}\n\n")
    o.append("namespace kavo::model {\n\nclass %s : public %s {\npublic:\n" % (c.base, c.parent))
    o.append("    static constexpr core::TypeKey typeKey = %d;\n" % t["key"])
    for p in c.props:
        o.append("    static constexpr core::PropertyKey %sPropertyKey = %d;\n" % (ident(p), p["key"]))
    o.append("\n    core::TypeKey coreType() const override { return typeKey; }\n")
    for p in c.props:
        o.extend(member_decls(c, p))
    o.append("""
    core::CoreValue getProperty(core::PropertyKey propertyKey) const override;
    bool setPropertyCore(core::PropertyKey propertyKey, const core::CoreValue& value) override;
    bool resetAnimated(core::PropertyKey propertyKey) override;
    bool resetBinded(core::PropertyKey propertyKey) override;
    bool exports(core::PropertyKey propertyKey, const core::ExportScope& scope) const override;
    void writeRuntimeProperties(native::BinaryWriter& writer, core::PropertyToField& propertyToField,
                                core::RuntimeIdConverter& idConverter,
                                const core::ExportScope& scope) const override;
    void writeBackup(core::CoopFileObject& object, const core::ExportScope& scope) const override;
    void copy(const core::Core& source) override;
    void changeNonDefault() override;

protected:
""")
    for p in c.props:
        if p.get("hook"):
            o.append("    virtual void %s(%s /*from*/, %s /*to*/) {}\n" % (p["hook"], param(p), param(p)))
    o.append("\nprivate:\n")
    for p in c.props:
        if is_packed(c, p):
            o.append("    PackedWord %s_{%s};\n" % (ident(p), default_expr(p)))
            if p["setter"] == "animatable":
                o.append("    KeyState %sKeyState_ = KeyState::none;\n" % ident(p))
        elif stores(p):
            o.append("    %s %s_{%s};\n" % (slot_type(p), ident(p), default_expr(p)))
        elif p["setter"] == "view" and c.word_of(p)["key"] in c.packed and "A" in p["flags"]:
            o.append("    KeyState %sKeyState_ = KeyState::none;\n" % ident(p))
        elif layered_computed(p):
            o.append("    KeyState %sKeyState_ = KeyState::none;\n" % ident(p))
        elif p["setter"] == "callback":
            o.append("    CallbackSlot %s_;\n" % ident(p))
    o.append("};\n\n}  // namespace kavo::model\n")
    return "".join(o)


def member_decls(c, p):
    n, N = ident(p), cap(ident(p))
    pt, v = param(p), PLAIN_VALUE[p["field"]]
    s = p["setter"]
    o = ["\n    // %s (key %d)\n" % (p["name"], p["key"])]
    virt = "virtual " if p["key"] in VIRTUAL_GETTERS or p.get("virtualGetter") else ""
    if is_packed(c, p):
        o.append("    int64_t %s() const { return %s_.effective(); }\n" % (n, n))
        o.append("    int64_t %sCore() const { return %s_.stored; }\n" % (n, n))
        o.append("    void set%s(int64_t value);\n" % N)
        if s == "animatable":
            o.append("    void %sCore(int64_t value);\n" % n)
            o.append("    void set%sAnimated(std::optional<int64_t> value) { %sAnimate(value, false); }\n" % (N, n))
            o.append("    void %sAnimate(std::optional<int64_t> value, bool autoKey);\n" % n)
            o.append("    void %sBind(std::optional<int64_t> value);\n" % n)
            o.append("    KeyState %sKeyState() const { return %sKeyState_; }\n" % (n, n))
            o.append("    void set%sKeyState(KeyState state);\n" % N)
        return o
    if s == "view" and c.word_of(p)["key"] in c.packed:
        o.append("    %s %s() const;\n" % (v, n))
        o.append("    void set%s(%s value);\n" % (N, v))
        o.append("    void %sCore(%s value);\n" % (n, v))
        if "A" in p["flags"]:
            o.append("    void set%sAnimated(std::optional<%s> value) { %sAnimate(value, false); }\n" % (N, v, n))
            o.append("    void %sAnimate(std::optional<%s> value, bool autoKey);\n" % (n, v))
            o.append("    KeyState %sKeyState() const { return %sKeyState_; }\n" % (n, n))
            o.append("    void set%sKeyState(KeyState state);\n" % N)
        if "B" in p["flags"]:
            o.append("    void %sBind(std::optional<%s> value);\n" % (n, v))
        return o
    if s == "plain" and p["field"] == "listId" and p["runtime"] != "none":
        if p.get("dataBindPath"):
            o.append("    // The bytes written for the path in runtime files: the runtime index of\n"
                     "    // every id, as varuints; none (the key is left out) for an id without one.\n")
        else:
            o.append("    // The bytes written for the list in runtime files: by default the runtime\n"
                     "    // index of every id that has one, as varuints.\n")
        o.append("    virtual %s runtimeValue%s(const core::IdList& ids, core::RuntimeIdConverter& idConverter) const;\n"
                 % ("std::optional<core::Bytes>" if p.get("dataBindPath") else "core::Bytes", N))
    if s == "plain":
        deref = "*" if p["field"] in ("listId", "bytes") else ""
        o.append("    %s%s %s() const { return %s%s_; }\n" % (virt, pt, n, deref, n))
        o.append("    void set%s(%s value);\n" % (N, v))
    elif s in ("animatable", "animatableNoBind", "boundOnly"):
        o.append("    %s%s %s() const { return %s_.effective(); }\n" % (virt, pt, n, n))
        o.append("    %s %sCore() const { return %s_.stored; }\n" % (pt, n, n))
        o.append("    void set%s(%s value);\n" % (N, v))
        if p.get("virtualCore"):
            o.append("    // The public setter stores through this one, which the hand-written class replaces.\n")
        o.append("    %svoid %sCore(%s value);\n" % ("virtual " if p.get("virtualCore") else "", n, v))
        if has_animated(p):
            o.append("    std::optional<%s> %sAnimated() const { return %s_.animated; }\n" % (v, n, n))
            o.append("    void set%sAnimated(std::optional<%s> value);\n" % (N, v))
            o.append("    void %sAnimate(std::optional<%s> value, bool autoKey);\n" % (n, v))
            o.append("    KeyState %sKeyState() const { return %s_.keyState; }\n" % (n, n))
            o.append("    void set%sKeyState(KeyState state);\n" % N)
        if has_bound(p):
            o.append("    std::optional<%s> %sBound() const { return %s_.bound; }\n" % (v, n, n))
            o.append("    void %sBind(std::optional<%s> value);\n" % (n, v))
    elif layered_computed(p):
        d = default_expr(p)
        o.append("    %s %s() const;\n" % (v, n))
        o.append("    void set%s(%s value);\n" % (N, v))
        o.append("    void %sCore(%s value);\n" % (n, v))
        o.append("    void set%sAnimated(std::optional<%s> value) { %sAnimate(value, false); }\n" % (N, v, n))
        o.append("    void %sAnimate(std::optional<%s> value, bool autoKey);\n" % (n, v))
        o.append("    void %sBind(std::optional<%s> value);\n" % (n, v))
        o.append("    KeyState %sKeyState() const { return %sKeyState_; }\n" % (n, n))
        o.append("    void set%sKeyState(KeyState state);\n" % N)
        o.append("    // The values live in the hand-written class.\n")
        o.append("    virtual %s %sCore() const { return %s; }\n" % (v, n, d))
        o.append("    virtual std::optional<%s> %sAnimated() const { return std::nullopt; }\n" % (v, n))
        o.append("    virtual std::optional<%s> %sBound() const { return std::nullopt; }\n" % (v, n))
        o.append("    virtual void set%sValue(%s /*value*/) {}\n" % (N, v))
        o.append("    virtual void set%sAnimatedValue(std::optional<%s> /*value*/) {}\n" % (N, v))
        o.append("    virtual void set%sBoundValue(std::optional<%s> /*value*/) {}\n" % (N, v))
    elif s == "computed" and p.get("announcesOnly"):
        if p["field"] != "double":
            raise dataset.DatasetError("key %d: only a double announces without storing" % p["key"])
        o.append("    %s %s() const { return %sCore(); }\n" % (v, n, n))
        o.append("    // Computed by the hand-written class; a differing value is announced, never stored.\n")
        o.append("    virtual %s %sCore() const { return %s; }\n" % (v, n, default_expr(p)))
        o.append("    void set%s(%s value) { %sCore(value); }\n" % (N, v, n))
        o.append("    void %sCore(%s value);\n" % (n, v))
        if "B" in p["flags"]:
            o.append("    void %sBind(std::optional<%s> /*value*/) {}\n" % (n, v))
    elif s == "computed":
        o.append("    %s %s() const { return %sCore(); }\n" % (v, n, n))
        o.append("    // Computed by the hand-written class.\n")
        o.append("    virtual %s %sCore() const { return %s; }\n" % (v, n, default_expr(p)))
        o.append("    void set%s(%s /*value*/) {}\n" % (N, v))
        if p["flags"] and "B" in p["flags"]:
            o.append("    void %sBind(std::optional<%s> /*value*/) {}\n" % (n, v))
    elif s == "callback":
        o.append("    // Fired by timelines through setCallback.\n")
        o.append("    virtual void %s(const CallbackData& /*data*/) {}\n" % n)
        o.append("    KeyState %sKeyState() const { return %s_.keyState; }\n" % (n, n))
        o.append("    void set%sKeyState(KeyState state);\n" % N)
    elif s == "view":
        w = c.word_of(p)
        o.append("    %s %s() const;\n" % (v, n))
        o.append("    void set%s(%s value);\n" % (N, v))
        if has_animated(w) and "A" in p["flags"]:
            o.append("    void %sAnimate(std::optional<%s> value, bool autoKey);\n" % (n, v))
        if has_bound(w) and "B" in p["flags"]:
            o.append("    void %sBind(std::optional<%s> value);\n" % (n, v))
    return o


def view_array(views):
    return ", ".join("{%d, 0x%Xu, %s}" % (q["key"], q["view"]["mask"], "true" if q["field"] == "bool" else "false")
                     for q in sorted(views, key=lambda q: q["key"]))


def channel_views(c, p):
    """The name of the channel table of an animatable, bindable colour with channels; None otherwise."""
    if p["field"] != "color" or p["setter"] != "animatable" or p["key"] not in c.views_of or not p.get("hook"):
        return None
    return "k%s%sChannels" % (c.name, cap(ident(p)))


def hook_lambda(c, p):
    h = p.get("hook")
    if not h:
        return "[](const auto&, const auto&) {}"
    if p["field"] in ("listId", "bytes"):
        return "[this](const auto& from, const auto& to) { %s(*from, *to); }" % h
    return "[this](const auto& from, const auto& to) { %s(from, to); }" % h


def make_value(p, expr):
    if p["field"] == "int":
        return "detail::clampInt32(%s)" % expr
    if p["field"] == "listId":
        return "std::make_shared<const core::IdList>(std::move(%s))" % expr
    if p["field"] == "bytes":
        return "std::make_shared<const core::Bytes>(std::move(%s))" % expr
    return "std::move(%s)" % expr if p["field"] not in SCALAR else expr


def optional_value(p):
    return "detail::clampInt32(value)" if p["field"] == "int" else "std::move(value)"


def emit_members(c, p):
    B, n, N = c.base, ident(p), cap(ident(p))
    v, k, s = PLAIN_VALUE[p["field"]], p["key"], p["setter"]
    hook, opt = hook_lambda(c, p), options(p)
    get = "[this] { return this->%s(); }" % n
    o = []
    if is_packed(c, p):
        views = c.views_of[k]
        arr = view_array(views)
        o.append("constexpr WordView k%s%sViews[] = {%s};\n" % (c.name, N, arr))
        views_name = "k%s%sViews" % (c.name, N)
        if s == "animatable":
            o.append("void %s::set%s(int64_t value) {\n    detail::setWordPublic(*this, %d, %s_, %s, value, %s);\n}\n"
                     % (B, N, k, n, views_name, hook))
            o.append("void %s::%sCore(int64_t value) {\n    detail::storePackedWord(*this, %d, %s_, value, %s, %s);\n}\n"
                     % (B, n, k, n, views_name, hook))
            o.append("void %s::%sAnimate(std::optional<int64_t> value, bool autoKey) {\n"
                     "    detail::animateWord(*this, %d, %s_, %s, value, autoKey, %s);\n}\n" % (B, n, k, n, views_name, hook))
            o.append("void %s::%sBind(std::optional<int64_t> value) {\n    detail::bindWord(*this, %d, %s_, %s, value, %s);\n}\n"
                     % (B, n, k, n, views_name, hook))
            o.append("void %s::set%sKeyState(KeyState state) {\n    detail::setWordKeyState(*this, %d, %s_, %sKeyState_, state);\n}\n"
                     % (B, N, k, n, n))
        else:
            o.append("void %s::set%s(int64_t value) {\n    detail::setPackedWord(*this, %d, %s_, value, %s, %s);\n}\n"
                     % (B, N, k, n, views_name, hook))
        return "".join(o)
    if s == "view" and c.word_of(p)["key"] in c.packed:
        w = c.word_of(p)
        wn = ident(w)
        whook = hook_lambda(c, w)
        vc = view_const(c, p)
        o.append("constexpr WordView %s{%d, 0x%Xu, %s};\n" % (vc, k, p["view"]["mask"], "true" if p["field"] == "bool" else "false"))
        if p["field"] == "bool":
            o.append("bool %s::%s() const { return detail::viewBits(%s_.effective(), %s) != 0; }\n" % (B, n, wn, vc))
            conv = "value ? 1 : 0"
            oconv = "value ? std::optional<int64_t>(*value ? 1 : 0) : std::nullopt"
        else:
            o.append("int64_t %s::%s() const { return detail::viewBits(%s_.effective(), %s); }\n" % (B, n, wn, vc))
            conv = "value"
            oconv = "value"
        o.append("void %s::set%s(%s value) {\n    detail::setViewPublic(*this, %d, %s_, %s, %s, %s);\n}\n"
                 % (B, N, v, w["key"], wn, vc, conv, whook))
        o.append("void %s::%sCore(%s value) {\n    detail::setViewCore(*this, %d, %s_, %s, %s, %s);\n}\n"
                 % (B, n, v, w["key"], wn, vc, conv, whook))
        if "A" in p["flags"]:
            o.append("void %s::%sAnimate(std::optional<%s> value, bool autoKey) {\n"
                     "    detail::animateView(*this, %d, %s_, %s, %s, autoKey, %s);\n}\n" % (B, n, v, w["key"], wn, vc, oconv, whook))
            o.append("void %s::set%sKeyState(KeyState state) {\n    detail::setViewKeyState(*this, %s_, %s, %sKeyState_, state);\n}\n"
                     % (B, N, wn, vc, n))
        if "B" in p["flags"]:
            o.append("void %s::%sBind(std::optional<%s> value) {\n    detail::bindView(*this, %d, %s_, %s, %s, %s);\n}\n"
                     % (B, n, v, w["key"], wn, vc, oconv, whook))
        return "".join(o)
    if s == "plain":
        o.append("void %s::set%s(%s value) {\n    detail::setStored(*this, %d, %s_, %s, %s, %s);\n}\n"
                 % (B, N, v, k, n, make_value(p, "value"), opt, hook))
        if p["field"] == "listId" and p["runtime"] != "none":
            if p.get("dataBindPath"):
                o.append("std::optional<core::Bytes> %s::runtimeValue%s(const core::IdList& ids, core::RuntimeIdConverter& idConverter) const {\n"
                         "    return detail::runtimePathBytes(ids, idConverter, %d);\n}\n" % (B, N, k))
            else:
                o.append("core::Bytes %s::runtimeValue%s(const core::IdList& ids, core::RuntimeIdConverter& idConverter) const {\n"
                         "    return detail::runtimeIdBytes(ids, idConverter);\n}\n" % (B, N))
    elif s in ("animatable", "animatableNoBind", "boundOnly"):
        channels = channel_views(c, p)
        if channels:
            # The colour's channels hear each change of a layer of the colour,
            # after the colour and before its hook.
            o.append("constexpr WordView %s[] = {%s};\n" % (channels, view_array(c.views_of[k])))
            animated_hook = ("[this](const int64_t& from, const int64_t& to) {\n"
                             "            detail::announceChangedViews(*this, %s, from, to, detail::ViewLayer::animated);\n"
                             "            %s(from, to);\n        }" % (channels, p["hook"]))
            o.append("void %s::set%s(%s value) {\n    if (!detail::routePublic(*this, %d, %s_, value, %s,\n        %s)) {\n"
                     "        this->%sCore(value);\n    }\n}\n" % (B, N, v, k, n, get, animated_hook, n))
            o.append("void %s::%sCore(%s value) {\n    const int64_t before = %s_.stored;\n"
                     "    detail::setStored(*this, %d, %s_.stored, value, %s, [](const int64_t&, const int64_t&) {});\n"
                     "    if (%s_.stored == before) return;\n"
                     "    detail::announceChangedViews(*this, %s, before, %s_.stored, detail::ViewLayer::stored);\n"
                     "    if (isValidated()) %s(before, %s_.stored);\n}\n"
                     % (B, n, v, n, k, n, opt, n, channels, n, p["hook"], n))
            o.append("void %s::%sAnimate(std::optional<%s> value, bool autoKey) {\n"
                     "    detail::animate(*this, %d, %s_, std::move(value), autoKey, %s,\n        %s);\n}\n"
                     % (B, n, v, k, n, get, animated_hook))
            o.append("void %s::%sBind(std::optional<%s> value) {\n"
                     "    detail::bind(*this, %d, %s_, std::move(value), %s,\n        %s);\n}\n"
                     % (B, n, v, k, n, get, animated_hook.replace("ViewLayer::animated", "ViewLayer::bound")))
            o.append("void %s::set%sAnimated(std::optional<%s> value) { %sAnimate(std::move(value), false); }\n"
                     % (B, N, v, n))
            o.append("void %s::set%sKeyState(KeyState state) { detail::setKeyState(*this, %d, %s_, state); }\n"
                     % (B, N, k, n))
            return "".join(o)
        if p.get("virtualCore"):
            o.append("void %s::set%s(%s value) {\n    if (!detail::routePublic(*this, %d, %s_, value, %s, %s)) this->%sCore(%s);\n}\n"
                     % (B, N, v, k, n, get, hook, n, make_value(p, "value")))
        else:
            o.append("void %s::set%s(%s value) {\n    detail::setPublic(*this, %d, %s_, %s, %s, %s, %s);\n}\n"
                     % (B, N, v, k, n, make_value(p, "value"), opt, get, hook))
        o.append("void %s::%sCore(%s value) {\n    detail::setStored(*this, %d, %s_.stored, %s, %s, %s);\n}\n"
                 % (B, n, v, k, n, make_value(p, "value"), opt, hook))
        if has_animated(p):
            o.append("void %s::set%sAnimated(std::optional<%s> value) { %sAnimate(std::move(value), false); }\n"
                     % (B, N, v, n))
            o.append("void %s::%sAnimate(std::optional<%s> value, bool autoKey) {\n"
                     "    detail::animate(*this, %d, %s_, %s, autoKey, %s, %s);\n}\n"
                     % (B, n, v, k, n, optional_value(p), get, hook))
            o.append("void %s::set%sKeyState(KeyState state) { detail::setKeyState(*this, %d, %s_, state); }\n"
                     % (B, N, k, n))
        if has_bound(p):
            o.append("void %s::%sBind(std::optional<%s> value) {\n"
                     "    detail::bind(*this, %d, %s_, %s, %s, %s);\n}\n"
                     % (B, n, v, k, n, optional_value(p), get, hook))
    elif s == "callback":
        o.append("void %s::set%sKeyState(KeyState state) { detail::setKeyState(*this, %d, %s_, state); }\n"
                 % (B, N, k, n))
    elif layered_computed(p):
        o.append(emit_layered_computed(c, p))
    elif s == "computed" and p.get("announcesOnly"):
        o.append("void %s::%sCore(%s value) {\n    const %s now = this->%sCore();\n"
                 "    if (detail::sameValue(now, value) || std::isnan(value)) return;\n"
                 "    onDoublePropertyChanged(%d, now, value);\n}\n" % (B, n, v, v, n, k))
    elif s == "view":
        w = c.word_of(p)
        wn, WN = ident(w), cap(ident(w))
        mask = "0x%Xu" % p["view"]["mask"]
        if p["field"] == "bool":
            o.append("bool %s::%s() const { return detail::readBits(this->%s(), %s) != 0; }\n" % (B, n, wn, mask))
            o.append("void %s::set%s(bool value) {\n    const bool old = this->%s();\n    if (old == value) return;\n"
                     "    const int64_t word = detail::replaceBits(this->%s(), %s, value ? 1 : 0);\n"
                     "    onPropertyChanged(%d, core::CoreValue(old), core::CoreValue(value), false, false);\n"
                     "    this->set%s(word);\n}\n" % (B, N, n, wn, mask, k, WN))
            conv = "value ? 1 : 0"
        elif w["field"] == "color" and has_animated(w) and has_bound(w):
            # Colour channels: bytes of the colour's layers (see detail::setColorChannel).
            o.append("int64_t %s::%s() const { return detail::readBits(this->%s(), %s); }\n" % (B, n, wn, mask))
            o.append("void %s::set%s(int64_t value) {\n"
                     "    detail::setColorChannel(*this, %d, %s, %s_, value, [this](int64_t word) { this->%sCore(word); },\n"
                     "                            [this](std::optional<int64_t> byte, bool autoKey) { this->%sAnimate(byte, autoKey); });\n}\n"
                     % (B, N, k, mask, wn, wn, n))
            o.append("void %s::%sAnimate(std::optional<int64_t> value, bool autoKey) {\n"
                     "    detail::animateColorChannel(*this, %d, %s, %s_, value, autoKey,\n"
                     "                                [this](std::optional<int64_t> word, bool key) { this->%sAnimate(word, key); });\n}\n"
                     % (B, n, k, mask, wn, wn))
            o.append("void %s::%sBind(std::optional<int64_t> value) {\n"
                     "    detail::bindColorChannel(*this, %d, %s, %s_, value, [this](std::optional<int64_t> word) { this->%sBind(word); });\n}\n"
                     % (B, n, k, mask, wn, wn))
            return "".join(o)
        else:
            # Colour channels saturate; the colour's change is heard before the channel's.
            clamp = "    value = detail::clampBits(value, %s);\n" % mask if w["field"] == "color" else ""
            o.append("int64_t %s::%s() const { return detail::readBits(this->%s(), %s); }\n" % (B, n, wn, mask))
            o.append("void %s::set%s(int64_t value) {\n%s    const int64_t old = this->%s();\n    if (old == value) return;\n"
                     "    const int64_t word = detail::replaceBits(this->%s(), %s, value);\n"
                     % (B, N, clamp, n, wn, mask))
            if clamp:
                o.append("    this->set%s(word);\n    onIntPropertyChanged(%d, old, value, false, false);\n}\n" % (WN, k))
            else:
                o.append("    onIntPropertyChanged(%d, old, value, false, false);\n    this->set%s(word);\n}\n" % (k, WN))
            conv = "detail::clampBits(value, %s)" % mask if clamp else "value"
        if has_animated(w) and "A" in p["flags"]:
            o.append("void %s::%sAnimate(std::optional<%s> animated, bool autoKey) {\n"
                     "    if (!animated) {\n        this->%sAnimate(std::nullopt, autoKey);\n        return;\n    }\n"
                     "    const auto value = *animated;\n"
                     "    this->%sAnimate(detail::replaceBits(this->%s(), %s, %s), autoKey);\n}\n"
                     % (B, n, v, wn, wn, wn, mask, conv))
        if has_bound(w) and "B" in p["flags"]:
            o.append("void %s::%sBind(std::optional<%s> bound) {\n"
                     "    if (!bound) {\n        this->%sBind(std::nullopt);\n        return;\n    }\n"
                     "    const auto value = *bound;\n"
                     "    this->%sBind(detail::replaceBits(this->%s(), %s, %s));\n}\n"
                     % (B, n, v, wn, wn, wn, mask, conv))
    return "".join(o)


def emit_layered_computed(c, p):
    """Members over the hand-written class's values: no hook, and the bind
    member neither drops nor announces anything."""
    B, n, N, v, k = c.base, ident(p), cap(ident(p)), PLAIN_VALUE[p["field"]], p["key"]
    if p["field"] != "double":
        raise dataset.DatasetError("key %d: a computed key that animates must be a double" % k)
    return (
        "%(v)s %(B)s::%(n)s() const {\n"
        "    if (const auto bound = this->%(n)sBound()) return *bound;\n"
        "    if (const auto animated = this->%(n)sAnimated()) return *animated;\n"
        "    return this->%(n)sCore();\n}\n"
        "void %(B)s::set%(N)s(%(v)s value) {\n"
        "    if (detail::sameValue(value, this->%(n)s())) return;\n"
        "    if (isAnimating().value_or(false)) {\n"
        "        %(n)sAnimate(value, true);\n    } else {\n        %(n)sCore(value);\n    }\n}\n"
        "void %(B)s::%(n)sCore(%(v)s value) {\n"
        "    if (detail::sameValue(value, this->%(n)sCore()) || std::isnan(value)) return;\n"
        "    const %(v)s old = this->%(n)s();\n"
        "    set%(N)sValue(value);\n"
        "    onDoublePropertyChanged(%(k)d, old, value);\n}\n"
        "void %(B)s::%(n)sAnimate(std::optional<%(v)s> value, bool autoKey) {\n"
        "    if (this->%(n)sAnimated() == value) return;\n"
        "    const %(v)s old = this->%(n)s();\n"
        "    set%(N)sAnimatedValue(value);\n"
        "    onAnimatedDoublePropertyChanged(%(k)d, autoKey, old, this->%(n)s());\n}\n"
        "void %(B)s::%(n)sBind(std::optional<%(v)s> value) {\n"
        "    if (this->%(n)sBound() != value) set%(N)sBoundValue(value);\n}\n"
        "void %(B)s::set%(N)sKeyState(KeyState state) {\n"
        "    if (%(n)sKeyState_ == state) return;\n"
        "    %(n)sKeyState_ = state;\n"
        "    const core::CoreValue animated = detail::toValue(this->%(n)sAnimated());\n"
        "    onAnimatedPropertyChanged(%(k)d, false, animated, animated);\n}\n"
        % {"B": B, "n": n, "N": N, "v": v, "k": k})


def runtime_gate(p):
    """What a key asks beyond exports() before it goes to a runtime file."""
    k = p["key"]
    g = "exports(%d, scope)" % k
    if p.get("runtimeSuppressedBy"):
        g = "!%s && %s" % (stored_expr(p["runtimeSuppressedBy"]), g)
    if p.get("runtimeNeedsProp"):
        g = "detail::namesObject(*this, %s) && %s" % (stored_expr(p["runtimeNeedsProp"]), g)
    return g


def runtime_write(p):
    k = p["key"]
    gate = runtime_gate(p)
    if p["field"] == "listId" and p.get("dataBindPath"):
        return ("if (%s) {\n        if (const auto bytes = runtimeValue%s(*%s, idConverter)) "
                "KavoBytesType::instance().writeRuntimeProperty(%d, writer, *bytes, propertyToField);\n    }"
                % (gate, cap(ident(p)), stored_expr(p), k))
    if p["field"] == "listId":
        return ("if (%s) KavoBytesType::instance().writeRuntimeProperty(%d, writer, "
                "runtimeValue%s(*%s, idConverter), propertyToField);" % (gate, k, cap(ident(p)), stored_expr(p)))
    if p["field"] == "id":
        return ("if (%s) detail::writeRuntimeId(writer, propertyToField, idConverter, %d, %s);"
                % (gate, k, stored_expr(p)))
    # Straight to the kind's codec: no by-key value on the way.
    deref = "*" if p["field"] == "bytes" else ""
    return ("if (%s) %s::instance().writeRuntimeProperty(%d, writer, %s%s, propertyToField);"
            % (gate, RUNTIME_TYPE[p["field"]], k, deref, stored_expr(p)))


def emit_class_cpp(c):
    B, P = c.base, c.parent
    o = ["\n// ---- %s (type key %d) ----\n\n" % (c.name, c.t["key"])]
    if not c.t["abstract"]:
        o.append("std::shared_ptr<core::Core> make%s() { return std::make_shared<%s>(); }\n\n" % (c.name, c.name))
    for p in c.props:
        o.append(emit_members(c, p))
    # getProperty
    o.append("\ncore::CoreValue %s::getProperty(core::PropertyKey propertyKey) const {\n    switch (propertyKey) {\n" % B)
    for p in c.props:
        if p["setter"] == "callback":
            # The object's operation for the key; subclasses override it.
            o.append("        case %d:\n            return core::CoreValue(core::CoreCallable(\n"
                     "                *this, %d, [](core::Core& self, const CallbackData& data) {\n"
                     "                    static_cast<%s&>(self).%s(data);\n                }));\n"
                     % (p["key"], p["key"], B, ident(p)))
        elif p["field"] in ("listId", "bytes"):
            o.append("        case %d:\n            return core::CoreValue(this->%s());\n" % (p["key"], ident(p)))
        else:
            o.append("        case %d:\n            return detail::toValue(this->%s());\n" % (p["key"], ident(p)))
    o.append("        default:\n            return %s::getProperty(propertyKey);\n    }\n}\n" % P)
    # setPropertyCore
    o.append("\nbool %s::setPropertyCore(core::PropertyKey propertyKey, const core::CoreValue& value) {\n"
             "    switch (propertyKey) {\n" % B)
    for p in c.props:
        if p["setter"] == "callback" or (p["setter"] == "computed" and not computed_store(p)):
            continue
        packed_view = p["setter"] == "view" and c.word_of(p)["key"] in c.packed
        setter = ("%sCore" % ident(p) if p["setter"] not in ("plain", "view") or packed_view
                  else "set%s" % cap(ident(p)))
        o.append("        case %d:\n            this->%s(detail::fromValue<%s>(value, %d));\n            return true;\n"
                 % (p["key"], setter, PLAIN_VALUE[p["field"]], p["key"]))
    o.append("        default:\n            return %s::setPropertyCore(propertyKey, value);\n    }\n}\n" % P)
    # resetAnimated / resetBinded
    o.append("\nbool %s::resetAnimated(core::PropertyKey propertyKey) {\n    switch (propertyKey) {\n" % B)
    for p in c.props:
        if stores(p) and has_animated(p):
            o.append("        case %d:\n            set%sAnimated(std::nullopt);\n            set%sKeyState(KeyState::none);\n"
                     "            return true;\n" % (p["key"], cap(ident(p)), cap(ident(p))))
    for p in c.props:
        if (p["setter"] == "view" and c.word_of(p)["key"] in c.packed and "A" in p["flags"]) or layered_computed(p):
            o.append("        case %d:\n            %sAnimate(std::nullopt, false);\n            set%sKeyState(KeyState::none);\n"
                     "            return true;\n" % (p["key"], ident(p), cap(ident(p))))
    o.append("        default:\n            return %s::resetAnimated(propertyKey);\n    }\n}\n" % P)
    o.append("\nbool %s::resetBinded(core::PropertyKey propertyKey) {\n    switch (propertyKey) {\n" % B)
    for p in c.props:
        if stores(p) and has_bound(p):
            o.append("        case %d:\n            %sBind(std::nullopt);\n            return true;\n" % (p["key"], ident(p)))
    for p in c.props:
        if (p["setter"] == "view" and c.word_of(p)["key"] in c.packed and "B" in p["flags"]) or layered_computed(p):
            o.append("        case %d:\n            %sBind(std::nullopt);\n            return true;\n" % (p["key"], ident(p)))
    o.append("        default:\n            return %s::resetBinded(propertyKey);\n    }\n}\n" % P)
    # exports
    o.append("\nbool %s::exports(core::PropertyKey propertyKey, const core::ExportScope& scope) const {\n"
             % B)
    # Keys a switch of the class hides, whatever the scope; their values stay.
    for p in c.props:
        if stores(p) and p.get("suppressedBy"):
            o.append("    if (propertyKey == %d && %s) return false;\n" % (p["key"], stored_expr(p["suppressedBy"])))
    # Exporting everything answers for this class's own keys only: a key of a
    # parent goes on to the parent, whose hand-written rules still hold.
    o.append("    switch (propertyKey) {\n")
    for p in c.props:
        if stores(p):
            o.append("        case %d:\n            return scope.exportAll() || detail::differs(%s, %s);\n"
                     % (p["key"], stored_expr(p), default_expr(p)))
    o.append("        default:\n            return %s::exports(propertyKey, scope);\n    }\n}\n" % P)
    # writeRuntimeProperties: the parent's, then each mixin copy's, then the own
    # keys; each part writes its runtime keys, then its editor-copy and
    # conditional blocks when the scope asks for them.
    o.append("\nvoid %s::writeRuntimeProperties(native::BinaryWriter& writer, core::PropertyToField& propertyToField,\n"
             "                                    core::RuntimeIdConverter& idConverter,\n"
             "                                    const core::ExportScope& scope) const {\n"
             "    %s::writeRuntimeProperties(writer, propertyToField, idConverter, scope);\n" % (B, P))
    used = False
    for part in (c.mixin_props, c.t["own"]):
        for mode, gate in (("runtime", None), ("editorOnly", "scope.editorCopy()"),
                           ("conditional", "scope.conditionalExport()")):
            ps = [p for p in part if stores(p) and p["runtime"] == mode]
            if not ps:
                continue
            used = True
            pad = "    "
            if gate:
                o.append("    if (%s) {\n" % gate)
                pad = "        "
            for p in ps:
                o.append(pad + runtime_write(p) + "\n")
            if gate:
                o.append("    }\n")
    if not used:
        o.append("    (void)writer;\n    (void)propertyToField;\n    (void)idConverter;\n    (void)scope;\n")
    o.append("}\n")
    # writeBackup
    o.append("\nvoid %s::writeBackup(core::CoopFileObject& object, const core::ExportScope& scope) const {\n"
             "    %s::writeBackup(object, scope);\n" % (B, P))
    for p in c.props:
        if stores(p) and p["backup"]:
            o.append("    if (exports(%d, scope)) detail::writeBackup(object, %d, FieldKind::%s, detail::toValue(%s), scope);\n"
                     % (p["key"], p["key"], FIELD_ENUM[p["field"]], stored_expr(p)))
    o.append("}\n")
    # copy
    o.append("\nvoid %s::copy(const core::Core& source) {\n    %s::copy(source);\n" % (B, P))
    sp = [p for p in c.props if stores(p)]
    if sp:
        o.append("    const auto* from = dynamic_cast<const %s*>(&source);\n    if (from == nullptr) return;\n" % B)
        for p in sp:
            o.append("    %s = from->%s;\n" % (stored_expr(p), stored_expr(p)))
    o.append("}\n")
    # changeNonDefault
    o.append("\nvoid %s::changeNonDefault() {\n    %s::changeNonDefault();\n" % (B, P))
    for p in sp:
        # Journaled unless the setter is unjournaled; sent when the key is synced.
        flags = ""
        if p.get("unjournaled") or "C" not in p["flags"]:
            flags = ", %s, %s" % ("false" if p.get("unjournaled") else "true", "true" if "C" in p["flags"] else "false")
        o.append("    if (detail::differs(%s, %s)) {\n        onPropertyChanged(%d, detail::toValue(%s), detail::toValue(%s)%s);\n    }\n"
                 % (stored_expr(p), default_expr(p), p["key"], stored_expr(p), stored_expr(p), flags))
    o.append("}\n")
    return "".join(o)


def emit_placeholder(t):
    layered = [p for p in t["own"] if layered_computed(p)]
    body = ""
    if layered:
        # Until the hand-written class computes them, the values are kept here.
        base = t["name"] + "Base"
        lines = ["public:\n"]
        for p in layered:
            n, N, v = ident(p), cap(ident(p)), PLAIN_VALUE[p["field"]]
            lines.append("    using %s::%sCore;\n" % (base, n))
            lines.append("    %s %sCore() const override { return %sValues_.stored; }\n" % (v, n, n))
            lines.append("    std::optional<%s> %sAnimated() const override { return %sValues_.animated; }\n" % (v, n, n))
            lines.append("    std::optional<%s> %sBound() const override { return %sValues_.bound; }\n" % (v, n, n))
            lines.append("    void set%sValue(%s value) override { %sValues_.stored = value; }\n" % (N, v, n))
            lines.append("    void set%sAnimatedValue(std::optional<%s> value) override { %sValues_.animated = value; }\n"
                         % (N, v, n))
            lines.append("    void set%sBoundValue(std::optional<%s> value) override { %sValues_.bound = value; }\n"
                         % (N, v, n))
        lines.append("\nprivate:\n")
        for p in layered:
            lines.append("    AnimatableSlot<%s> %sValues_{%s};\n" % (VALUE[p["field"]], ident(p), default_expr(p)))
        body = "".join(lines)
    return (HEADER + '#pragma once\n\n#include "%s"\n\nnamespace kavo::model {\n\n'
            "// Stands in until the type's own class is written.\nclass %s : public %sBase {%s};\n\n"
            "}  // namespace kavo::model\n" % (base_header_path(t), t["name"], t["name"],
                                                "\n" + body if body else ""))


def emit_factory(model, classes):
    creatable = [c for c in classes if not c.t["abstract"]]
    o = [HEADER, '#include "kavo_core/context/kavo_core_context.hpp"\n\n']
    for c in classes:
        if any(p["setter"] == "callback" for p in c.t["own"]):
            o.append('#include "%s"\n' % header_path(c.t))
    o.append("\nnamespace kavo::model {\n\n")
    for c in creatable:
        o.append("std::shared_ptr<core::Core> make%s();\n" % c.name)
    o.append("\n")
    o.append("std::shared_ptr<core::Core> KavoCoreDefinitions::makeCoreInstance(core::TypeKey typeKey) const {\n"
             "    switch (typeKey) {\n")
    for c in creatable:
        o.append("        case %d:\n            return make%s();\n" % (c.t["key"], c.name))
    o.append("        default:\n            return nullptr;\n    }\n}\n\n")
    o.append("void KavoCoreContext::setCallback(core::Core& object, core::PropertyKey propertyKey, const CallbackData& data) {\n"
             "    switch (propertyKey) {\n")
    for c in classes:
        for p in c.t["own"]:
            if p["setter"] == "callback":
                o.append("        case %d:\n            if (auto* target = dynamic_cast<%s*>(&object)) target->%s(data);\n"
                         "            return;\n" % (p["key"], c.name, ident(p)))
    o.append("        default:\n            return;\n    }\n}\n\n}  // namespace kavo::model\n")
    return "".join(o)


def emit(model):
    files = {}
    classes = []
    for key in sorted(model.types):
        t = model.types[key]
        if t.get("mixin"):
            continue
        c = Cls(model, t)
        PACKED_KEYS.update(c.packed)
        classes.append(c)
    for c in classes:
        t = c.t
        files[base_header_path(t)] = emit_header(c)
        if not t.get("handWritten"):
            files[header_path(t)] = emit_placeholder(t)
    # A few large shards keep the build fast; classes are spread by size.
    shards = [[] for _ in range(SHARDS)]
    weights = [0] * SHARDS
    for c in sorted(classes, key=lambda c: -len(c.props)):
        i = weights.index(min(weights))
        shards[i].append(c)
        weights[i] += 8 + len(c.props)
    for i, shard in enumerate(shards):
        shard.sort(key=lambda c: c.t["key"])
        o = [HEADER, "#include <cmath>\n#include <limits>\n#include <memory>\n#include <utility>\n\n"
             '#include "core/runtime/runtime_id_converter.hpp"\n'
             '#include "kavo_core/base/property_setters.hpp"\n'
             '#include "kavo_core/base/runtime_writing.hpp"\n'
             '#include "kavo_core/context/field_types.hpp"\n'
             ]
        for c in shard:
            o.append('#include "%s"\n' % header_path(c.t))
        o.append("\nnamespace kavo::model {\n")
        for c in shard:
            o.append(emit_class_cpp(c))
        o.append("\n}  // namespace kavo::model\n")
        files["kavo_core/generated/bases_%d.cpp" % i] = "".join(o)
    files["kavo_core/generated/factory.cpp"] = emit_factory(model, classes)
    return files
