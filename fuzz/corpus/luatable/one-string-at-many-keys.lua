s = "\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1"
for i = 1, 12 do s = s .. s end
t = {}
for i = 1, 29 do t[i] = s end
