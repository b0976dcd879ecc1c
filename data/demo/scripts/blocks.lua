-- Read into blockTable: the theme and the damage factors of the demo.
themes = {
  meadow = {
    color = {r = 150, g = 200, b = 240},
    groundColor = {r = 110, g = 80, b = 50},
    -- Behind the scene: the sky, then hills that scroll at half speed.
    bgLayers = {
      {rect = {r = 150, g = 200, b = 240, a = 255}},
      {'hills', 'HILLS', 0.5, 1, true},
    },
    -- In front of the ground line: a strip of sand, then the water, drawn
    -- at objects.waterLevel.
    fgLayers = {
      {'sand', 'SAND', 1, 1},
      {'water', 'WATER', 1, 1, water = true},
    },
  },
}

-- A projectile's damage against each block material.
damageFactors = {
  ball = {damageMultiplier = {wood = 1}, velocityMultiplier = {wood = 1}},
}
