s = "q\"b\\n\n\r\000z\001\127€"
t = "\065\066" .. [[long
string]]
