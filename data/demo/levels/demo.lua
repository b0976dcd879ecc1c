-- The demo's one level, read by loadLevel into loadedObjects. Units are
-- physics units (20 pixels each); y grows downward and the ground is y = 0.
-- Box2D keeps a skin of 0.1 around every box: stacked boxes of height 1.5
-- lie 1.7 apart.
filename = 'demo.lua'
theme = 'meadow'
-- The water surface lies at y = -waterLevel; buoyancy grows over the first
-- waterDepth units below it.
waterLevel = 2
waterDepth = 2

-- Without density an object is static; with a strength it is a block that
-- collision damage can break.
objects = {
  {name = 'floor', x = 16, y = 0.6, width = 34, height = 1},
  {name = 'bank', sprite = 'BANK', x = 10, y = -1.5, width = 22, height = 3},
  {name = 'wall', x = 32.6, y = -5, width = 1, height = 10},

  -- The left tower: four boxes welded into one column.
  {name = 'a1', sprite = 'BOX', x = 13, y = -3.95, width = 1.5, height = 1.5, density = 1, strength = 8},
  {name = 'a2', sprite = 'BOX', x = 13, y = -5.65, width = 1.5, height = 1.5, density = 1, strength = 8},
  {name = 'a3', sprite = 'BOX', x = 13, y = -7.35, width = 1.5, height = 1.5, density = 1, strength = 8},
  {name = 'a4', sprite = 'BOX', x = 13, y = -9.05, width = 1.5, height = 1.5, density = 1, strength = 8},

  -- The right tower: three boxes and a plank that turns on the top one.
  {name = 'b1', sprite = 'BOX', x = 18, y = -3.95, width = 1.5, height = 1.5, density = 1, strength = 8},
  {name = 'b2', sprite = 'BOX', x = 18, y = -5.65, width = 1.5, height = 1.5, density = 1, strength = 8},
  {name = 'b3', sprite = 'BOX', x = 18, y = -7.35, width = 1.5, height = 1.5, density = 1, strength = 8},
  {name = 'plank', sprite = 'PLANK', x = 18, y = -8.55, width = 4.5, height = 0.5, density = 1, strength = 8},
}

-- Anchors in each body's own coordinates: a weld joins the two bodies where
-- their points meet; a revolute joint turns about the first body's point.
joints = {
  {type = 2, name = 'weld12', end1 = 'a1', end2 = 'a2', x1 = 0, y1 = -0.85, x2 = 0, y2 = 0.85},
  {type = 2, name = 'weld23', end1 = 'a2', end2 = 'a3', x1 = 0, y1 = -0.85, x2 = 0, y2 = 0.85},
  {type = 2, name = 'weld34', end1 = 'a3', end2 = 'a4', x1 = 0, y1 = -0.85, x2 = 0, y2 = 0.85},
  {type = 3, name = 'hinge', end1 = 'b3', end2 = 'plank', x1 = 0, y1 = -1.2},
}
