s = "\1\1\1\1xxxxxxxxxxxx"
for i = 1, 40 do s = s .. s end
