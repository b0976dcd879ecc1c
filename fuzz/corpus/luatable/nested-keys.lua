level = {
    "a","b",
    [3] = "three",
    ["end"] = true,
    [""] = false,
    ["two words"] = {

    },
    x = 5,
}
big = 1.23457e+006
small = 1e-007
