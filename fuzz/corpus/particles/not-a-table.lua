particles = 5
