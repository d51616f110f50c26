local x: number = 1
x += 2
for k, v in t do if v then continue end end
