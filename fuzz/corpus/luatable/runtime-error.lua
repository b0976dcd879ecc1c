a = 1
b = missing.field
c = 3
