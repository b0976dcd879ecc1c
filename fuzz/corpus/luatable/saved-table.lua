name = "Red"
score = 1500
list = {
    1,2,3,
}
pos = {
    x = 1.5,
}
