type P<T> = { x: T }
local s = `a{b}c`
local v = if c then 1 else 2
print(7 // 2, 0b101_1)
