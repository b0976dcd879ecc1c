t = {}
for i = 1, 1000 do t[i] = { i, tostring, [i .. ""] = i / 3 } end
self = {}
self.me = self
