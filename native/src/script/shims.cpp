// What scripts expect of their standard library beyond the machine's own.
#include <cstring>
#include <string>
#include <type_traits>

#include "machine.hpp"

namespace kavo::script {

namespace {

struct ShimBuffer {
    std::size_t size;
    uint8_t data[1];
};

// ---- vectors: three floats in a userdata ----

float* shimVectorCheck(lua_State* L, int index) {
    return static_cast<float*>(lj().checkudata(L, index, kVectorMeta));
}

int shimVectorNew(lua_State* L) {
    const float x = static_cast<float>(lj().checknumber(L, 1));
    const float y = static_cast<float>(lj().checknumber(L, 2));
    const float z = lj().type(L, 3) <= ljNil ? 0.0f : static_cast<float>(lj().checknumber(L, 3));
    lua_pushvector2(L, x, y);
    shimVectorCheck(L, -1)[2] = z;
    return 1;
}

int shimVectorComponents(lua_State* L) {
    const float* v = shimVectorCheck(L, 1);
    for (int i = 0; i < 3; ++i) lj().pushnumber(L, v[i]);
    return 3;
}

// "vector", "buffer" or nothing: the metatables are locked against scripts,
// so their kind is read here.
int shimKind(lua_State* L) {
    if (lj().type(L, 1) == ljUserdata) {
        if (hasMeta(lj(), L, 1, kVectorMeta)) {
            lj().pushstring(L, "vector");
            return 1;
        }
        if (hasMeta(lj(), L, 1, kBufferMeta)) {
            lj().pushstring(L, "buffer");
            return 1;
        }
    }
    return 0;
}

// ---- buffers ----

ShimBuffer* shimBufferCheck(lua_State* L, int index) {
    return static_cast<ShimBuffer*>(lj().checkudata(L, index, kBufferMeta));
}

ShimBuffer* shimBufferPush(lua_State* L, std::size_t size) {
    auto* b = static_cast<ShimBuffer*>(lj().newuserdata(L, offsetof(ShimBuffer, data) + size + 1));
    b->size = size;
    std::memset(b->data, 0, size + 1);
    lj().getfield(L, kLjRegistry, kBufferMeta);
    lj().setmetatable(L, -2);
    return b;
}

std::size_t shimCount(lua_State* L, int index) {
    const double n = lj().checknumber(L, index);
    if (!(n >= 0) || n > 1024.0 * 1024 * 1024) {
        lj().error_l(L, "invalid size");
    }
    return static_cast<std::size_t>(n);
}

// Bounds-checked offset of `width` bytes.
std::size_t shimOffset(lua_State* L, const ShimBuffer* b, int index, std::size_t width) {
    const double o = lj().checknumber(L, index);
    if (!(o >= 0) || o + static_cast<double>(width) > static_cast<double>(b->size)) {
        lj().error_l(L, "buffer access out of bounds");
    }
    return static_cast<std::size_t>(o);
}

int shimBufferCreate(lua_State* L) {
    shimBufferPush(L, shimCount(L, 1));
    return 1;
}

int shimBufferFromString(lua_State* L) {
    std::size_t n = 0;
    const char* s = lj().checklstring(L, 1, &n);
    std::memcpy(shimBufferPush(L, n)->data, s, n);
    return 1;
}

int shimBufferToString(lua_State* L) {
    const ShimBuffer* b = shimBufferCheck(L, 1);
    lj().pushlstring(L, reinterpret_cast<const char*>(b->data), b->size);
    return 1;
}

int shimBufferLen(lua_State* L) {
    lj().pushnumber(L, static_cast<double>(shimBufferCheck(L, 1)->size));
    return 1;
}

template <typename T>
int shimBufferRead(lua_State* L) {
    const ShimBuffer* b = shimBufferCheck(L, 1);
    T v;
    std::memcpy(&v, b->data + shimOffset(L, b, 2, sizeof(T)), sizeof(T));
    lj().pushnumber(L, static_cast<double>(v));
    return 1;
}

template <typename T>
int shimBufferWrite(lua_State* L) {
    ShimBuffer* b = shimBufferCheck(L, 1);
    const std::size_t o = shimOffset(L, b, 2, sizeof(T));
    const double n = lj().checknumber(L, 3);
    T v;
    if constexpr (std::is_floating_point_v<T>) {
        v = static_cast<T>(n);
    } else {
        // Integers wrap like the machine's bit operations.
        v = static_cast<T>(static_cast<int64_t>(n));
    }
    std::memcpy(b->data + o, &v, sizeof(T));
    return 0;
}

int shimBufferReadString(lua_State* L) {
    const ShimBuffer* b = shimBufferCheck(L, 1);
    const std::size_t n = shimCount(L, 3);
    const std::size_t o = shimOffset(L, b, 2, n);
    lj().pushlstring(L, reinterpret_cast<const char*>(b->data + o), n);
    return 1;
}

int shimBufferWriteString(lua_State* L) {
    ShimBuffer* b = shimBufferCheck(L, 1);
    std::size_t n = 0;
    const char* s = lj().checklstring(L, 3, &n);
    if (lj().type(L, 4) > ljNil) {
        const std::size_t count = shimCount(L, 4);
        if (count > n) lj().error_l(L, "string length overflow");
        n = count;
    }
    std::memcpy(b->data + shimOffset(L, b, 2, n), s, n);
    return 0;
}

int shimBufferCopy(lua_State* L) {
    ShimBuffer* target = shimBufferCheck(L, 1);
    const ShimBuffer* source = shimBufferCheck(L, 3);
    const double so = lj().type(L, 4) > ljNil ? lj().checknumber(L, 4) : 0;
    if (!(so >= 0) || so > static_cast<double>(source->size)) {
        return lj().error_l(L, "buffer access out of bounds");
    }
    const std::size_t sourceOffset = static_cast<std::size_t>(so);
    const std::size_t count =
        lj().type(L, 5) > ljNil ? shimCount(L, 5) : source->size - sourceOffset;
    if (sourceOffset + count > source->size) return lj().error_l(L, "buffer access out of bounds");
    std::memmove(target->data + shimOffset(L, target, 2, count), source->data + sourceOffset,
                 count);
    return 0;
}

int shimBufferFill(lua_State* L) {
    ShimBuffer* b = shimBufferCheck(L, 1);
    const double o = lj().checknumber(L, 2);
    if (!(o >= 0) || o > static_cast<double>(b->size)) {
        return lj().error_l(L, "buffer access out of bounds");
    }
    const std::size_t offset = static_cast<std::size_t>(o);
    const auto value = static_cast<uint8_t>(static_cast<int64_t>(lj().checknumber(L, 3)));
    const std::size_t count = lj().type(L, 4) > ljNil ? shimCount(L, 4) : b->size - offset;
    if (offset + count > b->size) return lj().error_l(L, "buffer access out of bounds");
    std::memset(b->data + offset, value, count);
    return 0;
}

// ---- string.pack / unpack / packsize ----

struct ShimPackItem {
    char code = 0;
    std::size_t size = 0;
};

// Reads one format item; false at the end. Alignment and endianness
// options other than little-endian are refused.
bool shimPackNext(lua_State* L, const char*& f, ShimPackItem& item) {
    for (;;) {
        const char c = *f;
        if (c == '\0') return false;
        ++f;
        auto digits = [&](std::size_t fallback) {
            if (*f < '0' || *f > '9') return fallback;
            std::size_t n = 0;
            while (*f >= '0' && *f <= '9') n = n * 10 + static_cast<std::size_t>(*f++ - '0');
            return n;
        };
        switch (c) {
        case ' ':
        case '<':
        case '=': continue;
        case '!': digits(0); continue;
        case '>': lj().error_l(L, "big-endian formats are not supported"); return false;
        case 'b':
        case 'B': item = {c, 1}; return true;
        case 'h':
        case 'H': item = {c, 2}; return true;
        case 'i':
        case 'I': item = {c, digits(4)}; break;
        case 'l':
        case 'L':
        case 'j':
        case 'J':
        case 'T': item = {c == 'l' || c == 'j' ? 'i' : 'I', 8}; return true;
        case 'f': item = {c, 4}; return true;
        case 'd':
        case 'n': item = {'d', 8}; return true;
        case 's': item = {c, digits(8)}; break;
        case 'z': item = {c, 0}; return true;
        case 'x': item = {c, 1}; return true;
        default: lj().error_l(L, "invalid format option '%c'", c); return false;
        }
        if (item.size < 1 || item.size > 8) lj().error_l(L, "integral size out of limits");
        return true;
    }
}

int shimStringPack(lua_State* L) {
    const char* f = lj().checklstring(L, 1, nullptr);
    std::string out;
    int arg = 2;
    ShimPackItem item;
    while (shimPackNext(L, f, item)) {
        if (item.code == 'x') {
            out.push_back('\0');
        } else if (item.code == 'f' || item.code == 'd') {
            const double v = lj().checknumber(L, arg++);
            if (item.code == 'f') {
                const float x = static_cast<float>(v);
                out.append(reinterpret_cast<const char*>(&x), 4);
            } else {
                out.append(reinterpret_cast<const char*>(&v), 8);
            }
        } else if (item.code == 's' || item.code == 'z') {
            std::size_t n = 0;
            const char* s = lj().checklstring(L, arg++, &n);
            if (item.code == 'z') {
                out.append(s, n).push_back('\0');
            } else {
                const uint64_t len = n;
                out.append(reinterpret_cast<const char*>(&len), item.size);
                out.append(s, n);
            }
        } else {
            const auto v = static_cast<uint64_t>(static_cast<int64_t>(lj().checknumber(L, arg++)));
            out.append(reinterpret_cast<const char*>(&v), item.size);
        }
    }
    lj().pushlstring(L, out.data(), out.size());
    return 1;
}

int shimStringUnpack(lua_State* L) {
    const char* f = lj().checklstring(L, 1, nullptr);
    std::size_t n = 0;
    const char* data = lj().checklstring(L, 2, &n);
    const double start = lj().type(L, 3) > ljNil ? lj().checknumber(L, 3) : 1;
    if (!(start >= 1) || start > static_cast<double>(n) + 1) {
        return lj().error_l(L, "initial position out of string");
    }
    std::size_t pos = static_cast<std::size_t>(start) - 1;
    int results = 0;
    auto need = [&](std::size_t width) {
        if (pos + width > n) lj().error_l(L, "data string too short");
    };
    ShimPackItem item;
    while (shimPackNext(L, f, item)) {
        if (item.code == 'x') {
            need(1);
            ++pos;
            continue;
        }
        if (item.code == 'z') {
            const void* end = std::memchr(data + pos, 0, n - pos);
            if (end == nullptr) return lj().error_l(L, "unfinished string for format 'z'");
            const std::size_t len = static_cast<const char*>(end) - (data + pos);
            lj().pushlstring(L, data + pos, len);
            pos += len + 1;
        } else if (item.code == 's') {
            need(item.size);
            uint64_t len = 0;
            std::memcpy(&len, data + pos, item.size);
            pos += item.size;
            if (len > n - pos) return lj().error_l(L, "data string too short");
            lj().pushlstring(L, data + pos, static_cast<std::size_t>(len));
            pos += static_cast<std::size_t>(len);
        } else if (item.code == 'f') {
            need(4);
            float v;
            std::memcpy(&v, data + pos, 4);
            pos += 4;
            lj().pushnumber(L, v);
        } else if (item.code == 'd') {
            need(8);
            double v;
            std::memcpy(&v, data + pos, 8);
            pos += 8;
            lj().pushnumber(L, v);
        } else {
            need(item.size);
            uint64_t v = 0;
            std::memcpy(&v, data + pos, item.size);
            pos += item.size;
            const bool isSigned = item.code == 'b' || item.code == 'h' || item.code == 'i';
            if (isSigned && item.size < 8 && (v >> (item.size * 8 - 1)) != 0) {
                v |= ~uint64_t{0} << (item.size * 8);
            }
            lj().pushnumber(L, isSigned ? static_cast<double>(static_cast<int64_t>(v))
                                        : static_cast<double>(v));
        }
        ++results;
    }
    lj().pushnumber(L, static_cast<double>(pos + 1));
    return results + 1;
}

int shimStringPackSize(lua_State* L) {
    const char* f = lj().checklstring(L, 1, nullptr);
    std::size_t total = 0;
    ShimPackItem item;
    while (shimPackNext(L, f, item)) {
        if (item.code == 's' || item.code == 'z') {
            return lj().error_l(L, "variable-length format");
        }
        total += item.size;
    }
    lj().pushnumber(L, static_cast<double>(total));
    return 1;
}

void shimSet(lua_State* L, const char* name, LjCFunction fn) {
    lj().pushcclosure(L, fn, 0);
    lj().setfield(L, -2, name);
}

// The Lua half: runs once per machine with the native helpers in `rt`.
constexpr const char* kShimPrelude = R"LUA(
local rt = ...
local G = _G
local type, getmetatable, setmetatable, tostring, error, select, pairs, next, rawget =
      type, getmetatable, setmetatable, tostring, error, select, pairs, next, rawget
local floor, bit, string, table, math = math.floor, bit, string, table, math
local rawmeta = debug.getmetatable
local vmeta, bmeta, vnew, vxyz, kind = rt.vmeta, rt.bmeta, rt.vnew, rt.vxyz, rt.kind

-- typeof: our vector and buffer kinds, then the machine's own.
local function typeof(v)
  local t = type(v)
  if t == "userdata" then
    local k = kind(v)
    if k then return k end
    local mt = getmetatable(v)
    if type(mt) == "table" and type(rawget(mt, "__type")) == "string" then return mt.__type end
  end
  return t
end
G.typeof = typeof

-- Runtime helpers of translated chunks.
local R = {}
function R.idiv(a, b)
  if typeof(a) == "vector" or typeof(b) == "vector" then
    local q = a / b
    local x, y, z = vxyz(q)
    return vnew(floor(x), floor(y), floor(z))
  end
  return floor(a / b)
end
function R.iter(f, s, c)
  if type(f) == "function" then return f, s, c end
  local mt = rawmeta(f)
  if type(mt) == "table" then
    local it = rawget(mt, "__iter")
    if it then return it(f) end
    if rawget(mt, "__call") then return f, s, c end
  end
  if type(f) == "table" then return next, f, nil end
  error("attempt to iterate over a " .. typeof(f) .. " value", 2)
end
R.str = tostring
G.__KAVO_RT = R

-- vector
local function isvec(v) return kind(v) == "vector" end
local function lift(a, b, op)
  local ax, ay, az, bx, by, bz
  if isvec(a) then ax, ay, az = vxyz(a) else ax, ay, az = a, a, a end
  if isvec(b) then bx, by, bz = vxyz(b) else bx, by, bz = b, b, b end
  return vnew(op(ax, bx), op(ay, by), op(az, bz))
end
vmeta.__index = function(v, k)
  local x, y, z = vxyz(v)
  if k == "x" or k == "X" then return x end
  if k == "y" or k == "Y" then return y end
  if k == "z" or k == "Z" then return z end
  return nil
end
vmeta.__newindex = function() error("attempt to modify a vector", 2) end
vmeta.__add = function(a, b) return lift(a, b, function(p, q) return p + q end) end
vmeta.__sub = function(a, b) return lift(a, b, function(p, q) return p - q end) end
vmeta.__mul = function(a, b) return lift(a, b, function(p, q) return p * q end) end
vmeta.__div = function(a, b) return lift(a, b, function(p, q) return p / q end) end
vmeta.__unm = function(a) local x, y, z = vxyz(a) return vnew(-x, -y, -z) end
vmeta.__eq = function(a, b)
  local ax, ay, az = vxyz(a)
  local bx, by, bz = vxyz(b)
  return ax == bx and ay == by and az == bz
end
vmeta.__tostring = function(v) local x, y, z = vxyz(v) return x .. ", " .. y .. ", " .. z end
vmeta.__metatable = "The metatable is locked"
local vector = {}
vector.create = vnew
vector.zero = vnew(0, 0, 0)
vector.one = vnew(1, 1, 1)
function vector.dot(a, b)
  local ax, ay, az = vxyz(a)
  local bx, by, bz = vxyz(b)
  return ax * bx + ay * by + az * bz
end
function vector.cross(a, b)
  local ax, ay, az = vxyz(a)
  local bx, by, bz = vxyz(b)
  return vnew(ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx)
end
function vector.magnitude(a) return math.sqrt(vector.dot(a, a)) end
function vector.normalize(a) return a / vector.magnitude(a) end
function vector.abs(a) local x, y, z = vxyz(a) return vnew(math.abs(x), math.abs(y), math.abs(z)) end
function vector.floor(a) local x, y, z = vxyz(a) return vnew(floor(x), floor(y), floor(z)) end
function vector.ceil(a)
  local x, y, z = vxyz(a)
  return vnew(math.ceil(x), math.ceil(y), math.ceil(z))
end
G.vector = vector

-- buffer
bmeta.__metatable = "The metatable is locked"
bmeta.__type = "buffer"
G.buffer = rt.buffer

-- bit32: the machine's bit operations, unsigned.
local U = 4294967296
local function u(x) return x % U end
local bit32 = {}
function bit32.band(...) return u(bit.band(...)) end
function bit32.bor(...) return u(bit.bor(...)) end
function bit32.bxor(...) return u(bit.bxor(...)) end
function bit32.bnot(x) return u(bit.bnot(x)) end
function bit32.btest(...) return bit.band(...) ~= 0 end
function bit32.lshift(x, n) if n >= 32 or n <= -32 then return 0 end
  if n < 0 then return u(bit.rshift(x, -n)) end return u(bit.lshift(x, n)) end
function bit32.rshift(x, n) if n >= 32 or n <= -32 then return 0 end
  if n < 0 then return u(bit.lshift(x, -n)) end return u(bit.rshift(x, n)) end
function bit32.arshift(x, n) if n >= 32 then n = 31 end
  if n < 0 then return bit32.lshift(x, -n) end return u(bit.arshift(x, n)) end
function bit32.lrotate(x, n) return u(bit.rol(x, n % 32)) end
function bit32.rrotate(x, n) return u(bit.ror(x, n % 32)) end
function bit32.byteswap(x) return u(bit.bswap(x)) end
function bit32.extract(x, f, w)
  w = w or 1
  if f < 0 or w <= 0 or f + w > 32 then error("bit32.extract: field out of range", 2) end
  return u(bit.band(bit.rshift(x, f), w == 32 and -1 or bit.lshift(1, w) - 1))
end
function bit32.replace(x, v, f, w)
  w = w or 1
  if f < 0 or w <= 0 or f + w > 32 then error("bit32.replace: field out of range", 2) end
  local m = w == 32 and -1 or bit.lshift(1, w) - 1
  return u(bit.bor(bit.band(x, bit.bnot(bit.lshift(m, f))), bit.lshift(bit.band(v, m), f)))
end
function bit32.countlz(x)
  x = u(x) if x == 0 then return 32 end
  local n = 0 while x < 2147483648 do x = x * 2 n = n + 1 end return n
end
function bit32.countrz(x)
  x = u(x) if x == 0 then return 32 end
  local n = 0 while x % 2 == 0 do x = x / 2 n = n + 1 end return n
end
G.bit32 = bit32

-- utf8
local utf8 = {}
utf8.charpattern = "[\0-\x7F\xC2-\xF4][\x80-\xBF]*"
function utf8.char(...)
  local out = {}
  for i = 1, select("#", ...) do
    local c = select(i, ...)
    if c < 0 or c > 0x10FFFF then error("bad argument to 'char' (value out of range)", 2) end
    if c < 0x80 then out[i] = string.char(c)
    elseif c < 0x800 then out[i] = string.char(0xC0 + floor(c / 64), 0x80 + c % 64)
    elseif c < 0x10000 then
      out[i] = string.char(0xE0 + floor(c / 4096), 0x80 + floor(c / 64) % 64, 0x80 + c % 64)
    else
      out[i] = string.char(0xF0 + floor(c / 262144), 0x80 + floor(c / 4096) % 64,
                           0x80 + floor(c / 64) % 64, 0x80 + c % 64)
    end
  end
  return table.concat(out)
end
-- The code point at byte i and the byte after it; nil when malformed.
local function decode(s, i)
  local c = s:byte(i)
  if not c then return nil end
  if c < 0x80 then return c, i + 1 end
  local n, cp, min
  if c >= 0xF0 and c <= 0xF4 then n, cp, min = 3, c - 0xF0, 0x10000
  elseif c >= 0xE0 then n, cp, min = 2, c - 0xE0, 0x800
  elseif c >= 0xC2 and c < 0xE0 then n, cp, min = 1, c - 0xC0, 0x80
  else return nil end
  for k = 1, n do
    local b = s:byte(i + k)
    if not b or b < 0x80 or b > 0xBF then return nil end
    cp = cp * 64 + (b - 0x80)
  end
  if cp < min or cp > 0x10FFFF or (cp >= 0xD800 and cp <= 0xDFFF) then return nil end
  return cp, i + n + 1
end
function utf8.len(s, i, j)
  i = i or 1 j = j or #s
  if i < 0 then i = #s + i + 1 end
  if j < 0 then j = #s + j + 1 end
  local n = 0
  while i <= j do
    local _, nx = decode(s, i)
    if not nx then return nil, i end
    i = nx n = n + 1
  end
  return n
end
function utf8.codepoint(s, i, j)
  i = i or 1 j = j or i
  if i < 0 then i = #s + i + 1 end
  if j < 0 then j = #s + j + 1 end
  local out, n = {}, 0
  while i <= j do
    local cp, nx = decode(s, i)
    if not cp then error("invalid UTF-8 code", 2) end
    n = n + 1 out[n] = cp i = nx
  end
  return unpack(out, 1, n)
end
function utf8.codes(s)
  return function(str, i)
    if i > 0 then
      i = i + 1
      while true do local b = str:byte(i) if not b or b < 0x80 or b > 0xBF then break end i = i + 1 end
    else i = 1 end
    if i > #str then return nil end
    local cp = decode(str, i)
    if not cp then error("invalid UTF-8 code", 2) end
    return i, cp
  end, s, 0
end
function utf8.offset(s, n, i)
  local function cont(k) local b = s:byte(k) return b and b >= 0x80 and b <= 0xBF end
  i = i or (n >= 0 and 1 or #s + 1)
  if i < 0 then i = #s + i + 1 end
  if n == 0 then while i > 1 and cont(i) do i = i - 1 end return i end
  if cont(i) then error("initial position is a continuation byte", 2) end
  if n > 0 then
    n = n - 1
    while n > 0 and i <= #s do i = i + 1 while cont(i) do i = i + 1 end n = n - 1 end
    if n == 0 then return i end
    return nil
  end
  while n < 0 and i > 1 do i = i - 1 while i > 1 and cont(i) do i = i - 1 end n = n + 1 end
  if n == 0 then return i end
  return nil
end
G.utf8 = utf8

-- string
string.pack, string.unpack, string.packsize = rt.pack, rt.unpack, rt.packsize
function string.split(s, sep)
  sep = sep or ","
  local out, start = {}, 1
  if sep == "" then for k = 1, #s do out[k] = s:sub(k, k) end return out end
  while true do
    local a, b = s:find(sep, start, true)
    if not a then out[#out + 1] = s:sub(start) return out end
    out[#out + 1] = s:sub(start, a - 1)
    start = b + 1
  end
end

-- table
local frozen = setmetatable({}, {__mode = "k"})
function table.clear(t) for k in next, t do t[k] = nil end end
function table.find(t, v, init)
  for i = init or 1, #t do if t[i] == v then return i end end
  return nil
end
function table.create(n, v) local t = {} if v ~= nil then for i = 1, n do t[i] = v end end return t end
function table.clone(t)
  local c = {} for k, v in next, t do c[k] = v end
  return setmetatable(c, getmetatable(t))
end
function table.freeze(t) frozen[t] = true return t end
function table.isfrozen(t) return frozen[t] == true end
function table.pack(...) return {n = select("#", ...), ...} end
table.unpack = unpack
function table.move(a, f, e, t, b)
  b = b or a
  if e >= f then
    if t > f or t > e or a ~= b then for i = 0, e - f do b[t + i] = a[f + i] end
    else for i = e - f, 0, -1 do b[t + i] = a[f + i] end end
  end
  return b
end

-- math
function math.clamp(x, lo, hi)
  if lo > hi then error("max must be greater than or equal to min", 2) end
  return x < lo and lo or (x > hi and hi or x)
end
function math.sign(x) return x > 0 and 1 or (x < 0 and -1 or 0) end
function math.round(x) if x >= 0 then return floor(x + 0.5) end return -floor(-x + 0.5) end
function math.lerp(a, b, t) return a + (b - a) * t end
function math.map(x, a, b, c, d) return c + (x - a) * (d - c) / (b - a) end

-- The sandbox: no files, processes, native memory or loading of raw chunks.
local os = G.os
G.os = {clock = os.clock, time = os.time, date = os.date, difftime = os.difftime}
G.debug = {traceback = G.debug.traceback}
G.io, G.package, G.dofile, G.loadfile, G.load, G.loadstring, G.module = nil
G.jit, G.ffi, G.bit, G.newproxy, G.gcinfo = nil
local collect = G.collectgarbage
G.collectgarbage = function(opt)
  if opt == "count" then return collect("count") end
  error("collectgarbage: only 'count' is allowed", 2)
end
G.string.dump = nil
)LUA";

}  // namespace

void installShims(const LuaJit& api, lua_State* L) {
    api.newmetatable(L, kVectorMeta);
    api.settop(L, -2);
    api.newmetatable(L, kBufferMeta);
    api.settop(L, -2);
    if (api.loadbuffer(L, kShimPrelude, std::strlen(kShimPrelude), "=kavo") != 0) {
        api.settop(L, -2);
        return;
    }
    api.createtable(L, 0, 8);
    api.getfield(L, kLjRegistry, kVectorMeta);
    api.setfield(L, -2, "vmeta");
    api.getfield(L, kLjRegistry, kBufferMeta);
    api.setfield(L, -2, "bmeta");
    shimSet(L, "vnew", shimVectorNew);
    shimSet(L, "vxyz", shimVectorComponents);
    shimSet(L, "kind", shimKind);
    shimSet(L, "pack", shimStringPack);
    shimSet(L, "unpack", shimStringUnpack);
    shimSet(L, "packsize", shimStringPackSize);
    api.createtable(L, 0, 24);
    shimSet(L, "create", shimBufferCreate);
    shimSet(L, "fromstring", shimBufferFromString);
    shimSet(L, "tostring", shimBufferToString);
    shimSet(L, "len", shimBufferLen);
    shimSet(L, "readi8", shimBufferRead<int8_t>);
    shimSet(L, "readu8", shimBufferRead<uint8_t>);
    shimSet(L, "readi16", shimBufferRead<int16_t>);
    shimSet(L, "readu16", shimBufferRead<uint16_t>);
    shimSet(L, "readi32", shimBufferRead<int32_t>);
    shimSet(L, "readu32", shimBufferRead<uint32_t>);
    shimSet(L, "readf32", shimBufferRead<float>);
    shimSet(L, "readf64", shimBufferRead<double>);
    shimSet(L, "writei8", shimBufferWrite<int8_t>);
    shimSet(L, "writeu8", shimBufferWrite<uint8_t>);
    shimSet(L, "writei16", shimBufferWrite<int16_t>);
    shimSet(L, "writeu16", shimBufferWrite<uint16_t>);
    shimSet(L, "writei32", shimBufferWrite<int32_t>);
    shimSet(L, "writeu32", shimBufferWrite<uint32_t>);
    shimSet(L, "writef32", shimBufferWrite<float>);
    shimSet(L, "writef64", shimBufferWrite<double>);
    shimSet(L, "readstring", shimBufferReadString);
    shimSet(L, "writestring", shimBufferWriteString);
    shimSet(L, "copy", shimBufferCopy);
    shimSet(L, "fill", shimBufferFill);
    api.setfield(L, -2, "buffer");
    if (api.pcall(L, 1, 0, 0) != 0) api.settop(L, -2);
}

}  // namespace kavo::script

extern "C" {

void lua_pushvector2(lua_State* L, float x, float y) {
    using kavo::script::lj;
    auto* v = static_cast<float*>(lj().newuserdata(L, 3 * sizeof(float)));
    v[0] = x;
    v[1] = y;
    v[2] = 0.0f;
    lj().getfield(L, kavo::script::kLjRegistry, kavo::script::kVectorMeta);
    lj().setmetatable(L, -2);
}

const float* lua_tovector(lua_State* L, int index) {
    using kavo::script::lj;
    if (lj().type(L, index) != kavo::script::ljUserdata ||
        !kavo::script::hasMeta(lj(), L, index, kavo::script::kVectorMeta)) {
        return nullptr;
    }
    return static_cast<const float*>(lj().touserdata(L, index));
}

}  // extern "C"
