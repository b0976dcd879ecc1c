a = 1
b = true -- cand false
